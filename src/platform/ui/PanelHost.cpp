/*
 * Keeps a panel's picture in step with a Stage and feeds the panel's mouse events back to it. A
 * state change queues one refresh for the next turn, which rebuilds if needed, lays out and takes
 * a frame. The frame has the canvas work out the changed region, paints and presents that region,
 * and asks for another frame while the stage still animates. The panel's painter callback draws
 * from the same canvas image, so both routes to the screen share one picture.
 */
#include "platform/ui/PanelHost.h"

#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/Screens.h"
#include "platform/ui/Host.h"

namespace bk::ui {
namespace {
constexpr double kTooltipDelay = 0.7;
}  // namespace

PanelHost::PanelHost(Panel& panel, std::function<View()> root, double frameInterval)
    : panel_(panel), frameInterval_(frameInterval) {
  stage_.onInvalidate = [this] { scheduleRebuild(); };
  stage_.onRepaint = [this] { frame(); };
  stage_.setRoot(std::move(root));
  panel_.setPainter([this](QPainter& g, const QRect& dirty) {
    // The panel can ask for a paint while canvas changes are still pending, so they are rendered
    // first.
    if (canvas_.needsRender()) canvas_.render(stage_);
    const QImage& image = canvas_.image();
    if (image.isNull()) return;
    // `dirty` is in points; the picture holds backing-scale pixels.
    const double scale = image.devicePixelRatio();
    // Source replaces the pixels, alpha included; blending would let the previous picture show
    // through translucent parts.
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.drawImage(QRectF(dirty), image, QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
  });
  mouse_ = panel_.mouse.connect([this](const Panel::MouseEvent& e) { mouse(e); });
  left_ = panel_.pointerLeft.connect([this] {
    RunLoop::cancel(tooltipTask_);
    tooltipTask_ = 0;
    QToolTip::hideText();
    stage_.pointerLeft();
  });
}

// The callbacks and tasks capture this, and the panel is only referenced, so each is detached or
// cancelled here.
PanelHost::~PanelHost() {
  stage_.onInvalidate = nullptr;
  stage_.onRepaint = nullptr;
  panel_.setPainter({});
  for (RunLoop::TaskId task : {rebuildTask_, frameTask_, tooltipTask_}) RunLoop::cancel(task);
}

Size PanelHost::size() const { return {panel_.frame().width(), panel_.frame().height()}; }

void PanelHost::scheduleRebuild() {
  if (rebuildTask_) return;
  rebuildTask_ = RunLoop::nextTurn([this] {
    // Cleared before refresh so that an invalidation raised during the rebuild can queue another
    // turn.
    rebuildTask_ = 0;
    refresh();
  });
}

void PanelHost::paceBy(std::function<void()> wantFrames) {
  RunLoop::cancel(frameTask_);
  frameTask_ = 0;
  wantFrames_ = std::move(wantFrames);
  // Motion already under way has just lost its timer, so the new pacer is asked at once.
  if (stage_.animating()) scheduleFrame();
}

void PanelHost::scheduleFrame() {
  // Every frame that still moves comes through here, so wantFrames_ is called repeatedly, not just
  // when motion starts.
  if (wantFrames_) {
    wantFrames_();
    return;
  }
  if (frameTask_) return;
  frameTask_ = RunLoop::after(frameInterval_, [this] {
    frameTask_ = 0;
    frame();
  });
}

void PanelHost::refresh() {
  if (stage_.dirty() || !stage_.root()) stage_.rebuild();
  stage_.layout(size());
  frame();
}

bool PanelHost::frame() {
  // A hidden panel takes no frames; showing it calls refresh().
  if (!panel_.isVisible() || !stage_.root()) return false;
  const double now = Clock::media();
  const double scale = panel_.backingScale();
  const QRegion changed = canvas_.update(stage_, size(), scale, false, now);
  if (!changed.isEmpty()) show(changed);
  const bool moving = stage_.animating(now);
  if (moving) scheduleFrame();
  return moving;
}

void PanelHost::show(const QRegion& changed) {
  // A small frame is painted right here, in bands too low for Qt's painter to slice a
  // drawing across the pool: handing it to the painting thread would wake this thread
  // again when it is done, a second wake for each frame.
  if (canvas_.pendingPixels() <= kPaintedInPlace)
    canvas_.render(stage_, kRowsNeverSliced);
  else
    paintInOneThread(canvas_.pendingSpans(), [&] { canvas_.render(stage_); });
  const double scale = canvas_.image().devicePixelRatio();
  std::vector<QRect> pixels;
  // Rounds outward to whole pixels: at scale 1.5, a point rect from 1 to 2 maps to 1.5 to 3 and
  // becomes 1 to 3.
  for (const QRect& r : changed)
    pixels.push_back(QRectF(QPointF(r.topLeft()) * scale, QSizeF(r.size()) * scale).toAlignedRect());
  // When present returns false, the areas are invalidated in points and the painter callback draws
  // them.
  if (panel_.present(canvas_.image(), pixels)) return;
  for (const QRect& r : changed) panel_.setNeedsDisplay(r);
}

void PanelHost::mouse(const Panel::MouseEvent& e) {
  // Flips y to run down from the top: in a panel 100 high, 30 becomes 70.
  const Point at{e.location.x(), panel_.frame().height() - e.location.y()};
  RunLoop::cancel(tooltipTask_);
  tooltipTask_ = 0;
  using Type = Panel::MouseEvent::Type;
  switch (e.type) {
    case Type::down:
      QToolTip::hideText();
      stage_.pointerPressed(at, e.clickCount);
      break;
    case Type::up: stage_.pointerReleased(at); break;
    case Type::dragged: stage_.pointerMoved(at); break;
    case Type::moved:
      stage_.pointerMoved(at);
      tooltipTask_ = RunLoop::after(kTooltipDelay, [this, at, global = e.global] {
        tooltipTask_ = 0;
        showTooltip(at, global);
      });
      break;
  }
}

void PanelHost::showTooltip(Point at, QPointF global) {
  const QString tip = stage_.tooltipAt(at);
  // The panel may have been hidden during the delay.
  if (tip.isEmpty() || !panel_.isVisible()) return;
  const QPointF qt = Screens::flip(global, Screens::shared().primaryHeight());
  QToolTip::showText(qt.toPoint(), tooltipText(tip));
}

}  // namespace bk::ui
