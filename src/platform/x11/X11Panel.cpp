#include "platform/x11/X11Panel.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include <xcb/shape.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/Clock.h"
#include "platform/DrawnRegion.h"
#include "platform/OneThreadPaint.h"
#include "platform/WideRegisters.h"
#include "platform/x11/Connection.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/SharedPixels.h"
#include "platform/x11/Stacking.h"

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

xcb_void_cookie_t shapeRects(xcb_shape_op_t op, xcb_shape_kind_t kind, xcb_window_t window,
                             const std::vector<QRect>& rects) {
  std::vector<xcb_rectangle_t> xr;
  xr.reserve(rects.size());
  for (const QRect& r : rects)
    xr.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                  static_cast<uint16_t>(r.height())});
  return xcb_shape_rectangles(Connection::qt(), op, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, xr.size(),
                              xr.data());
}

}  // namespace

class PanelWidget final : public QWidget {
 public:
  explicit PanelWidget(X11Panel* owner)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
        owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
  }

  // Seen before Qt shows the exposed part from its backing store.
  bool eventFilter(QObject*, QEvent* e) override {
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED  // the region lost is said by the expose alone
    if (e->type() == QEvent::Expose) owner_->exposed(static_cast<QExposeEvent*>(e)->region());
QT_WARNING_POP
    return false;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter g(this);
    owner_->paint(g, e->region());
  }
  void mousePressEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::up, e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    send(e->buttons() ? Panel::MouseEvent::Type::dragged : Panel::MouseEvent::Type::moved, e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::down, e, 2); }
  void leaveEvent(QEvent*) override { owner_->pointerLeft.send(); }

  // Drags from other applications count only over the clickable part, judged by where the
  // pointer is: a source need not heed the input shape.
  void dragEnterEvent(QDragEnterEvent* e) override {
    endDrag();  // a drop refused mid-way may have left no leave behind
    dragMoveEvent(e);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const bool over = owner_->takesDropAt(e->position());
    if (over != over_) {
      if (over) taking_ = owner_->dropTarget()->entered();
      else endDrag();
      over_ = over;
    }
    // The answer holds for this pixel alone, so the source keeps saying where the pointer is.
    const QRect here(e->position().toPoint(), QSize(1, 1));
    if (over_ && taking_) {
      e->setDropAction(Qt::CopyAction);
      e->accept(here);
    } else {
      e->ignore(here);
    }
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { endDrag(); }
  void dropEvent(QDropEvent* e) override {
    Panel::DropTarget* target = owner_->dropTarget();
    const bool take = over_ && taking_ && target && owner_->takesDropAt(e->position());
    if (!take) endDrag();
    over_ = taking_ = false;
    if (take && target->perform(*e->mimeData())) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->ignore();
    }
  }

 private:
  void endDrag() {
    if (taking_ && owner_->dropTarget()) owner_->dropTarget()->exited();
    over_ = taking_ = false;
  }

  void send(Panel::MouseEvent::Type type, QMouseEvent* e, int clicks = 1) {
    Panel::MouseEvent m{type};
    m.button = e->button() == Qt::RightButton ? 3 : e->button() == Qt::MiddleButton ? 2 : 1;
    m.location = QPointF(e->position().x(), height() - e->position().y());
    m.global = Coords::pointFromTopLeft(e->globalPosition());
    m.clickCount = clicks;
    owner_->mouse.send(m);
  }
  X11Panel* owner_;
  bool over_ = false;    // a drag is over the clickable part
  bool taking_ = false;  // ... and the drop target would take it
};

void X11Panel::install() {
  Panel::setFactory([](const QRectF& f, bool click, int level) { return std::make_unique<X11Panel>(f, click, level); });
}

X11Panel::X11Panel(const QRectF& frame, bool clickThrough, int level)
    : widget_(std::make_unique<PanelWidget>(this)), frame_(frame), level_(level), ignores_(clickThrough) {
  widget_->setGeometry(Coords::toTopLeft(frame_).toAlignedRect());
  widget_->winId();  // the native window exists from now on, so it has a number
  if (QWindow* w = widget_->windowHandle()) w->installEventFilter(widget_.get());
  // Compositors that draw shadows would outline the whole transparent rectangle. No frame
  // is said outright, or Qt climbs the window tree to find one at every move.
  if (xcb_connection_t* c = Connection::qt(); c && Connection::shared()) {
    const std::uint32_t none[4] = {0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber(), Connection::shared()->atom("_COMPTON_SHADOW"),
                        XCB_ATOM_CARDINAL, 32, 1, none);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber(), Connection::shared()->atom("_NET_FRAME_EXTENTS"),
                        XCB_ATOM_CARDINAL, 32, 4, none);
    // The window is made on Qt's connection; ours selects motion on it.
    xcb_flush(c);
    Connection::shared()->addOwnWindow(windowNumber());
  }
  if (Stacking* s = Stacking::shared()) s->add(windowNumber(), level_);
  if (CompositorWatch* w = CompositorWatch::shared()) compositor_ = w->changed.connect([this] { compositorChanged(); });
  useQtStore();
}

// While frames go straight into the window Qt's backing store would be a second copy of
// the whole panel, painted only at exposes: with its updates off Qt never makes it, and
// exposes are answered the direct way too.
void X11Panel::useQtStore() {
  const bool direct = canPresent() && widget_->devicePixelRatioF() == std::floor(widget_->devicePixelRatioF());
  if (widget_->updatesEnabled() == !direct) return;
  widget_->setUpdatesEnabled(!direct);
}

void X11Panel::update() {
  if (widget_->updatesEnabled()) widget_->update();
  else setNeedsDisplay();
}

// A compositor came or went: what shows of the transparent parts changed, so the panel
// is shaped and drawn again whole (no black where it is transparent, no hard cut-out).
void X11Panel::compositorChanged() {
  shapeApplied_ = false;
  // Without a compositor the window is cut to nothing until the whole repaint grows it.
  boundingIsCover_ = false;
  if (cut()) {
    fitCover();
    cover_.clear();
  } else {
    cover_ = Cover();
  }
  useQtStore();
  update();
  if (visible_) applyInputShape();
}

X11Panel::~X11Panel() {
  if (Stacking* s = Stacking::shared()) s->remove(windowNumber());
  if (Connection* c = Connection::shared()) c->removeOwnWindow(windowNumber());
  if (xcb_connection_t* c = Connection::qt(); c && gc_) xcb_free_gc(c, gc_);
  widget_.reset();
}

std::uint32_t X11Panel::windowNumber() const { return static_cast<std::uint32_t>(widget_->winId()); }

double X11Panel::backingScale() const { return widget_->devicePixelRatioF(); }

void X11Panel::setFrame(const QRectF& frame) {
  if (frame == frame_) return;
  const bool resized = frame.size() != frame_.size();
  frame_ = frame;
  widget_->setGeometry(Coords::toTopLeft(frame_).toAlignedRect());
  if (resized) {
    buffer_ = QImage();
    drawn_ = QRegion();
    drawnKnown_ = false;
    shapeApplied_ = false;
    if (cut()) fitCover();  // the cut is set anew from the part kept
    if (visible_) scheduleInputShape();
  }
}

void X11Panel::setLevel(int level) {
  if (level == level_) return;
  level_ = level;
  if (Stacking* s = Stacking::shared()) s->setLevel(windowNumber(), level);
}

void X11Panel::setIgnoresMouseEvents(bool ignore) {
  if (ignore == ignores_) return;
  ignores_ = ignore;
  shapeApplied_ = false;
  if (!ignore) update();  // a clickable panel shapes its input from what it draws
  if (visible_) applyInputShape();
}

void X11Panel::show() {
  const bool wasVisible = visible_;
  visible_ = true;
  if (Stacking* s = Stacking::shared()) s->setVisible(windowNumber(), true);
  if (!wasVisible) {
    widget_->show();
    // Window managers and servers honour an input shape only once the window is mapped.
    shapeApplied_ = false;
    applyInputShape();
  }
}

void X11Panel::orderFront() {
  show();
  if (Stacking* s = Stacking::shared()) s->front(windowNumber());
}

void X11Panel::orderOut() {
  if (!visible_) return;
  visible_ = false;
  if (Stacking* s = Stacking::shared()) s->setVisible(windowNumber(), false);
  widget_->hide();
}

void X11Panel::order(Ordering mode, std::uint32_t relativeTo) {
  if (mode == Ordering::out) {
    orderOut();
    return;
  }
  show();
  Stacking* s = Stacking::shared();
  if (!s) return;
  if (relativeTo == 0) mode == Ordering::above ? s->front(windowNumber()) : s->back(windowNumber());
  else s->orderRelative(windowNumber(), mode, relativeTo);
}

// Qt sets the cursor attribute of the panel's X window.
void X11Panel::applyCursor(bool pointing) {
  if (pointing) widget_->setCursor(Qt::PointingHandCursor);
  else widget_->unsetCursor();
}

void X11Panel::applyAlpha(double alpha) {
  if (QWindow* w = widget_->windowHandle()) w->setOpacity(alpha);
  if (Stacking* s = Stacking::shared()) s->setAlpha(windowNumber(), alpha);
  // A window at alpha 0 takes no clicks (and gets them back as it reappears); without a
  // compositor it is cut away whole. Other steps of a fade leave the shapes as they are.
  Connection* own = Connection::shared();
  const bool cut = own && !own->compositing();
  if ((!ignores_ && alpha > 0) != shapedClickable_ || (cut && (alpha > 0.01) != shapedShown_)) {
    shapeApplied_ = false;
    if (visible_) applyInputShape();
  }
}

void X11Panel::paint(QPainter& g, const QRegion& dirty) {
  if (!painter_) return;
  Connection* own = Connection::shared();
  // A panel taking clicks in a region of its own has no need of what it drew either.
  const double scale = widget_->devicePixelRatioF();
  if ((ignores_ || inputRegion()) && (!own || own->compositing())) {
    int tallest = 0;
    for (const QRect& r : dirty) tallest = std::max(tallest, int(std::ceil(r.height() * scale)));
    paintInOneThread(tallest, [&] {
      for (const QRect& r : dirty) {
        g.setClipRect(r);
        painter_(g, r);
      }
    });
    if (boundingSet_) scheduleInputShape();  // the compositor came: lift the cut-out
    return;
  }
  // A clickable panel keeps what it drew, to know where it takes clicks; so does every
  // panel while no compositor runs, to cut its window to what it drew. The drawn region
  // is kept up to date over the repainted area only.
  const bool cut = own && !own->compositing();
  const QSize px = widget_->size() * scale;
  bool reshape = false;
  Cover::Changes changes;
  if (cut) fitCover();
  if (buffer_.size() != px) {
    buffer_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    buffer_.setDevicePixelRatio(widget_->devicePixelRatioF());
    buffer_.fill(Qt::transparent);
    if (!drawnKnown_) drawn_ = QRegion();  // else what was put straight in still counts where not repainted
    reshape = true;
  }
  const double dpr = buffer_.devicePixelRatio();
  for (const QRect& r : dirty) {
    const QRect pixels = QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect() & buffer_.rect();
    paintInOneThread(pixels.height(), [&] {
      QPainter b(&buffer_);
      b.setClipRect(r);
      b.setCompositionMode(QPainter::CompositionMode_Source);
      b.fillRect(r, Qt::transparent);
      b.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter_(b, r);
    });
    g.setCompositionMode(QPainter::CompositionMode_Source);
    if (cut) {
      QImage shown(pixels.size(), QImage::Format_ARGB32_Premultiplied);
      cover_.show(buffer_, pixels, shown, pixels.topLeft(), changes);
      g.drawImage(QRectF(r), shown);
      continue;
    }
    // The shape follows where something is drawn, which a change of colour alone leaves as it was.
    QRegion now;
    for (const QRect& d : drawnRegion(buffer_, pixels, 1)) now += d;
    if (now != (drawn_ & pixels)) {
      drawn_ = drawn_.subtracted(QRegion(pixels)).united(now);
      reshape = true;
    }
    g.drawImage(r, buffer_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
  }
  if (cut && !changes.empty()) {
    // What shows must match its shape now, or a piece that moved leaves a black hole.
    boundingIsCover_ = false;
    shapeApplied_ = false;
    if (visible_) applyInputShape();
  } else if (!cut && (reshape || !shapeApplied_)) {
    scheduleInputShape();
  }
}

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
  // Grown first: what the cut leaves out of a put is lost.
  if (shaped && !changes.grown.empty()) growCut(changes.grown);
  for (const Staging::Part& p : s.parts) {
    if (p.shared.data) {
      SharedPixels::shared()->put(windowNumber(), gc_, p.shared, p.size, p.at);
      continue;
    }
    const QImage part(s.arena.data() + p.offset, p.size.width(), p.size.height(), p.size.width() * 4,
                      QImage::Format_ARGB32_Premultiplied);
    send(part, part.rect(), p.at);
  }
  storeStale_ = true;
  s.parts.clear();
  s.used = 0;
  if (shaped && !changes.shrunk.empty())
    shapeRects(XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING, windowNumber(), changes.shrunk);
  // Clicks follow what shows, at the input shape's own pace; a cut not yet set follows it too.
  if (!changes.empty() && (!shaped || (!ignores_ && !inputRegion()))) scheduleInputShape();
  changes = {};
}

// Growing the cut exposes what it newly covers, which the pixels put right after fill: the
// window asks for no exposes while it grows, or every growth would wake us for nothing. The
// server is held meanwhile, so no other client can uncover the panel unseen.
void X11Panel::growCut(const std::vector<QRect>& grown) {
  xcb_connection_t* c = Connection::qt();
  const std::uint32_t quiet = eventMask_ & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
  xcb_grab_server(c);
  xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &quiet);
  shapeRects(XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_BOUNDING, windowNumber(), grown);
  xcb_change_window_attributes(c, windowNumber(), XCB_CW_EVENT_MASK, &eventMask_);
  xcb_ungrab_server(c);
}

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

QRect X11Panel::windowPixels() const {
  return QRect(QPoint(0, 0), widget_->size() * widget_->devicePixelRatioF());
}

void X11Panel::put(const QImage& image, const QRect& source, QPoint at) {
  SharedPixels* shm = SharedPixels::shared();
  const std::size_t stride = std::size_t(source.width()) * 4;
  if (!shm || stride > SharedPixels::kBytes) {
    send(image, source, at);
    return;
  }
  // Copied once, into memory the server reads from, in bands a segment holds.
  const int perBlock = int(SharedPixels::kBytes / stride);
  for (int y = source.top(); y <= source.bottom(); y += perBlock) {
    const int h = std::min(perBlock, source.bottom() + 1 - y);
    const SharedPixels::Block block = shm->take(stride * h);
    if (qsizetype(stride) == image.bytesPerLine()) {
      std::memcpy(block.data, image.constScanLine(y) + source.x() * 4, stride * h);
    } else {
      for (int k = 0; k < h; ++k)
        std::memcpy(block.data + stride * k, image.constScanLine(y + k) + source.x() * 4, stride);
    }
    shm->put(windowNumber(), gc_, block, QSize(source.width(), h), at + QPoint(0, y - source.top()));
  }
  storeStale_ = true;
}

void X11Panel::send(const QImage& image, const QRect& source, QPoint at) {
  xcb_connection_t* c = Connection::qt();
  const std::uint64_t most = xcb_get_maximum_request_length(c) * 4ull - 64;  // bytes of pixels a request
  const int stride = source.width() * 4;
  const int perRequest = static_cast<int>(std::min<std::uint64_t>(source.height(), most / stride));
  if (perRequest < 1) return;
  static std::vector<std::uint8_t> rows;
  for (int y = source.top(); y <= source.bottom(); y += perRequest) {
    const int h = std::min(perRequest, source.bottom() + 1 - y);
    const std::uint8_t* data = image.constScanLine(y) + source.x() * 4;
    if (stride != image.bytesPerLine()) {  // the rows of a part are not one run of memory
      rows.resize(std::size_t(stride) * h);
      for (int k = 0; k < h; ++k)
        std::memcpy(rows.data() + std::size_t(k) * stride, image.constScanLine(y + k) + source.x() * 4, stride);
      data = rows.data();
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, windowNumber(), gc_, source.width(), h, at.x(),
                  at.y() + (y - source.top()), 0, 32, std::uint32_t(stride) * h, data);
  }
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
  bool reshape = false;
  for (const QRect& area : devicePixels) {
    const QRect r = area & limit;
    if (r.isEmpty()) continue;
    put(backing, r, r.topLeft());
    if (!shaped) continue;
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
  if (!visible_ || !ignores_ || !std::all_of(pieces.begin(), pieces.end(), premultiplied) || !canPresent()) return false;
  const QRect limit = windowPixels();
  const bool bare = cut();
  Cover::Changes changes;
  if (bare) fitCover();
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
      if (bare) stageShown(*p.image, source, shown.topLeft(), changes);
      else put(*p.image, source, shown.topLeft());
    }
  }
  if (bare) putStaged(changes);
  sendPresented();
  if (boundingSet_) scheduleInputShape();  // the compositor came: lift the cut-out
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
      shm->put(windowNumber(), gc_, block, rows, shown.topLeft(), shown.translated(from.topLeft() - p.at - QPoint(0, top)));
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
  if (!visible_) {
    storeStale_ = true;  // drawn whole when shown again
    return;
  }
  if (!canPresent()) {
    useQtStore();
    widget_->update(dirty);
    return;
  }
  if (!painter_) return;
  const double dpr = widget_->devicePixelRatioF();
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
    const QRect pixels = QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect() & window;
    if (pixels.isEmpty()) continue;
    QImage part;  // painted where it lies (a copy of buffer_ would detach from it)
    SharedPixels::Block shared;  // ... in memory the server reads from, when it can
    if (bare) {
      part = stage(pixels.size(), pixels.topLeft(), changes);
      part.setDevicePixelRatio(dpr);
    } else if (!keeps) {
      const std::size_t bytes = std::size_t(pixels.width()) * pixels.height() * 4;
      SharedPixels* shm = SharedPixels::shared();
      if (shm && bytes <= SharedPixels::kBytes) shared = shm->take(bytes);
      else scratch.resize(bytes);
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
  xcb_flush(Connection::qt());
  if (bare) return;
  if (keeps ? reshape || !shapeApplied_ : boundingSet_) scheduleInputShape();
}

void X11Panel::exposed(const QRegion& region) {
  if (!widget_->updatesEnabled()) {
    // At a whole scale (else Qt's store is used) the region lost is in whole points.
    for (const QRect& r : region) setNeedsDisplay(r);
    return;
  }
  if (!storeStale_) return;
  storeStale_ = false;
  widget_->update();
}

void X11Panel::scheduleInputShape() {
  if (shapePending_) return;
  shapePending_ = true;
  // At most ten reshapes a second while a clickable panel animates.
  const double wait = shapedAt_ < 0 ? 0 : std::max(0.0, shapedAt_ + 0.1 - Clock::media());
  QTimer::singleShot(static_cast<int>(wait * 1000), widget_.get(), [this] {
    shapePending_ = false;
    shapeApplied_ = false;
    if (visible_) applyInputShape();
  });
}

void X11Panel::applyInputShape() {
  if (shapeApplied_) return;
  xcb_connection_t* c = Connection::qt();
  Connection* own = Connection::shared();
  if (!c || !own) return;
  // Without a compositor the transparent parts would show black: cut the window to what
  // is drawn (and away entirely at alpha 0, which only a compositor could show).
  const bool composited = own->compositing();
  const bool known = drawnKnown_ || !buffer_.isNull();
  std::vector<QRect> drawn;
  if (!composited) {
    fitCover();
    if (!ignores_ || (alpha() > 0.01 && !boundingIsCover_)) drawn = cover_.rects();
  } else if (known && !ignores_) {
    drawn.assign(drawn_.begin(), drawn_.end());
  }
  auto set = [&](xcb_shape_kind_t kind, const std::vector<QRect>& rects) {
    shapeRects(XCB_SHAPE_SO_SET, kind, windowNumber(), rects);
  };
  if (!composited) {
    // The cut is set whole only when it is not what shows already; repaints keep it so.
    if (alpha() <= 0.01) set(XCB_SHAPE_SK_BOUNDING, {});
    else if (!boundingIsCover_) set(XCB_SHAPE_SK_BOUNDING, drawn);
    boundingIsCover_ = alpha() > 0.01;
    boundingSet_ = true;
  } else if (boundingSet_) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, windowNumber(), 0, 0, XCB_NONE);
    boundingSet_ = false;
    boundingIsCover_ = false;
  }
  std::vector<QRect> rects;
  if (!ignores_ && alpha() > 0 && inputRegion()) {
    const double dpr = widget_->devicePixelRatioF();
    for (const QRect& r : *inputRegion())
      rects.push_back(QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect());
  } else if (!ignores_ && alpha() > 0) {
    if (composited && !known) rects.push_back(QRect(QPoint(0, 0), widget_->size() * widget_->devicePixelRatioF()));
    else rects = std::move(drawn);
  }
  inputRects_ = rects;
  set(XCB_SHAPE_SK_INPUT, rects);
  xcb_flush(c);
  ++shapesSet_;
  shapedClickable_ = !ignores_ && alpha() > 0;
  shapedShown_ = alpha() > 0.01;
  shapeApplied_ = true;
  shapedAt_ = Clock::media();
}

bool X11Panel::takesDropAt(QPointF at) const {
  if (!visible_ || !dropTarget()) return false;
  const QPointF px = at * widget_->devicePixelRatioF();
  return std::any_of(inputRects_.begin(), inputRects_.end(), [&](const QRect& r) { return QRectF(r).contains(px); });
}

void X11Panel::dropTargetChanged() { widget_->setAcceptDrops(dropTarget() != nullptr); }

void X11Panel::inputRegionChanged() {
  shapeApplied_ = false;
  if (visible_) applyInputShape();
}

namespace {

// floor(c * 255 / a) for a colour channel c of a premultiplied pixel of alpha a, exactly,
// by multiplying: (c * inverse[a]) >> 24.
const std::uint32_t* unpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (int a = 1; a < 256; ++a) t[a] = static_cast<std::uint32_t>((255ull << 24) / a + 1);
    return t;
  }();
  return table.data();
}

static_assert(Cover::kSolid == 128, "shown is the alpha's top bit");

// Pixels [x, w) of up to 64 as shown, one at a time; bit x of `shown` set for each shown one.
void showPixels(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const std::uint32_t* inverse = unpremultiplyTable();
  for (; x < w; ++x) {
    const QRgb p = s[x];
    const int a = qAlpha(p);
    if (a == 255) {
      o[x] = p;
    } else if (a < Cover::kSolid) {
      o[x] = 0;
      continue;
    } else {
      const std::uint64_t inv = inverse[a];
      auto channel = [&](int c) { return std::min<std::uint32_t>(255, std::uint32_t((c * inv) >> 24)); };
      o[x] = qRgb(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)));
    }
    *shown |= 1ull << x;
  }
}

#ifdef __SSE2__
// Four at a time from `x` while four remain, c * 255 / a as c * (255 / a), one division for
// the three channels. In single floats the product lies within 1/30000 of the quotient, and
// a quotient that is not whole lies at least 1/254 below the next whole number: a nudge of
// 1/1024 up rounds down to the same whole number. Returns where it stopped.
int showFours(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const __m128i minusOne = _mm_set1_epi32(-1), byte = _mm_set1_epi32(0xff), opaque = _mm_set1_epi32(int(0xff000000));
  const __m128 full = _mm_set1_ps(255), nudge = _mm_set1_ps(1.0f / 1024);
  for (; x + 4 <= w; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i partial = _mm_cmplt_epi32(_mm_srai_epi32(v, 24), minusOne);  // from kSolid to 254
    __m128i out = _mm_and_si128(v, _mm_srai_epi32(v, 31));
    if (_mm_movemask_ps(_mm_castsi128_ps(partial))) {
      const __m128 perLevel = _mm_div_ps(full, _mm_cvtepi32_ps(_mm_srli_epi32(v, 24)));
      auto channel = [&](int shift) {
        const __m128 c = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, shift), byte));
        const __m128i q = _mm_min_epi16(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, perLevel), nudge)), byte);
        return _mm_slli_epi32(q, shift);
      };
      const __m128i plain = _mm_or_si128(_mm_or_si128(channel(16), channel(8)), _mm_or_si128(channel(0), opaque));
      out = _mm_or_si128(_mm_andnot_si128(partial, out), _mm_and_si128(partial, plain));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), out);
    *shown |= std::uint64_t(_mm_movemask_ps(_mm_castsi128_ps(v))) << x;
  }
  return x;
}
#endif

#ifdef BK_AVX2
// The same eight at a time from `x` (a multiple of eight).
__attribute__((target("avx2"))) int showEights(const QRgb* s, QRgb* o, int x, int w, std::uint64_t* shown) {
  const __m256i minusOne = _mm256_set1_epi32(-1), byte = _mm256_set1_epi32(0xff),
                opaque = _mm256_set1_epi32(int(0xff000000));
  const __m256 full = _mm256_set1_ps(255), nudge = _mm256_set1_ps(1.0f / 1024);
  for (; x + 8 <= w; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    const __m256i partial = _mm256_cmpgt_epi32(minusOne, _mm256_srai_epi32(v, 24));  // from kSolid to 254
    __m256i out = _mm256_and_si256(v, _mm256_srai_epi32(v, 31));
    if (!_mm256_testz_si256(partial, partial)) {
      const __m256 perLevel = _mm256_div_ps(full, _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)));
      const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte));
      const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte));
      const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(v, byte));
      const __m256i qr = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(r, perLevel), nudge)), byte);
      const __m256i qg = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(g, perLevel), nudge)), byte);
      const __m256i qb = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(b, perLevel), nudge)), byte);
      const __m256i plain = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(qr, 16), _mm256_slli_epi32(qg, 8)),
                                            _mm256_or_si256(qb, opaque));
      out = _mm256_blendv_epi8(out, plain, partial);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), out);
    *shown |= std::uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(v))) << x;
  }
  return x;
}
#endif

// The runs of set bits of a word whose lowest bit is pixel `at`, handed to `runs`.
void addRuns(RunMerger& runs, std::uint64_t bits, int at) {
  while (bits) {
    const int from = std::countr_zero(bits);
    const int length = std::countr_one(bits >> from);
    runs.add(at + from, length);
    bits = from + length >= 64 ? 0 : bits & (~0ull << (from + length));
  }
}

}  // namespace

std::uint64_t Cover::read(int y, int x, int n) const {
  const std::uint64_t* row = bits_.data() + std::size_t(y) * words_;
  const int w = x >> 6, o = x & 63;
  std::uint64_t v = row[w] >> o;
  if (o && o + n > 64) v |= row[w + 1] << (64 - o);
  return n == 64 ? v : v & ((1ull << n) - 1);
}

void Cover::write(int y, int x, int n, std::uint64_t v) {
  std::uint64_t* row = bits_.data() + std::size_t(y) * words_;
  const std::uint64_t mask = n == 64 ? ~0ull : (1ull << n) - 1;
  v &= mask;
  const int w = x >> 6, o = x & 63;
  row[w] = (row[w] & ~(mask << o)) | (v << o);
  if (o && o + n > 64) row[w + 1] = (row[w + 1] & ~(mask >> (64 - o))) | (v >> (64 - o));
}

void Cover::resize(QSize size) {
  if (size == size_) return;
  Cover was = std::move(*this);
  size_ = size;
  words_ = (std::max(0, size.width()) + 63) / 64;
  bits_.assign(std::size_t(words_) * std::max(0, size.height()), 0);
  const int w = std::min(size.width(), was.size_.width()), h = std::min(size.height(), was.size_.height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 64) write(y, x, std::min(64, w - x), was.read(y, x, std::min(64, w - x)));
}

void Cover::show(const QImage& source, const QRect& area, QImage& out, QPoint at, Changes& changes) {
  RunMerger grown(changes.grown), shrunk(changes.shrunk);
  const QRect within = QRect(at, area.size()) & QRect(QPoint(0, 0), size_);
  const int w = within.width();
  const int dx = within.x() - at.x(), dy = within.y() - at.y();
  std::uint8_t* const outBits = out.bits();  // once: `out` may be `source`
  const qsizetype outStride = out.bytesPerLine();
  // Each row goes 64 pixels at a time: written first, what shows of them gathered as bits,
  // then compared with the cover, which with the cut is touched only where that changed.
#ifdef BK_AVX2
  const bool avx2 = hasAvx2();
#endif
  for (int row = 0; row < within.height(); ++row) {
    const int y = within.y() + row;
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(area.y() + dy + row)) + area.x() + dx;
    auto* o = reinterpret_cast<QRgb*>(outBits + (dy + row) * outStride) + dx;
    for (int from = 0; from < w; from += 64) {
      const int n = std::min(64, w - from);
      std::uint64_t now = 0;
      int k = 0;
#ifdef BK_AVX2
      if (avx2) k = showEights(s + from, o + from, k, n, &now);
#endif
#ifdef __SSE2__
      k = showFours(s + from, o + from, k, n, &now);
#endif
      showPixels(s + from, o + from, k, n, &now);
      const int x = within.x() + from;
      const std::uint64_t changed = read(y, x, n) ^ now;
      if (!changed) continue;
      write(y, x, n, now);
      addRuns(grown, changed & now, x);
      addRuns(shrunk, changed & ~now, x);
    }
    grown.endRow(y);
    shrunk.endRow(y);
  }
}

std::vector<QRect> Cover::rects() const {
  std::vector<QRect> out;
  RunMerger runs(out);
  for (int y = 0; y < size_.height(); ++y) {
    for (int x = 0; x < size_.width(); x += 64) addRuns(runs, read(y, x, std::min(64, size_.width() - x)), x);
    runs.endRow(y);
  }
  return out;
}

}  // namespace bk::x11
