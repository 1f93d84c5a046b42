/*
 * Runs the blanket from the wait for an idle user to the moment the cloth has left the screen. One
 * timer drives everything through tick, and its pace changes with the state: waiting for a chance,
 * moving the cloth, or resting once it hangs still. settle picks a window, builds the cloth and
 * starts the unrolling; finishUnrolling frees the cloth, slipOff lets it fall and putAway clears
 * up. The window, the points and the pointer share one coordinate system, with its origin at the
 * top left of the covered window's screen and y growing downwards.
 */
#include "focus/BlanketController.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "focus/BlanketView.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Joins every workspace, transient, out of the window cycle, no full-screen role.
constexpr unsigned kBlanketBehavior = 585;

struct PaceTiming {
  double interval, tolerance;
};
// The slow paces allow the timer 30 % of their interval as slack. Moving allows none, because each
// of its ticks is a frame that advances the cloth by a fixed 1/60 second.
PaceTiming timing(BlanketController::Pace p) {
  switch (p) {
    case BlanketController::Pace::waiting: return {1.0, 0.3};
    case BlanketController::Pace::resting: return {0.25, 0.075};
    case BlanketController::Pace::moving: break;
  }
  return {0.0166667, 0};
}

double waitOf(BlanketWait wait) {
  switch (wait) {
    case BlanketWait::minute: return 60;
    case BlanketWait::two: return 120;
    case BlanketWait::five: return 300;
    case BlanketWait::thirty: break;
  }
  return 30;
}

// A pid of 0 counts as unknown and is not compared.
bool isOurs(const WindowInfo& w) { return w.ours || (w.pid != 0 && w.pid == static_cast<std::int64_t>(getpid())); }

// A screen's y-up frame in top-left-origin global coordinates.
QRectF topLeft(const QRectF& frame, double primaryHeight) {
  // In a y-up frame bottom(), which is y plus height, is the upper edge. With a primary height of
  // 1000, a screen at y 200 and 800 high starts at 0.
  return {frame.x(), primaryHeight - frame.bottom(), frame.width(), frame.height()};
}

}  // namespace

BlanketController::BlanketController(AdventStore& store) : store_(store) {
  drops_ = Notifications::observe(kDropBlanket, [this] { dropRequested(); });
}

// The timer's callback holds a bare this, so it must be stopped before the object goes.
BlanketController::~BlanketController() {
  if (ticker_) ticker_->invalidate();
}

QString BlanketController::chosenPattern() const { return rawText(store_.blanketPattern()); }

// The window plus 40 in width and 14 in height, held between a minimum and what the screen has
// room for. A 1000 x 600 window whose top is at 400 on a 1440 x 900 screen gives 1040 x 470, since
// 900 - 400 - 30 is less than 614. The minimum of 360 x 220 wins even where the screen has less
// room.
QSizeF BlanketController::size() const {
  double w = std::max(360.0, window.width() + 40), h = std::max(220.0, window.height() + 14);
  if (screenTop.width() > 0) {
    w = std::min(w, std::max(screenTop.width() - 28, 360.0));
    h = std::min(h, std::max(screenTop.height() - window.top() - 30, 220.0));
  }
  return {w, h};
}

double BlanketController::interval() const { return ticker_ ? ticker_->interval() : 0; }

// Brings the controller in line with the store and can be called repeatedly, since a running timer
// is left alone. A new pattern is applied to the hanging cloth without building it again.
void BlanketController::refresh() {
  if (store_.isShowing(Day::blanket)) {
    if (!ticker_) {
      needsActivity = false;
      pace(Pace::waiting);
    }
  } else {
    // The timer goes first: putAway sets a timer that still exists back to waiting, which would
    // keep it running.
    stopTimer();
    putAway();
  }
  if (showing && chosenPattern() != pattern) {
    pattern = chosenPattern();
    if (view) view->setPattern(pattern, size());
  }
}

void BlanketController::stopTimer() {
  if (ticker_) ticker_->invalidate();
  ticker_.reset();
  currentPace.reset();
}

// Drops the blanket without the idle wait, replacing one that already hangs. After the delay both
// the controller and the setting are checked again, as either may have gone in the meantime.
void BlanketController::dropRequested() {
  RunLoop::after(0.4, [self = std::weak_ptr<BlanketController*>(self_)] {
    const auto me = self.lock();
    if (!me || !(*me)->store_.isShowing(Day::blanket)) return;
    if ((*me)->showing) (*me)->putAway();
    (*me)->settle();
  });
}

// Asking for the pace already running does nothing, so callers need not check first. Another pace
// means a new timer.
void BlanketController::pace(Pace p) {
  if (currentPace == p && ticker_) return;
  currentPace = p;
  if (ticker_) ticker_->invalidate();
  const PaceTiming t = timing(p);
  ticker_ = Timer::make(t.interval, true, [this](Timer&) { tick(); });
  ticker_->setTolerance(t.tolerance);
  Quiet::add(ticker_);
}

void BlanketController::tick() {
  const double now = Clock::media();
  Events& events = Events::shared();
  if (!showing) {
    const double idle = events.idleSeconds();
    // After a blanket has left the screen the user may still be idle, and the next one would drop
    // at once. Some input within the last 2 seconds has to be seen first.
    if (needsActivity) {
      if (idle < 2) needsActivity = false;
      return;
    }
    if (idle >= waitOf(store_.blanketWait())) settle();
    return;
  }
  // A cloth already falling needs none of these checks. For the key test: 5 seconds after the
  // drop, a key pressed 3 seconds ago counts because 4.8 > 3, while one pressed just before the
  // drop does not.
  if (!slipping) {
    // A key that went down after the drop (not the one that may have dropped it).
    if (now - shownAt - 0.2 > events.keyDownSeconds()) slipOff();
    if (!slipping && now - lastWindowCheck > 0.25) {
      lastWindowCheck = now;
      if (windowID) {
        const auto frame = frameOf(*windowID);
        // Any move or resize counts, not only closing, because the cloth was built for the old
        // frame.
        if (!frame || *frame != window) slipOff();
      }
      if (!slipping && windowID) keepInFront(*windowID);
    }
  }
  if (unrollStart) {
    const double d = now - *unrollStart;
    // The first 0.55 seconds bring v to 1, then come a pause of 0.15 and 3.2 seconds of unrolling
    // in which u goes from 0 to 1. The whole takes 3.9 seconds.
    const double u = std::clamp((d - 0.55 - 0.15) / 3.2, 0.0, 1.0), v = std::min(d / 0.55, 1.0);
    if (u >= 1) {
      finishUnrolling();
    } else {
      // Eases in and out. At 2.3 seconds u is 0.5 and e about 0.42, so with sixteen row heights
      // heldFrom becomes 7: rows 0 to 6 swing free and the rest stay on the roll.
      const double e = (1 - std::cos(std::pow(u, 1.15) * M_PI)) * 0.5;
      const double height = size().height();
      const double shown = height * e;
      heldFrom = std::max(static_cast<int>(shown / (height * 0.0625)) + 1, 1);
      rollLine = window.top() - 1 + shown;
      // The unrolled part sways a little as it comes down.
      const double t = d * 5.2;
      for (size_t i = 0; i < points.size(); ++i) {
        Point& p = points[i];
        // Shifts the previous position, not the current one, so step takes it as sideways speed.
        // The push grows towards the lower rows.
        if (p.row > 0 && p.row < heldFrom)
          p.px += (p.row * 0.0625) * -0.09 * std::sin(double(i % kColumns) * 0.22 + p.row * 0.7 + t);
      }
      step(1.0 / 120);
      step(1.0 / 120);
      if (view) {
        view->update(points);
        view->unroll(shown, (1 - v * v) * 70);
      }
      pointerMoved();
      return;
    }
  }
  // Needed in the ticks as well as on pointer events, since the cloth can move under a still
  // pointer. At rest a brush found here sets the pace to moving, and the cloth is stepped in this
  // same tick.
  pointerMoved();
  if (currentPace == Pace::resting) return;
  step(1.0 / 120);
  step(1.0 / 120);
  // Off the screen on any side, well clear of its edges, the cloth is gone.
  const QRectF screen = QRectF(QPointF(), screenTop.size()).adjusted(-80, -80, 80, 80);
  if (std::none_of(points.begin(), points.end(), [&](const Point& p) { return screen.contains(p.x, p.y); })) {
    putAway();
    needsActivity = true;
    return;
  }
  if (view) view->update(points);
  // Still means no point has strayed from where it was when the stillness began: a cloth
  // that only trembles in place (a knot of sticks pushing each other to and fro) rests too.
  const bool moved = stillAt.size() != points.size() ||
                     !std::equal(points.begin(), points.end(), stillAt.begin(), [](const Point& p, const QPointF& q) {
                       return std::abs(p.x - q.x()) + std::abs(p.y - q.y()) <= 0.5;
                     });
  // The reference positions are renewed only on movement, so slow drift adds up: 0.2 a tick passes
  // the 0.5 limit on the third tick and is not taken for stillness.
  if (moved || grabbed) {
    stillFor = 0;
    stillAt.resize(points.size());
    std::transform(points.begin(), points.end(), stillAt.begin(), [](const Point& p) { return QPointF(p.x, p.y); });
  } else {
    stillFor += 1.0 / 60;
    if (stillFor > 0.4) pace(Pace::resting);
  }
}

// The order matters: size() and build read window and screenTop, hang needs the points, and
// showPanel hands them to the view. Without a suitable window nothing changes, and a later tick
// tries again.
void BlanketController::settle() {
  const auto front = frontWindow();
  if (!front) return;
  windowID = front->number;
  window = front->window;
  screenTop = front->screen;
  pattern = chosenPattern();
  build();
  hang();
  showPanel(front->number);
  watchPointer();
  keyWatch_ = Events::shared().watchKeys();
  showing = true;
  slipping = false;
  shownAt = Clock::media();
  unrollStart = shownAt;
  // Only the top row is free at first; the others sit on the roll at the window's top edge.
  heldFrom = 1;
  rollLine = window.top() - 1;
  if (view) {
    view->startUnrolling(pattern, size(), points[0].x, points[0].y);
    view->unroll(0, 70);
  }
  pace(Pace::moving);
}

// Takes the first window in the list that is on the normal layer, not ours, not nearly
// transparent, larger than 280 x 160 and a main window.
std::optional<BlanketController::Front> BlanketController::frontWindow() {
  const std::vector<Screen> screens = Screens::shared().all();
  if (screens.empty()) return std::nullopt;
  for (const WindowInfo& w : WindowList::onScreen()) {
    if (w.layer != 0 || w.number == 0 || w.bounds.isEmpty() || isOurs(w)) continue;
    if (w.alpha <= 0.05 || w.bounds.width() <= 280 || w.bounds.height() <= 160 || !MainWindows::isMain(w)) continue;
    const double primary = Screens::shared().primaryHeight();
    // A point 10 below the middle of the top edge decides the screen, because the blanket hangs
    // from that edge. If no screen contains it, the first one is used.
    const QPointF probe(w.bounds.center().x(), w.bounds.top() + 10);
    QRectF screen = topLeft(screens.front().frame, primary);
    for (const Screen& s : screens) {
      const QRectF r = topLeft(s.frame, primary);
      if (r.contains(probe)) {
        screen = r;
        break;
      }
    }
    return Front{w.number, w.bounds.translated(-screen.topLeft()), screen};
  }
  return std::nullopt;
}

// Gives the frame in the coordinates of the window member, so tick can compare the two directly;
// screenTop must therefore still be that of the drop.
std::optional<QRectF> BlanketController::frameOf(std::uint32_t number) const {
  // The window list only holds windows on screen: a minimised or closed window is gone.
  const auto list = WindowList::onScreen();
  if (std::none_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.number == number; }))
    return std::nullopt;
  const auto w = WindowList::describe(number);
  if (!w || w->bounds.isEmpty()) return std::nullopt;
  return w->bounds.translated(-screenTop.topLeft());
}

// Puts the panel directly above the covered window and those of our windows stacked on it. A lower
// index in the list is nearer the front.
void BlanketController::keepInFront(std::uint32_t number) {
  if (!panel || grabbed) return;
  const std::uint32_t target = WindowDressing::front(number);
  const QRectF covered = window.translated(screenTop.topLeft());
  const std::uint32_t own = panel->windowNumber();
  const std::vector<WindowInfo> list = WindowList::onScreen();
  std::vector<bool> ours, hits;
  int panelAt = -1, targetAt = -1;
  for (size_t k = 0; k < list.size(); ++k) {
    const WindowInfo& w = list[k];
    const bool mine = isOurs(w) && w.layer == 0;
    ours.push_back(mine);
    hits.push_back(mine && w.number != own && !w.bounds.isEmpty() && w.bounds.intersects(covered));
    if (w.number == own) panelAt = int(k);
    if (w.number == target) targetAt = int(k);
    // Stops once both are found, or 40 entries past the target. A panel not found by then counts
    // as too far back and is ordered again.
    if (targetAt >= 0 && (panelAt >= 0 || int(k) > targetAt + 40)) break;
  }
  std::uint32_t anchor = target;
  if (targetAt >= 0) {
    // Our own dressings of the window (paper, trims, frost) stay under the blanket.
    int at = targetAt;
    // Walks forward only through an unbroken run of our windows. With a trim at 3, the panel at 4
    // and the target at 5, at becomes 3 and the panel is moved above the trim.
    for (int j = targetAt - 1; j >= 0 && ours[size_t(j)]; --j)
      if (hits[size_t(j)]) at = j;
    if (panelAt >= 0 && panelAt < at) return;
    anchor = list[size_t(at)].number;
  }
  if (WindowDressing::mayRestack(*panel)) panel->order(Panel::Ordering::above, anchor);
}

void BlanketController::showPanel(std::uint32_t number) {
  const double primary = Screens::shared().primaryHeight();
  if (Screens::shared().all().empty()) return;
  // Turns screenTop back into the y-up frame the panel wants, the reverse of topLeft.
  const QRectF frame(screenTop.x(), primary - screenTop.bottom(), screenTop.width(), screenTop.height());
  if (!panel) {
    panel = DecorationPanel::make(frame, false, WindowLevel::normal);
    panel->staysWherePut = true;
    panel->window().setCollectionBehavior(kBlanketBehavior);
    // Clicks go to the windows below except near the cloth (see takeClicks).
    panel->window().setInputRegion(std::vector<QRect>{});
    panel->setIgnoresMouseEvents(true);
    view = std::make_unique<BlanketView>(*this);
    view->attach(*panel);
  } else if (panel->frame() != frame) {
    panel->setFrame(frame);
  }
  view->setSize(screenTop.size());
  const QSizeF s = size();
  // The same cell size as in build: 26 columns have 25 gaps, and 17 rows have 16.
  view->restWidth = s.width() / 25;
  view->restHeight = s.height() * 0.0625;
  view->setPattern(pattern, s);
  view->update(points);
  panel->order(Panel::Ordering::above, WindowDressing::front(number));
  keepInFront(number);
}

void BlanketController::watchPointer() {
  if (!pointerWatch_) {
    Events& events = Events::shared();
    pointerWatch_ = events.watchPointer();
    pointerMoves_ = events.pointerMoved.connect([this](QPointF) { pointerMoved(); });
  }
  pointerMoved();
}

void BlanketController::stopWatchingPointer() {
  pointerMoves_ = Subscription();
  pointerWatch_.reset();
  // Without this the next blanket's first brush would be measured from where the pointer was
  // during the last one.
  lastSpot.reset();
}

void BlanketController::pointerMoved() {
  if (!panel || !showing || grabbed) return;
  const QPointF g = Events::shared().pointer();
  const QRectF f = panel->frame();
  // From global y-up to the panel's y-down: f.bottom() is the upper edge, so a pointer 50 below it
  // gets y 50.
  const QPointF p(g.x() - f.left(), f.bottom() - g.y());
  const bool onCloth = std::any_of(points.begin(), points.end(), [&](const Point& q) {
    const double dx = q.x - p.x(), dy = q.y - p.y();
    return dx * dx + dy * dy < 30 * 30;
  });
  takeClicks(onCloth);
  brush(lastSpot, p, onCloth);
  // Kept off the cloth too, so a stroke entering it is measured from the spot just before.
  lastSpot = p;
}

// The panel covers the whole screen: it takes clicks only around the cloth, and only
// while the pointer is near it, so the covered window keeps its clicks elsewhere.
void BlanketController::takeClicks(bool onCloth) {
  if (onCloth) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& q : points) {
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    // The 30 on each side equals the reach in pointerMoved and grab, so a press that counts as
    // near the cloth falls inside the region.
    const QRect near = QRectF(x0 - 30, y0 - 30, x1 - x0 + 60, y1 - y0 + 60).toAlignedRect();
    // Reshaped as the cloth moves on, but not for every small stir.
    const auto& region = panel->window().inputRegion();
    // With no region yet this is a null rectangle, which always leads to setting one.
    const QRect was = region && !region->empty() ? region->front() : QRect();
    const QMargins drift(std::abs(near.left() - was.left()), std::abs(near.top() - was.top()),
                         std::abs(near.right() - was.right()), std::abs(near.bottom() - was.bottom()));
    if (was.isNull() || std::max({drift.left(), drift.top(), drift.right(), drift.bottom()}) > 8)
      panel->window().setInputRegion(std::vector<QRect>{near});
  }
  // Equal values mean the panel is in the wrong state, so it is switched only on a change.
  if (panel->ignoresMouseEvents() == onCloth) panel->setIgnoresMouseEvents(!onCloth);
}

// Does nothing unless an unrolling is under way, so slipOff can call it at any time. It frees all
// rows from the roll and sets landedAt, from which step counts half a second before the edge may
// tear.
void BlanketController::finishUnrolling() {
  if (!unrollStart) return;
  unrollStart.reset();
  heldFrom = std::numeric_limits<int>::max();
  landedAt = Clock::media();
  if (view) {
    view->finishUnrolling();
    view->update(points);
  }
  stillFor = 0;
  pace(Pace::moving);
}

// Ends the unrolling by hand, because finishUnrolling would set the pace to moving. It may run
// with nothing on show, and it keeps the panel and the view for the next drop.
void BlanketController::putAway() {
  if (unrollStart) {
    unrollStart.reset();
    if (view) view->finishUnrolling();
  }
  heldFrom = std::numeric_limits<int>::max();
  stopWatchingPointer();
  keyWatch_.reset();
  if (ticker_) pace(Pace::waiting);
  showing = false;
  slipping = false;
  grabbed.reset();
  points.clear();
  if (panel) {
    panel->orderOut();
    panel->setIgnoresMouseEvents(true);
  }
  if (view) view->releasePicture();
}

}  // namespace bk
