#include "dock/SleighController.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/OneThreadPaint.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Pacer.h"
#include "runtime/ShortLived.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

constexpr double kBulgeRoom = 170;  // room above the track to rise over magnified icons
constexpr double kWait = 1.6;
constexpr double kStep = 1.0 / 60;
constexpr double kLongestStep = 0.1;  // a late tick moves the train no further than this
constexpr int kTurnSteps = 32;        // facings drawn from one side to the other

// The facing in steps of a turn's angle: fine near either side, where the width changes
// slowly, coarse across the middle, which a turn crosses in a frame or two.
int turnStep(double facing) {
  return static_cast<int>(std::lround(std::acos(std::clamp(facing, -1.0, 1.0)) / M_PI * kTurnSteps));
}
// The facing a step shows: a turning sleigh narrows but never becomes a line.
double shownFacing(int turn) {
  const double c = std::cos(turn * M_PI / kTurnSteps);
  return std::abs(c) < 0.06 ? 0.06 : c;
}

}  // namespace

int SleighController::level() { return WindowLevel::dock + 4; }

double SleighController::unit(SleighSize size) {
  switch (size) {
    case SleighSize::small: return 85;
    case SleighSize::large: return 110;
    case SleighSize::medium: break;
  }
  return 97;
}

double SleighController::cruise(SleighSize size, SleighSpeed speed) {
  const double base = speed == SleighSpeed::gentle ? 38 : speed == SleighSpeed::brisk ? 100 : 65;
  return unit(size) / 110 * base;
}

double SleighController::u() const { return unit(store_.sleighSize()); }

SleighController::SleighController(AdventStore& store) : store_(store), root_(Layer::make()) {
  panel_ = DecorationPanel::make(QRectF(0, 0, 400, 200), true, level());
  DockHiding::add(panel_);
  // Each step of the ride is drawn: 60 a second, 30 while power is saved (the pacers'
  // cap); fewer show a brisk train jumping.
  panel_->setContentLayer(root_, kStep, kStep);
  for (int i = 0; i < 2; ++i) {
    auto rope = Layer::make();
    rope->setAnchorPoint({0, 0});
    rope->setContentsGravity(ContentsGravity::Resize);
    root_->addSublayer(rope);
    ropes_.push_back(std::move(rope));
  }
  for (const char* name : {"sleigh_tree", "sleigh_gifts", "sleigh_family"}) {
    auto layer = Layer::make();
    Sleigh sleigh{layer};
    if (const auto art = Art::picture(name)) sleigh.picture = *art;
    layer->setContents(sleigh.picture);
    layer->setContentsGravity(ContentsGravity::Resize);
    root_->addSublayer(layer);
    sleighs_.push_back(std::move(sleigh));
  }
  // Always at its one pace, so the power cap alone changes it.
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, kStep, kStep, 1);
  ticker_->follow(panel_);  // the flight is worked out from the last step, so it goes on where it was
  // A pointer coming near a waiting train lifts it over the icons from that moment.
  pointer_ = Events::shared().pointerMoved.connect([this](QPointF p) {
    if (pause_ > 0 && nearDock(p)) ticker_->setFast(kStep);
  });
  // A new arrangement lays the track out afresh on the Dock's current screen.
  screens_ = Screens::shared().changed.connect([this] {
    laidOutFor_.reset();
    refresh();
  });
}

SleighController::~SleighController() = default;

bool SleighController::isTicking() const { return ticker_->isRunning(); }

void SleighController::refresh() {
  if (store_.isShowing(Day::sleighs)) {
    layout();
    panel_->orderFront();
    if (!ticker_->isRunning()) {
      lastTick_ = Clock::media();
      ticker_->start();
    }
    return;
  }
  ticker_->stop();
  panel_->orderOut();
}

void SleighController::layout() {
  const auto screen = Displays::dock();
  if (!screen) return;
  const double u = this->u();
  std::optional<QRectF> exact;
  if (!DockHiding::autohides() && DockGeometry::side() == DockGeometry::Side::bottom) exact = DockGeometry::listFrame();
  const double gap = screen->visibleFrame.y() - screen->frame.y();
  const QRectF key = exact ? *exact : QRectF(0, 0, 0, std::round(gap));
  if (laidOutFor_ && *laidOutFor_ == std::tuple(screen->frame, u, key)) return;
  laidOutFor_ = std::tuple(screen->frame, u, key);

  double x, y, w;
  if (exact) {
    w = exact->width();
    x = exact->x();
    y = exact->bottom() + 3;
  } else if (gap > 30) {
    w = std::min(screen->frame.width() - 40, DockGeometry::estimatedWidth());
    x = screen->frame.center().x() - w / 2;
    y = screen->frame.y() + gap - 4;
  } else {
    w = 0.6 * screen->frame.width();
    x = screen->frame.center().x() - w / 2;
    y = screen->frame.y() + 2;
  }
  plate_ = DockGeometry::outline(*screen);
  // The runner line's height is known before the panel is put below it.
  trackY_ = 0.08 * u;
  // A whole number of points high, so pixels counted from its top stay whole.
  const QRectF frame(x - u, y - trackY_, w + 2 * u, std::ceil(kBulgeRoom + 0.9 * u));
  if (panel_->frame() != frame) panel_->setFrame(frame);
  Transaction::begin();
  Transaction::setDisableActions(true);
  root_->setFrame(QRectF(0, 0, frame.width(), frame.height()));
  for (auto& sleigh : sleighs_) {
    sleigh.layer->setBounds(QRectF(0, 0, u, u));
    sleigh.sprites.clear();
  }
  Transaction::commit();
  dockLeft_ = u + 0.36 * u;
  dockRight_ = w + u - 0.36 * u;
  if (leadX_ < dockLeft_ || leadX_ > dockRight_) {
    // Start at the left end, riding right, with the last sleigh at the left limit.
    leadX_ = dockLeft_ + 1.72 * u;
    heading_ = 1;
    pause_ = 0;
    for (auto& sleigh : sleighs_) {
      sleigh.facing = sleigh.turnTarget = 1;
      sleigh.turnDelay = 0;
    }
  }
  place();
}

void SleighController::step(Timer&) {
  const double now = Clock::media();
  const double elapsed = std::clamp(now - lastTick_, 1.0 / 240, kLongestStep);
  lastTick_ = now;
  if (now - dockCheck_ > 2 && now > followDockUntil_) {
    dockCheck_ = now;
    layout();
  }
  const double u = this->u();
  const QPointF p = Events::shared().pointer();
  const QRectF f = panel_->frame();
  if (nearDock(p)) followDockUntil_ = now + 1;

  // The motion is worked out in sixtieths of a second, however seldom it is drawn.
  const int substeps = std::max(1, static_cast<int>(std::ceil(elapsed * 60 - 1e-6)));
  double cruise = 0;
  for (int n = 0; n < substeps; ++n) {
    const double dt = elapsed / substeps;
    const double rate = std::min(1.0, 14 * dt);
    if (plate_ && followDockUntil_ > now) {
      const auto surface = DockGeometry::surface(*plate_);
      for (auto& sleigh : sleighs_) {
        const double sx = f.x() + sleigh.at.x();
        const double top = std::max({surface(sx - 0.3 * u), surface(sx), surface(sx + 0.3 * u)});
        sleigh.lift += (std::max(0.0, top - plate_->bottom()) - sleigh.lift) * rate;
      }
    } else {
      for (auto& sleigh : sleighs_) sleigh.lift -= sleigh.lift * rate;
    }

    cruise = SleighController::cruise(store_.sleighSize(), store_.sleighSpeed());
    if (pause_ > 0) {
      pause_ -= dt;
      speed_ = 0;
      if (pause_ <= 0) heading_ = -heading_;
    } else {
      const double end = heading_ > 0 ? dockRight_ : dockLeft_;
      const double remaining = (end - leadX_) * heading_;
      double target = std::max(0.15 * cruise, 1.6 * remaining);
      double ease = 2.5;
      const QPointF q = p - f.topLeft();
      bool held = false;
      for (const auto& sleigh : sleighs_) {
        const double sx = sleigh.at.x();
        if (std::abs(q.x() - sx) < 0.36 * u && q.y() > trackY_ + sleigh.lift - 4 &&
            q.y() < trackY_ + sleigh.lift + 0.655 * u) {
          held = true;
          break;
        }
      }
      if (held) {
        target = 0;
        ease = 5;
      } else {
        target = std::min(target, cruise);
        if (target == 0) ease = 5;
      }
      speed_ += (target - speed_) * std::min(1.0, ease * dt);
      leadX_ += heading_ * speed_ * dt;
      travelled_ += speed_ * dt;
      if (remaining <= 1) {
        pause_ = kWait;
        leadX_ = end - 2 * 0.86 * u * heading_;
        std::reverse(sleighs_.begin(), sleighs_.end());
        // The former last sleigh turns first, the others after it.
        for (std::size_t i = 0; i < sleighs_.size(); ++i) {
          sleighs_[i].turnTarget = -heading_;
          sleighs_[i].turnDelay = 0.25 + 0.3 * double(i);
        }
      }
    }
    for (auto& sleigh : sleighs_) {
      if (sleigh.turnDelay > 0) {
        sleigh.turnDelay -= dt;
      } else if (sleigh.facing != sleigh.turnTarget) {
        sleigh.facing += (sleigh.turnTarget - sleigh.facing) * std::min(1.0, 9 * dt);
        if (std::abs(sleigh.facing - sleigh.turnTarget) < 0.01) sleigh.facing = sleigh.turnTarget;
      }
    }
  }
  place();
  if (speed_ > 0.3 * cruise) spray(elapsed);
  ticker_->setFast(stillFor(now));
  ticker_->note(true);  // takes up a new power cap
}

double SleighController::stillFor(double now) const {
  // Only a train stopped at an end, off the magnified icons, shows the same frame for a
  // while: till the next sleigh starts to turn, or the wait ends.
  if (pause_ <= 0 || speed_ > 0 || followDockUntil_ > now) return kStep;
  double quiet = pause_;
  for (const auto& sleigh : sleighs_) {
    if (sleigh.lift > 0.01) return kStep;
    if (sleigh.facing == sleigh.turnTarget) continue;
    if (sleigh.turnDelay <= 0) return kStep;
    quiet = std::min(quiet, sleigh.turnDelay);
  }
  // Whole steps, the one before the change still taken: the change then falls on the
  // steps it would at every step. No longer than a late step may cover.
  return std::clamp(std::floor(quiet / kStep - 1) * kStep, kStep, kLongestStep);
}

bool SleighController::nearDock(QPointF p) const {
  const QRectF f = panel_->frame();
  return p.x() > f.x() - 20 && p.x() < f.right() + 20 && p.y() < f.bottom() + 20;
}

void SleighController::place() {
  const double u = this->u();
  const double dir = pause_ > 0 ? -heading_ : heading_;
  const double spacing = 0.86 * u;
  // Asked once a frame: the window's scale goes through its screen each time.
  const double scale = panel_->window().backingScale();
  std::vector<std::pair<QPointF, QPointF>> hitches;  // front, rear
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (std::size_t i = 0; i < sleighs_.size(); ++i) {
    Sleigh& sleigh = sleighs_[i];
    const double x = leadX_ - dir * double(i) * spacing;
    const double bob = std::abs(std::sin((37.0 * double(i) + travelled_) / (0.22 * u))) * 0.012 * u + sleigh.lift;
    const double base = trackY_ + bob;
    const QPointF at(x, base - 0.195 * u + 0.5 * u);
    // The ropes hang from where the sleigh was put, so they move only when it moves a pixel,
    // and from its turn as shown, so a turn's ropes are the same every time round.
    const QPointF moved = dress(sleigh, -0.0002 * speed_, at, scale) - at;
    const double facing = shownFacing(turnStep(sleigh.facing));
    hitches.emplace_back(QPointF(x + 0.34 * u * facing, base + 0.135 * u) + moved,
                         QPointF(x - 0.29 * u * facing, base + 0.105 * u) + moved);
  }
  for (std::size_t i = 0; i + 1 < hitches.size() && i < ropes_.size(); ++i)
    hang(*ropes_[i], hitches[i].second, hitches[i + 1].first, scale);
  Transaction::commit();
}

void SleighController::hang(Layer& rope, QPointF a, QPointF b, double scale) {
  const double u = this->u();
  const double width = store_.sleighSize() == SleighSize::small ? 1.2 : 0.014 * u;
  // Shapes of rides and turns, a few hundred bytes each; more than any few rides make are
  // let go of.
  if (ropesFor_ != std::tuple(u, scale, width) || ropeBitmaps_.size() > 400) {
    ropesFor_ = std::tuple(u, scale, width);
    ropeBitmaps_.clear();
  }
  // A rope sags between its hitches. Its box in device pixels (y up) with room for the
  // round ends; drawn from the box's corner, so a rope moved by whole pixels is the same.
  const QPointF sag((a.x() + b.x()) / 2, std::min(a.y(), b.y()) - 0.05 * u);
  const double pad = width * scale / 2 + 1;
  const QPoint low(static_cast<int>(std::floor(std::min(a.x(), b.x()) * scale - pad)),
                   static_cast<int>(std::floor(sag.y() * scale - pad)));
  const QPoint high(static_cast<int>(std::ceil(std::max(a.x(), b.x()) * scale + pad)),
                    static_cast<int>(std::ceil(std::max(a.y(), b.y()) * scale + pad)));
  const QPointF from = a * scale - QPointF(low), to = b * scale - QPointF(low);
  const std::array<long long, 4> key{std::llround(from.x() * 64), std::llround(from.y() * 64),
                                     std::llround(to.x() * 64), std::llround(to.y() * 64)};
  QImage& bitmap = ropeBitmaps_[key];
  if (bitmap.isNull()) {
    const QPoint size = high - low;
    bitmap = QImage(size.x(), size.y(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    paintInOneThread(size.y(), [&] {
      QPainter g(&bitmap);
      g.setRenderHint(QPainter::Antialiasing);
      g.translate(0, size.y());
      g.scale(1, -1);  // y up, as the points
      QPainterPath path;
      path.moveTo(from);
      path.quadTo(sag * scale - QPointF(low), to);
      g.setPen(QPen(QColor::fromRgbF(0.79f, 0.6f, 0.27f), width * scale, Qt::SolidLine, Qt::RoundCap));
      g.setBrush(Qt::NoBrush);
      g.drawPath(path);
    });
  }
  if (rope.contents().cacheKey() != bitmap.cacheKey()) {
    rope.setContents(bitmap);
    rope.setBounds(QRectF(0, 0, bitmap.width() / scale, bitmap.height() / scale));
  }
  rope.setPosition(QPointF(low) / scale);
}

QPointF SleighController::dress(Sleigh& sleigh, double lean, QPointF at, double scale) {
  const double u = this->u();
  Layer& layer = *sleigh.layer;
  if (sleigh.picture.isNull()) {
    layer.setPosition(at);
    sleigh.at = at;
    return at;
  }
  const int turn = turnStep(sleigh.facing);
  const double facing = shownFacing(turn);
  // The lean in steps of 0.004 radians (a fifth of a point at the rim): a few bitmaps serve
  // a whole ride, speeding up and slowing down.
  const long long step = std::llround(lean / 0.004);
  const auto kept = std::pair(u, scale);
  if (sleigh.spritesFor != kept) {
    sleigh.spritesFor = kept;
    sleigh.sprites.clear();
  }
  // Room for the turned corners, and a whole even number of pixels each way so the middle
  // is one too.
  const int high = 2 * static_cast<int>(std::ceil((0.5 * u + 2) * scale));
  const int wide = 2 * static_cast<int>(std::ceil((0.5 * u * std::abs(facing) + 2) * scale));
  Sleigh::Sprite& sprite = sleigh.sprites[{turn, step}];
  if (sprite.bitmap.isNull()) {
    QImage whole(wide, high, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    // Drawn outside the layer host's frame: on one thread, or the raster painter would
    // slice this turned picture across its pool and wait for every slice.
    paintInOneThread(high, [&] {
      QPainter g(&whole);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      g.setRenderHint(QPainter::Antialiasing);
      g.translate(wide / 2.0, high / 2.0);
      g.scale(scale * facing, scale);
      // The layer turns in y-up points; the bitmap is y-down.
      g.rotate(-step * 0.004 * 180 / M_PI);
      g.drawImage(QRectF(-u / 2, -u / 2, u, u), sleigh.picture);
    });
    // Cut to what it colours: a frame repaints the sleigh's old and new boxes, which then
    // stay under the rows from which a frame is handed to a painting thread.
    QRect cut = LayerRenderer::paintedBounds(whole);
    if (cut.isEmpty()) cut = QRect(0, 0, 1, 1);
    sprite = {whole.copy(cut), cut.topLeft()};
  }
  const QPointF put(std::round(at.x() * scale) / scale, std::round(at.y() * scale) / scale);
  if (layer.contents().cacheKey() != sprite.bitmap.cacheKey()) {
    layer.setAffineTransform(QTransform());
    layer.setAnchorPoint({0, 0});
    layer.setContents(sprite.bitmap);
    layer.setBounds(QRectF(0, 0, sprite.bitmap.width() / scale, sprite.bitmap.height() / scale));
  }
  // The cut's lower left corner (y up) from the box's middle, in whole pixels.
  const QPoint from(sprite.corner.x() - wide / 2, high / 2 - sprite.corner.y() - sprite.bitmap.height());
  layer.setPosition(put + QPointF(from) / scale);
  sleigh.at = put;
  return put;
}

void SleighController::spray(double elapsed) {
  // About seven puffs a second, however often the train steps.
  if (uniform(0, 1) >= elapsed * 20 / 3) return;
  const double u = this->u();
  for (std::size_t i = 0; i < sleighs_.size(); ++i) {
    if (i + 1 != sleighs_.size() && randomIndex(2) != 0) continue;
    const Sleigh& sleigh = sleighs_[i];
    const QPointF start(sleigh.at.x() - 0.36 * u * heading_, trackY_ + sleigh.lift + 1);
    const double r = uniform(0.8, 1.8) * u / 140;
    auto puff = Layer::make();
    puff->setBounds(QRectF(0, 0, 2 * r, 2 * r));
    puff->setCornerRadius(r);
    puff->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.9f));
    puff->setPosition(start);
    root_->insertSublayerBelow(puff, ropes_.front().get());
    const QPointF end(start.x() - uniform(8, 22) * heading_ * u / 140, start.y() + uniform(4, 12) * u / 140);
    driftAway(puff, start, end, 0.9, uniform(0.4, 0.7), false, "spray");
  }
}

}  // namespace bk
