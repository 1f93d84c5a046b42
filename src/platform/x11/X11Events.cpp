#include "platform/x11/X11Events.h"

#include <xcb/screensaver.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Tree.h"

namespace bk::x11 {
namespace {

// How long a look after a raw motion waits for the motion event that carries its place.
constexpr double kPlaceComes = 0.005;
// How long after the last motion a warp is looked for: a pointer at rest is not asked
// where it is over and over.
constexpr double kWarpWatch = 5;

}  // namespace

X11Events::X11Events() {
  Connection* c = Connection::shared();
  if (!c) return;
  sub_ = c->event.connect([this](const xcb_generic_event_t* e) { onEvent(e); });
  selectRaw();
  readActive();
  const auto desk = c->cardinals(c->root(), "_NET_CURRENT_DESKTOP");
  workspace_ = desk.empty() ? 0 : static_cast<int>(desk[0]);
  c->flush();
}

void X11Events::selectRaw() {
  Connection* c = Connection::shared();
  if (!c || !c->xinputOpcode()) return;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
             (isWatchingPointer() ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u) |
             (isWatchingKeys() ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS) : 0u)};
  xcb_input_xi_select_events(c->xcb(), c->root(), 1, &mask.head);
  c->selectMotion(isWatchingPointer());
  c->flush();
}

void X11Events::watchingChanged(bool watching) {
  fresh_ = false;
  selectRaw();
  reachChanged();  // a full watch reads every motion: the reach watch rests meanwhile
  if (watching) {
    announced_ = QPointF(std::numeric_limits<double>::quiet_NaN(), 0);
    motion();  // where the pointer is now counts as its first move
    lookForWarps();
  }
}

void X11Events::reachChanged() {
  Connection* c = Connection::shared();
  if (!c || !c->xinputOpcode()) return;
  std::vector<QRect> zones;
  if (!isWatchingPointer()) {
    const double dpr = c->pixelRatio();
    for (const QRectF& z : reachZones()) {
      const QRectF r = Coords::toTopLeft(z);
      zones.push_back(QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect());
    }
  }
  if (zones.empty() && !reach_) return;
  if (!reach_) {
    reach_ = std::make_unique<ReachWatch>([this](double x, double y, std::uint16_t mask) { reachedAt(x, y, mask); });
    if (!reach_->works()) return;
  }
  reach_->setZones(std::move(zones));
}

void X11Events::reachedAt(double rootX, double rootY, std::uint16_t mask) {
  if (isWatchingPointer()) return;  // the full watch has told of it already
  movedAt_ = inputAt_ = Clock::media();
  take(rootX, rootY, mask);
  lookedAt_ = movedAt_;
  if (pointer_ == announced_) return;
  announced_ = pointer_;
  pointerMoved.send(pointer_);
}

void X11Events::lookForWarps() {
  if (warpCheck_) return;
  warpCheck_ = true;
  RunLoop::after(1.0, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    warpCheck_ = false;
    if (!isWatchingPointer()) return;
    const double still = Clock::media() - movedAt_;
    if (still >= 1.0 && !queryQueued_ && query()) announce();
    // At rest for long, the pointer is not asked after again until it moves.
    if (still < kWarpWatch) lookForWarps();
  });
}

void X11Events::announce() {
  if (!isWatchingPointer() || pointer_ == announced_) return;
  announced_ = pointer_;
  pointerMoved.send(pointer_);
}

void X11Events::announceSoon() {
  if (announcePending_ || !isWatchingPointer() || pointer_ == announced_) return;
  announcePending_ = true;
  RunLoop::nextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    announcePending_ = false;
    announce();
  });
}

void X11Events::watchingKeysChanged(bool watching) {
  if (!watching) keyDownAt_ = -1;
  if (watching) readModifierKeys();
  selectRaw();
}

void X11Events::readModifierKeys() {
  modifierKeys_.reset();
  Connection* c = Connection::shared();
  if (!c) return;
  auto* r = xcb_get_modifier_mapping_reply(c->xcb(), xcb_get_modifier_mapping(c->xcb()), nullptr);
  if (!r) return;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
  for (int i = 0, n = xcb_get_modifier_mapping_keycodes_length(r); i < n; ++i)
    if (codes[i]) modifierKeys_.set(codes[i]);
  std::free(r);
}

double X11Events::keyDownSeconds() {
  if (Connection* c = Connection::shared()) c->pump();
  if (keyDownAt_ < 0) return std::numeric_limits<double>::infinity();
  return Clock::media() - keyDownAt_;
}

void X11Events::motion() {
  const double now = Clock::media();
  const double due = lookedAt_ < 0 ? now : lookedAt_ + 1.0 / 60;
  // The place read and a look due: a look waiting for the place goes at once.
  if (queryQueued_ && fresh_ && due <= now) {
    RunLoop::cancel(look_);
    queryQueued_ = false;
  }
  if (queryQueued_) return;
  queryQueued_ = true;
  // A raw motion's place comes in a motion event of its own read a moment after it (over the
  // desktop and the app's clickable panels): the look waits that moment before it asks.
  const double wait = std::max(due - now, fresh_ ? 0.0 : kPlaceComes);
  look_ = RunLoop::after(wait, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    queryQueued_ = false;
    // A motion event read since the raw one, or a reader asking since, has the place already.
    if (!isWatchingPointer() || (!fresh_ && !query())) return;
    lookedAt_ = Clock::media();
    announce();
  });
}

bool X11Events::query() {
  Connection* c = Connection::shared();
  if (!c) return false;
  auto* r = xcb_query_pointer_reply(c->xcb(), xcb_query_pointer(c->xcb(), c->root()), nullptr);
  if (!r) return false;
  ++queries_;
  take(r->root_x, r->root_y, r->mask);
  std::free(r);
  lookedAt_ = Clock::media();
  return true;
}

void X11Events::take(double rootX, double rootY, std::uint16_t mask) {
  const double dpr = Connection::shared()->pixelRatio();
  pointer_ = Coords::pointFromTopLeft(QPointF(rootX / dpr, rootY / dpr));
  buttons_ = 0;
  if (mask & XCB_BUTTON_MASK_1) buttons_ |= leftButton;
  if (mask & XCB_BUTTON_MASK_3) buttons_ |= rightButton;
  if (mask & XCB_BUTTON_MASK_2) buttons_ |= middleButton;
  // Only motion events keep the cache true, and they flow only while someone watches.
  fresh_ = isWatchingPointer();
}

void X11Events::movedTo(double rootX, double rootY, std::uint16_t mask) {
  movedAt_ = Clock::media();
  take(rootX, rootY, mask);
  motion();
  lookForWarps();
}

void X11Events::readActive() {
  Connection* c = Connection::shared();
  const auto a = c->cardinals(c->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  active_ = a.empty() ? 0 : a[0];
  const auto pid = active_ ? c->cardinals(active_, "_NET_WM_PID") : std::vector<std::uint32_t>{};
  activePid_ = pid.empty() ? 0 : pid[0];
}

void X11Events::onEvent(const xcb_generic_event_t* e) {
  Connection* c = Connection::shared();
  const int type = e->response_type & 0x7f;
  if (type == XCB_GE_GENERIC) {
    auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
    if (!c->xinputOpcode() || ge->extension != c->xinputOpcode()) return;
    if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
      // Of the key only whether it is a modifier is asked: Shift or Ctrl alone changes the
      // modifiers, which is input but no key press. Nothing of it is kept.
      if (!isWatchingKeys()) return;
      auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(e);
      inputAt_ = Clock::media();
      if (raw->detail < modifierKeys_.size() && modifierKeys_.test(raw->detail)) return;
      keyDownAt_ = inputAt_;
      keyDown.send(raw->time);
      return;
    }
    if (ge->event_type == XCB_INPUT_RAW_MOTION) {
      movedAt_ = inputAt_ = Clock::media();
      fresh_ = false;
      if (isWatchingPointer()) {
        motion();
        lookForWarps();
      }
      return;
    }
    if (ge->event_type == XCB_INPUT_MOTION) {
      // Over the app's own clickable panels; it comes after its raw motion as the core one does.
      auto* ev = reinterpret_cast<const xcb_input_motion_event_t*>(e);
      if (ev->root != c->root() || !isWatchingPointer()) return;
      // XI2 sets bit n for button n; a core state has button n at bit 7 + n.
      const std::uint32_t pressed = ev->buttons_len ? *xcb_input_button_press_button_mask(ev) : 0;
      movedTo(ev->root_x / 65536.0, ev->root_y / 65536.0, std::uint16_t(((pressed >> 1) & 0x1f) << 8));
      return;
    }
    if (ge->event_type != XCB_INPUT_RAW_BUTTON_PRESS && ge->event_type != XCB_INPUT_RAW_BUTTON_RELEASE) return;
    auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e);
    inputAt_ = Clock::media();
    if (raw->detail < 1 || raw->detail > 7) return;  // extra buttons (back, forward) are no clicks
    const bool down = ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    if (raw->detail <= 3) {
      const unsigned bit = raw->detail == 1 ? leftButton : raw->detail == 3 ? rightButton : middleButton;
      buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
    }
    click.send(Click{static_cast<int>(raw->detail), down, raw->time});
    return;
  }
  if (type == XCB_MOTION_NOTIFY) {
    // It comes a moment after its raw motion; over other clients' windows only the raw one
    // comes, and the query answers.
    auto* ev = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
    if (ev->root != c->root() || !isWatchingPointer()) return;
    movedTo(ev->root_x, ev->root_y, ev->state);
    return;
  }
  if (type == XCB_MAPPING_NOTIFY) {
    // Keys moved between modifiers (every client is told, unasked).
    if (isWatchingKeys() && reinterpret_cast<const xcb_mapping_notify_event_t*>(e)->request != XCB_MAPPING_POINTER)
      readModifierKeys();
    return;
  }
  if (type != XCB_PROPERTY_NOTIFY) return;
  auto* ev = reinterpret_cast<const xcb_property_notify_event_t*>(e);
  if (ev->window != c->root()) return;
  if (ev->atom == c->atom("_NET_ACTIVE_WINDOW")) {
    const auto before = active_;
    const auto pidBefore = activePid_;
    readActive();
    if (active_ != before) activeWindowChanged.send(active_);
    if (activePid_ != pidBefore) applicationActivated.send();
  } else if (ev->atom == c->atom("_NET_CURRENT_DESKTOP")) {
    const auto desk = c->cardinals(c->root(), "_NET_CURRENT_DESKTOP");
    const int next = desk.empty() ? 0 : static_cast<int>(desk[0]);
    if (next != workspace_) {
      workspace_ = next;
      workspaceChanged.send(workspace_);
    }
  }
}

QPointF X11Events::pointer() {
  if (!fresh_ && query()) announceSoon();
  return pointer_;
}

unsigned X11Events::pressedButtons() {
  if (!fresh_ && query()) announceSoon();
  return buttons_;
}

double X11Events::idleSeconds() {
  Connection* c = Connection::shared();
  if (!c || !c->hasScreenSaver()) return 0;
  // Readers ask every frame; the server is asked at most four times a second, and input
  // seen in between counts at once.
  c->pump();
  const double now = Clock::media();
  if (idleAskedAt_ < 0 || now - idleAskedAt_ >= 0.25) {
    auto* r = xcb_screensaver_query_info_reply(c->xcb(), xcb_screensaver_query_info(c->xcb(), c->root()), nullptr);
    if (!r) return 0;
    idleAt_ = now - r->ms_since_user_input / 1000.0;
    idleAskedAt_ = now;
    std::free(r);
  }
  return std::max(0.0, now - std::max(idleAt_, inputAt_));
}

std::uint32_t X11Events::activeWindow() {
  if (Connection* c = Connection::shared()) c->pump();
  return active_;
}

std::int64_t X11Events::activePid() {
  if (Connection* c = Connection::shared()) c->pump();
  return activePid_;
}

int X11Events::workspace() {
  if (Connection* c = Connection::shared()) c->pump();
  return workspace_;
}

}  // namespace bk::x11
