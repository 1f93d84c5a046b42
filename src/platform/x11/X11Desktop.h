#pragma once

namespace bk::x11 {

// Installs the X11 backends behind every desktop service: Panel::create, Screens,
// WindowSource, DockSource, Events, Cursors, and the DBus / XSETTINGS feeds of
// Workspace::shared(). Call once after the QApplication exists.
//
//   if (!bk::x11::installDesktop()) log("no X11 desktop: decorations cannot follow windows");
//
// Returns false (and installs nothing) when Qt does not run on X11.
bool installDesktop();

}  // namespace bk::x11
