#include "platform/x11/X11Panel.h"

#include <algorithm>

#include <xcb/shape.h>

#include "platform/x11/Connection.h"
#include "platform/x11/PanelWidget.h"
#include "platform/x11/SharedPixels.h"

namespace bk::x11 {

namespace {

// Pixels of frames without a compositor waiting to be put, in shared memory or else in one
// arena every panel reuses (each repaint puts all it staged before it returns).
struct Staging {
  struct Part {
    std::size_t offset;
    SharedPixels::Block shared;  // where it was staged, when in shared memory
    QSize size;
    QPoint at;
  };
  static constexpr std::size_t kBytes = SharedPixels::kBytes;  // a band fits a segment
  std::vector<std::uint8_t> arena;
  std::size_t used = 0;
  std::vector<Part> parts;
};
Staging& staging() {
  static Staging s;
  return s;
}

}  // namespace

bool X11Panel::cut() const {
  Connection* own = Connection::shared();
  return own && !own->compositing();
}

void X11Panel::fitCover() {
  const QSize px = windowPixels().size();
  if (cover_.size() == px) return;
  cover_.resize(px);
  boundingIsCover_ = false;
}

QImage X11Panel::stage(QSize pixels, QPoint at, Cover::Changes& changes) {
  Staging& s = staging();
  const std::size_t bytes = std::size_t(pixels.width()) * pixels.height() * 4;
  if (SharedPixels* shm = SharedPixels::shared(); shm && bytes <= SharedPixels::kBytes) {
    if (!s.parts.empty() && !shm->fits(bytes)) putStaged(changes);  // before their segment is left
    const SharedPixels::Block block = shm->take(bytes);
    s.parts.push_back({0, block, pixels, at});
    return QImage(block.data, pixels.width(), pixels.height(), pixels.width() * 4, QImage::Format_ARGB32_Premultiplied);
  }
  if (s.used > 0 && s.used + bytes > s.arena.size()) putStaged(changes);
  if (s.used + bytes > s.arena.size()) s.arena.resize(std::max(bytes, Staging::kBytes));  // only while empty
  s.parts.push_back({s.used, {}, pixels, at});
  QImage part(s.arena.data() + s.used, pixels.width(), pixels.height(), pixels.width() * 4,
              QImage::Format_ARGB32_Premultiplied);
  s.used += bytes;
  return part;
}

void X11Panel::stageShown(const QImage& source, const QRect& area, QPoint at, Cover::Changes& changes) {
  const int rows = std::max<int>(1, Staging::kBytes / (4 * area.width()));
  for (int y = 0; y < area.height(); y += rows) {
    const QRect band(area.x(), area.y() + y, area.width(), std::min(rows, area.height() - y));
    QImage part = stage(band.size(), at + QPoint(0, y), changes);
    cover_.show(source, band, part, at + QPoint(0, y), changes);
  }
}

void X11Panel::putStaged(Cover::Changes& changes) {
  Staging& s = staging();
  const bool shaped = boundingIsCover_;
  // Cut first: what the cut leaves out of a put is lost.
  const bool whole = shaped && !changes.empty() && recut(changes);
  for (const Staging::Part& p : s.parts) {
    if (p.shared.data) {
      SharedPixels::shared()->put(windowNumber(), gc_, p.shared, p.size, p.at);
      continue;
    }
    const QImage part(s.arena.data() + p.offset, p.size.width(), p.size.height(), p.size.width() * 4,
                      QImage::Format_ARGB32_Premultiplied);
    sendPixels(windowNumber(), gc_, part, part.rect(), p.at);
  }
  storeStale_ = true;
  s.parts.clear();
  s.used = 0;
  if (shaped && !whole && !changes.shrunk.empty())
    shapeRects(XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING, changes.shrunk);
  // Clicks follow what shows, at the input shape's own pace; a cut not yet set follows it too.
  if (!changes.empty() && (!shaped || (!ignores_ && !inputRegion()))) scheduleInputShape();
  changes = {};
}

// The cut is set whole, in one request: each reshape makes the server work out again what
// every window below shows, so a frame that both grows and shrinks it pays that once. A
// cover of more rectangles than a request holds is only grown here instead, and shrunk
// once the pixels are put (false).
// Growing the cut exposes what it newly covers, which the pixels put right after fill: the
// window asks for no exposes meanwhile, or every growth would wake us for nothing. The
// requests go together and the server takes a client's requests in runs, so no other
// client's change comes between them in practice; the server is not held for them, which
// would stall every other client each frame.
bool X11Panel::recut(const Cover::Changes& changes) {
  const std::vector<QRect> all = cover_.rects();
  const bool whole = all.size() <= kShapeRects;
  if (!whole && changes.grown.empty()) return false;
  xcb_connection_t* c = Connection::qt();
  const bool grows = !changes.grown.empty();
  const std::uint32_t quiet = eventMask_ & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
  if (grows) xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &quiet);
  if (whole)
    shapeRects(XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, all, XCB_CLIP_ORDERING_YX_BANDED);
  else
    shapeRects(XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, changes.grown);
  if (grows) xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &eventMask_);
  return whole;
}
}  // namespace bk::x11
