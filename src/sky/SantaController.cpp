/*
 * Decides when a flight starts, builds it as one set of layer animations and takes everything down
 * afterwards. refresh keeps the one-second timer, the flight counter and the standing presents in
 * step with the store; both it and tick start flights through fly. fly ignores a call while
 * flying_ is set and land clears the flag, so two flights of one controller never overlap. Work
 * due during a flight is queued with later, and land cancels what is left of it before removing
 * the drops and shrinking the panel.
 */
#include "sky/SantaController.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Random.h"
#include "platform/WindowLevel.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "sky/ReindeerTeam.h"
#include "sky/SantaBanner.h"
#include "sky/SantaPresent.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Trail sparkles sink at most this far below the path before they have faded (2 s at full
// speed and fall).
constexpr double kTrailMargin = 170;

}  // namespace

// dropPresent builds picture names from these, such as gift_plum_cube, and draws from the list
// with a literal 8 and 9, so a change in their number has to be made there too.
const std::array<const char*, 9> SantaController::papers{"classic",   "holly",    "snowflake", "candy",     "plum",
                                                         "evergreen", "midnight", "frost",     "peppermint"};

double SantaController::interval(SantaEvery every) {
  switch (every) {
    case SantaEvery::quarter: return 900;
    case SantaEvery::half: return 1800;
    case SantaEvery::twoHours: return 7200;
    case SantaEvery::hour: break;
  }
  return 3600;
}

// A time exactly on a multiple moves on to the following one: with half-hour flights both 3600 s
// and 4000 s give 2 * 1800 + 1800 = 5400. tick relies on this, or one due time would fire again at
// the next tick.
Date SantaController::nextDue(Date t, SantaEvery every) {
  const double i = interval(every);
  return Date{std::floor(t.seconds / i) * i + i};
}

double SantaController::unit(SantaSize size) {
  return size == SantaSize::small ? 0.75 : size == SantaSize::large ? 1.35 : 1.0;
}

double SantaController::crossing(SantaSpeed speed) {
  return speed == SantaSpeed::gentle ? 13 : speed == SantaSpeed::quick ? 6 : 9;
}

int SantaController::dockLevel() { return WindowLevel::dock + 4; }

// Measures the curve in 240 straight steps, because the flight is paced by distance and not by the
// curve's parameter. A target's time is its share of the length: 300 points into 1500 of a
// 9-second crossing is 1.8 s. A target the curve doesn't reach gets the whole duration.
std::vector<double> SantaController::dropTimes(const std::array<QPointF, 4>& c, const std::vector<double>& targets,
                                               double duration) {
  std::array<QPointF, 241> at;
  std::array<double, 241> length;
  for (int j = 0; j <= 240; ++j) {
    const double t = j / 240.0, u = 1 - t;
    at[j] = u * u * u * c[0] + 3 * u * u * t * c[1] + 3 * u * t * t * c[2] + t * t * t * c[3];
    length[j] = j == 0 ? 0 : length[j - 1] + std::hypot(at[j].x() - at[j - 1].x(), at[j].y() - at[j - 1].y());
  }
  const double total = std::max(1.0, length[240]);
  std::vector<double> times;
  for (double x : targets) {
    int j = 0;
    while (j < 240 && at[j].x() < x) ++j;
    times.push_back(length[j] / total * duration);
  }
  return times;
}

// Members initialise in the order the class declares them, banner_ before team_, so the team can
// be handed the banner's layer. root_ clips and is not mirrored; sky_ below it holds the trail and
// the team and is the layer fly mirrors.
SantaController::SantaController(AdventStore& store, int displayIndex)
    : store_(store),
      displayIndex_(displayIndex),
      root_(Layer::make()),
      sky_(Layer::make()),
      trail_(EmitterLayer::make()),
      banner_(std::make_unique<SantaBanner>()),
      team_(std::make_unique<ReindeerTeam>(banner_->banner)) {
  random = [] { return uniform(); };
  panel_ = DecorationPanel::make(QRectF(0, 0, 800, 600), true, WindowLevel::floating);
  panel_->displayIndex = displayIndex;
  panel_->staysWherePut = true;
  root_->setMasksToBounds(true);
  root_->addSublayer(sky_);
  sky_->addSublayer(trail_);
  sky_->addSublayer(team_->team);

  auto cell = EmitterCell::make();
  if (const auto art = Art::picture("flyby_sparkle")) {
    cell->contents = *art;
    cell->contentsScale = art->devicePixelRatio();
  }
  cell->birthRate = 34;
  cell->lifetime = 1.9;
  cell->lifetimeRange = 0.7;
  cell->velocity = 26;
  cell->velocityRange = 22;
  cell->emissionLongitude = -M_PI / 2;
  cell->emissionRange = 0.7 * M_PI;
  cell->yAcceleration = -34;
  cell->scale = 0.13;
  cell->scaleRange = 0.08;
  cell->scaleSpeed = -0.05;
  cell->alphaSpeed = -0.5;
  cell->spin = 1.5;
  cell->spinRange = 3;
  trail_->setEmitterCells({cell});
  trail_->setEmitterShape(EmitterShape::Circle);
  trail_->setEmitterSize(QSizeF(16, 16));
  trail_->setBirthRate(0);
  // A crossing of a few seconds reads smoothly at 25 frames a second, at a sixth less
  // than 30 costs.
  panel_->setContentLayer(root_, 1.0 / 25);
}

// The timer and the queued tasks call back through a plain this, so they have to stop before the
// object goes.
SantaController::~SantaController() {
  if (ticker_) ticker_->invalidate();
  for (auto id : pending_) RunLoop::cancel(id);
}

bool SantaController::reduceMotion() const { return bk::reduceMotion(); }

void SantaController::later(double seconds, std::function<void()> task) {
  pending_.push_back(RunLoop::after(seconds, std::move(task)));
}

// Schedule and refresh ------------------------------------------------------------------

void SantaController::tick() {
  const Date now = Clock::now();
  // The wall clock set back leaves a due time further off than one interval: it is worked
  // out again, or Santa would wait out the difference.
  if (nextFlight_ - now > interval(store_.santaEvery())) nextFlight_ = nextDue(now, store_.santaEvery());
  if (now < nextFlight_) return;
  // Set before flying, so a due time that passes during a flight is skipped, and several missed
  // ones lead to a single flight.
  nextFlight_ = nextDue(now, store_.santaEvery());
  fly();
}

void SantaController::refresh() {
  const bool showing = store_.isShowing(Day::santa) && displayPresent;
  if (showing) {
    tendPresents();
    if (!ticker_) {
      ticker_ = Timer::make(1, true, [this](Timer&) { tick(); });
      Quiet::add(ticker_);
    }
    const QString every = rawText(store_.santaEvery());
    if (timetable_ != every) {
      timetable_ = every;
      nextFlight_ = nextDue(Clock::now(), store_.santaEvery());
    }
    // The counter is noted as seen even if fly declines, so a request made during a flight is
    // dropped. The else keeps one refresh from asking twice.
    if (store_.santaFlights() != flightsSeen_) {
      flightsSeen_ = store_.santaFlights();
      fly();
    } else if (!wasShowing_ && store_.editingDay() == Day::santa) {
      fly();
    }
    wasShowing_ = true;
    return;
  }
  if (ticker_) {
    ticker_->invalidate();
    ticker_.reset();
  }
  wasShowing_ = false;
  const int seen = std::exchange(flightsSeen_, store_.santaFlights());
  // showFlight_ has to be set before fly, which reads it, as does scheduleDrops. It also keeps
  // later refreshes from landing this flight early.
  if (seen != flightsSeen_ && store_.morningPlaying()) {
    showFlight_ = true;
    fly();
  } else if (!(showFlight_ && flying_)) {
    land();
  }
  clearPresents();
}

// The flight ------------------------------------------------------------------------------

void SantaController::fly() {
  const auto screens = Displays::all();
  if (flying_ || displayIndex_ >= int(screens.size())) return;
  const Screen screen = screens[displayIndex_];
  flying_ = true;
  if (!store_.santaFlying()) store_.santaFlying.set(true);

  int level = WindowLevel::desktopIcon + 1;
  if (store_.editingDay() == Day::santa || store_.morningPlaying())
    level = overPopover;
  else if (store_.santaInFront())
    level = WindowLevel::floating;
  panel_->lift(false, level);

  const double unit = SantaController::unit(store_.santaSize());
  const bool reduce = reduceMotion();
  const double duration = crossing(store_.santaSpeed()) * (reduce ? 1.4 : 1);
  const double W = screen.frame.width(), H = screen.frame.height();

  Transaction::begin();
  Transaction::setDisableActions(true);
  root_->setBounds(QRectF(0, 0, W, H));
  sky_->setTransform(Transform3D());
  sky_->setFrame(root_->bounds());
  trail_->setFrame(sky_->bounds());
  // The curve always runs left to right; a flight the other way is the same one with sky_
  // mirrored. Code working in root_ coordinates, such as loadOnScreen, has to turn x into W - x
  // itself.
  flipped_ = random() < 0.5;
  if (flipped_) sky_->setTransform(Transform3D::scale(-1, 1, 1));
  team_->layout(unit, reduce);
  const double bannerReach = banner_->layout(SantaBanner::line(store_), unit, screen.scale, reduce, flipped_, 0.5 * W);

  const double a = 320 * unit;
  // Shares of the screen's height, from the bottom. With random() at 0.5 they are 0.51, 0.17, 0.21
  // and 0.77, which on a 1000-point screen puts the curve's four points at 510, 680, 560 and 770.
  // h stays below 0.60 and e starts at 0.68, so the flight ends higher than it began.
  const double h = 0.42 + 0.18 * random(), d = 0.10 + 0.14 * random(), f = 0.12 + 0.18 * random(),
               e = 0.68 + 0.18 * random();
  // Both ends lie off the screen; the far one adds the banner's reach so that the towed cloth
  // leaves it too.
  const std::array<QPointF, 4> curve{QPointF(-a, h * H), QPointF(0.3 * W, (h + d) * H), QPointF(0.7 * W, (e - f) * H),
                                     QPointF(W + a + bannerReach, e * H)};
  QPainterPath path(curve[0]);
  path.cubicTo(curve[1], curve[2], curve[3]);

  auto& team = *team_->team;
  team.setPosition(curve[3]);
  team.removeAllAnimations();
  auto flight = KeyframeAnimation::make("position");
  flight->path = path;
  flight->duration = duration;
  flight->calculationMode = CalculationMode::Paced;
  flight->rotationMode = RotationMode::Auto;
  team.addAnimation(flight, "flight");

  trail_->removeAllAnimations();
  trail_->setEmitterPosition(curve[3]);
  if (store_.santaTrail() && !reduce) {
    auto follow = KeyframeAnimation::make("emitterPosition");
    follow->path = path;
    follow->duration = duration;
    follow->calculationMode = CalculationMode::Paced;
    // The sparkles run 7% of the crossing behind the team, 0.63 s in a 9-second one. Until they
    // start, the backwards fill holds the emitter at the start of the path and not at its resting
    // place beyond the far edge.
    follow->beginTime = trail_->localTime() + 0.07 * duration;
    follow->fillMode = FillMode::Backwards;
    trail_->addAnimation(follow, "follow");
    trail_->setBirthRate(1);
    trail_->emitterCells().front()->scale = 0.13 * unit;
  } else {
    trail_->setBirthRate(0);
  }

  // The panel covers only the band the team, its banner and the falling sparkles can
  // reach, and down to the ground while presents fall.
  const bool drops = displayIndex_ == 0 && !(showFlight_ && !store_.morningPlaying());
  const QRectF reach = team.bounds().adjusted(-(12 * unit + bannerReach), 0, 0, 0);
  const QPointF middle(team.bounds().width() / 2, team.bounds().height() / 2);
  // At 61 points of the flight the corners of team and banner are turned by the heading there, and
  // the lowest and highest y are kept.
  double low = H, high = 0;
  for (int j = 0; j <= 60; ++j) {
    double angle = 0;
    const QPointF c = std::get<QPointF>(flight->valueAt(j / 60.0, &angle));
    for (const QPointF corner : {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()}) {
      const QPointF v = corner - middle;
      const double y = c.y() + v.x() * std::sin(angle) + v.y() * std::cos(angle);
      low = std::min(low, y), high = std::max(high, y);
    }
  }
  low = drops ? 0 : std::clamp(std::floor(low - kTrailMargin), 0.0, H);
  high = std::clamp(std::ceil(high + 20 + 12 * unit), low + 1, H);  // room for the bound and the flutter
  // root_ keeps full-screen coordinates and is shifted down inside the shorter panel: with low at
  // 300, a point at y 500 shows 200 above the panel's bottom edge.
  root_->setFrame(QRectF(0, -low, W, H));
  Transaction::commit();
  const QRectF band(screen.frame.x(), screen.frame.y() + low, W, high - low);
  if (panel_->frame() != band) panel_->setFrame(band);
  panel_->orderFrontRegardless();

  later(0.97 * duration, [this] { quiet(); });
  // land removes presents still falling, so it has to wait for them. The morning show drops its
  // last cluster near the far edge and needs longer: a 9-second crossing lands at 0.9 * 9 + 6.5 =
  // 14.6 s, not 12.
  double landing = 3 + duration;
  if (displayIndex_ == 0 && store_.morningPlaying()) landing = std::max(landing, 0.9 * duration + 6.5);
  later(landing, [this] { land(); });
  if (displayIndex_ == 0) scheduleDrops(curve, W, unit, duration);
}

void SantaController::quiet() { trail_->setBirthRate(0); }

// refresh also calls this with no flight up, so each step has to bear repeating.
void SantaController::land() {
  for (auto id : pending_) RunLoop::cancel(id);
  pending_.clear();
  for (const auto& drop : drops_) drop->layer->removeFromSuperlayer();
  drops_.clear();
  banner_->stop();
  team_->team->removeAllAnimations();
  team_->stop();
  trail_->setBirthRate(0);
  panel_->orderOut();
  // Between flights the panel keeps no screen-sized bitmap; the next flight sizes it again.
  panel_->setFrame(QRectF(panel_->frame().topLeft(), QSizeF(1, 1)));
  flying_ = false;
  showFlight_ = false;
  if (store_.santaFlying()) store_.santaFlying.set(false);
}

void SantaController::clearPresents() {
  // Moved out first, because a present's onGone handler erases it from the member lists through
  // forget, which would upset a loop running over them.
  auto tree = std::move(treePresents_), ground = std::move(groundPresents_);
  treePresents_.clear();
  groundPresents_.clear();
  for (const auto& p : tree) p->remove();
  for (const auto& p : ground) p->remove();
}

void SantaController::tendPresents() {
  if (treePresents_.empty()) return;
  const auto tree = treeWindow ? treeWindow() : nullptr;
  if (store_.isShowing(Day::gifts) || !tree) {
    for (const auto& p : std::vector(treePresents_)) p->remove();
    return;
  }
  const QRectF t = tree->frame();
  for (const auto& p : treePresents_) {
    // The same spot dropPresent aims at, so a landed present doesn't jump. For a tree 200 wide
    // centred at x 500, slot 0 puts its middle at 500 + 0.34 * 200 = 568.
    const QPointF origin(t.center().x() + t.width() * besidePot[std::min(p->slot, 3)] - p->panel->frame().width() / 2,
                         t.y() + 0.012 * t.height() - 6);
    if (p->panel->frame().topLeft() != origin) p->panel->setFrameOrigin(origin);
    // Like child windows, they go and come back with the tree.
    if (!tree->isVisible()) {
      if (p->panel->isVisible()) p->panel->orderOut();
      continue;
    }
    if (!p->panel->isVisible()) p->panel->orderFront();
    if (!p->isAbove(*tree) || p->panel->level() != tree->level()) p->keepAbove(tree);
  }
}

}  // namespace bk
