/*
 * Builds the Dock garland's layers and drives them from a ticker. refresh() starts or stops the
 * ticker and calls layout(), which rebuilds the layers only when its key of Dock geometry and
 * settings changes, and picks the bottom or the side arrangement. step() repeats that check now
 * and again, while reshape(), reshapeSide() and stepDusting() run on each tick to follow the Dock
 * and grow the snow. Rectangles here have y pointing up, so a QRectF's y() is its lower edge.
 */
#include "dock/DockGarlandController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "platform/Random.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Pacer.h"
#include "runtime/PictureLayer.h"
#include "runtime/SeeThrough.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {
namespace {

constexpr double kSlice = 6;

double minY(const QRectF& r) { return r.y(); }

// Halves go up on both sides of zero: -2.5 gives -2, where std::round would give -3.
long long roundHalfUp(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

std::string text(const QRectF& r) {
  return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
std::string text(const std::optional<QRectF>& r) { return r ? text(*r) : "none"; }

void setFrameIfChanged(DecorationPanel& panel, const QRectF& frame) {
  if (panel.frame() != frame) panel.setFrame(frame);
}

QString bowPicture(BowColor colour) {
  return colour == BowColor::red ? QStringLiteral("garland_bow") : "garland_bow_" + rawText(colour);
}

}  // namespace

int DockGarlandController::level() { return WindowLevel::dock + 1; }

double DockGarlandController::thickness(DockGarlandSize size) {
  const double base = size == DockGarlandSize::small ? 20 : size == DockGarlandSize::large ? 42 : 26;
  return DockGeometry::dressScale() * base;
}

DockGarlandController::DockGarlandController(AdventStore& store)
    : store_(store),
      root_(Layer::make()),
      tails_(Layer::make()),
      rope_(Layer::make()),
      caps_(Layer::make()),
      glow_(Layer::make()),
      trims_(Layer::make()),
      leftCap_(pictureLayer("garland_cap")),
      rightCap_(pictureLayer("garland_cap")),
      leftTail_(pictureLayer("garland_tail")),
      rightTail_(pictureLayer("garland_tail")),
      dusting_(Layer::make()),
      dustShades_(Layer::make()),
      dustWhites_(Layer::make()) {
  panel_ = DecorationPanel::make(QRectF(0, 0, 400, 120), true, level());
  clearSnow_ = Notifications::observe(kClearSnow, [this] { clearSnow(); });
  panel_->pausesWhenHidden = true;
  DockHiding::add(panel_);
  // Moving garland at 20 frames a second; the twinkle alone, whose steps last 0.275 s, at 10.
  panel_->setContentLayer(root_, 1.0 / 20, 1.0 / 10);
  SeeThrough::shared().add(root_, panel_);
  panel_->staysWherePut = true;
  // The order is back to front: the dusting covers greenery, caps and tails, while lights and bows
  // stay above the snow.
  for (const auto& layer : {tails_, rope_, caps_, dusting_, glow_, trims_}) root_->addSublayer(layer);
  dusting_->addSublayer(dustShades_);
  dusting_->addSublayer(dustWhites_);
  for (const auto& cap : {leftCap_, rightCap_}) caps_->addSublayer(cap);
  for (const auto& tail : {leftTail_, rightTail_}) tails_->addSublayer(tail);
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, 1.0 / 30, 0.2, 4);
  // The garland follows the Dock's magnification, which changes only while the pointer
  // stirs over it; the grace time covers the zoom settling after the last move.
  ticker_->wakeNear([this] { return std::vector<QRectF>{panel_->frame()}; }, 60);
}

// Defaulted here rather than in the header because unique_ptr needs Pacer's full type to delete
// it.
DockGarlandController::~DockGarlandController() = default;

bool DockGarlandController::isRunning() const { return ticker_->isRunning(); }

double DockGarlandController::t() const { return thickness(store_.dockGarlandSize()); }

QString DockGarlandController::greenery() const {
  return store_.dockGarlandBerries() ? QStringLiteral("garland_berries") : QStringLiteral("garland_plain");
}

void DockGarlandController::refresh() {
  if (store_.isShowing(Day::dockGarland)) {
    if (!ticker_->isRunning()) ticker_->start();
    layout();
    return;
  }
  ticker_->stop();
  panel_->orderOut();
  // With the key empty, the next refresh() rebuilds and brings the panel to the front again; a
  // matching key would make layout() return early and leave it out.
  laidOut_.clear();
}

// Each layer list is emptied together with its rest list, since reshape() reads both by one index.
void DockGarlandController::clearLaidOut() {
  for (auto* list : {&slices_, &bulbs_, &bows_}) {
    for (const auto& layer : *list) layer->removeFromSuperlayer();
    list->clear();
  }
  sliceRest_.clear();
  bulbRest_.clear();
  bowRest_.clear();
}

std::shared_ptr<Layer> DockGarlandController::makeLight(int order, double size) const {
  auto light = pictureLayer("garland_light");
  light->setBounds(QRectF(0, 0, size, size));
  // A few brightness steps down and back, eased at the ends: a light repaints only when
  // its step changes, not on every frame of a smooth fade.
  auto twinkle = KeyframeAnimation::make("opacity");
  twinkle->values = {1.0, 0.9, 0.62, 0.35, 0.25, 0.35, 0.62, 0.9};
  twinkle->calculationMode = CalculationMode::Discrete;
  twinkle->duration = 2.2;
  twinkle->repeatCount = std::numeric_limits<double>::infinity();
  // Seven phases 0.31 s apart, from 0 to 1.86 s, keep neighbours out of step; light 7 twinkles
  // with light 0.
  twinkle->timeOffset = (order % 7) * 0.31;
  light->addAnimation(twinkle, "twinkle");
  return light;
}

std::shared_ptr<Layer> DockGarlandController::makeBow() const {
  auto bow = pictureLayer(bowPicture(store_.dockGarlandBowColour()));
  bow->setShadowColor(Qt::black);
  bow->setShadowOpacity(0.3);
  bow->setShadowRadius(2.5);
  bow->setShadowOffset({0, -2});
  keepDrawnWithShadow(*bow);
  return bow;
}

// The slice needs its bounds and contents rectangle first, because both are copied here. The name
// is how stepDusting() and drawDusting() find this layer again, and the current opacity lets a
// rebuilt slice match the snow already shown.
void DockGarlandController::addSpecks(Layer& slice) const {
  auto specks = pictureLayer("garland_dust");
  specks->setName("specks");
  specks->setContentsRect(slice.contentsRect());
  specks->setFrame(slice.bounds());
  specks->setOpacity(specksShown_);
  slice.addSublayer(std::move(specks));
}

void DockGarlandController::layout() {
  const auto screen = Displays::dock();
  if (!screen) return;
  const auto [flat, outline, bar] = DockGeometry::rest(*screen);
  // Stored ahead of the key check, so reshape() sees the present state even when nothing is
  // rebuilt.
  dockFlat_ = flat;
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  const std::string key =
      text(bar) + "|" + text(screen->frame) + "|" + text(outline) + "|" +
      std::string(rawValue(store_.dockGarlandSize())) + "|" + std::string(rawValue(store_.dockGarlandBows())) + "|" +
      std::string(rawValue(store_.dockGarlandBowColour())) + "|" + flag(store_.dockGarlandBerries()) + "|" +
      flag(store_.dockGarlandLights()) + "|" + flag(store_.dockGarlandEnds());
  if (key == laidOut_) return;
  laidOut_ = key;
  // New layers have no place yet, so an old shape key must not let reshape() or reshapeSide() skip
  // them.
  shapeKey_.clear();
  plate_ = outline;
  clearLaidOut();
  if (!outline) {
    if (!bar) {
      // No Dock to dress: with plate_ and sideDock_ both empty, the reshaping calls return at
      // once.
      sideDock_.reset();
      panel_->orderOut();
      return;
    }
    layoutSide(*bar, DockGeometry::side() == DockGeometry::Side::left);
    return;
  }

  const QRectF o = *outline;
  const double t = this->t();
  sideDock_.reset();
  const double reach = std::max(DockGeometry::widestReach(), 220.0);
  // For t = 26 and an outline 1000 by 80, a reach of 220 gives a panel 1440 by 308, starting 6
  // below the outline.
  setFrameIfChanged(*panel_, QRectF(o.x() - reach, minY(o) - 6, o.width() + 2 * reach, 2 * t + o.height() + 6 + 170));
  const QRectF bounds(QPointF(0, 0), panel_->frame().size());

  Transaction::begin();
  Transaction::setDisableActions(true);
  root_->setFrame(bounds);
  for (const auto& layer : {tails_, rope_, caps_, dusting_, dustShades_, dustWhites_, glow_, trims_})
    layer->setFrame(bounds);
  caps_->setHidden(false);
  // Undoes layoutSide(), which hides both caps.
  leftCap_->setHidden(false);
  rightCap_->setHidden(false);

  const auto greeneryArt = Art::picture(greenery());
  // The picture repeats every 3 t: at t = 26 that is 13 slices, and slice 14 shows the same
  // thirteenth as slice 1. The minimum of 1 keeps i % n defined.
  const int n = static_cast<int>(std::max<long long>(1, roundHalfUp(3 * t / kSlice)));
  for (double x = o.x(); x < o.right(); x += kSlice) {
    const int i = static_cast<int>(slices_.size());
    auto slice = Layer::make();
    if (greeneryArt) slice->setContents(*greeneryArt);
    slice->setContentsGravity(ContentsGravity::Resize);
    slice->setContentsRect(QRectF(double(i % n) / n, 0, 1.0 / n, 1));
    slice->setBounds(QRectF(0, 0, kSlice, t));
    addSpecks(*slice);
    rope_->addSublayer(slice);
    slices_.push_back(std::move(slice));
    // Kept in screen points for the Dock at rest; reshape() maps it to the present width.
    sliceRest_.push_back(x);
  }

  clumps_.clear();
  // Four clumps a slice. The square root favours the upper part: a draw of 0.25 puts the centre at
  // 0.5 + 0.42 * 0.5 = 0.71 of the height.
  for (int i = 0; i < int(slices_.size()); ++i)
    for (int c = 0; c < 4; ++c)
      clumps_.push_back({i, uniform(), 0.5 + 0.42 * std::sqrt(uniform()), 0.08 + 0.09 * uniform()});
  // drawDusting() shows the first clumps of this list, so without the shuffle snow would fill in
  // from the left end.
  for (int i = int(clumps_.size()) - 1; i > 0; --i) std::swap(clumps_[i], clumps_[randomIndex(i + 1)]);
  // reshape() below takes -1 as 0 and wipes the old dusting; the next stepDusting() draws the
  // count that is due.
  clumpsShown_ = -1;

  if (store_.dockGarlandLights()) {
    const double side = std::max(0.4 * t, 8.0);
    for (double x = o.x() + 14; x < o.right() - 10; x += 30) {
      auto light = makeLight(int(bulbs_.size()), side);
      glow_->addSublayer(light);
      bulbs_.push_back(std::move(light));
      bulbRest_.push_back(x);
    }
  }

  std::vector<double> bowsAt;
  switch (store_.dockGarlandBows()) {
    case DockGarlandBows::off: break;
    case DockGarlandBows::ends: bowsAt = {o.x(), o.right()}; break;
    case DockGarlandBows::along: {
      // A width of 1000 gives 4 spans and so 5 bows, 250 apart; at least one span means both ends
      // keep a bow.
      const long long count = std::max<long long>(1, roundHalfUp(o.width() / 230));
      for (long long j = 0; j <= count; ++j) bowsAt.push_back(o.x() + o.width() * double(j) / double(count));
      break;
    }
  }
  for (double x : bowsAt) {
    auto bow = makeBow();
    trims_->addSublayer(bow);
    bows_.push_back(std::move(bow));
    bowRest_.push_back(x);
  }

  const bool ends = store_.dockGarlandEnds() && !dockFlat_;
  leftTail_->setHidden(!ends);
  rightTail_->setHidden(!ends);
  Transaction::commit();
  panel_->orderFront();
  reshape();
}

void DockGarlandController::step(Timer&) {
  ++ticks_;
  if (ticks_ % 30 == 0 || (!ticker_->isFast() && ticks_ % 5 == 0)) layout();
  const double now = Clock::media();
  // At most one of the two acts, as layout() never leaves plate_ and sideDock_ both set.
  reshape();
  reshapeSide();
  // The first tick with snow sets the start time and later ones keep it, so growth runs on;
  // turning snow off forgets it.
  if (!store_.dockDecorationOn(AdventStore::DockDecoration::snow))
    dustingSince_.reset();
  else if (!dustingSince_)
    dustingSince_ = now;
  stepDusting(now);
  ticker_->note(false);
}

// Restarts the growth from nothing; with snow off the start time stays empty.
void DockGarlandController::clearSnow() {
  if (dustingSince_) dustingSince_ = Clock::media();
}

}  // namespace bk
