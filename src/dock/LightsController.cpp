/*
 * Lays out, shows and ticks the strings of lights, both the ones at the screen tops and the one on
 * the Dock. refresh() follows the store: it lays out, sets levels and visibility, and starts the
 * ticker, which then calls step(). A tick measures the pointer's speed, moves wires and bulbs with
 * it, redraws them and hands the bulbs to glow(). layout() is cheap to repeat, because it compares
 * a text key of its inputs with the last one and rebuilds only on a difference. Coordinates have y
 * pointing up, and bulbs work in the points of their own panel.
 */
#include "dock/LightsController.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Pacer.h"
#include "runtime/SeeThrough.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {
namespace {

// Rectangles become text only to be compared inside the layout key. The numbers carry six
// significant digits, so 1234.561 and 1234.562 read alike and such tiny shifts cause no rebuild.
std::string lightsKeyText(const QRectF& r) {
  return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
std::string lightsKeyText(const std::optional<QRectF>& r) { return r ? lightsKeyText(*r) : "none"; }

// Halves away from zero, and a count under 4 becomes 3.
int atLeastThree(double v) {
  // For example 8.47 gives 8, while 3.33 and 0.4 both give 3.
  const long long n = std::llround(v);
  return n < 4 ? 3 : static_cast<int>(n);
}

// The wire's look, shared by every strand.
void style(ShadowedShape& wire) {
  wire.setLineCap(LineCap::Round);
  wire.setLineJoin(LineJoin::Round);
  wire.setFillColor(Qt::transparent);
  wire.setStrokeColor(QColor::fromRgbF(0.07f, 0.22f, 0.13f));
  wire.setLineWidth(1.8);
  wire.setShadowColor(Qt::black);
  wire.setShadowOpacity(0.35);
  wire.setShadowRadius(1);
  wire.setShadowOffset({0, -1});
}

const QColor kLighterWire = QColor::fromRgbF(0.2f, 0.47f, 0.29f);

}  // namespace

int LightsController::desktopLevel() { return WindowLevel::desktopIcon + 1; }
int LightsController::dockLevel() { return WindowLevel::dock + 2; }

// The words go into the bulbs' picture names, and layoutTop() picks one by remainder, so a list
// must never be empty. The last return covers a value outside the enum.
QStringList LightsController::palette(LightColours colours) {
  switch (colours) {
    case LightColours::colourful: return {"red", "green", "blue", "gold", "orange"};
    case LightColours::warmWhite: return {"white"};
    case LightColours::gold: return {"gold"};
  }
  return {"white"};
}

// The 400 by 80 frame only serves until layoutTop() gives the panel its real place. The wire goes
// into the root before any bulb, since makeBulb() inserts glows relative to it.
LightsController::TopString::TopString(int level)
    : panel(DecorationPanel::make(QRectF(0, 0, 400, 80), true, level)),
      root(Layer::make()),
      wire(ShadowedShape::make()) {
  panel->pausesWhenHidden = true;
  // The swing is drawn at most 40 times a second, the shine 20.
  panel->setContentLayer(root, frameInterval, shineInterval);
  SeeThrough::shared().add(root, panel);
  style(*wire);
  root->addSublayer(wire);
}

LightsController::LightsController(AdventStore& store)
    : store_(store),
      dockRoot_(Layer::make()),
      dockWire_(ShadowedShape::make()),
      dockWireTwist_(ShadowedShape::make()),
      dockClips_(ShapeLayer::make()),
      dockSnow_(ShadowedShape::make()) {
  dockPanel_ = DecorationPanel::make(QRectF(0, 0, 400, 120), true, dockLevel());
  dockPanel_->pausesWhenHidden = true;
  DockHiding::add(dockPanel_);
  dockPanel_->setContentLayer(dockRoot_, frameInterval, shineInterval);
  SeeThrough::shared().add(dockRoot_, dockPanel_);
  style(*dockWire_);
  dockRoot_->addSublayer(dockWire_);
  dockSnow_->setFillColor(Qt::white);
  dockSnow_->setShadowColor(QColor::fromRgbF(0.37f, 0.53f, 0.69f));
  dockSnow_->setShadowOffset({0, -1});
  dockSnow_->setShadowRadius(1);
  dockSnow_->setShadowOpacity(0.6);
  // Snow at 10 lies over the clips at 5, although it is added to the root before them.
  dockSnow_->setZPosition(10);
  dockRoot_->addSublayer(dockSnow_);
  style(*dockWireTwist_);
  dockWireTwist_->setStrokeColor(kLighterWire);
  dockRoot_->insertSublayerAbove(dockWireTwist_, dockWire_.get());
  dockClips_->setLineCap(LineCap::Round);
  dockClips_->setLineJoin(LineJoin::Round);
  dockClips_->setFillColor(Qt::transparent);
  dockClips_->setStrokeColor(kLighterWire);
  dockClips_->setLineWidth(1.8);
  dockClips_->setShadowOpacity(0);
  dockClips_->setZPosition(5);
  dockRoot_->addSublayer(dockClips_);
  screens_ = Screens::shared().changed.connect([this] { screenChanged(); });
  clearSnow_ = Notifications::observe(kClearSnow, [this] { clearSnow(); });
  // Ticks no more often than the panels draw.
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, frameInterval, 0.1, paceGrace);
  // The same frames and the same 140 points as the nearness test in step(), so what wakes the
  // ticker also counts as near once it ticks.
  ticker_->wakeNear([this] { return shownFrames(); }, 140);
}

// Defaulted here and not in the header, where Pacer is only declared: the unique_ptr needs the
// whole type to delete it.
LightsController::~LightsController() = default;

bool LightsController::isRunning() const { return ticker_->isRunning(); }

void LightsController::screenChanged() {
  // Emptying the key forces a full rebuild even if the new screens measure the same. When the
  // lights are not showing, the rebuild waits for the refresh that shows them.
  laidOut_.clear();
  refresh();
}

void LightsController::refresh() {
  if (!store_.isShowing(Day::lights)) {
    stop();
    return;
  }
  layout();
  const auto editing = store_.editingDay();
  // The morning show wins over the other cases, then the user's wish or an open lights page, then
  // the desktop. Only the screen-top strings move between levels; the Dock panel keeps the one it
  // was made with.
  const int level = store_.morningPlaying()                                               ? WindowLevel::status
                    : store_.lightsAboveWindows() || (editing && *editing == Day::lights) ? WindowLevel::floating
                                                                                          : desktopLevel();
  for (const auto& top : tops_) {
    if (top->panel->level() != level) top->panel->window().setLevel(level);
    if (store_.lightsOnTop())
      top->panel->orderFront();
    else
      top->panel->orderOut();
  }
  if (store_.lightsOnDock())
    dockPanel_->orderFront();
  else
    dockPanel_->orderOut();
  if (!ticker_->isRunning()) {
    // Time and pointer are taken afresh before starting. With a stale pointer position, 500 points
    // travelled while stopped would read as at least 7500 points a second in the first tick and
    // fling the bulbs.
    lastTick_ = nearAt_ = Clock::media();
    lastPointer_ = Events::shared().pointer();
    ticker_->start();
  }
}

// Hides the panels but keeps strings, bulbs and layout key, so a later refresh() can show them
// again without rebuilding.
void LightsController::stop() {
  ticker_->stop();
  for (const auto& top : tops_) top->panel->orderOut();
  dockPanel_->orderOut();
}

void LightsController::layout() {
  const auto screen = Displays::dock();
  // With no screen for the Dock the old layout and its key stay as they are, and the next call
  // tries again.
  if (!screen) return;
  const auto [flat, outline, bar] = DockGeometry::rest(*screen);
  dockFlat_ = flat;
  const auto screens = Displays::all();
  // The key must name whatever the layouts below read; a setting left out would not take effect
  // until something else changed. The light mode is absent because glow() watches it with a key of
  // its own. Bulb scale counts to two decimals.
  std::string key = lightsKeyText(bar) + "|";
  for (std::size_t i = 0; i < screens.size(); ++i)
    key += (i ? ";" : "") + lightsKeyText(screens[i].frame) + "," + lightsKeyText(screens[i].visibleFrame);
  key += "|" + lightsKeyText(screen->frame) + "," + lightsKeyText(screen->visibleFrame) + "|" + lightsKeyText(outline) +
         "|" + std::string(rawValue(store_.lightsColours())) + "|" + std::string(rawValue(store_.lightsShape())) + "|" +
         QString::asprintf("%.2f", store_.lightsBulbScale()).toStdString() + "|" +
         std::to_string(DockGeometry::widestReach());
  if (key == laidOut_) return;
  laidOut_ = std::move(key);

  while (tops_.size() < screens.size()) tops_.push_back(std::make_unique<TopString>(desktopLevel()));
  // Strings and screens are paired by index below, so both lists must have the same length first.
  // Surplus panels are taken off the screen before they are dropped.
  while (tops_.size() > screens.size()) {
    tops_.back()->panel->orderOut();
    tops_.pop_back();
  }
  for (std::size_t i = 0; i < tops_.size(); ++i) layoutTop(*tops_[i], screens[i]);
  // A bar rectangle means the Dock stands at a side; without one the string follows the outline.
  if (!bar)
    layoutDock(outline);
  else
    layoutSideDock(*bar, DockGeometry::side() == DockGeometry::Side::left);
  // step() calls layout() without refresh(), so a string made for a newly found screen has to be
  // shown here.
  if (store_.lightsOnTop() && store_.isShowing(Day::lights))
    for (const auto& top : tops_)
      if (!top->panel->isVisible()) top->panel->orderFront();
}

// The glow goes behind the wire and the glass in front of it. The wire must already be in the
// root. Place, swag and anchor are left to the caller.
std::shared_ptr<LightsController::Bulb> LightsController::makeBulb(const QString& colour, int order, Layer& root,
                                                                   const Layer& wire, double glowScale) {
  auto bulb = std::make_shared<Bulb>(colour, order, store_.lightsShape());
  bulb->fit(store_.lightsBulbScale());
  bulb->glowScale = glowScale;
  root.insertSublayerBelow(bulb->glow, &wire);
  root.addSublayer(bulb->holder);
  return bulb;
}

void LightsController::layoutTop(TopString& top, const Screen& screen) {
  // The layers are held by the root as well, so they are removed from it first; clearing the list
  // alone would leave old bulbs on screen.
  for (const auto& bulb : top.bulbs) {
    bulb->holder->removeFromSuperlayer();
    bulb->glow->removeFromSuperlayer();
  }
  top.bulbs.clear();
  top.swags.clear();
  const double s = store_.lightsBulbScale();
  // Room for the bulbs and their glow at rest, in whole points: at the middle size 95 pixel
  // rows, so a glow repainted from top to bottom stays under the 96 rows from which a frame
  // is handed to a painting thread.
  const double h = std::floor(s * 35.1 * 1.6 + 39);
  const double width = screen.frame.width();
  // The panel's upper edge meets the top of the visible frame, and it grows downwards by h.
  const QRectF frame(screen.frame.x(), screen.visibleFrame.y() + screen.visibleFrame.height() - h, width, h);
  if (top.panel->frame() != frame) top.panel->setFrame(frame);
  const QRectF bounds(0, 0, width, h);
  Transaction::withoutActions([&] {
    top.root->setFrame(bounds);
    top.wire->setFrame(bounds);
  });
  const int n = atLeastThree(width / 170);
  for (int i = 0; i < n; ++i) top.swags.push_back(Swag{i * width / n, (i + 1) * width / n, h - 3, 22, 0, 0});
  // At bulb scale 1 a screen 1440 wide gets 8 swags of 180 points (1440 / 170 is 8.47), and 180 /
  // 54 is 3.33, so 3 bulbs a swag and 24 in all.
  const int m = atLeastThree((width / n) / (s * 54));
  const QStringList colours = palette(store_.lightsColours());
  // k runs on across the swags, so colours and the order used by the chase do not start over at
  // each fixed point.
  int k = 0;
  Transaction::withoutActions([&] {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < m; ++j, ++k) {
        auto bulb = makeBulb(colours[k % colours.size()], k, *top.root, *top.wire, 1);
        bulb->swag = i;
        // Centres the bulbs in equal shares of the swag: with three they hang at 1/6, 1/2 and 5/6,
        // clear of the fixed points.
        bulb->along = (j + 0.5) / m;
        top.bulbs.push_back(std::move(bulb));
      }
    }
  });
  // Fresh swags have zero bounce, which may equal what was last drawn. Without this, drawTop()
  // would skip the path and leave the new bulbs without anchors.
  top.drawnBounce.clear();
  drawTop(top);
}

// Wire path and anchors depend on the bounces alone between layouts, so they are worked out only
// when one changed. The bulbs are placed on every call because they may swing under a still wire.
void LightsController::drawTop(TopString& top) {
  std::vector<double> bounces;
  for (const Swag& swag : top.swags) bounces.push_back(swag.bounce);
  if (bounces != top.drawnBounce) {
    top.drawnBounce = bounces;
    QPainterPath path;
    for (const Swag& swag : top.swags) {
      for (int j = 0; j <= 24; ++j) {
        const double t = j / 24.0;
        const QPointF p(swag.left + (swag.right - swag.left) * t, swag.heightAt(t));
        if (j == 0)
          path.moveTo(p);
        else
          path.lineTo(p);
      }
    }
    Transaction::withoutActions([&] { top.wire->setPath(path); });
    for (const auto& bulb : top.bulbs) {
      if (bulb->swag < 0 || bulb->swag >= int(top.swags.size())) continue;
      const Swag& swag = top.swags[bulb->swag];
      bulb->anchor = QPointF(swag.left + (swag.right - swag.left) * bulb->along, swag.heightAt(bulb->along));
    }
  }
  drawBulbs(top.bulbs);
}

void LightsController::bounceSwags(TopString& top, QPointF local, QPointF v, double dt) {
  const double speed = std::abs(v.x()) + std::abs(v.y());
  // A downward stroke (negative y) deepens the sag and an upward one lifts the wire. At (0, -400)
  // the push is 200 * dt * 4, which is 20 points a second for a step of 1/40 s.
  const double push = std::clamp(0.12 * std::abs(v.x()) - 0.5 * v.y(), -260.0, 260.0) * dt * 4;
  for (Swag& swag : top.swags) {
    if (local.x() > swag.left && local.x() < swag.right) {
      const double t = (local.x() - swag.left) / (swag.right - swag.left);
      const double w = swag.heightAt(t);
      // The band reaches from 9.75 points above the wire to 29.25 below it, to take in the bulbs.
      // A pointer at 30 points a second or slower does not push.
      if (std::abs(local.y() - (w - 9.75)) < 19.5 && speed > 30) swag.bounceSpeed += push;
    }
    // A damped spring that swings about twice a second. Speed is updated before position, which
    // keeps the motion steady at these step lengths. The limits hold the 22 point sag between 12
    // and 36.
    swag.bounceSpeed += (-140 * swag.bounce - 3.2 * swag.bounceSpeed) * dt;
    swag.bounce = std::clamp(swag.bounce + swag.bounceSpeed * dt, -10.0, 14.0);
    // Settled: below what a screen can show, so a still wire costs nothing.
    if (std::abs(swag.bounce) < 0.01 && std::abs(swag.bounceSpeed) < 0.05) swag.bounce = swag.bounceSpeed = 0;
  }
}

void LightsController::step(Timer&) {
  const double now = Clock::media();
  // A late tick counts as at most 1/15 s, so a stall cannot throw the springs about, and the lower
  // bound keeps the division for the pointer speed sound.
  const double dt = std::clamp(now - lastTick_, 1.0 / 240, 1.0 / 15);
  lastTick_ = now;
  // Looks for a moved Dock or changed screens about every two seconds, but not while the pointer
  // is, or was within the last second, on the Dock panel.
  if (now - dockCheck_ > 2 && now > followDockUntil_) {
    dockCheck_ = now;
    layout();
  }
  const QPointF p = Events::shared().pointer();
  const QPointF v = (p - lastPointer_) / dt;
  lastPointer_ = p;
  // Ticks come as often as the panels draw; the swings are worked out in fortieths.
  const int substeps = std::max(1, static_cast<int>(std::ceil(dt * 40 - 1e-6)));
  const double h = dt / substeps;

  if (store_.lightsOnTop()) {
    for (const auto& top : tops_) {
      const QPointF local = p - top->panel->frame().topLeft();  // y up: topLeft() is the origin
      for (int i = 0; i < substeps; ++i) {
        bounceSwags(*top, local, v, h);
        swingBulbs(top->bulbs, local, v, h, false);
      }
      drawTop(*top);
    }
  }
  if (store_.lightsOnDock()) {
    if (dockPanel_->frame().contains(p)) followDockUntil_ = now + 1;
    // Order matters: reshaping comes before the swing, and brushing before the snow is drawn, so a
    // stroke shows in the same tick.
    reshapeDock();
    reshapeSide();
    const QPointF local = p - dockPanel_->frame().topLeft();
    for (int i = 0; i < substeps; ++i) swingBulbs(dockBulbs_, local, v, h, true);
    brushDockSnow(local, v, now);
    drawBulbs(dockBulbs_);
    drawDockSnow(now);
  }

  const bool party = store_.morningParty();
  const bool near = party || now < followDockUntil_ || Pacer::pointerNear(shownFrames(), 140);
  if (near) nearAt_ = now;

  // The shine loops, made again when the mode or the pace changed.
  std::vector<std::shared_ptr<Bulb>> all;
  for (const auto& top : tops_) all.insert(all.end(), top->bulbs.begin(), top->bulbs.end());
  all.insert(all.end(), dockBulbs_.begin(), dockBulbs_.end());
  // One call for the bulbs of all strings, since they share one shine key: a second call would
  // find the key unchanged and leave its bulbs on the old loops. The fast pace lasts five seconds
  // beyond the last near moment.
  glow(all, now - nearAt_ <= paceGrace);

  // A pointer resting near still strings, the Dock's among them, has nothing to move: the
  // pacer keeps the ticks quick while it stirs near them, and a swing or bounce near it
  // keeps them so until it settles.
  const bool swinging =
      std::any_of(all.begin(), all.end(), [](const auto& b) { return b->swing != 0 || b->spin != 0; }) ||
      std::any_of(tops_.begin(), tops_.end(), [](const auto& top) {
        return std::any_of(top->swags.begin(), top->swags.end(),
                           [](const Swag& s) { return s.bounce != 0 || s.bounceSpeed != 0; });
      });
  ticker_->note(party || (near && swinging));
}

std::vector<QRectF> LightsController::shownFrames() const {
  std::vector<QRectF> frames;
  if (store_.lightsOnTop())
    for (const auto& top : tops_) frames.push_back(top->panel->frame());
  if (store_.lightsOnDock()) frames.push_back(dockPanel_->frame());
  return frames;
}

void LightsController::clearSnow() {
  // Snow that is lying starts growing again from nothing, while an unset start stays unset.
  // Emptying the key makes the next drawDockSnow() repaint.
  if (snowSince_) snowSince_ = Clock::media();
  clumpSince_.clear();
  snowKey_.clear();
}

}  // namespace bk
