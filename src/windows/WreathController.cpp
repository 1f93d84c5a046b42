/*
 * Hangs a wreath from a hook point, on the desktop or on a window, where it can be dragged, swing,
 * gather snow and host a robin. The constructor builds the layers and restores the place;
 * refresh() matches the wreath to the store and starts or stops it. While it runs, the pacer calls
 * tick(), which follows the host window, moves the hook, swings, and steps snow and robin in one
 * transaction. The panel is placed from the hook, which is also the pivot of the swing.
 * Controllers with a display index above 0 are copies: they take no clicks and save no place.
 */
#include "windows/WreathController.h"

#include <QTransform>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"
#include "runtime/WindowDressing.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"
#include "windows/WreathPictures.h"

namespace bk {
namespace {

// A swing at 30 steps a second moves the rim by several points a step and the wreath
// trails a dragged window in steps: 60 a second while anything moves.
constexpr double kWreathFast = 1.0 / 60, kWreathSlow = 0.2, kWreathGrace = 4;

// The index that goes with kTakeDownWreath, which is posted without one: postTakeDown() writes it
// before posting, and each wreath's observer hands it to takeDown().
int takeDownIndex = 0;

// A picture that cannot be found empties the layer, so a bow whose new picture is missing does not
// keep the old colour.
void setPicture(Layer& layer, const QString& name) {
  if (const auto art = Art::picture(name))
    layer.setContents(*art);
  else
    layer.setContents(QImage());
}

}  // namespace

std::map<std::uint32_t, std::map<int, std::shared_ptr<DecorationPanel>>> WreathController::onWindow;
std::optional<int> WreathController::robinAt;

// A function-local static, so the set exists at its first use whatever the order in which statics
// are set up. start() puts a wreath in and the destructor takes it out.
std::set<WreathController*>& WreathController::everyWreath() {
  static std::set<WreathController*> wreaths;
  return wreaths;
}

double WreathController::diameter(WreathSize size) {
  switch (size) {
    case WreathSize::small: return 130;
    case WreathSize::medium: return 170;
    case WreathSize::large: return 220;
  }
  // Reached only by a value outside the three cases; it gets the medium size.
  return 170;
}

QSizeF WreathController::panelSize(WreathSize size) {
  // The ring's lower edge hangs 1.12 d below the hook, which leaves 8 points above the hook and 20
  // under the ring. At d 170 the panel is 289 wide and 218.4 high.
  const double d = diameter(size);
  return {1.7 * d, 0.28 * d + 0.84 * d + 28};
}

int WreathController::desktopLevel() { return WindowLevel::desktopIcon + 1; }

QColor WreathController::ribbonColour(BowColor colour) {
  switch (colour) {
    case BowColor::red: return QColor::fromRgbF(0.64f, 0.14f, 0.17f);
    case BowColor::gold: return QColor::fromRgbF(0.75f, 0.58f, 0.28f);
    case BowColor::green: return QColor::fromRgbF(0.15f, 0.42f, 0.26f);
    case BowColor::silver: return QColor::fromRgbF(0.68f, 0.70f, 0.74f);
    case BowColor::blue: return QColor::fromRgbF(0.18f, 0.31f, 0.58f);
  }
  return Qt::red;
}

void WreathController::postTakeDown(int index) {
  takeDownIndex = index;
  Notifications::post(kTakeDownWreath);
}

void WreathController::resetForTesting() {
  onWindow.clear();
  robinAt.reset();
  everyWreath().clear();
}

// NaN equals nothing, so the first tick() that gets as far as drawing finds angle_ different from
// shownAngle_ and sets the turn and the click region, even at angle 0.
WreathController::WreathController(AdventStore& store, int displayIndex, int index)
    : store_(store), index_(index), displayIndex_(displayIndex), shownAngle_(std::numeric_limits<double>::quiet_NaN()) {
  robinUntil_ = Clock::media() + uniform(15, 35);
  panel_ = DecorationPanel::make(QRectF(0, 0, 300, 360), false, desktopLevel());
  panel_->followsWindows = true;
  panel_->displayIndex = displayIndex_;
  if (displayIndex_ > 0) panel_->setIgnoresMouseEvents(true);
  // Index 0 has no number in its key: 0 gives "wreath", 2 gives "wreath2".
  panel_->mirrorKey = index_ == 0 ? std::string("wreath") : "wreath" + std::to_string(index_);
  ticker_ = std::make_unique<Pacer>([this](Timer& timer) { step(timer); }, kWreathFast, kWreathSlow, kWreathGrace);
  // Only a pointer moving near pushes the wreath or stirs the robin.
  ticker_->wakeNear([this] { return std::vector<QRectF>{panel_->frame()}; }, 140);
  // While hung, the wreath hurries along with clicks and switches that may move its window.
  WindowGlide::watch([alive = std::weak_ptr<WreathController*>(self_)] {
    // The watcher holds only a weak reference, so once self_ is released the lock comes back empty
    // and the call does nothing.
    if (auto self = alive.lock(); self && (*self)->hostWindow_ && (*self)->ticker_->isRunning())
      (*self)->ticker_->wake();
  });
  // The layers come first: build() makes root_, which the panel takes on the next line.
  build();
  panel_->setContentLayer(root_, kWreathFast);
  observers_.push_back(Notifications::observe(kTakeDownWreath, [this] { takeDown(takeDownIndex); }));
  observers_.push_back(Notifications::observe(kWreathsMoved, [this] { placesMoved(); }));
  observers_.push_back(Notifications::observe(kClearSnow, [this] { clearSnow(); }));
  mouse_ = panel_->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
  restorePlace();
}

// stop() returns early when the ticker is not running, so a stopped wreath that still has a host
// is taken off here. If hostWindow_ is still set after a full stop(), hangOff() runs twice and
// must bear it.
WreathController::~WreathController() {
  stop();
  if (hostWindow_) hangOff(*hostWindow_);
  everyWreath().erase(this);
}

// The order of adding is the order of drawing: ribbon, pin, wreath and perch in the pendulum;
// trims, snow and bow in the wreath. Whatever has to swing must sit under pendulum_, since that is
// the layer tick() turns. Frames are left to layoutLayers().
void WreathController::build() {
  root_ = Layer::make();
  pendulum_ = Layer::make();
  ribbon_ = ShadowedShape::make();
  pin_ = ShapeLayer::make();
  wreath_ = Layer::make();
  bow_ = Layer::make();
  snowDust_ = Layer::make();
  snowClumps_ = Layer::make();
  perch_ = Layer::make();
  robin_ = Layer::make();
  robinBody_ = Layer::make();
  robinWing_ = Layer::make();
  Transaction::withoutActions([&] {
    root_->addSublayer(pendulum_);
    ribbon_->setFillColor(Qt::transparent);
    ribbon_->setLineCap(LineCap::Butt);
    ribbon_->setLineJoin(LineJoin::Round);
    ribbon_->setStrokeColor(QColor::fromRgbF(0.722f, 0.196f, 0.169f));
    ribbon_->setShadowColor(Qt::black);
    ribbon_->setShadowOpacity(0.3);
    ribbon_->setShadowRadius(1.5);
    ribbon_->setShadowOffset({0, -1});
    pin_->setFillColor(QColor::fromRgbF(0.89f, 0.69f, 0.31f));
    pin_->setStrokeColor(QColor::fromRgbF(0.6f, 0.42f, 0.12f));
    pin_->setLineWidth(0.75);
    for (const auto& layer :
         {std::static_pointer_cast<Layer>(ribbon_), std::static_pointer_cast<Layer>(pin_), wreath_, perch_})
      pendulum_->addSublayer(layer);
    setPicture(*wreath_, WreathPictures::base);
    // trimLayer() finds a trim by its enum value as an index into trimLayers_, so allCases must
    // list the trims in the order of those values. They stay hidden until refresh() shows the
    // chosen ones.
    for (WreathTrim trim : allCases<WreathTrim>()) {
      auto layer = Layer::make();
      setPicture(*layer, WreathPictures::trim(trim));
      layer->setHidden(true);
      wreath_->addSublayer(layer);
      trimLayers_.emplace_back(trim, layer);
    }
    setPicture(*snowDust_, "wreath_dust");
    setPicture(*snowClumps_, "wreath_snow");
    snowDust_->setOpacity(0);
    snowClumps_->setOpacity(0);
    shownBow_ = slotValues().bow;
    setPicture(*bow_, WreathPictures::bow(shownBow_));
    setPicture(*robinBody_, "robin");
    setPicture(*robinWing_, "robin_wing");
    robinWing_->setAnchorPoint({0.5, 0});
    robinWing_->setHidden(true);
    robin_->setOpacity(0);
    robin_->setAnchorPoint({0.4875, 0.11});
    robin_->addSublayer(robinBody_);
    robin_->addSublayer(robinWing_);
    for (const auto& layer : {snowDust_, snowClumps_, bow_}) wreath_->addSublayer(layer);
    wreath_->setShouldRasterize(true);
    // The robin sits over the wreath, not in its kept bitmap: each hop or peck then repaints
    // the bird, not the whole wreath made again.
    perch_->addSublayer(robin_);
    for (const auto& layer : {wreath_, bow_, snowDust_, snowClumps_, robinBody_, robinWing_})
      layer->setContentsGravity(ContentsGravity::Resize);
    for (const auto& [trim, layer] : trimLayers_) layer->setContentsGravity(ContentsGravity::Resize);
  });
}

const std::shared_ptr<Layer>& WreathController::trimLayer(WreathTrim trim) const {
  return trimLayers_[static_cast<size_t>(trim)].second;
}

bool WreathController::isRunning() const { return ticker_->isRunning(); }

double WreathController::d() const { return diameter(store_.wreathSizeOf(index_)); }

WreathController::Slot WreathController::slotValues() const {
  // Index 0 lives in the store's own wreath fields, the others in numbered slots. Slots keep the
  // bow colour as text, and a name that matches no colour falls back to red.
  if (index_ == 0)
    return {store_.wreathBow(), store_.wreathBowOff(), store_.wreathOwner(), store_.wreathOffset(),
            QPointF(store_.wreathHookX(), store_.wreathHookY())};
  const WreathSlot s = store_.slot(index_);
  return {optionFrom<BowColor>(QStringView(s.bow)).value_or(BowColor::red), s.bowOff, s.owner, s.offset,
          QPointF(s.hookX, s.hookY)};
}

void WreathController::layoutLayers() {
  const double dd = d();
  // The diameter is the key: while it is unchanged there is nothing to lay out, so refresh() can
  // call this each time.
  if (dd == laidOutWidth_) return;
  laidOutWidth_ = dd;
  const QSizeF size = panelSize(store_.wreathSizeOf(index_));
  // The panel grows around the hook.
  panel_->setFrame(QRectF(hook_.x() - size.width() / 2, hook_.y() - (size.height() - 8), size.width(), size.height()));
  // The floor of 2 matters only at the small size, where 0.014 of 130 is 1.82; a diameter of 170
  // gives 2.38.
  const double r = std::max(0.014 * dd, 2.0);
  const double robin = 0.24 * dd;
  Transaction::withoutActions([&] {
    root_->setFrame(QRectF(QPointF(0, 0), size));
    pendulum_->setBounds(QRectF(0, 0, dd, 1.28 * dd));
    // The anchor is the middle of the top edge, set on the hook 8 points under the panel's top, so
    // a turn of the pendulum swings the wreath about its hook.
    pendulum_->setAnchorPoint({0.5, 1});
    pendulum_->setPosition({size.width() / 2, size.height() - 8});
    wreath_->setFrame(QRectF(0, 0.16 * dd, dd, dd));
    perch_->setFrame(wreath_->frame());
    ribbon_->setFrame(pendulum_->bounds());
    QPainterPath line;
    // The strands end at 0.93 dd, behind the top of the ring, which by the radii of the click test
    // spans about 0.91 to 1.17 dd. The wreath is added after the ribbon and so is drawn over them.
    line.moveTo(0.47 * dd, 0.93 * dd);
    line.lineTo(0.5 * dd, 1.28 * dd);
    line.lineTo(0.53 * dd, 0.93 * dd);
    ribbon_->setLineWidth(std::max(0.02 * dd, 2.5));
    ribbon_->setPath(line);
    pin_->setFrame(pendulum_->bounds());
    QPainterPath pin;
    pin.addEllipse(QRectF(0.5 * dd - r, 1.28 * dd - 1.6 * r, 2 * r, 2 * r));
    pin_->setPath(pin);
    for (const auto& [trim, layer] : trimLayers_) layer->setFrame(QRectF(0, 0, dd, dd));
    for (const auto& layer : {bow_, snowDust_, snowClumps_}) layer->setFrame(QRectF(0, 0, dd, dd));
    robin_->setBounds(QRectF(0, 0, robin, robin));
    robin_->setPosition({0.34 * dd, 0.785 * dd});
    robinBody_->setFrame(robin_->bounds());
    robinWing_->setBounds(QRectF(0, 0, 0.5 * robin, 0.5 * robin));
    robinWing_->setPosition({0.4625 * robin, 0.4875 * robin});
    // A new size redraws the scale about the new pivot.
    const double s = shrink_;
    shrink_ = 1;
    root_->setSublayerTransform(Transform3D::identity());
    setShrink(s);
  });
  updateInputRegion();
}

// Size and looks are settled before start(), so the panel comes forward already dressed. On a
// running wreath start() returns at once.
void WreathController::refresh() {
  const bool show = store_.isShowing(Day::wreath) && index_ < store_.wreathCount() && displayPresent;
  const Slot slot = slotValues();
  // Copies show only desktop wreaths.
  if (!show || (displayIndex_ > 0 && !slot.owner.isEmpty())) {
    stop();
    return;
  }
  layoutLayers();
  Transaction::withoutActions([&] {
    // The dressed wreath is drawn once into a bitmap at the screen's scale, so a swing
    // turns one picture rather than each of its layers.
    const double scale = panel_->window().backingScale();
    if (wreath_->rasterizationScale() != scale) wreath_->setRasterizationScale(scale);
    const auto trims = store_.wreathTrimsOf(index_);
    for (const auto& [trim, layer] : trimLayers_) {
      const bool hidden = !trims.count(trim);
      if (layer->isHidden() != hidden) layer->setHidden(hidden);
    }
    // build() has already set shownBow_ from the store, so the first refresh usually sees no
    // change of colour. The ribbon still has its starting red then, and the bowShown_ branch
    // colours it.
    if (slot.bow != shownBow_) {
      shownBow_ = slot.bow;
      setPicture(*bow_, WreathPictures::bow(slot.bow));
      ribbon_->setStrokeColor(ribbonColour(slot.bow));
    } else if (!bowShown_) {
      ribbon_->setStrokeColor(ribbonColour(slot.bow));
    }
    bowShown_ = true;
    if (bow_->isHidden() != slot.bowOff) bow_->setHidden(slot.bowOff);
  });
  start();
  const auto editing = store_.editingDay();
  const bool morning = store_.morningPlaying();
  // While the wreath's settings are open it is lifted once, and the flag keeps later refreshes
  // from repeating that. Otherwise the flag follows the morning, and rest() picks the level to
  // match. A drag puts off both changes, because beginDrag() has set a level of its own.
  if (editing && *editing == Day::wreath) {
    if (!liftedForSettings_ && !dragging_) {
      liftedForSettings_ = true;
      panel_->lift(morning, WindowLevel::floating);
    }
  } else if (morning != liftedForSettings_ && !dragging_) {
    liftedForSettings_ = morning;
    rest();
  }
}

// The resting level, or the lifted one.
void WreathController::rest() {
  if (liftedForSettings_) {
    panel_->lift(store_.morningPlaying(), WindowLevel::floating);
  } else if (hostWindow_) {
    // A hung wreath shares the normal level with other windows, so its order against its host has
    // to be set again after the level, and only while it is shown.
    panel_->lift(false, WindowLevel::normal);
    if (ticker_->isRunning()) orderOnWindow(*hostWindow_);
  } else {
    panel_->lift(false, desktopLevel());
  }
}

void WreathController::start() {
  if (ticker_->isRunning()) return;
  everyWreath().insert(this);
  const Slot slot = slotValues();
  // A wreath with no host, no owner and a stored hook of exactly (0, 0) counts as not yet placed
  // and gets a clear spot, if there is one. Only display 0 saves it.
  if (!hostWindow_ && slot.owner.isEmpty() && slot.hookPoint == QPointF()) {
    if (auto spot = clearSpot()) {
      hook_ = *spot;
      if (displayIndex_ == 0) store_.setWreathDesktop(*spot, index_);
    }
  }
  // Placed before it is ordered forward, so that it does not first show at its former spot.
  placePanel();
  if (hostWindow_) {
    hangOn(*hostWindow_);
    orderOnWindow(*hostWindow_);
  } else {
    panel_->orderFront();
  }
  ticker_->start();
  updateInputRegion();
}

void WreathController::stop() {
  if (!ticker_->isRunning()) return;
  ticker_->stop();
  panel_->orderOut();
  if (hostWindow_) hangOff(*hostWindow_);
  sendRobinAway();
}

void WreathController::placePanel() {
  const QRectF frame = panel_->frame();
  // The hook is at the middle of the width, 8 points under the top. With the hook at (500, 700)
  // and a panel of 289 by 218.4, the origin is (355.5, 489.6). Shifts of a quarter point or less
  // are dropped, so tiny differences do not move the panel at each tick.
  const QPointF origin(hook_.x() - frame.width() / 2, hook_.y() - (frame.height() - 8));
  if (std::abs(origin.x() - frame.x()) > 0.25 || std::abs(origin.y() - frame.y()) > 0.25)
    panel_->setFrameOrigin(origin);
}

// Clicks land on the ring only: the ring as drawn, swung about the hook and scaled with
// the wreath; none in the strip, and copies never take any.
void WreathController::updateInputRegion() {
  if (displayIndex_ > 0) return;
  QRegion region;
  if (!inStrip_) {
    const QSizeF size = panel_->frame().size();
    const double dd = d() * shrink_;
    // y down: the hook 8 points under the top, the ring's centre 0.61 d below it at rest.
    const QPointF centre(size.width() / 2 + 0.61 * dd * std::sin(angle_), 8 + 0.61 * dd * std::cos(angle_));
    const auto ellipse = [&](double radius) {
      return QRegion(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius).toRect(),
                     QRegion::Ellipse);
    };
    // The hole is cut out, so it takes no clicks. At d 170, unscaled and at rest, the centre is
    // 111.7 points under the panel's top, with radii of 85 and 40.8.
    region = ellipse(0.5 * dd).subtracted(ellipse(0.24 * dd));
  }
  // A swing calls this at each new angle, but the region is rounded to whole points and may come
  // out the same; it is sent only when it differs from the last one.
  if (shownRegion_ && *shownRegion_ == region) return;
  shownRegion_ = region;
  panel_->window().setInputRegion(std::vector<QRect>(region.begin(), region.end()));
}

bool WreathController::isOnWreath(QPointF p) const {
  const double dd = d();
  // Converting from root_ into the wreath's own space undoes the swing and the scale, so a plain
  // ring test is enough. The centre, 0.51 dd above the wreath's lower edge, lies 0.61 dd below the
  // hook, as in updateInputRegion().
  const QPointF q = wreath_->convertPoint(p, root_.get()) - QPointF(0.5 * dd, 0.51 * dd);
  const double r = std::hypot(q.x(), q.y());
  return r > 0.24 * dd && r < 0.5 * dd;
}

void WreathController::handleMouse(const Panel::MouseEvent& e) {
  if (displayIndex_ > 0) return;
  switch (e.type) {
    case Panel::MouseEvent::Type::down:
      if (e.button == 1 && !inStrip_ && isOnWreath(e.location)) beginDrag(e.global);
      break;
    // Not tested against the ring, since the pointer may leave it during a drag; drag() ignores
    // moves that did not start with beginDrag().
    case Panel::MouseEvent::Type::dragged: drag(e.global); break;
    case Panel::MouseEvent::Type::up:
      if (e.button == 1) endDrag();
      break;
    case Panel::MouseEvent::Type::moved: break;
  }
}

void WreathController::beginDrag(QPointF pointer) {
  if (inStrip_) return;
  dragging_ = true;
  // Keeps the hook's distance from the pointer, so the wreath does not jump when grabbed. A hook
  // at (500, 700) taken at (560, 600) gives a grip of (-60, 100); a pointer at (570, 610) then
  // puts the hook at (510, 710).
  dragGrip_ = hook_ - pointer;
  setHost(std::nullopt);
  panel_->lift(false, WindowLevel::floating);
  ticker_->wake();
}

void WreathController::drag(QPointF pointer) {
  if (!dragging_) return;
  hook_ = pointer + dragGrip_;
  placePanel();
}

void WreathController::clearSnow() { snowLevel_ = 0; }

void WreathController::takeDown(int index) {
  // The notice reaches each observing wreath, and only one with this index and a host window acts
  // on it.
  if (index != index_ || !hostWindow_) return;
  setFree(hook_);
  if (ticker_->isRunning()) {
    rest();
    panel_->orderFront();
  }
}

void WreathController::placesMoved() {
  // The swing is dropped, so the wreath turns up at its new place hanging still.
  angle_ = 0;
  spin_ = 0;
  restorePlace();
  placePanel();
  refresh();
}

void WreathController::step(Timer&) { tick(ticker_->stepTime(), Clock::media()); }

void WreathController::tick(double dt, double now) {
  ++frameCount_;
  // The host is followed before anything else. When followHost() returns false the rest of the
  // step is skipped, the note to the pacer included.
  if (hostWindow_ && !dragging_ && !followHost()) return;
  const QPointF pointer = Events::shared().pointer();
  // A copy goes where the copies are placed; its hook follows its panel.
  if (displayIndex_ > 0) {
    const QRectF frame = panel_->frame();
    hook_ = QPointF(frame.x() + frame.width() / 2, frame.y() + frame.height() - 8);
  }
  moveHook(dt, pointer);
  swing(dt);
  Transaction::begin();
  Transaction::setDisableActions(true);
  // drag() has already placed a dragged panel, and a copy's hook was just read from its panel, so
  // neither is placed here.
  if (!dragging_ && displayIndex_ == 0) placePanel();
  if (angle_ != shownAngle_) {
    QTransform turn;
    turn.rotateRadians(angle_);
    pendulum_->setAffineTransform(turn);
    shownAngle_ = angle_;
    updateInputRegion();
  }
  // Snow keeps its own time, capped at half a second: after a gap of 40 seconds it moves on by
  // 0.5, not 40. The first step counts as a sixtieth.
  stepSnow(lastSnowStep_ ? std::min(now - *lastSnowStep_, 0.5) : 1.0 / 60);
  lastSnowStep_ = now;
  // With y pointing up, QRectF's topLeft is the panel's lower left corner, the origin of its
  // layers.
  const QPointF inPanel = pointer - panel_->frame().topLeft();
  stepRobin(now, wreath_->convertPoint(inPanel, root_.get()));
  Transaction::commit();

  // A robin due within half a second already counts as movement. The slow pace ticks every 0.2
  // seconds, so the fast pace can be on before its time comes.
  bool active = angle_ != 0 || spin_ != 0 || dragging_ || robinState_ != RobinState::away ||
                (store_.wreathRobin() && now >= robinUntil_ - 0.5);
  if (!active && hostWindow_ && WindowGlide::busy()) active = true;
  ticker_->note(active);
}

double WreathController::mainHeight() {
  const double h = Screens::shared().primaryHeight();
  // Without a usable screen height 900 is returned, so callers do not get zero or less.
  return h > 0 ? h : 900;
}

namespace {
// Kept for its initialiser, which registers the reset of the state wreaths share; the value itself
// is not read.
[[maybe_unused]] const bool wreathsReset = ProcessState::onReset(&WreathController::resetForTesting);
}  // namespace

}  // namespace bk
