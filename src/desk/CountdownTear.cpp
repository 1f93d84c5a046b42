// The new day: yesterday's page stays on the pad until the calendar can be seen, then
// tears along its perforation, curls and falls away in front of the calendar.
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "desk/CountdownController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Quiet.h"
#include "runtime/ShortLived.h"
#include "runtime/Timer.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "store/Dates.h"

namespace bk {
namespace {
constexpr double kPi = std::numbers::pi;
const char* const kPageDay = "countdownPageDay";

// Either cause is enough, so handlers ask again here rather than trust a single wake signal.
bool screensDark() {
  const Workspace& ws = Workspace::shared();
  return ws.screensAsleep() || ws.screenSaverRunning();
}
}  // namespace

// The start of the day whose page is on the pad. With nothing positive saved it answers yesterday,
// so a pad with no history is one page behind today.
Date CountdownController::dayOnPad() const {
  const double saved = store_.defaults().number(kPageDay);
  if (saved > 0) return Date{saved};
  const QDate today = toDateTime(Clock::now(), Clock::zone()).date();
  const QDate yesterday = today.addDays(-1);
  return toDate((yesterday.isValid() ? yesterday : today).startOfDay(Clock::zone()));
}

void CountdownController::setDayOnPad(Date day) {
  // Writes only when the value differs, so repeated calls with the same day do not touch the
  // stored settings.
  if (store_.defaults().number(kPageDay) != day.seconds) store_.defaults().set(kPageDay, day.seconds);
}

// Sets the awake and session flags, then follows every signal that may change whether the calendar
// can be seen. The handlers capture this, so their subscriptions are held in watchers_ as part of
// the controller.
void CountdownController::watchForBeingSeen() {
  Workspace& ws = Workspace::shared();
  // A launch while the screens are dark or the session is away starts unseen.
  screensAwake_ = !screensDark();
  sessionActive_ = ws.sessionActive();
  auto slept = [this] {
    screensAwake_ = false;
    // A reveal already counting down is dropped, so no page tears on a dark screen.
    if (revealTimer_) revealTimer_->invalidate();
    revealTimer_.reset();
  };
  auto woke = [this] {
    // The screen saver can stop while the screens still sleep, or the other way round, so the
    // state is read afresh instead of being set to true.
    screensAwake_ = !screensDark();
    refresh();
  };
  watchers_.push_back(ws.screensDidSleep.connect(slept));
  watchers_.push_back(ws.screenSaverStarted.connect(slept));
  watchers_.push_back(ws.screensDidWake.connect(woke));
  watchers_.push_back(ws.screenSaverStopped.connect(woke));
  // A window closed, minimised or left behind by a switch may uncover the calendar.
  Events& events = Events::shared();
  auto look = [this] {
    if (newDayWaiting_) revealIfSeen();
  };
  watchers_.push_back(events.activeWindowChanged.connect([look](std::uint32_t) { look(); }));
  watchers_.push_back(events.workspaceChanged.connect([look](int) { look(); }));
  watchers_.push_back(ws.sessionDidResignActive.connect([this] {
    sessionActive_ = false;
    if (revealTimer_) revealTimer_->invalidate();
    revealTimer_.reset();
  }));
  watchers_.push_back(ws.sessionDidBecomeActive.connect([this] {
    sessionActive_ = true;
    refresh();
  }));
}

// Seen: a new day waits, the calendar is up on awake screens in an active session, and
// the windows in front of it leave some of its body uncovered.
bool CountdownController::isSeen() const {
  if (!newDayWaiting_ || !ticker_ || !screensAwake_ || !sessionActive_ || !panel->isVisible()) return false;
  const double primaryHeight = Screens::shared().primaryHeight();
  const QRectF body = rect(bodyRect).translated(panel->frame().topLeft());
  // Window bounds are y-down, so the body is flipped before they are taken away from it. What
  // remains in the region is the uncovered part, and any remainder, however small, counts as seen.
  QRegion open(Screens::flip(body, primaryHeight).toAlignedRect());
  const std::uint32_t me = panel->windowNumber();
  for (const WindowInfo& w : WindowList::onScreen()) {
    // Without a window number of its own the calendar cannot be found in the list, and every
    // window in it then counts as being in front.
    if (me != 0 && w.number == me) break;  // the rest lie behind the calendar
    // The program's own windows and fully transparent ones do not cover; a half-transparent one
    // covers its whole bounds.
    if (w.ours || w.alpha <= 0) continue;
    open -= QRegion(w.bounds.toRect());
    if (open.isEmpty()) return false;
  }
  return true;
}

// Starts a 1.5 second wait once the calendar is in view and cancels it when the view is lost.
// Calls during the wait leave the running timer alone, so frequent window changes do not put the
// reveal off.
void CountdownController::revealIfSeen() {
  if (!newDayWaiting_) return;
  if (isSeen()) {
    if (revealTimer_) return;
    revealTimer_ = Timer::make(1.5, false, [this](Timer&) { reveal(); });
    Quiet::add(revealTimer_);
    return;
  }
  if (revealTimer_) revealTimer_->invalidate();
  revealTimer_.reset();
}

void CountdownController::reveal() {
  revealTimer_.reset();
  // Asked again because the view may have been covered during the wait. It must come before
  // newDayWaiting_ is cleared, since isSeen answers false without that flag.
  if (!isSeen()) return;
  newDayWaiting_ = false;
  paceTicker();
  const QDate today = toDateTime(Clock::now(), Clock::zone()).date();
  const Date todayStart = toDate(today.startOfDay(Clock::zone()));
  // Must run before write, because it takes a picture of the page layer while that still shows the
  // old day. The new text is then written without easing, ready behind the falling page.
  tearOff();
  // However many days passed unseen, one page goes and the pad lands on today.
  shownPage_ = page(todayStart);
  setDayOnPad(todayStart);
  write(*shownPage_, false);
}

// Photographs the page and hands the picture to a panel of its own, one level above the calendar.
// With no width or no picture it returns before finishTear, leaving an earlier tear running;
// reveal changes the page all the same.
void CountdownController::tearOff() {
  const QRectF bounds = page_->bounds();
  const double w = bounds.width(), h = bounds.height();
  if (!(w > 0)) return;
  const double pixels = panel->window().backingScale() > 0 ? panel->window().backingScale() : 2;
  const QImage snapshot = renderImage(*page_, pixels);
  if (snapshot.isNull()) return;
  finishTear();

  const double s = size(), k = s / kDesign;
  const QRectF f = panel->frame();
  Tear t;
  // Reaches 1.4 calendar sides below the calendar, 0.4 to its left and 0.8 to its right, to give
  // the page room to fall.
  t.panel = DecorationPanel::make(QRectF(f.x() - 0.4 * s, f.y() - 1.4 * s, 2.2 * s, 2.4 * s), true, panel->level() + 1);
  t.panel->window().setCollectionBehavior(panel->collectionBehavior());
  t.root = Layer::make();
  t.root->setFrame(QRectF(QPointF(0, 0), t.panel->frame().size()));
  const QRectF frame = t.panel->frame(), p = rect(pageRect);
  // The page's upper left corner in the new panel's coordinates. With y running upwards,
  // QRectF::bottom() is the larger y and so the top edge.
  t.topLeft = {f.x() + p.x() - frame.x(), f.y() + p.bottom() - frame.y()};
  t.width = w;
  t.scale = k;
  Transaction::withoutActions([&] {
    t.holder = Layer::make();
    t.holder->setBounds(QRectF(0, 0, w, h));
    t.holder->setPosition({t.topLeft.x() + w / 2, t.topLeft.y() - h / 2});
    // The viewing distance grows with the scale, so the curl looks the same at each calendar size.
    t.holder->setSublayerTransform(Transform3D::perspective(-1 / (433 * k)));
    t.page = Layer::make();
    t.page->setContents(snapshot);
    t.page->setContentsScale(pixels);
    // The page hangs from its upper left corner and turns about it. stepTear drops its scraps from
    // right to left, ending at this corner.
    t.page->setAnchorPoint({0, 1});
    t.page->setBounds(QRectF(0, 0, w, h));
    t.page->setPosition({0, h});
    t.page->setShadowColor(Qt::black);
    t.page->setShadowRadius(3);
    t.page->setShadowOffset({1.5, -3});
    // The top edge becomes a ragged perforation; the bottom stays straight.
    QPainterPath edge;
    edge.moveTo(0, 0);
    edge.lineTo(w, 0);
    // Walks the top edge from right to left in 34 steps, with deep odd teeth and shallow even
    // ones. The remainder adds 0 to 1 unit in a fixed pattern: tooth 3 cuts 2.5 + 0.25 = 2.75
    // units, tooth 4 cuts 0.8 + 0.75 = 1.55.
    for (int n = 34; n >= 0; --n) {
      const double d = (n % 2 ? 2.5 * k : 0.8 * k) + ((37 * n) % 5) * 0.25 * k;
      edge.lineTo(n * w / 34, h - d);
    }
    edge.closeSubpath();
    auto mask = ShapeLayer::make();
    mask->setFrame(QRectF(0, 0, w, h));
    mask->setPath(edge);
    t.page->setMask(mask);
    // The shadow keeps the page's outline, so it is blurred once rather than every frame.
    t.page->setShadowPath(edge);
    t.shade = Layer::make();
    t.shade->setFrame(QRectF(0, 0, w, h));
    t.shade->setBackgroundColor(Qt::black);
    t.shade->setOpacity(0);
    t.page->addSublayer(t.shade);
    t.holder->addSublayer(t.page);
    t.root->addSublayer(t.holder);
    t.scraps = Layer::make();
    t.scraps->setAnchorPoint({0, 0});  // no size of its own: only the scraps in it repaint
    t.root->addSublayer(t.scraps);
  });
  t.start = Clock::media();
  t.panel->setContentLayer(t.root, 1.0 / 30);
  t.panel->orderFront();
  tear_ = std::move(t);
  // Sets the first pose right away instead of waiting for the timer; tear_ has to be filled by
  // now, or the step does nothing.
  stepTear();
  // The page is redrawn at the panel's pace; a faster step would only be thrown away.
  tearClock_ = Timer::make(1.0 / 30, true, [this](Timer&) { stepTear(); });
  Quiet::add(tearClock_);
}

// Poses the page from the time since the start: a short lift until 0.22 s, the rip until 0.8 s,
// then the fall. Each phase begins with the values the one before ends on, so a change to one end
// value needs the same change in the next phase.
void CountdownController::stepTear() {
  if (!tear_) return;
  Tear& t = *tear_;
  // One above the calendar, resting or lifted.
  if (t.panel->level() != panel->level() + 1) t.panel->lift(false, panel->level() + 1);
  const double now = Clock::media(), u = now - t.start, k = t.scale;
  const double w = t.width, h = t.holder->bounds().height();
  double curl = 0, spin = 0, dx = 0, dy = 0, opacity = 1;
  if (u < 0.22) {
    curl = 9 * std::sin(kPi * u / 0.22);
  } else if (u < 0.8) {
    const double q = (u - 0.22) / 0.58, e = q * q * (3 - 2 * q);
    curl = 32 * e;
    spin = 10 * e;
    dy = -3.3 * k * e;
    // At 30 steps a second this lets a scrap go about every second step.
    if (now - t.lastScrap > 0.066) {
      t.lastScrap = now;
      dropScrap({t.topLeft.x() + w * (1 - e), t.topLeft.y() - 2 * k}, *t.scraps, k);
    }
  } else {
    const double v = u - 0.8;
    curl = 32 + 28 * std::min(v / 1.2, 1.0);
    spin = 10 + 6 * v;
    dx = 10 * k * v;
    dy = -583 * k * v * v - 3.3 * k;
    // Full until 0.3 s into the fall, half at 0.9 s and gone at 1.5 s, which ends the tear 2.3 s
    // after its start.
    opacity = 1 - std::max(0.0, v - 0.3) / 1.2;
    if (opacity <= 0) {
      finishTear();
      // finishTear has emptied tear_, so t refers to nothing from here on and must not be used.
      return;
    }
  }
  const double deg = kPi / 180;
  Transaction::withoutActions([&] {
    t.holder->setPosition({w / 2 + t.topLeft.x() + dx, t.topLeft.y() - h / 2 + dy});
    t.page->setTransform(Transform3D::rotation(-spin * deg, 0, 0, 1).rotated(-curl * deg, 1, 0, 0));
    t.page->setOpacity(opacity);
    // The shadow weakens as the page curls away, from 0.3 when flat to 0.15 at 30 degrees and none
    // at 60.
    t.page->setShadowOpacity(0.3 * std::max(0.0, 1 - curl / 60));
    t.shade->setOpacity(0.12 * std::min(curl / 70, 1.0));
  });
}

// Stops the clock, hides the panel and drops the layers, scraps included. It does nothing when no
// page is falling, so tearOff can call it every time.
void CountdownController::finishTear() {
  if (tearClock_) tearClock_->invalidate();
  tearClock_.reset();
  if (tear_) tear_->panel->orderOut();
  tear_.reset();
}

void CountdownController::dropScrap(QPointF at, Layer& into, double k) {
  const double z = uniform(1.6, 2.9) * k;
  auto scrap = ShapeLayer::make();
  QPainterPath triangle;
  triangle.moveTo(-z, 0);
  triangle.lineTo(0.2 * z, 0.9 * z);
  triangle.lineTo(z, -0.3 * z);
  triangle.closeSubpath();
  Transaction::withoutActions([&] {
    // The triangle is drawn around the origin, so the bounds start at negative coordinates to
    // match the path and need no shift.
    scrap->setBounds(triangle.boundingRect());
    scrap->setPath(triangle);
    scrap->setFillColor(QColor::fromRgbF(0.98, 0.95, 0.88));
    scrap->setPosition(at);
    into.addSublayer(scrap);
  });
  auto move = BasicAnimation::make("position");
  move->fromValue = at;
  move->toValue = QPointF(at.x() + uniform(-8, 8) * k, at.y() - uniform(60, 110) * k);
  auto turn = BasicAnimation::make("transform.rotation.z");
  turn->toValue = uniform(-5, 5);
  auto fade = KeyframeAnimation::make("opacity");
  fade->values = {1.0, 1.0, 0.0};
  fade->keyTimes = {0, 0.6, 1};
  auto fall = AnimationGroup::make();
  fall->animations = {move, turn, fade};
  // The last scrap leaves before 0.8 s and falls for at most 1 s, so it is done before the panel
  // goes at 2.3 s.
  fall->duration = uniform(0.7, 1.0);
  fall->timingFunction = MediaTimingFunction::easeIn();
  playThenRemove(scrap, fall, "fall");
}

}  // namespace bk
