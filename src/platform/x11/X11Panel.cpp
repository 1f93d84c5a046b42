#include "platform/x11/X11Panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <xcb/shape.h>

#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/Clock.h"
#include "platform/DrawnRegion.h"
#include "platform/OneThreadPaint.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/Connection.h"
#include "platform/x11/PanelWidget.h"
#include "platform/x11/Stacking.h"

namespace bk::x11 {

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
  if (widget_->updatesEnabled())
    widget_->update();
  else
    setNeedsDisplay();
}

// A compositor came or went: what shows of the transparent parts changed, so the panel
// is shaped and drawn again whole (no black where it is transparent, no hard cut-out).
void X11Panel::compositorChanged() {
  shapeApplied_ = false;
  // Without a compositor the window is cut to nothing until the whole repaint grows it.
  boundingIsCover_ = false;
  dropOutline();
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
    dropOutline();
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
  // A region of its own joins the outline, with a whole repaint.
  if (!ignore && inputRegion()) dropOutline();
  // A clickable panel shapes its input from what it draws: unless it kept track of that
  // meanwhile, a whole repaint tells it (as a pointer over a panel taking clicks only on its
  // drawing makes it take them and let them through again and again).
  if (!ignore && (inputRegion() || !drawnKnown_)) update();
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
  if (relativeTo == 0)
    mode == Ordering::above ? s->front(windowNumber()) : s->back(windowNumber());
  else
    s->orderRelative(windowNumber(), mode, relativeTo);
}

// Qt sets the cursor attribute of the panel's X window.
void X11Panel::applyCursor(bool pointing) {
  if (pointing)
    widget_->setCursor(Qt::PointingHandCursor);
  else
    widget_->unsetCursor();
}

void X11Panel::applyAlpha(double alpha) {
  // Written on the window and sent at once: through Qt the last steps of a fade could wait
  // in its connection's buffer until something else was sent (a pointer crossing the
  // panel), leaving a panel faded back in shown at its faded value meanwhile.
  if (xcb_connection_t* c = Connection::qt(); c && Connection::shared()) {
    const std::uint32_t value = std::uint32_t(std::llround(std::clamp(alpha, 0.0, 1.0) * 0xffffffffu));
    const xcb_atom_t opacity = Connection::shared()->atom("_NET_WM_WINDOW_OPACITY");
    if (value == 0xffffffffu)
      xcb_delete_property(c, windowNumber(), opacity);
    else
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, windowNumber(), opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c);
  }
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
  dropOutline();  // Qt's store is painted from the painter, which may draw anywhere
  Connection* own = Connection::shared();
  // A panel taking clicks in a region of its own has no need of what it drew either.
  const double scale = widget_->devicePixelRatioF();
  if ((ignores_ || inputRegion()) && (!own || own->compositing())) {
    drawnKnown_ = false;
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
  auto set = [&](xcb_shape_kind_t kind, const std::vector<QRect>& rects) { shapeRects(XCB_SHAPE_SO_SET, kind, rects); };
  if (!composited) {
    // The cut is set whole only when it is not what shows already; repaints keep it so.
    if (alpha() <= 0.01)
      set(XCB_SHAPE_SK_BOUNDING, {});
    else if (!boundingIsCover_)
      shapeRects(XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, drawn, XCB_CLIP_ORDERING_YX_BANDED);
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
    if (composited && !known)
      rects.push_back(QRect(QPoint(0, 0), widget_->size() * widget_->devicePixelRatioF()));
    else
      rects = std::move(drawn);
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
  if (outlined_) {
    markInput();
    const double dpr = widget_->devicePixelRatioF();
    const std::vector<QRect> added = outline_.grow();
    if (!added.empty()) setOutline(true);
    for (const QRect& t : added)
      setNeedsDisplay(QRectF(QPointF(t.topLeft()) / dpr, QSizeF(t.size()) / dpr).toAlignedRect());
  }
  shapeApplied_ = false;
  if (visible_) applyInputShape();
}
void X11Panel::shapeRects(std::uint8_t op, std::uint8_t kind, const std::vector<QRect>& rects, std::uint8_t ordering) {
  std::vector<xcb_rectangle_t> xr;
  xr.reserve(rects.size());
  for (const QRect& r : rects)
    xr.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                  static_cast<uint16_t>(r.height())});
  for (std::size_t i = 0; i == 0 || i < xr.size(); i += kShapeRects) {
    const std::size_t n = std::min(kShapeRects, xr.size() - i);
    const std::uint8_t now = i > 0 && op == XCB_SHAPE_SO_SET ? std::uint8_t(XCB_SHAPE_SO_UNION) : op;
    xcb_shape_rectangles(Connection::qt(), now, kind, ordering, windowNumber(), 0, 0, n, xr.data() + i);
  }
}

}  // namespace bk::x11
