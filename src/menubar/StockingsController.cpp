#include "menubar/StockingsController.h"

#include <algorithm>
#include <cmath>

#include "menubar/StockingsView.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Pacer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

constexpr double kFast = 1.0 / 60, kSlow = 0.2, kGrace = 4, kDraw = 1.0 / 30;
constexpr double kGap = 6;  // between neighbours in the row
// Half a pixel at 1x, as fine as a kept turn's step: a swing moving less waits for more.
constexpr double kUnseen = 0.5;
const QRectF kNoDisplay(0, 0, 1440, 900);

int restingLevel() { return WindowLevel::desktopIcon + 1; }

double clampedHook(double x, double side, double width) {
  return std::min(std::max(x, 0.25 * side), width - 0.75 * side);
}

// The points of the panel (y down) that a turned body, the convex four-sided `corners`,
// reaches: a run for each point-high row, rows of one run merged. A press beside the body
// falls through to what lies below.
std::vector<QRect> bodyArea(const std::vector<QPointF>& corners) {
  double low = corners.front().y(), high = low;
  for (const QPointF& c : corners) low = std::min(low, c.y()), high = std::max(high, c.y());
  std::vector<QRect> rows;
  for (int y = int(std::floor(low)); y < int(std::ceil(high)); ++y) {
    // The body's reach across this row: where its edges cross the row's two lines, and its
    // corners within the row.
    double left = INFINITY, right = -INFINITY;
    for (size_t i = 0; i < corners.size(); ++i) {
      const QPointF a = corners[i], b = corners[(i + 1) % corners.size()];
      if (a.y() >= y && a.y() <= y + 1) left = std::min(left, a.x()), right = std::max(right, a.x());
      for (const double line : {double(y), double(y + 1)})
        if ((a.y() - line) * (b.y() - line) < 0) {
          const double x = a.x() + (b.x() - a.x()) * (line - a.y()) / (b.y() - a.y());
          left = std::min(left, x), right = std::max(right, x);
        }
    }
    if (!(left < right)) continue;
    const QRect row(int(std::floor(left)), y, int(std::ceil(right)) - int(std::floor(left)), 1);
    if (!rows.empty() && rows.back().x() == row.x() && rows.back().width() == row.width() &&
        rows.back().bottom() + 1 == y)
      rows.back().setHeight(rows.back().height() + 1);
    else
      rows.push_back(row);
  }
  return rows;
}

}  // namespace

StockingsController::StockingsController(AdventStore& store, int displayIndex)
    : store_(store), displayIndex_(displayIndex) {
  const auto screen = display();
  displayFrame_ = screen ? screen->frame : kNoDisplay;
  const QRectF visible = screen ? screen->visibleFrame : kNoDisplay;
  panel_ = DecorationPanel::make(band(displayFrame_, visible), true, restingLevel());
  // Every display's panel keeps display index 0, which takes the mouse: stockings are dragged
  // on any display.
  panel_->mirrorKey = "stockings";
  // Clicks pass through wherever the input region (empty at first) does not reach. The
  // region alone changes as the pointer meets a stocking: switching the whole panel
  // between click-through and clickable would have it drawn again each time.
  panel_->window().setInputRegion(clickArea_);
  panel_->setIgnoresMouseEvents(false);
  root_ = Layer::make();
  // Drawn at 30 frames a second: a swing reads smoothly so, at half the cost of every step.
  panel_->setContentLayer(root_, kDraw);
  ticker_ = std::make_unique<Pacer>([this](Timer&) { tick(); }, kFast, kSlow, kGrace);
  ticker_->follow(panel_);
  // Only a pointer moving by a stocking brushes it: one resting there lets the ticks slow.
  ticker_->wakeNear([this] { return reach(); }, 0);
  // At rest no step runs: the pointer coming within reach starts them again.
  observers_.push_back(Events::shared().pointerMoved.connect([this](QPointF p) {
    if (!ticker_->isRunning() && reach_ && Pacer::pointerNear(p, reach_->zones(), 0)) {
      startTicking();
      ticker_->wake();
    }
  }));
  view_ = std::make_unique<StockingsView>(*panel_, *this);
  observers_.push_back(Screens::shared().changed.connect([this] {
    fit();
    Transaction::withoutActions([this] { layoutStockings(); });
  }));
  observers_.push_back(
      Notifications::observe(kStockingsPageShown, [this](const QVariant& shown) { stockingsPageChanged(shown); }));
  fit();
  Transaction::withoutActions([this] { layoutStockings(); });
}

StockingsController::~StockingsController() { stopTicking(); }

std::optional<Screen> StockingsController::display() const {
  const auto all = Displays::all();
  if (displayIndex_ < 0 || displayIndex_ >= int(all.size())) return std::nullopt;
  return all[size_t(displayIndex_)];
}

double StockingsController::sideOf(const Stocking& stocking, StockingSize shared) {
  return StockingRig::sideOf(stocking.size.value_or(shared));
}

bool StockingsController::isTicking() const { return ticker_->isRunning(); }
bool StockingsController::isFast() const { return ticker_->isRunning() && ticker_->isFast(); }

std::vector<QRectF> StockingsController::reach() const {
  std::vector<QRectF> around;
  for (const auto& rig : stockingRigs_) {
    const auto state = swingStates_.find(rig->id);
    const QPointF c =
        displayFrame_.topLeft() + rig->centre(state != swingStates_.end() ? state->second : Swing::State{});
    const double r = 1.2 * rig->side + 120;
    around.push_back(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
  }
  return around;
}

void StockingsController::rest() {
  if (ticker_->isRunning()) ticker_->stop();
  if (stockingRigs_.empty()) return;
  if (reach_)
    reach_->setZones(reach());
  else
    reach_ = Events::shared().watchPointerWithin(reach());
}

// From the top of the work area (and the hooks' knobs just above it) down to the
// lowest a swinging stocking of the largest size on the list can reach.
QRectF StockingsController::band(const QRectF& frame, const QRectF& visible) const {
  double largest = StockingRig::sideOf(store_.stockingSize());
  for (const Stocking& s : store_.stockings()) largest = std::max(largest, sideOf(s, store_.stockingSize()));
  const double hookY = visible.y() + visible.height() - 5;
  const double top = std::min(hookY + 10, frame.y() + frame.height());
  const double bottom = std::max(frame.y(), hookY - StockingRig::stringLength - 1.13 * largest - 6);
  return {frame.x(), std::floor(bottom), frame.width(), std::ceil(top) - std::floor(bottom)};
}

void StockingsController::fit() {
  const auto screen = display();
  if (!screen) return;
  displayFrame_ = screen->frame;
  const QRectF area = band(screen->frame, screen->visibleFrame);
  panel_->setFrame(area);
  // Local points count from the display's bottom left; the panel starts higher.
  const QRectF bounds(0, area.y() - displayFrame_.y(), area.width(), area.height());
  Transaction::withoutActions([&] {
    if (root_->bounds() != bounds) root_->setBounds(bounds);
    root_->setPosition({area.width() / 2, area.height() / 2});
  });
}

void StockingsController::refresh() {
  fit();
  Transaction::withoutActions([this] { layoutStockings(); });
  // Nothing hangs while the door is shut or hidden: no empty window stays up either.
  if (store_.isShowing(Day::stockings) && display()) {
    panel_->lift(store_.isLifted(Day::stockings), restingLevel());
    panel_->orderFront();
  } else {
    panel_->orderOut();
  }
}

std::vector<double> StockingsController::homes(const std::vector<double>& sides,
                                               const std::vector<std::optional<double>>& spots, const QRectF& frame,
                                               const QRectF& visible, std::optional<double> menuIconX) {
  const double width = frame.width();
  double total = 0;
  for (double w : sides) total += w;
  if (!sides.empty()) total += kGap * double(sides.size() - 1);
  double right = visible.x() + visible.width() - frame.x() - 28;
  if (menuIconX) {
    const double c = *menuIconX - frame.x() - 216;
    if (c - total > 20) right = std::min(c, right);
  }
  std::vector<double> out;
  double x = right - total;
  for (size_t i = 0; i < sides.size(); ++i) {
    const double w = sides[i];
    const auto spot = i < spots.size() ? spots[i] : std::nullopt;
    // A place that is no number counts as none.
    out.push_back(spot && std::isfinite(*spot) ? clampedHook(*spot * width, w, width) : x + 0.398 * w);
    x += w + kGap;  // placed or not, so automatic stockings keep their slots
  }
  return out;
}

void StockingsController::layoutStockings() {
  if (dragging_) return;
  const auto screen = display();
  if (!store_.isShowing(Day::stockings) || !screen) {
    for (const auto& rig : stockingRigs_) rig->container->removeFromSuperlayer();
    stockingRigs_.clear();
    laidOut_.reset();
    stopTicking();
    setClickable({});
    return;
  }
  const QRectF frame = screen->frame, visible = screen->visibleFrame;
  const Stockings& list = store_.stockings();
  // Built again only when something they hang by changed: other settings changing, or the
  // minute's refresh, leave still stockings undrawn.
  LaidOut key{list, store_.stockingSize(), frame, visible, screen->scale, menuIconX};
  if (laidOut_ == key) {
    stepAside();
    // Resting stockings stay at rest: what moves them (the popover, a drag, the pointer)
    // starts the steps itself.
    if (!stockingRigs_.empty() && !reach_) startTicking();
    return;
  }
  // A tray that tells where its icon is only after launch moves the row at once: the
  // stockings were never shown anywhere else, so they do not glide across.
  if (laidOut_ && !laidOut_->menuIconX && menuIconX) hookPositions_.clear();
  laidOut_ = std::move(key);
  for (const auto& rig : stockingRigs_) rig->container->removeFromSuperlayer();
  stockingRigs_.clear();
  std::vector<double> sides;
  std::vector<std::optional<double>> spots;
  for (const Stocking& s : list) {
    sides.push_back(sideOf(s, store_.stockingSize()));
    spots.push_back(s.spot);
  }
  const std::vector<double> rest = homes(sides, spots, frame, visible, menuIconX);
  const double hookY = visible.y() + visible.height() - frame.y() - 5;
  for (size_t i = 0; i < list.size(); ++i) {
    const Stocking& s = list[i];
    const auto known = hookPositions_.find(s.id);
    const double x = known != hookPositions_.end() ? known->second : rest[i];
    auto rig = StockingRig::make(s, {x, hookY}, sides[i], screen->scale);
    rig->home = rest[i];
    root_->addSublayer(rig->container);
    swingStates_.try_emplace(s.id);
    stockingRigs_.push_back(std::move(rig));
  }
  auto gone = [&list](const QUuid& id) {
    return std::none_of(list.begin(), list.end(), [&](const Stocking& s) { return s.id == id; });
  };
  std::erase_if(swingStates_, [&](const auto& e) { return gone(e.first); });
  std::erase_if(hookPositions_, [&](const auto& e) { return gone(e.first); });
  stepAside();
  applySwing();
  if (!stockingRigs_.empty()) {
    startTicking();
  } else {
    stopTicking();
    setClickable({});
  }
}

std::vector<double> StockingsController::asides(const std::vector<double>& homes, const std::vector<double>& sides,
                                                double left, double right, double width, std::optional<size_t> skip) {
  std::vector<double> out(homes.size(), 0.0);
  std::vector<size_t> hit;
  for (size_t i = 0; i < homes.size(); ++i)
    if (i != skip && left < homes[i] + 0.68 * sides[i] && right > homes[i] - 0.45 * sides[i]) hit.push_back(i);
  const double centre = (left + right) / 2;
  std::vector<size_t> leftGroup, rightGroup;
  for (size_t i : hit) (homes[i] < centre ? leftGroup : rightGroup).push_back(i);
  std::stable_sort(leftGroup.begin(), leftGroup.end(), [&](size_t a, size_t b) { return homes[a] > homes[b]; });
  std::stable_sort(rightGroup.begin(), rightGroup.end(), [&](size_t a, size_t b) { return homes[a] < homes[b]; });
  if (width < right + 60) {
    leftGroup.insert(leftGroup.end(), rightGroup.rbegin(), rightGroup.rend());
    rightGroup.clear();
  }
  double edge = left;
  for (size_t i : leftGroup) {
    const double target = edge - 0.68 * sides[i];
    out[i] = target - homes[i];
    edge = target - 0.45 * sides[i] - 4;
  }
  if (!rightGroup.empty()) {
    double target = right + 0.45 * sides[rightGroup.front()];
    for (size_t k = 0; k < rightGroup.size(); ++k) {
      const size_t i = rightGroup[k];
      out[i] = target - homes[i];
      if (k + 1 < rightGroup.size()) target += 0.68 * sides[i] + 4 + 0.45 * sides[rightGroup[k + 1]];
    }
  }
  return out;
}

void StockingsController::stepAside() {
  for (const auto& rig : stockingRigs_) rig->aside = 0;
  if (!popoverFrame_ || !stockingsPageOpen_) return;
  const double left = popoverFrame_->x() - displayFrame_.x() - 10;
  const double right = popoverFrame_->x() + popoverFrame_->width() - displayFrame_.x() + 10;
  std::vector<double> homes, sides;
  std::optional<size_t> skip;
  for (size_t i = 0; i < stockingRigs_.size(); ++i) {
    homes.push_back(stockingRigs_[i]->home);
    sides.push_back(stockingRigs_[i]->side);
    if (stockingRigs_[i] == dragging_) skip = i;
  }
  const auto out = asides(homes, sides, left, right, panel_->frame().width(), skip);
  for (size_t i = 0; i < stockingRigs_.size(); ++i) stockingRigs_[i]->aside = out[i];
}

void StockingsController::setPopoverFrame(std::optional<QRectF> frame) {
  popoverFrame_ = frame;
  stepAside();
  startTicking();
  if (ticker_->isRunning()) ticker_->wake();
}

void StockingsController::stockingsPageChanged(const QVariant& shown) {
  stockingsPageOpen_ = shown.typeId() == QMetaType::Bool && shown.toBool();
  stepAside();
  startTicking();
  if (ticker_->isRunning()) ticker_->wake();
}

void StockingsController::startTicking() {
  if (stockingRigs_.empty() || ticker_->isRunning()) return;
  reach_.reset();  // running, the steps follow the pointer themselves
  lastTick_ = Clock::media();
  lastPointer_ = Events::shared().pointer();
  ticker_->start();
}

void StockingsController::stopTicking() {
  if (ticker_->isRunning()) ticker_->stop();
  reach_.reset();
}

void StockingsController::applySwing() {
  Transaction::withoutActions([this] {
    for (const auto& rig : stockingRigs_) {
      const auto state = swingStates_.find(rig->id);
      rig->apply(state != swingStates_.end() ? state->second : Swing::State{});
    }
  });
}

StockingRig* StockingsController::stocking(QPointF local) const {
  for (auto it = stockingRigs_.rbegin(); it != stockingRigs_.rend(); ++it) {
    const StockingRig& rig = **it;
    const QPointF q = rig.body->convertPoint(local, root_.get()) / rig.side;
    if (q.x() > 0.28 && q.x() < 0.86 && q.y() > 0.13 && q.y() < 0.98) return it->get();
  }
  return nullptr;
}

void StockingsController::beginDrag(QPointF pointer) {
  StockingRig* found = stocking(pointer - displayFrame_.topLeft());
  if (!found) return;
  for (const auto& rig : stockingRigs_)
    if (rig.get() == found) dragging_ = rig;
  grabOffset_ = found->hook.x() - (pointer.x() - displayFrame_.x());
  Transaction::withoutActions([&] {
    found->container->removeFromSuperlayer();
    root_->addSublayer(found->container);
  });
  startTicking();
  ticker_->wake();
}

void StockingsController::drag(QPointF pointer) {
  if (!dragging_) return;
  const double x = clampedHook(pointer.x() - displayFrame_.x() + grabOffset_, dragging_->side, panel_->frame().width());
  dragging_->hook.setX(x);
  dragging_->home = x;
  dragging_->aside = 0;
  hookPositions_[dragging_->id] = x;
  Transaction::withoutActions([&] { dragging_->container->setPosition(dragging_->hook); });
}

void StockingsController::endDrag() {
  if (!dragging_) return;
  const auto rig = std::move(dragging_);
  dragging_.reset();
  Stockings list = store_.stockings();
  const auto it = std::find_if(list.begin(), list.end(), [&](const Stocking& s) { return s.id == rig->id; });
  const double width = panel_->frame().width();
  if (it == list.end() || !(width > 0)) return;
  it->spot = rig->hook.x() / width;
  store_.stockings.set(std::move(list));
}

void StockingsController::setClickable(std::vector<QRect> area) {
  if (area == clickArea_) return;
  clickArea_ = std::move(area);
  panel_->window().setInputRegion(clickArea_);
}

bool StockingsController::takesClick(QPointF local) const {
  const QRectF frame = panel_->frame();
  const QPointF at(local.x(), frame.y() + frame.height() - displayFrame_.y() - local.y());
  return std::any_of(clickArea_.begin(), clickArea_.end(), [&](const QRect& r) {
    return at.x() >= r.x() && at.x() < r.x() + r.width() && at.y() >= r.y() && at.y() < r.y() + r.height();
  });
}

void StockingsController::tick() {
  const double now = Clock::media();
  double dt = now - lastTick_;
  dt = dt <= 1.0 / 240 ? 1.0 / 240 : std::min(dt, 0.05);
  lastTick_ = now;
  const QPointF pointer = Events::shared().pointer();
  const double vx = (pointer.x() - lastPointer_.x()) / dt;
  lastPointer_ = pointer;
  const QPointF local = pointer - displayFrame_.topLeft();
  // Whether the pointer is within `factor` sides plus `extra` points of some stocking's middle.
  auto within = [&](double factor, double extra) {
    for (const auto& rig : stockingRigs_) {
      const auto state = swingStates_.find(rig->id);
      const QPointF c = rig->centre(state != swingStates_.end() ? state->second : Swing::State{});
      if (std::hypot(c.x() - local.x(), c.y() - local.y()) <= factor * rig->side + extra) return true;
    }
    return false;
  };

  bool moved = false;
  Transaction::withoutActions([&] {
    for (const auto& rig : stockingRigs_) {
      const auto state = swingStates_.find(rig->id);
      if (state == swingStates_.end()) continue;
      const bool swings = rig->step(state->second, dt, vx, local, rig == dragging_);
      moved |= swings;
      // A swinging stocking shows a change once it would be seen; one held or at rest, exactly.
      rig->place(state->second, swings && rig != dragging_ ? kUnseen : 0);
      if (double& known = hookPositions_[rig->id]; known != rig->hook.x()) known = rig->hook.x();
    }
  });

  // Clicks are taken over the body under the pointer as it now shows (the whole band while
  // dragging). The server sends a press by the area alone, and a press comes where the
  // pointer is: the area is set anew only when it holds the pointer and should not, or
  // should and does not, so a stocking swinging under a still pointer, or a pointer crossing
  // the row, seldom reshapes it. Set, it is the turned body itself, row by row.
  const QRectF frame = panel_->frame();
  const double top = frame.y() + frame.height() - displayFrame_.y();
  const QRect band(0, 0, int(std::ceil(frame.width())), int(std::ceil(frame.height())));
  const bool holds = takesClick(local), dropped = !dragging_ && clickArea_ == std::vector<QRect>{band};
  const StockingRig* over = !dragging_ && within(1, 0) ? stocking(local) : nullptr;
  if (dragging_) {
    setClickable({band});
  } else if (over && (!holds || dropped)) {
    const double s = over->side;
    std::vector<QPointF> corners;
    for (QPointF corner : {QPointF(0.28, 0.13), QPointF(0.86, 0.13), QPointF(0.86, 0.98), QPointF(0.28, 0.98)}) {
      const QPointF p = over->body->convertPointTo(corner * s, root_.get());
      corners.emplace_back(p.x(), top - p.y());
    }
    setClickable(bodyArea(corners));
  } else if (!over && (holds || dropped)) {
    setClickable({});
  }

  ticker_->note(moved || dragging_);
  if (!ticker_->isFast()) {
    // Resting, nothing checks the area until the pointer comes back: none is left where no
    // stocking is under it.
    if (!over && !dragging_) setClickable({});
    rest();
  }
}

}  // namespace bk
