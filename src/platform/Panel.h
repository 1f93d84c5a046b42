#pragma once
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/Signal.h"

class QImage;
class QMimeData;
class QPainter;

namespace bk {

// A borderless, transparent window that never takes focus, shows on every workspace and
// stays off the taskbar and pager: what every decoration draws in.
//
//   auto p = Panel::create(QRectF(100, 80, 400, 120), /*clickThrough*/ true, WindowLevel::floating);
//   p->setPainter([&](QPainter& g, const QRect& dirty) { ... });  // g: y-down pixels of the panel
//   p->orderFront();
//   p->setNeedsDisplay(QRect(0, 0, 50, 50));   // repaints and flushes only that area
//   p->animateAlpha(0, 0.15, Panel::Timing::easeOut);
//
// Frames are global y-up points. Level bands (see WindowLevel.h) are kept by the backend's
// stacking manager against the desktop, normal windows and the dock. A click-through panel
// passes every click on; a clickable one catches clicks only where it has drawn something
// (and nowhere while its alpha is 0). The desktop backend installs the factory at launch;
// tests install the fake one.
class Panel {
 public:
  enum class Ordering { below = -1, out = 0, above = 1 };
  enum class Timing { linear, easeIn, easeOut, easeInEaseOut, standard };
  using Painter = std::function<void(QPainter& painter, const QRect& dirty)>;
  using Factory = std::function<std::unique_ptr<Panel>(const QRectF& frame, bool clickThrough, int level)>;

  struct MouseEvent {
    enum class Type { down, up, dragged, moved } type;
    int button = 1;    // 1 left, 2 middle, 3 right
    QPointF location;  // in the panel, y-up points from its bottom left
    QPointF global;    // global y-up points
    int clickCount = 1;
  };

  static std::unique_ptr<Panel> create(const QRectF& frame, bool clickThrough, int level);
  static void setFactory(Factory factory);

  virtual ~Panel();

  virtual QRectF frame() const = 0;
  virtual void setFrame(const QRectF& frame) = 0;  // an unchanged frame makes no window call
  virtual int level() const = 0;
  virtual void setLevel(int level) = 0;
  virtual bool ignoresMouseEvents() const = 0;
  virtual void setIgnoresMouseEvents(bool ignore) = 0;
  virtual bool isVisible() const = 0;
  // Shows the panel in front of its level (also when already visible).
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
  // Just above or below another window (ours or another application's, by window
  // number); 0 means the front (above) or back (below) of the panel's level. A panel
  // ordered against another window keeps that place when the other window is raised,
  // until it is ordered again. Ordering::out is orderOut().
  virtual void order(Ordering mode, std::uint32_t relativeTo) = 0;
  // The number the window list reports for this panel; 0 before it exists on screen.
  virtual std::uint32_t windowNumber() const = 0;
  virtual void setPainter(Painter painter) = 0;
  virtual void setNeedsDisplay() = 0;
  virtual void setNeedsDisplay(const QRect& dirty) = 0;  // y-down pixels of the panel
  virtual double backingScale() const { return 1; }
  // Puts the parts `devicePixels` of `backing` (the panel's whole content, y-down pixels at
  // the backing scale, as the painter would draw it) on screen at once, bypassing the
  // painter. False when the backend cannot: the caller then asks for setNeedsDisplay.
  // Without `send` what it put waits for sendPresented(), so that several panels' frames
  // reach the display in one write.
  virtual bool present(const QImage& backing, const std::vector<QRect>& devicePixels, bool send = true) {
    (void)backing;
    (void)devicePixels;
    (void)send;
    return false;
  }
  // Sends what presents left waiting. A backend's panels share one connection to the
  // display: one call sends every panel's.
  virtual void sendPresented() {}
  // A picture, or the part `from` of it when given, put on screen with its top left at
  // `at` (device pixels of the panel).
  struct Piece {
    const QImage* image;
    QPoint at;
    QRect from = QRect();
  };
  // Puts pictures on screen at once, bypassing the painter, for a click-through panel
  // that draws each piece whole, so small scattered changes need no copy of the whole
  // panel. False when the backend cannot: the caller then asks for setNeedsDisplay.
  virtual bool present(const std::vector<Piece>& pieces) {
    (void)pieces;
    return false;
  }

  // While one lives, presents leave what they put waiting and it is sent when the
  // outermost one ends: what a tick of the frame clock puts, every panel's, goes to the
  // display in one write, before the tick returns.
  class SendsHeld {
   public:
    SendsHeld();
    ~SendsHeld();
    SendsHeld(const SendsHeld&) = delete;
    SendsHeld& operator=(const SendsHeld&) = delete;
  };

  // Kept as given; on X11 every panel is on every workspace and there is no capture
  // exclusion, so these only answer what was set.
  unsigned collectionBehavior() const { return collectionBehavior_; }
  void setCollectionBehavior(unsigned behavior) { collectionBehavior_ = behavior; }
  bool hiddenFromSharing() const { return hiddenFromSharing_; }
  void setHiddenFromSharing(bool hidden) { hiddenFromSharing_ = hidden; }

  // Alpha as shown now (mid-animation values included). Setting it stops a running
  // animation, whose completion then runs.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  // Animates the alpha from its current value; a later setAlpha or animateAlpha takes
  // over and `done` still runs (at that moment). Driven by the run loop and media time.
  void animateAlpha(double to, double duration, Timing timing, std::function<void()> done = {});
  bool alphaAnimating() const { return static_cast<bool>(animation_); }

  // Whether the pointer shows a pointing hand over the panel, as over a link.
  bool pointingCursor() const { return pointingCursor_; }
  void setPointingCursor(bool pointing);

  // Where a clickable panel takes clicks, rectangles in y-down points of the panel, in
  // place of the pixels it has drawn; none goes back to the drawn pixels.
  void setInputRegion(std::optional<std::vector<QRect>> region);
  const std::optional<std::vector<QRect>>& inputRegion() const { return inputRegion_; }

  // Takes drags of files or pictures from other applications, over the panel's clickable
  // part only (where the pointer is decides), one drag at a time.
  class DropTarget {
   public:
    virtual ~DropTarget() = default;
    // A drag came over the panel: whether a drop there would be taken.
    virtual bool entered() = 0;
    // A taken drag left, or ended without a drop.
    virtual void exited() = 0;
    // Whether the drop was taken.
    virtual bool perform(const QMimeData& data) = 0;
  };
  // Not owned; it must outlive the panel or be unset first. Null takes no drops.
  void setDropTarget(DropTarget* target);
  DropTarget* dropTarget() const { return dropTarget_; }

  Signal<const MouseEvent&> mouse;
  // The pointer left the panel's clickable part, by moving or by a window coming over it.
  Signal<> pointerLeft;

  // The timing curve's progress for linear progress t in [0, 1].
  static double ease(Timing timing, double t);

 protected:
  Panel();
  // The backend shows `alpha` on screen.
  virtual void applyAlpha(double alpha) = 0;
  virtual void inputRegionChanged() {}
  virtual void dropTargetChanged() {}
  virtual void applyCursor(bool pointing) {}
  // For a backend about to send what it put: false while sends are held, `send` (one for
  // every panel of the backend) then running once the hold ends.
  static bool sendNow(void (*send)());

 private:
  struct Animation;
  void stepAnimation();
  void finishAnimation();

  double alpha_ = 1;
  unsigned collectionBehavior_ = 0;
  bool hiddenFromSharing_ = false;
  bool pointingCursor_ = false;
  std::optional<std::vector<QRect>> inputRegion_;
  DropTarget* dropTarget_ = nullptr;
  std::unique_ptr<Animation> animation_;
  std::shared_ptr<Panel*> self_ = std::make_shared<Panel*>(this);
};

}  // namespace bk
