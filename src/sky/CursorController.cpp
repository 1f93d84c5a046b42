// The charm's panel, its life, the step and the pendulum.
#include "sky/CursorController.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"
#include "sky/CookieOutline.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

namespace {

constexpr double kFast = 1.0 / 60, kSlow = 0.1, kGrace = 1;
constexpr double kRest = 4;  // seconds without motion before the charm fades
constexpr double kFadeOut = 0.3, kFadeIn = 0.15;
constexpr double kStill = 0.5;  // points: less is no motion
constexpr double kSettled = 1;  // points a second of the bob: less moves it nothing a frame

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// Screen frames hold their left and bottom edges but not their right and top ones, so a
// pointer on the right or top edge is off the screen.
bool inside(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

std::optional<QRectF> screenWith(QPointF p) {
  for (const Screen& s : Screens::shared().all())
    if (inside(s.frame, p)) return s.frame;
  return std::nullopt;
}

// Cursor names the arrow goes by, for a desktop whose theme has no arrow to compare with.
bool arrowName(const std::string& name) {
  return name == "left_ptr" || name == "default" || name == "arrow" || name == "top_left_arrow";
}

}  // namespace

double CursorController::side(CursorSize size) {
  switch (size) {
    case CursorSize::small: return 44;
    case CursorSize::medium: return 54;
    case CursorSize::large: return 66;
  }
  return 54;
}

double CursorController::bobFactor(CursorStyle style) {
  switch (style) {
    case CursorStyle::man: return 0.38;
    case CursorStyle::cane: return 0.31;
    case CursorStyle::snowman: return 0.43;
    case CursorStyle::stocking: return 0.43;
    case CursorStyle::bell: return 0.41;
    case CursorStyle::wreath: return 0.36;
  }
  return 0.38;
}

CursorController::CursorController(AdventStore& store) : store_(store) {
  const auto screens = Screens::shared().all();
  const QRectF first = screens.empty() ? QRectF(0, 0, 1440, 900) : screens.front().frame;
  const QRectF local(QPointF(0, 0), first.size());
  root_ = Layer::make();
  root_->setFrame(local);
  // The charm and its thread fade as one group; the group has no area of its own, so a
  // fade repaints about the charm rather than the whole screen.
  group_ = Layer::make();
  // The thread and every crumb are drawn once into bitmaps that are moved, turned and
  // faded: a frame composites them instead of drawing lines, shadows and dots anew. The
  // thread and the charm swing through the same angles again and again: each is turned once.
  threadHolder_ = Layer::make();
  thread_ = ShadowedShape::make();
  thread_->setShouldRasterize(true);
  thread_->setKeepsTurns(true);
  thread_->setLineCap(LineCap::Round);
  thread_->setFillColor(Qt::transparent);
  thread_->setStrokeColor(QColor::fromRgbF(1.0, 0.99, 0.96));
  thread_->setLineWidth(1.7);
  thread_->setShadowColor(Qt::black);
  thread_->setShadowOpacity(0.35);
  thread_->setShadowRadius(0.8);
  thread_->setShadowOffset({0, -0.6});
  charm_ = Layer::make();
  charm_->setContentsGravity(ContentsGravity::ResizeAspect);
  charm_->setAnchorPoint({0.5, 0.835});
  charm_->setKeepsTurns(true);
  const double s = side(store_.cursorSize());
  charm_->setBounds(QRectF(0, 0, s, s));
  if (const auto picture = Art::picture(art(CursorStyle::man))) charm_->setContents(*picture);
  threadHolder_->addSublayer(thread_);
  group_->addSublayer(threadHolder_);
  group_->addSublayer(charm_);
  root_->addSublayer(group_);
  panel_ = DecorationPanel::make(first, true, kLevel);
  panel_->setContentLayer(root_);
  ticker_ = std::make_unique<Pacer>([this](Timer&) { step(); }, kFast, kSlow, kGrace);
}

CursorController::~CursorController() { stop(); }

bool CursorController::isTicking() const { return ticker_->isRunning(); }

double CursorController::swingLength() const {
  const CursorSize size = store_.cursorSize();
  return side(size) * bobFactor(store_.cursorStyle()) + threadLength(size);
}

void CursorController::refresh() {
  if (!store_.isShowing(Day::cursor)) {
    stop();
    return;
  }
  // The theme's arrow is read here only, never per step; a new pointer size shows at the
  // next refresh.
  Cursors& cursors = Cursors::shared();
  arrows_ = cursors.arrows();
  if (const auto t = CookieOutline::tailOffset(arrows_, cursors.pixelsPerPoint(), cursors.desktopSize())) tail_ = *t;
  const CursorStyle style = store_.cursorStyle();
  const double s = side(store_.cursorSize());
  Transaction::withoutActions([&] {
    if (style != shownStyle_) {
      shownStyle_ = style;
      const auto picture = Art::picture(art(style));
      charm_->setContents(picture ? *picture : QImage());
    }
    charm_->setBounds(QRectF(0, 0, s, s));
    thread_->setRasterizationScale(panel_->window().backingScale());
    charm_->setHidden(false);
    thread_->setHidden(false);
  });
  start();
}

void CursorController::start() {
  if (running_) return;
  running_ = true;
  Events& events = Events::shared();
  // Motion reaches the charm from the shared input events: they wake it from rest.
  pointerWatch_ = events.watchPointer();
  pointer_ = events.pointer();
  pointerMoved_ = events.pointerMoved.connect([this](QPointF p) {
    pointer_ = p;
    wakeUp();
  });
  Cursors& cursors = Cursors::shared();
  if (cursors.tellsChanges()) {
    cursorWatch_ = cursors.watchChanges();
    cursorChanged_ = cursors.changed.connect([this] { cursorStale_ = true; });
    pointerIsArrow_ = checkPointer();
  }
  const auto screens = Screens::shared().all();
  if (!screens.empty()) cover(screenWith(pointer_).value_or(screens.front().frame));
  panel_->orderFrontRegardless();
  lastMove_ = Clock::media();
  lastPointer_.reset();
  bob_.reset();
  ticker_->start();
  step();
}

void CursorController::stop() {
  if (!running_) return;
  running_ = false;
  ticker_->stop();
  pointerMoved_.reset();
  pointerWatch_.reset();
  cursorChanged_.reset();
  cursorWatch_.reset();
  cursorStale_ = false;
  for (const Crumb& c : crumbs_) c.layer->removeFromSuperlayer();
  crumbs_.clear();
  lastPointer_.reset();
  bob_.reset();
  panel_->orderOut();
}

// At rest the charm arms no timer: the pointer's first motion starts the steps again,
// fast at once. That motion counts as a move, and the charm hangs straight down from where
// the pointer is now, swinging only with the motion after it.
void CursorController::wakeUp() {
  if (!running_) return;
  if (ticker_->isRunning()) {
    ticker_->wake();  // hanging still it steps slowly: the move is followed from the next frame
    return;
  }
  lastMove_ = Clock::media();
  lastPointer_.reset();
  bob_.reset();
  ticker_->start();
}

void CursorController::cover(const QRectF& frame) {
  screenFrame_ = frame;
  panel_->setFrame(frame);
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), frame.size())); });
}

bool CursorController::checkPointer() {
  const auto shown = Cursors::shared().current();
  if (!shown) return false;
  if (arrows_.empty()) return arrowName(shown->name);
  return std::any_of(arrows_.begin(), arrows_.end(), [&](const CursorImage& a) {
    return a.width == shown->width && a.height == shown->height && a.hotSpot == shown->hotSpot;
  });
}

void CursorController::step() {
  const double dt = ticker_->stepTime();
  const double now = Clock::media();
  const QPointF pointer = pointer_;
  if (!inside(screenFrame_, pointer)) {
    if (const auto frame = screenWith(pointer)) {
      cover(*frame);
      bob_.reset();
      lastPointer_.reset();
    }
  }
  const bool onScreen = inside(screenFrame_, pointer);
  ++frameCount_;
  const QPointF local = pointer - screenFrame_.topLeft();
  // The shape is read again after the desktop tells of a change; where it cannot tell, at
  // most every 12th step, and only while the pointer moves.
  if (cursorWatch_.use_count() > 0) {  // a watch points at nothing: its count tells it is held
    if (cursorStale_) {
      cursorStale_ = false;
      pointerIsArrow_ = checkPointer();
    }
  } else if (frameCount_ % 6 == 0 && (!lastChecked_ || length(pointer - *lastChecked_) > kStill)) {
    lastChecked_ = pointer;
    if (frameCount_ % 12 == 0) pointerIsArrow_ = checkPointer();
  }
  const QPointF prev = lastPointer_.value_or(local);
  lastPointer_ = local;
  const double moved = length(local - prev);
  if (moved > kStill) lastMove_ = now;

  const bool hide = !(onScreen && pointerIsArrow_) || now - lastMove_ > kRest;
  if (hide != hidden_) {
    hidden_ = hide;
    hiddenAt_ = now;
    Transaction::animate(hide ? kFadeOut : kFadeIn, [&] { group_->setOpacity(hide ? 0 : 1); });
  }
  if (hidden_) bob_.reset();  // it hangs straight down again when it returns
  swing(prev + tail_, local + tail_, dt);
  // Once faded out nothing of the charm shows: it is placed again when it returns.
  const bool unseen = hidden_ && now - hiddenAt_ >= kFadeOut;
  Transaction::withoutActions([&] {
    if (!unseen) place(local + tail_);
    if (store_.cursorTrail() && !hidden_ && bob_) shed();
    advanceCrumbs(dt);
  });
  // Hanging still, it steps slowly, only to start the fade once the rest is long enough;
  // faded out with the trail gone, it rests until the pointer moves.
  const bool swinging = !hidden_ && std::hypot(bobVelocity_.x(), bobVelocity_.y()) > kSettled;
  ticker_->note(moved > kStill || swinging || !crumbs_.empty());
  if (hidden_ && !ticker_->isFast()) ticker_->stop();
}

void CursorController::place(QPointF hang) {
  const QPointF d = *bob_ - hang;
  const QPointF u = d / std::max(0.001, length(d));
  const double length = threadLength(store_.cursorSize());
  const QPointF end = hang + length * u;
  const Transform3D turn = Transform3D::rotation(std::atan2(u.x(), -u.y()), 0, 0, 1);
  // The thread hangs straight down in its holder, which turns it towards the bob.
  if (length != threadDrawn_) {
    threadDrawn_ = length;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, -length);
    thread_->setPath(path);
  }
  threadHolder_->setPosition(hang);
  threadHolder_->setTransform(turn);
  charm_->setPosition(end);
  charm_->setTransform(turn);
}

void CursorController::swing(QPointF from, QPointF to, double frame) {
  const double L = swingLength();
  if (!bob_) {
    bob_ = to - QPointF(0, L);
    previousBob_ = *bob_;
    return;
  }
  const double s = frame / 4;
  const double drop = 2200 * s * s;
  const double vmax = 700 * s;
  QPointF c = *bob_, p = previousBob_;
  for (int k = 1; k <= 4; ++k) {
    const QPointF P = from + (k / 4.0) * (to - from);
    QPointF v = 0.94 * (c - p);
    const double speed = length(v);
    if (speed > vmax) v *= vmax / speed;
    const QPointF n = c + v - QPointF(0, drop);
    double theta = std::atan2(n.x() - P.x(), P.y() - n.y());
    theta = std::isnan(theta) ? 0.96 : std::clamp(theta, -0.96, 0.96);
    p = c;
    c = P + L * QPointF(std::sin(theta), -std::cos(theta));
  }
  previousBob_ = p;
  bob_ = c;
  bobVelocity_ = (c - p) / s;
}

}  // namespace bk
