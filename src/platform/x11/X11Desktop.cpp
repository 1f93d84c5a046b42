/*
 * Builds the X11 backends once as function-local statics and hands them to the desktop service
 * interfaces, which callers then use without naming X11.
 */
#include "platform/x11/X11Desktop.h"

#include <QGuiApplication>
#include <memory>

#include "platform/x11/Connection.h"
#include "platform/x11/DBusWorkspace.h"
#include "platform/x11/ScreenSaverWatch.h"
#include "platform/x11/X11Cursors.h"
#include "platform/x11/X11DockSource.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11Panel.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11Wallpaper.h"
#include "platform/x11/X11WindowPixels.h"
#include "platform/x11/X11WindowSource.h"

namespace bk::x11 {

bool installDesktop() {
  static bool installed = false;
  if (installed) return true;
  // This test comes before the statics: X11DockSource and X11Events subscribe in their
  // constructors only when a connection exists, and a static is constructed once. A failed call
  // leaves the flag unset, so a later one can succeed.
  if (!qGuiApp || QGuiApplication::platformName() != "xcb" || !Connection::shared()) return false;
  installed = true;
  // They live for the process, like the services they stand for.
  static X11Screens screens;
  static X11WindowSource windows;
  static X11DockSource dock;
  static X11Events events;
  static X11Cursors cursors;
  // The feed and the saver get the shared Workspace directly, so they need no install call below.
  static DBusWorkspace feed(Workspace::shared());
  static ScreenSaverWatch saver(Workspace::shared());
  static X11Wallpaper wallpaper;
  static X11WindowPixels pixels;
  X11Panel::install();
  Screens::install(&screens);
  WindowSource::install(&windows);
  DockSource::install(&dock);
  Events::install(&events);
  Wallpaper::install(&wallpaper);
  WindowPixels::install(&pixels);
  Cursors::install(&cursors);
  return true;
}

}  // namespace bk::x11
