#pragma once
#include <QRectF>
#include <QString>
#include <optional>

#include "platform/Signal.h"

namespace bk {

// The dock as the desktop shows it: the dock-type window at the bottom, left or right
// edge of a screen (never the top panel).
struct DockInfo {
  enum class Side { bottom = 0, left = 1, right = 2 };
  QRectF frame;                 // its window, global y-up points
  std::optional<QRectF> plate;  // the part that takes clicks, when the dock says (plank's input shape)
  Side side = Side::bottom;
  double reserved = 0;    // the band its strut reserves at its edge, points
  bool autohide = false;  // it reserves nothing, so windows may cover its place
  QString screen;         // name of the screen it is on
  bool hidden = false;    // slid away now: only a sliver of it takes the pointer
};

// The dock's own settings, when the dock is one whose settings can be read (plank);
// every field is absent otherwise, and callers use their fallbacks.
struct DockPreferences {
  std::optional<double> tileSize;   // icon size, points
  std::optional<double> iconPitch;  // from one icon centre to the next at rest, points
  std::optional<double> largeSize;  // magnified icon size
  std::optional<bool> magnification;
  std::optional<bool> autohide;        // hides itself in some way
  std::optional<QString> orientation;  // "bottom", "left", "right"
  std::optional<int> persistentApps;   // pinned launchers
  std::optional<int> persistentOthers;
  std::optional<int> recentApps;
};

//   if (auto d = DockSource::shared().dock()) ... d->side, d->frame
//   DockPreferences p = DockSource::shared().preferences();   // cached, refreshed in the background
//   auto sub = DockSource::shared().changed.connect([] { ... });
class DockSource {
 public:
  virtual ~DockSource() = default;
  virtual std::optional<DockInfo> dock() = 0;
  virtual DockPreferences preferences() = 0;
  Signal<> changed;  // the dock window, its strut or its settings changed

  static DockSource& shared();
  static void install(DockSource* source);  // not owned; nullptr: back to no dock
};

}  // namespace bk
