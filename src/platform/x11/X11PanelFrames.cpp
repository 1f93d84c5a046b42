#include "platform/x11/X11Panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QPainter>
#include <QSysInfo>
#include <QTimer>

#include "platform/DrawnRegion.h"
#include "platform/OneThreadPaint.h"
#include "platform/x11/Connection.h"
#include "platform/x11/PanelWidget.h"
#include "platform/x11/SharedPixels.h"

namespace bk::x11 {

namespace {

// A bitmap of part of a panel, painted in the panel's coordinates: the painter is
// redirected into it the way Qt paints a widget into its part of a backing store, so the
// offset holds whatever transform the panel's painter sets.
class Offset final : public QPaintDevice {
 public:
  Offset(QImage& image, QPoint offset) : image_(image), offset_(offset) {}
  QPaintEngine* paintEngine() const override { return image_.paintEngine(); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return image_.width();
      case PdmHeight: return image_.height();
      case PdmWidthMM: return image_.widthMM();
      case PdmHeightMM: return image_.heightMM();
      case PdmNumColors: return image_.colorCount();
      case PdmDepth: return image_.depth();
      case PdmDpiX: return image_.logicalDpiX();
      case PdmDpiY: return image_.logicalDpiY();
      case PdmPhysicalDpiX: return image_.physicalDpiX();
      case PdmPhysicalDpiY: return image_.physicalDpiY();
      case PdmDevicePixelRatio: return int(image_.devicePixelRatio());
      case PdmDevicePixelRatioScaled: return int(image_.devicePixelRatio() * devicePixelRatioFScale());
    }
    return 0;
  }
  QPaintDevice* redirected(QPoint* offset) const override {
    *offset = offset_;
    return &image_;
  }

 private:
  QImage& image_;
  QPoint offset_;
};

}  // namespace

bool X11Panel::canPresent() {
  Connection* own = Connection::shared();
  if (!own) return false;
  if (direct_ != Direct::unknown) return direct_ == Direct::yes;
  direct_ = Direct::no;
  xcb_connection_t* c = Connection::qt();
  if (!c) return false;
  // The pixels' bytes go as they are: a 32-bit window on a server that reads them in our byte order.
  const bool ourOrder = (QSysInfo::ByteOrder == QSysInfo::LittleEndian) ==
                        (xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST);
  const xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(c, windowNumber());
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, windowNumber()), nullptr);
  const bool argb = g && g->depth == 32;
  free(g);
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes, nullptr);
  const bool masked = a != nullptr;
  if (a) eventMask_ = a->your_event_mask;  // Qt's, given back after each growth
  free(a);
  if (!ourOrder || !argb || !masked) return false;
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, windowNumber(), 0, nullptr);
  direct_ = Direct::yes;
  return true;
}

QRect X11Panel::windowPixels() const { return QRect(QPoint(0, 0), widget_->size() * widget_->devicePixelRatioF()); }

void X11Panel::put(const QImage& image, const QRect& source, QPoint at) {
  putPixels(windowNumber(), gc_, image, source, at);
  storeStale_ = true;
}

bool X11Panel::present(const QImage& backing, const std::vector<QRect>& devicePixels, bool send) {
  if (!visible_ || backing.format() != QImage::Format_ARGB32_Premultiplied || !canPresent()) return false;
  const QRect limit = windowPixels() & backing.rect();
  if (cut()) {
    fitCover();
    Cover::Changes changes;
    for (const QRect& area : devicePixels) {
      const QRect r = area & limit;
      if (!r.isEmpty()) stageShown(backing, r, r.topLeft(), changes);
    }
    putStaged(changes);
    if (send) sendPresented();
    return true;
  }
  // A panel shaped to what it drew reads where it drew from the backing itself.
  const bool shaped = !ignores_ && !inputRegion();
  if (shaped && backing.size() != limit.size()) return false;
  // Letting clicks through for a while, one that took them keeps reading where it draws:
  // taking them again then needs no repaint to find out.
  if (!shaped && backing.size() != limit.size()) drawnKnown_ = false;
  const bool reads = shaped || drawnKnown_;
  const std::vector<QRect> added = outline(backing, devicePixels, limit);
  for (const QRect& r : added) put(backing, r, r.topLeft());
  bool reshape = false;
  for (const QRect& area : devicePixels) {
    const QRect r = area & limit;
    if (r.isEmpty()) continue;
    put(backing, r, r.topLeft());
    if (!reads) continue;
    QRegion now;
    for (const QRect& d : drawnRegion(backing, r, 1)) now += d;
    if (now != (drawn_ & r)) {
      drawn_ = drawn_.subtracted(QRegion(r)).united(now);
      reshape = true;
    }
  }
  if (send) sendPresented();
  if (shaped) {
    // Its own copy of what it drew is behind now: a repaint through the painter starts it anew.
    buffer_ = QImage();
    if (!drawnKnown_ && devicePixels.size() == 1 && devicePixels.front().contains(limit)) drawnKnown_ = true;
    if (drawnKnown_ && (reshape || !shapeApplied_)) scheduleInputShape();
  } else if (boundingSet_) {
    scheduleInputShape();  // the compositor came: lift the cut-out
  }
  return true;
}

namespace {
void flushQt() { xcb_flush(Connection::qt()); }
}  // namespace

void X11Panel::sendPresented() {
  if (sendNow(&flushQt)) flushQt();
}

bool X11Panel::present(const std::vector<Piece>& pieces) {
  const auto premultiplied = [](const Piece& p) { return p.image->format() == QImage::Format_ARGB32_Premultiplied; };
  if (!visible_ || !ignores_ || !std::all_of(pieces.begin(), pieces.end(), premultiplied) || !canPresent())
    return false;
  const QRect limit = windowPixels();
  const bool bare = cut();
  Cover::Changes changes;
  drawnKnown_ = false;  // pieces are not read for where they draw
  if (bare)
    fitCover();
  else
    dropOutline();  // a panel drawn in pieces has no whole backing to read its tiles from
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t end = i + 1;
    while (end < pieces.size() && pieces[end].image == pieces[i].image) ++end;
    if (!bare && putCutFromOne(pieces, i, end, limit)) {
      i = end;
      continue;
    }
    for (; i < end; ++i) {
      const Piece& p = pieces[i];
      const QRect from = p.from.isNull() ? p.image->rect() : p.from;
      const QRect shown = QRect(p.at, from.size()) & limit;
      if (shown.isEmpty()) continue;
      const QRect source = shown.translated(from.topLeft() - p.at);
      if (bare)
        stageShown(*p.image, source, shown.topLeft(), changes);
      else
        put(*p.image, source, shown.topLeft());
    }
  }
  if (bare) putStaged(changes);
  sendPresented();
  // The compositor came: lift the cut-out. Without one the cut stays, kept by putStaged.
  if (!bare && boundingSet_) scheduleInputShape();
  return true;
}

bool X11Panel::putCutFromOne(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end, const QRect& limit) {
  SharedPixels* shm = SharedPixels::shared();
  const QImage& image = *pieces[begin].image;
  if (end - begin < 2 || !shm || image.bytesPerLine() != qsizetype(image.width()) * 4) return false;
  int top = image.height(), bottom = -1;
  qint64 area = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const QRect from = pieces[i].from.isNull() ? image.rect() : pieces[i].from;
    top = std::min(top, from.top());
    bottom = std::max(bottom, from.bottom());
    area += qint64(from.width()) * from.height();
  }
  const QSize rows(image.width(), bottom + 1 - top);
  const std::size_t bytes = std::size_t(rows.width()) * std::size_t(rows.height()) * 4;
  // Pieces scattered over a large picture go one by one, not with all the rows between them.
  if (rows.isEmpty() || bytes > SharedPixels::kBytes || qint64(rows.width()) * rows.height() > 2 * area) return false;
  const SharedPixels::Block block = shm->take(bytes);
  std::memcpy(block.data, image.constScanLine(top), bytes);
  for (std::size_t i = begin; i < end; ++i) {
    const Piece& p = pieces[i];
    const QRect from = p.from.isNull() ? image.rect() : p.from;
    const QRect shown = QRect(p.at, from.size()) & limit;
    if (!shown.isEmpty())
      shm->put(windowNumber(), gc_, block, rows, shown.topLeft(),
               shown.translated(from.topLeft() - p.at - QPoint(0, top)));
  }
  storeStale_ = true;
  return true;
}

void X11Panel::setNeedsDisplay() { setNeedsDisplay(QRect(QPoint(0, 0), widget_->size())); }

void X11Panel::setNeedsDisplay(const QRect& dirty) {
  // A scratch bitmap starts at a whole point only at a whole backing scale.
  const double dpr = widget_->devicePixelRatioF();
  if (dpr != std::floor(dpr) || !canPresent()) {
    useQtStore();
    widget_->update(dirty);
    return;
  }
  // Gathered over the turn, like Qt's own updates, then painted and put at once.
  const bool first = pending_.isEmpty();
  pending_ += dirty & QRect(QPoint(0, 0), widget_->size());
  if (!first || pending_.isEmpty()) return;
  QTimer::singleShot(0, widget_.get(), [this] { repaintPending(); });
}

void X11Panel::repaintPending() {
  const QRegion dirty = std::exchange(pending_, QRegion());
  if (dirty.isEmpty()) return;
  const double dpr = widget_->devicePixelRatioF();
  const auto pixelsOf = [dpr](const QRect& r) {
    return QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect();
  };
  if (!visible_) {
    storeStale_ = true;  // drawn whole when shown again
    std::vector<QRect> px;
    for (const QRect& r : dirty) px.push_back(pixelsOf(r));
    outlineOver(px);  // ... its exposes reaching what changed meanwhile
    return;
  }
  if (!canPresent()) {
    useQtStore();
    widget_->update(dirty);
    return;
  }
  if (!painter_) return;
  const QRect window = windowPixels();
  const bool bare = cut();
  // Shaped to what it drew: paints into its own copy (without a compositor, what shows is kept instead).
  const bool keeps = !bare && !ignores_ && !inputRegion();
  Cover::Changes changes;
  if (bare) fitCover();
  bool reshape = false;
  QRegion areas = dirty;
  if (keeps && buffer_.size() != window.size()) {
    buffer_ = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    buffer_.setDevicePixelRatio(dpr);
    buffer_.fill(Qt::transparent);
    drawn_ = QRegion();
    drawnKnown_ = true;
    reshape = true;
    areas = QRect(QPoint(0, 0), widget_->size());  // a new copy is drawn whole
  }
  // A panel drawn whole (its first expose) starts its outline from what is drawn.
  const QRect points(QPoint(0, 0), widget_->size());
  const bool outlineFrom = !bare && !outlined_ && !boundingSet_ && QRegion(points).subtracted(areas).isEmpty();
  if (outlineFrom) {
    outline_.reset(window.size());
  } else if (outlined_) {
    std::vector<QRect> px;
    for (const QRect& r : areas) px.push_back(pixelsOf(r));
    for (const QRect& t : outlineOver(px))
      areas += QRectF(QPointF(t.topLeft()) / dpr, QSizeF(t.size()) / dpr).toAlignedRect();
  }
  const bool noting = outlineFrom || outlined_;
  if (outlined_) {
    QRegion px;
    for (const QRect& r : areas) px += pixelsOf(r);
    outline_.clearWithin(px);  // as the parts painted show
  }
  // Painted a band at a time (each fitting a shared segment), so a whole-window repaint (an
  // expose) leaves no full-screen scratch bitmap behind.
  constexpr double kScratchBytes = SharedPixels::kBytes;
  std::vector<QRect> parts;
  for (const QRect& r : areas) {
    const int rows = keeps ? r.height() : std::max(1, int(kScratchBytes / (4 * dpr * dpr * std::max(1, r.width()))));
    for (int y = r.top(); y <= r.bottom(); y += rows)
      parts.emplace_back(r.x(), y, r.width(), std::min(rows, r.bottom() + 1 - y));
  }
  static std::vector<std::uint8_t> scratch;
  for (const QRect& r : parts) {
    const QRect pixels = pixelsOf(r) & window;
    if (pixels.isEmpty()) continue;
    QImage part;                 // painted where it lies (a copy of buffer_ would detach from it)
    SharedPixels::Block shared;  // ... in memory the server reads from, when it can
    if (bare) {
      part = stage(pixels.size(), pixels.topLeft(), changes);
      part.setDevicePixelRatio(dpr);
    } else if (!keeps) {
      const std::size_t bytes = std::size_t(pixels.width()) * pixels.height() * 4;
      SharedPixels* shm = SharedPixels::shared();
      if (shm && bytes <= SharedPixels::kBytes)
        shared = shm->take(bytes);
      else
        scratch.resize(bytes);
      part = QImage(shared.data ? shared.data : scratch.data(), pixels.width(), pixels.height(), pixels.width() * 4,
                    QImage::Format_ARGB32_Premultiplied);
      part.setDevicePixelRatio(dpr);
    }
    paintInOneThread(pixels.height(), [&] {
      Offset offset(part, r.topLeft());
      QPainter b;
      b.begin(keeps ? static_cast<QPaintDevice*>(&buffer_) : &offset);
      b.setClipRect(r);
      b.setCompositionMode(QPainter::CompositionMode_Source);
      b.fillRect(r, Qt::transparent);
      b.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_(b, r);
    });
    if (noting) outline_.note(keeps ? buffer_ : part, keeps ? pixels : part.rect(), pixels.topLeft());
    if (bare) {
      cover_.show(part, part.rect(), part, pixels.topLeft(), changes);
    } else if (keeps) {
      QRegion now;
      for (const QRect& d : drawnRegion(buffer_, pixels, 1)) now += d;
      if (now != (drawn_ & pixels)) {
        drawn_ = drawn_.subtracted(QRegion(pixels)).united(now);
        reshape = true;
      }
      put(buffer_, pixels, pixels.topLeft());
    } else if (shared.data) {
      SharedPixels::shared()->put(windowNumber(), gc_, shared, pixels.size(), pixels.topLeft());
      storeStale_ = true;
    } else {
      put(part, part.rect(), pixels.topLeft());
    }
  }
  if (bare) putStaged(changes);
  if (!keeps && !bare) drawnKnown_ = false;  // painted without reading where it draws
  if (outlineFrom) {
    markInput();
    outline_.grow();
    setOutline(false);  // only shrinks the window, which shows it all now
  }
  if (outlined_ && outline_.slack()) scheduleTrim();
  xcb_flush(Connection::qt());
  if (bare) return;
  if (keeps ? reshape || !shapeApplied_ : boundingSet_) scheduleInputShape();
}

void X11Panel::readUnsure() {
  if (!painter_) return;
  const double dpr = widget_->devicePixelRatioF();
  for (const QRect& run : outline_.unsure()) {
    const QRect points = QRectF(QPointF(run.topLeft()) / dpr, QSizeF(run.size()) / dpr).toAlignedRect();
    const QPoint origin = (QPointF(points.topLeft()) * dpr).toPoint();
    QImage part((QSizeF(points.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    part.setDevicePixelRatio(dpr);
    part.fill(Qt::transparent);
    paintInOneThread(part.height(), [&] {
      Offset offset(part, points.topLeft());
      QPainter b(&offset);
      b.setClipRect(points);
      painter_(b, points);
    });
    outline_.note(part, run.translated(-origin), run.topLeft());
  }
}

}  // namespace bk::x11
