#pragma once
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Screens.h"

namespace bk {

// Where the Dock is, how large its icons are, which side it sits on, and the bulge its
// magnification forms under the pointer. Facts come from the dock's window and its own
// settings (DockSource); every answer has a settings-free fallback. Rectangles are
// global y-up points. Main thread only; every cache is shared.
class DockGeometry {
 public:
  enum class Side { bottom = 0, left = 1, right = 2 };

  // A left or right Dock's swelling: how far it bulges out at a height, and where a
  // point resting at a height has been pushed to. `key` changes whenever the shape does.
  struct SideShape {
    std::function<double(double)> growth = [](double) { return 0.0; };
    std::function<double(double)> shift = [](double y) { return y; };
    long long key = 0;
  };
  using Range = std::pair<double, double>;  // closed x range

  // The dock's plate (the part showing icons) or window, cached for 1/30 s; a bottom
  // Dock is held at its resting frame while it magnifies.
  static std::optional<QRectF> listFrame();
  static std::optional<QRectF> outline(const Screen& screen);
  static double estimatedWidth();
  static Side side();
  static std::optional<QRectF> sideBar(const Screen& screen);
  // What a decoration along the Dock lies on: an 8-point strip at the screen's bottom for a
  // Dock that hides (`flat`), else the bottom Dock's outline or a side Dock's bar; nothing
  // without a dock window, whatever the settings say.
  struct Rest {
    bool flat = false;
    std::optional<QRectF> outline, bar;
  };
  static Rest rest(const Screen& screen);
  static double dressScale();
  static double widestReach();
  static bool pointerMagnifying();
  static double realTile(double tile);
  static void forgetDock();

  // The magnification drape along a bottom Dock resting at `plate`.
  static std::function<double(double)> surface(const QRectF& plate);
  static Range reach(const QRectF& plate);
  static std::vector<double> iconGaps(const QRectF& plate);
  static SideShape sideShape(const QRectF& bar, bool left);

  // Forgets everything, side state and setting caches included (tests).
  static void resetForTesting();

 private:
  friend class DockHiding;
  static std::optional<QRectF> readExactFrame(double now);
  static void update(const QRectF& plate);
  static bool pointerIsMagnifying(const QPointF& p, const QRectF& plate, double grow);
};

}  // namespace bk
