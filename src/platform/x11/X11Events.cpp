#include "platform/x11/X11Events.h"

#include <xcb/screensaver.h>
#include <xcb/xinput.h>

#include <cstdlib>

#include "platform/x11/Connection.h"
#include "platform/x11/Tree.h"

namespace bk::x11 {

X11Events::X11Events() {
  Connection* c = Connection::shared();
  if (!c) return;
  sub_ = c->event.connect([this](const xcb_generic_event_t* e) { onEvent(e); });
  if (c->xinputOpcode()) {
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(c->xcb(), c->root(), 1, &mask.head);
  }
  readActive();
  const auto desk = c->cardinals(c->root(), "_NET_CURRENT_DESKTOP");
  workspace_ = desk.empty() ? 0 : static_cast<int>(desk[0]);
  c->flush();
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
    if (ge->event_type != XCB_INPUT_RAW_BUTTON_PRESS && ge->event_type != XCB_INPUT_RAW_BUTTON_RELEASE) return;
    auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e);
    if (raw->detail < 1 || raw->detail > 3) return;  // wheels and extra buttons are no clicks
    click.send(Click{static_cast<int>(raw->detail), ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS, raw->time});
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
  Connection* c = Connection::shared();
  if (!c) return {};
  auto* r = xcb_query_pointer_reply(c->xcb(), xcb_query_pointer(c->xcb(), c->root()), nullptr);
  if (!r) return {};
  const double dpr = c->pixelRatio();
  const QPointF p = Coords::pointFromTopLeft(QPointF(r->root_x / dpr, r->root_y / dpr));
  std::free(r);
  return p;
}

unsigned X11Events::pressedButtons() {
  Connection* c = Connection::shared();
  if (!c) return 0;
  auto* r = xcb_query_pointer_reply(c->xcb(), xcb_query_pointer(c->xcb(), c->root()), nullptr);
  if (!r) return 0;
  unsigned b = 0;
  if (r->mask & XCB_BUTTON_MASK_1) b |= leftButton;
  if (r->mask & XCB_BUTTON_MASK_3) b |= rightButton;
  if (r->mask & XCB_BUTTON_MASK_2) b |= middleButton;
  std::free(r);
  return b;
}

double X11Events::idleSeconds() {
  Connection* c = Connection::shared();
  if (!c || !c->hasScreenSaver()) return 0;
  auto* r = xcb_screensaver_query_info_reply(c->xcb(), xcb_screensaver_query_info(c->xcb(), c->root()), nullptr);
  if (!r) return 0;
  const double s = r->ms_since_user_input / 1000.0;
  std::free(r);
  return s;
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
