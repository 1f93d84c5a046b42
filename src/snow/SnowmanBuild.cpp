// The building scene: the yard empties to the kit, the balls roll in from the left one
// after another, growing as they roll, the upper ones hop onto the stack, and then the
// pieces fly one by one from the tray to their places. The finished snowman goes into the
// store at the end. Positions come from elapsed media time, so a scene held while nobody
// can see the screen carries on from where the clock stands.
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "snow/SnowmanLayout.h"
#include "snow/SnowmanView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

constexpr double kBallTime = 2.25;  // one ball's share of the scene
constexpr double kRoll = 1.5;       // rolling in
constexpr double kHop = 0.55;       // hopping onto the stack
constexpr double kPieceGap = 0.34;  // between two pieces leaving the tray
constexpr double kLastPause = 0.6;  // after the last piece has left
constexpr double kFrame = 1.0 / 30;

double smoothstep(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

// The tray's six slots, left to right.
const QString kTrayKinds[] = {"hat", "scarf", "carrot", "smile", "arm", "coal"};

Snowman freshSnow() { return Snowman{}; }  // no balls, the kit in the tray, no shape

}  // namespace

void SnowmanView::stopBuilding() {
  if (buildTimer_) buildTimer_->invalidate();
  buildTimer_.reset();
  building_.reset();
}

void SnowmanView::startBuilding(int tries) {
  Snowman target = Snowman::built();
  stopBuilding();
  const bool reduce = bk::reduceMotion();
  const auto w = window_.lock();
  const bool seen = root_->bounds().width() > 0 && w && w->isVisible();
  if (!reduce && tries < 12 && !seen) {
    // Wait for the panel to be seen; a newer request makes this check void.
    model_ = freshSnow();
    draw(false);
    awaitingBuild_ = true;
    const int asked = seenBuilds_;
    RunLoop::after(0.25, [weak = std::weak_ptr<SnowmanView*>(self_), asked, tries] {
      const auto self = weak.lock();
      if (!self) return;
      SnowmanView& v = **self;
      if (v.seenBuilds_ == asked && !v.building_) v.startBuilding(tries + 1);
    });
    return;
  }
  awaitingBuild_ = false;
  if (!reduce && seen) {
    model_ = freshSnow();
    melt_ = 0;
    regrowing_ = false;
    down_.clear();
    posedDown_.clear();
    building_ = Build{std::move(target), Clock::media(), 0, std::nullopt};
    // At his panel's frame rate: the scene's places come from elapsed time, so a faster
    // tick would only make frames nobody sees.
    buildTimer_ = Timer::make(kFrame, true, [this](Timer&) { buildTick(); });
    Quiet::add(buildTimer_);
    // Every click passes through while he is being built.
    if (w) w->setIgnoresMouseEvents(true);
    return;
  }
  model_ = target;
  store_.snowman.set(std::move(target));
  store_.snowmanDebut.set(false);
  draw(hasDrawn_);
  updateInputRegion();
}

void SnowmanView::buildTick() {
  if (!building_) {
    stopBuilding();
    return;
  }
  Build& b = *building_;
  const double e = Clock::media() - b.began;
  const auto& balls = b.target.balls;
  const double ballPhase = kBallTime * double(balls.size());

  if (e < ballPhase) {
    std::vector<SnowBall> started;
    for (std::size_t i = 0; i < balls.size(); ++i) {
      const double t = e - kBallTime * double(i);
      if (t < 0) break;
      SnowBall ball = balls[i];
      const double R = ball.radius;
      // Ball 0 rolls to its own place; the others stop just left of it, 8 units apart.
      const double spot = i == 0 ? ball.x : std::max(R + 10, balls[0].x - balls[0].radius - R - 8);
      if (t < kRoll) {
        const double s = smoothstep(t / kRoll);
        ball.radius = 8 + (R - 8) * s;
        ball.x = 60 + (spot - 60) * s;
        ball.y = ball.radius + 50;
        ball.turn = (ball.x - spot) / 30 + balls[i].turn;
      } else if (i > 0 && t < kRoll + kHop) {
        const double s = smoothstep((t - kRoll) / kHop);
        ball.x = spot + (balls[i].x - spot) * s;
        ball.y = (R + 50) + (balls[i].y - (R + 50)) * s + 36 * std::sin(M_PI * s);
      }
      started.push_back(ball);
    }
    model_.balls = std::move(started);
    draw(false);
    return;
  }

  const double p = e - ballPhase;
  if (b.waiting) {
    // The piece sent at the last tick glides from its tray slot to its place.
    SnowPiece& last = model_.pieces.back();
    last.x = b.waiting->x;
    last.y = b.waiting->y;
    last.on = b.waiting->on;
    b.waiting.reset();
    draw(true);
    return;
  }
  if (b.sent == 0) model_.balls = balls;
  const auto& pieces = b.target.pieces;
  if (b.sent < pieces.size() && p >= kPieceGap * double(b.sent)) {
    const SnowPiece& next = pieces[b.sent++];
    const auto it = std::find_if(model_.pieces.begin(), model_.pieces.end(),
                                 [&](const SnowPiece& q) { return q.kind == next.kind && !q.placed; });
    if (it != model_.pieces.end()) {
      SnowPiece piece = *it;
      model_.pieces.erase(it);
      piece.placed = true;
      piece.flipped = next.flipped;
      const QPointF slot = traySlot(piece.kind);
      piece.x = slot.x();
      piece.y = slot.y();
      model_.pieces.push_back(std::move(piece));
      b.waiting = next;
    }
    draw(false);
    return;
  }
  if (b.sent >= pieces.size() && p >= kPieceGap * double(pieces.size()) + kLastPause) {
    model_.shape = b.target.shape;
    stopBuilding();
    keep();
    if (store_.snowmanDebut())
      RunLoop::after(2.5, [weak = std::weak_ptr<SnowmanView*>(self_)] {
        if (const auto self = weak.lock()) (*self)->store_.snowmanDebut.set(false);
      });
  }
}

void SnowmanView::keep() {
  model_.centre();
  store_.snowman.set(model_);
  draw(true);
  updateInputRegion();
}

QPointF SnowmanView::traySlot(const QString& kind) const {
  const SnowmanLayout L(store_.snowmanScale());
  const auto at = std::find(std::begin(kTrayKinds), std::end(kTrayKinds), kind);
  const double slot = at == std::end(kTrayKinds) ? 0 : double(at - std::begin(kTrayKinds));
  return {(L.tray.left() + (slot + 0.5) * L.tray.width() / 6 - L.yardLeft) / L.scale, L.tray.center().y() / L.scale};
}

}  // namespace bk
