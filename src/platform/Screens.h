#pragma once
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "platform/Signal.h"

namespace bk {

// One connected screen, in global y-up points (origin bottom left of the primary screen).
struct Screen {
  QString name;         // the output's name ("HDMI-1"); what the display choice stores
  QRectF frame;         // x(), y() are minX, minY
  QRectF visibleFrame;  // frame less the top panel and the dock (from their struts)
  double scale = 1;     // backing scale factor
  // A camera notch: the top inset it takes and the free areas of the top band to its
  // left and right (global y-up points). X11 screens have none; tests fake one.
  double safeAreaTop = 0;
  std::optional<QRectF> auxiliaryTopLeftArea, auxiliaryTopRightArea;

  bool operator==(const Screen& o) const {
    return name == o.name && frame == o.frame && visibleFrame == o.visibleFrame && scale == o.scale;
  }
};

// The screens in the system's order, primary first.
//
//   for (const Screen& s : Screens::shared().all()) ...
//   auto sub = Screens::shared().changed.connect([] { ... });  // frames, struts, plugging
//
// The desktop backend installs itself at launch; without one there are no screens.
class Screens {
 public:
  virtual ~Screens() = default;
  virtual std::vector<Screen> all() const = 0;
  Signal<> changed;

  static Screens& shared();
  static void install(Screens* screens);  // not owned; nullptr: back to no screens

  // Between y-up global rectangles and top-left y-down ones (X11, Qt, the window list):
  // the same formula both ways, with the primary screen's height.
  static QRectF flip(const QRectF& r, double primaryHeight) {
    return {r.x(), primaryHeight - r.y() - r.height(), r.width(), r.height()};
  }
  static QPointF flip(const QPointF& p, double primaryHeight) { return {p.x(), primaryHeight - p.y()}; }
  double primaryHeight() const;  // 0 with no screens
};

}  // namespace bk
