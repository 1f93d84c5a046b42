#include "platform/x11/X11Panel.h"

#include <xcb/shape.h>

#include <QTimer>

#include "platform/x11/Connection.h"
#include "platform/x11/PanelWidget.h"

namespace bk::x11 {

namespace {
// How long tiles no longer drawn in stay in the shape: a picture moving to and fro keeps
// its tiles. A trim leaves no ring, so a picture still moving grows the shape again at
// once, and each reshape makes the server revalidate the windows below: trimming every
// few seconds rather than every second cuts a swinging charm's reshapes from 5 to 2 a second.
constexpr int kTrimAfterMs = 4000;
}  // namespace

std::vector<QRect> X11Panel::outline(const QImage& backing, const std::vector<QRect>& areas, const QRect& limit) {
  // Qt's store answers exposes at a fractional scale.
  if (boundingSet_ || widget_->updatesEnabled() || backing.size() != limit.size()) {
    dropOutline();
    return {};
  }
  // Set anew, the shape only shrinks from the whole window, which shows the backing already.
  const bool fresh = !outlined_ || outline_.size() != limit.size();
  if (fresh) {
    outline_.reset(limit.size());
    outline_.note(backing, limit, limit.topLeft());
  } else {
    for (const QRect& r : areas) outline_.note(backing, r, r.topLeft());
  }
  markInput();
  std::vector<QRect> added = outline_.grow();
  if (fresh || !added.empty()) setOutline(!fresh);
  if (outline_.slack()) scheduleTrim();
  if (fresh) added.clear();
  return added;
}

std::vector<QRect> X11Panel::outlineOver(const std::vector<QRect>& areas) {
  if (!outlined_) return {};
  for (const QRect& r : areas) outline_.mark(r);
  markInput();
  std::vector<QRect> added = outline_.grow();
  if (!added.empty()) setOutline(true);
  return added;
}

// Clicks reach a window only within its shape: a region of its own where the panel takes
// them counts as drawn in.
void X11Panel::markInput() {
  if (ignores_ || !inputRegion()) return;
  const double dpr = widget_->devicePixelRatioF();
  for (const QRect& r : *inputRegion())
    outline_.mark(QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect());
}

// Growing the shape exposes what it newly covers, which the pixels put or painted right
// after fill: the window asks for no exposes meanwhile (as the cut does without a compositor).
void X11Panel::setOutline(bool grows) {
  xcb_connection_t* c = Connection::qt();
  const std::uint32_t quiet = eventMask_ & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
  if (grows) xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &quiet);
  shapeRects(XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, outline_.rects(), XCB_CLIP_ORDERING_YX_BANDED);
  if (grows) xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &eventMask_);
  outlined_ = true;
}

void X11Panel::dropOutline() {
  if (!outlined_) return;
  outlined_ = false;
  if (xcb_connection_t* c = Connection::qt())
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, windowNumber(), 0, 0, XCB_NONE);
}

void X11Panel::scheduleTrim() {
  if (trimPending_) return;
  trimPending_ = true;
  QTimer::singleShot(kTrimAfterMs, widget_.get(), [this] {
    trimPending_ = false;
    if (!outlined_ || !outline_.slack()) return;
    readUnsure();
    markInput();
    if (!outline_.trim()) return;
    setOutline(false);
    xcb_flush(Connection::qt());
  });
}

}  // namespace bk::x11
