// Where a wreath's hook is: its saved place, a clear spot on the desktop, the top edge of
// the window it was dropped on (followed as the window moves, shrinks, hides and closes),
// and its place in the stack of decorations on that window.
#include <unistd.h>

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/MovablePiece.h"
#include "runtime/Pacer.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/WreathController.h"

namespace bk {

// Keeps the order of WindowList::onScreen(), and callers rely on it: restorePlace and endDrag both
// stop at the first window that fits.
std::vector<WreathController::WindowInfo> WreathController::windowsOnScreen() const {
  std::vector<WindowInfo> out;
  const auto self = static_cast<std::int64_t>(getpid());
  for (const bk::WindowInfo& w : WindowList::onScreen()) {
    if (w.layer != 0 || w.number == 0 || w.bounds.isEmpty()) continue;
    // A pid of 0 matches nothing, so such a window is dropped here only when flagged as ours.
    if (w.ours || (w.pid != 0 && w.pid == self)) continue;
    if (w.bounds.width() <= 120 || w.bounds.height() <= 80) continue;
    if (!MainWindows::isMain(w)) continue;
    out.push_back({w.number, w.owner, w.bounds});
  }
  return out;
}

bool WreathController::looksLikeThumbnail(const QRectF& r) {
  if (!stageManagerOn()) return false;
  const double main = mainHeight();
  for (const Screen& s : Screens::shared().all()) {
    const QRectF f = s.frame;
    const double top = main - (f.y() + f.height());
    if (f.x() <= r.center().x() && r.center().x() < f.x() + f.width() && top <= r.center().y() &&
        r.center().y() < top + f.height())
      return r.width() < 0.22 * f.width() && r.x() < f.x() + 0.2 * f.width();
  }
  return false;
}

// No value means that the window is not in the on-screen list or that its bounds are empty;
// followHost then asks WindowList::describe whether the window still exists.
std::optional<QRectF> WreathController::bounds(std::uint32_t window) const {
  for (const bk::WindowInfo& w : WindowList::onScreen())
    if (w.number == window) return w.bounds.isEmpty() ? std::nullopt : std::optional<QRectF>(w.bounds);
  return std::nullopt;
}

// Tries the saved window, then the saved point, then a clear spot, and leaves hook_ as it was if
// none is found. The wreath registers first, so the others' clearSpot takes it into account.
void WreathController::restorePlace() {
  everyWreath().insert(this);
  const Slot slot = slotValues();
  if (displayIndex_ == 0 && !slot.owner.isEmpty()) {
    // The match is by owner, not by window number: with two windows of one owner, the first listed
    // gets the wreath.
    for (const WindowInfo& w : windowsOnScreen()) {
      if (w.owner != slot.owner) continue;
      attach(w, w.bounds.x() + slot.offset, slot.offset);
      return;
    }
  }
  // A saved point that no screen shows any more would leave the wreath out of reach.
  bool reachable = false;
  for (const Screen& s : Screens::shared().all()) reachable = reachable || s.visibleFrame.contains(slot.hookPoint);
  // A saved point of (0, 0) counts as no saved point.
  if (slot.hookPoint != QPointF() && reachable)
    hook_ = slot.hookPoint;
  else if (auto spot = clearSpot())
    hook_ = *spot;
  setHost(std::nullopt);
  if (!liftedForSettings_) panel_->lift(false, desktopLevel());
}

// Tries hook points row by row from the top of the visible frame, left to right, with y growing
// upward. With D 100 the first is 100 from the left and 12 below the top, columns are 50 apart and
// rows 144 (128 + 16). No value comes back only for a display index out of range.
std::optional<QPointF> WreathController::clearSpot() const {
  const auto displays = Displays::all();
  if (displayIndex_ < 0 || displayIndex_ >= static_cast<int>(displays.size())) return std::nullopt;
  const QRectF v = displays[static_cast<size_t>(displayIndex_)].visibleFrame;
  std::vector<QRectF> obstacles;
  for (const WreathController* other : everyWreath()) {
    if (other == this || other->displayIndex_ != displayIndex_ || other->index_ >= store_.wreathCount()) continue;
    const double w = other->d() * other->shrink_, h = 1.28 * other->d() * other->shrink_;
    obstacles.emplace_back(other->hook_.x() - w / 2, other->hook_.y() - h, w, h);
  }
  // Nor over the calendar, fire or house standing on the desktop.
  for (const QRectF& piece : MovablePiece::shownOn(displayIndex_)) obstacles.push_back(piece);
  const double dd = d();
  const double top = v.y() + v.height();
  for (double y = top - 12; v.y() < y - 1.28 * dd; y -= 1.28 * dd + 16) {
    for (double x = v.x() + dd; x + 0.5 * dd < v.x() + v.width() - 8; x += 0.5 * dd) {
      // The margin keeps 16 clear on all sides. With D 100, a wreath hung at x 100 covers 50 to
      // 150; x 200 would claim 134 to 266 and is refused, x 250 claims 184 to 316 and passes.
      const QRectF mine = QRectF(x - 0.5 * dd, y - 1.28 * dd, dd, 1.28 * dd).adjusted(-16, -16, 16, 16);
      if (std::none_of(obstacles.begin(), obstacles.end(), [&](const QRectF& o) { return o.intersects(mine); }))
        return QPointF(x, y);
    }
  }
  // With no free place left, the first one is used although something is already there.
  return QPointF(v.x() + dd, top - 12);
}

void WreathController::attach(const WindowInfo& window, double x, std::optional<double> offset) {
  setHost(window.id);
  const QRectF b = window.bounds;
  const double o = offset ? *offset : x - b.x();
  if (looksLikeThumbnail(b)) {
    hostFullSize_.reset();
    hostOffset_ = std::max(o, 20.0);
    inStrip_ = true;
    windowShare_ = 0;
    setShrink(std::min(std::max(0.4 * b.width() / d(), 0.3), 1.0));
  } else {
    hostFullSize_ = b.size();
    inStrip_ = false;
    windowShare_ = 1;
    setShrink(1);
    // The lower limit is applied last and so wins on a very narrow window. On one 400 wide, an
    // offset of 395 becomes 380 and one of 5 becomes 20.
    hostOffset_ = std::max(std::min(o, b.width() - 20), 20.0);
  }
  // Window bounds run downward from the top of the main screen, hooks upward: with a main height
  // of 1080, a window top at 200 and no raise, the hook is at 880.
  hook_ = QPointF(b.x() + hostOffset_, mainHeight() - b.y() + WindowDressing::raise(window.id));
  if (!liftedForSettings_) panel_->lift(false, WindowLevel::normal);
  if (ticker_->isRunning()) orderOnWindow(window.id);
  // Compared with the clamped offset, so restoring an unchanged place writes nothing, while an
  // offset that had to be clamped is saved anew.
  const Slot slot = slotValues();
  if (displayIndex_ == 0 && (slot.owner != window.owner || slot.offset != hostOffset_))
    store_.setWreathWindow(window.owner, hostOffset_, index_);
  updateInputRegion();
}

void WreathController::setFree(QPointF point) {
  setHost(std::nullopt);
  hostFullSize_.reset();
  inStrip_ = false;
  windowShare_ = 1;
  setShrink(1);
  // Without a host followHost no longer decides whether the panel shows, so one that has stepped
  // out must be brought back here.
  if (panel_->steppedOut) WindowGlide::show({panel_}, true);
  hook_ = point;
  if (!liftedForSettings_ && !dragging_) panel_->lift(false, desktopLevel());
  const Slot slot = slotValues();
  if (displayIndex_ == 0 && (!slot.owner.isEmpty() || slot.hookPoint != point)) store_.setWreathDesktop(point, index_);
  updateInputRegion();
}

void WreathController::endDrag() {
  if (!dragging_) return;
  // Cleared before setFree, which leaves the panel's level alone during a drag.
  dragging_ = false;
  const double y = mainHeight() - hook_.y();
  bool hung = false;
  // The first listed window whose raised top edge is less than 30 from the hook takes the wreath.
  // For a window from x 100 to 500, the hook must lie between 116 and 484.
  for (const WindowInfo& w : windowsOnScreen()) {
    const QRectF& b = w.bounds;
    if (b.x() + 16 < hook_.x() && hook_.x() < b.x() + b.width() - 16 &&
        std::abs(b.y() - WindowDressing::raise(w.id) - y) < 30) {
      attach(w, hook_.x(), std::nullopt);
      hung = true;
      break;
    }
  }
  if (!hung) setFree(hook_);
  // Worked out after the drop, because attach or setFree may just have put the panel at a window's
  // or the desktop's level.
  const auto editing = store_.editingDay();
  liftedForSettings_ = (editing && *editing == Day::wreath) || store_.morningPlaying();
  if (liftedForSettings_) panel_->lift(store_.morningPlaying(), WindowLevel::floating);
  placePanel();
}

// One tick's following of the host window; false ends the tick (the window is off screen).
bool WreathController::followHost() {
  const std::uint32_t host = *hostWindow_;
  const auto b = bounds(host);
  if (!b) {
    // Still known but not on screen: the host is kept, so the wreath comes back with it.
    if (WindowList::describe(host)) {
      panel_->orderOut();
      ticker_->note(false);
      return false;
    }
    setFree(hook_);  // the window closed: stay where it hung
    rest();
    panel_->orderFront();
    return true;
  }
  const bool wasInStrip = inStrip_;
  followSize(*b);
  const bool gliding = WindowGlide::gliding(host, *b);
  const bool near = lastHostRect_ && QLineF(lastHostRect_->center(), b->center()).length() < 40;
  lastHostRect_ = b;
  // Normally the panel shows while the window is not gliding. A wreath already shrunk stays
  // through a glide as long as it remains shrunk and the window's centre moved less than 40 since
  // the last tick.
  WindowGlide::show({panel_}, wasInStrip && gliding ? near && inStrip_ : !gliding);
  // The offset shrinks with the window: 200 on a window shrunk to 0.3 of its width becomes 60. A
  // share of 0 means the full size is unknown, and 70% of the width is used.
  double offset = windowShare_ > 0 ? windowShare_ * hostOffset_ : 0.7 * b->width();
  offset = std::min(offset, std::max(b->width() - 20 * shrink_, 10.0));
  hook_ = QPointF(b->x() + offset, mainHeight() - b->y() + WindowDressing::raise(host));
  // Restacked four times a second while fast, on every slow tick, and whenever it comes back.
  const long every = std::max(1L, std::lround(0.25 / ticker_->interval()));
  // At an interval of 1/60 s, `every` is 15 ticks; its floor of 1 keeps the modulo from dividing
  // by zero.
  if (!panel_->isVisible() || !ticker_->isFast() || frameCount_ % every == 0) orderOnWindow(host);
  return true;
}

void WreathController::followSize(const QRectF& b) {
  bool strip = false;
  double share = 1;
  if (!hostFullSize_ || hostFullSize_->width() <= 0 || hostFullSize_->height() <= 0) {
    if (looksLikeThumbnail(b)) {
      strip = true;
      share = 0;
    } else {
      hostFullSize_ = b.size();
    }
  } else {
    const double fw = b.width() / hostFullSize_->width(), fh = b.height() / hostFullSize_->height();
    // From 1000 by 800, a change to 900 by 720 keeps the proportions and counts as shrunk; 900 by
    // 800 is a plain resize and becomes the new full size. While shrunk the full size is left
    // alone, so the window's return to it can be recognised.
    if ((fw < 0.92 && std::abs(fw - fh) < 0.06) || (fw < 0.75 && fh < 0.75) || looksLikeThumbnail(b)) {
      strip = true;
      share = fw;
    } else if (std::abs(fw - 1) > 0.01 || std::abs(fh - 1) > 0.01) {
      hostFullSize_ = b.size();
    }
  }
  const bool wasInStrip = inStrip_;
  inStrip_ = strip;
  windowShare_ = share;
  setShrink(strip ? std::min(std::max(0.4 * b.width() / d(), 0.3), 1.0) : 1.0);
  // Needed when the strip state changes but the scale does not, as setShrink then returns early.
  if (wasInStrip != inStrip_) updateInputRegion();
}

void WreathController::setShrink(double s) {
  if (std::abs(s - shrink_) <= 0.005) return;
  shrink_ = s;
  const QRectF bounds = root_->bounds();
  const QPointF anchor = root_->anchorPoint();
  const double px = bounds.width() / 2 - bounds.width() * anchor.x();
  const double py = bounds.height() - 8 - bounds.height() * anchor.y();
  Transaction::withoutActions([&] {
    root_->setSublayerTransform(Transform3D::translation(-px, -py) * Transform3D::scale(s, s) *
                                Transform3D::translation(px, py));
  });
  updateInputRegion();
}

// --- Stacking on a window.

void WreathController::setHost(std::optional<std::uint32_t> window) {
  // Must run before hostWindow_ changes, since it removes the panel from the old window's entry.
  if (hostWindow_) hangOff(*hostWindow_);
  hostWindow_ = window;
  lastHostRect_.reset();
  if (window) hangOn(*window);
}

void WreathController::hangOn(std::uint32_t window) {
  onWindow[window][index_] = panel_;
  markTop(window);
}

void WreathController::hangOff(std::uint32_t window) {
  auto it = onWindow.find(window);
  if (it == onWindow.end()) return;
  auto entry = it->second.find(index_);
  // Entries are keyed by wreath index alone, so this one may hold the panel of another display's
  // wreath and must then stay.
  if (entry == it->second.end() || entry->second != panel_) return;
  it->second.erase(entry);
  if (it->second.empty()) onWindow.erase(it);
  markTop(window);
}

void WreathController::markTop(std::uint32_t window) {
  auto it = onWindow.find(window);
  if (it == onWindow.end() || it->second.empty())
    WindowDressing::takeOff(WindowDressing::Dress::wreath, window);
  else
    WindowDressing::put(WindowDressing::Dress::wreath, window, it->second.rbegin()->second->windowNumber());
}

void WreathController::orderOnWindow(std::uint32_t window) {
  std::uint32_t base = WindowDressing::below(WindowDressing::Layer::wreath, window);
  // The map runs in rising index, so `base` ends as the nearest lower wreath that is visible:
  // wreath 3 goes above 1, or above 0 if 1 is hidden. markTop relies on this when it reports the
  // highest index as the top.
  if (auto it = onWindow.find(window); it != onWindow.end())
    for (const auto& [i, other] : it->second)
      if (i < index_ && other != panel_ && other->isVisible()) base = other->windowNumber();
  panel_->order(Panel::Ordering::above, base);
}

}  // namespace bk
