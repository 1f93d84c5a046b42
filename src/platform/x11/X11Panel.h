#pragma once
#include <xcb/xcb.h>

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Panel.h"
#include "platform/x11/Cover.h"
#include "platform/x11/Outline.h"

namespace bk::x11 {

class PanelWidget;

// The panel on X11: an override-redirect, ARGB, frameless Qt window (so no window
// manager moves, focuses, decorates or lists it, and it shows on every workspace),
// placed in the stacking order by Stacking, with an X input shape for click-through:
// empty while it ignores the mouse or its alpha is 0, else the pixels it has drawn.
//
// Without a compositing manager the server shows an ARGB window's pixels as they stand:
// transparent ones black, translucent ones darkened. So every panel then shows only the
// pixels it has drawn at least half opaque, each in its own colour at full opacity, and
// its window is cut to just those (the cut follows every repaint at once, changed only
// where the repaint changed what is covered). Soft edges, glows and shadows fall away
// rather than turn into dark rims, a faint flake is not drawn at all, and a fading panel
// shows whole until it is gone. Clicks keep to what is shown.
//
// A drop target is served by XDND (Qt's own, which every top-level window speaks), over
// the pixels that take clicks only: sources find the window at the pointer by its input
// shape, and the pointer's place is checked again for those that do not.
class X11Panel final : public Panel {
 public:
  X11Panel(const QRectF& frame, bool clickThrough, int level);
  ~X11Panel() override;

  // Panel::create makes X11Panels from now on.
  static void install();

  QRectF frame() const override { return frame_; }
  void setFrame(const QRectF& frame) override;
  int level() const override { return level_; }
  void setLevel(int level) override;
  bool ignoresMouseEvents() const override { return ignores_; }
  void setIgnoresMouseEvents(bool ignore) override;
  bool isVisible() const override { return visible_; }
  void orderFront() override;
  void orderOut() override;
  void order(Ordering mode, std::uint32_t relativeTo) override;
  std::uint32_t windowNumber() const override;
  void setPainter(Painter painter) override { painter_ = std::move(painter); }
  void setNeedsDisplay() override;
  void setNeedsDisplay(const QRect& dirty) override;
  double backingScale() const override;
  // Frames go straight into the window (PutImage on Qt's connection, after Qt's own
  // requests): a layer host's backing as it stands, a painter's repaint from a scratch
  // bitmap (or the drawn copy of a panel shaped to it). No copy into Qt's backing store,
  // no paint event, none of the store's round trip before each repaint; an expose
  // repaints what it lost. Without a compositor the pixels go as they show (see above),
  // the window's cut grown over what they newly cover before they are put.
  bool present(const QImage& backing, const std::vector<QRect>& devicePixels, bool send = true) override;
  void sendPresented() override;
  bool present(const std::vector<Piece>& pieces) override;

  // Where the panel takes clicks now, in its own pixels (tests and the window list).
  const std::vector<QRect>& inputRects() const { return inputRects_; }
  std::size_t shapesSet() const { return shapesSet_; }  // shape requests sent so far
  // Whether a drag at this place of the panel (y-down points) may drop on its drop target.
  bool takesDropAt(QPointF at) const;

 protected:
  void applyAlpha(double alpha) override;
  void inputRegionChanged() override;
  void dropTargetChanged() override;
  void applyCursor(bool pointing) override;

 private:
  friend class PanelWidget;
  void paint(QPainter& painter, const QRegion& dirty);
  void show();
  void applyInputShape();
  // The most rectangles a shape request takes: it stays within the core protocol's request
  // length, as a longer one (a big request) was seen to be lost at times.
  static constexpr std::size_t kShapeRects = 32000;
  // Sets, adds or takes away (`op`) the rectangles to the window's shape of this `kind`,
  // listed in this X `ordering`, kShapeRects a request (a set then adds the rest).
  void shapeRects(std::uint8_t op, std::uint8_t kind, const std::vector<QRect>& rects,
                  std::uint8_t ordering = XCB_CLIP_ORDERING_UNSORTED);
  void scheduleInputShape();
  void compositorChanged();
  bool canPresent();
  QRect windowPixels() const;
  // Puts `source` of `image` into the window at pixel `at`: through shared memory when the
  // server offers it, else through the socket (send).
  void put(const QImage& image, const QRect& source, QPoint at);
  // Pieces [begin, end) cut from one picture and filling most of the rows they span (a
  // canvas packs them so): those rows copied into shared memory at once and each piece put
  // from its own part of them. False, having put nothing, when they cannot go so.
  bool putCutFromOne(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end, const QRect& limit);
  void repaintPending();
  void exposed(const QRegion& region);
  bool cut() const;  // no compositor: the window is cut to what shows
  void fitCover();
  // Room for `pixels` of a frame without a compositor, to be put at `at`: put with the
  // others when full or by putStaged.
  QImage stage(QSize pixels, QPoint at, Cover::Changes& changes);
  // `area` of `source` staged as it shows, at `at` in the window, in bands the staging holds.
  void stageShown(const QImage& source, const QRect& area, QPoint at, Cover::Changes& changes);
  void putStaged(Cover::Changes& changes);
  // The cut made to cover what `changes` grew, and set to the cover whole when it can be.
  bool recut(const Cover::Changes& changes);
  // With a compositor, a panel shown from its whole backing keeps its window's bounding
  // shape to the tiles it draws in or takes clicks in (see Outline): `areas` of `backing`
  // noted, the shape grown or set anew. Returns the tiles newly in the shape, to be put
  // whole with the frame.
  std::vector<QRect> outline(const QImage& backing, const std::vector<QRect>& areas, const QRect& limit);
  // The tiles under `areas` (device pixels), which a painter draws in, join the outline.
  // Returns those newly in it, to be drawn too.
  std::vector<QRect> outlineOver(const std::vector<QRect>& areas);
  void markInput();
  void setOutline(bool grows);
  void dropOutline();  // the window whole again; its exposes repaint what was out of it
  void scheduleTrim();
  // The outline's unsure tiles noted as the painter draws them now (it draws the backing
  // presented, all of it as it stands).
  void readUnsure();
  void useQtStore();
  void update();  // the whole panel drawn again, the way it is drawn now

  std::unique_ptr<PanelWidget> widget_;
  QRectF frame_;
  int level_;
  bool ignores_;
  bool visible_ = false;
  Painter painter_;
  QImage buffer_;            // what a clickable panel drew, to shape its input from
  QRegion drawn_;            // its pixels counted as drawn (device pixels)
  bool drawnKnown_ = false;  // drawn_ covers the whole panel (from a whole repaint or a whole backing)
  std::vector<QRect> inputRects_;
  bool shapeApplied_ = false;  // the shape on the server matches inputRects_
  bool shapePending_ = false;
  bool shapedClickable_ = false;  // the shape on the server was made for a clickable, visible panel
  bool shapedShown_ = false;      // ... for a panel with alpha above 0.01
  std::size_t shapesSet_ = 0;
  bool boundingSet_ = false;      // cut to what is drawn, for want of a compositor
  Cover cover_;                   // ... to these pixels
  bool boundingIsCover_ = false;  // the cut on the server is cover_ as it stands
  double shapedAt_ = -1;
  Outline outline_;
  bool outlined_ = false;  // the window's bounding shape is outline_
  bool trimPending_ = false;
  Subscription compositor_;
  enum class Direct { unknown, yes, no } direct_ = Direct::unknown;  // puts straight into the window
  std::uint32_t gc_ = 0;
  std::uint32_t eventMask_ = 0;  // what Qt asked to hear of the window
  QRegion pending_;              // to repaint and put at the end of the turn (points)
  bool storeStale_ = false;      // frames went past Qt's backing store since it was last painted whole
};

}  // namespace bk::x11
