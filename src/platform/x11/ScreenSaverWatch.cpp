/*
 * Listens for the X server's screen saver events on the root window and reports blank or not blank
 * to the Workspace. The constructor subscribes, selects the events and asks for the current state;
 * both routes end in set. Without a connection or the extension it does none of this, and active()
 * stays false.
 */
#include "platform/x11/ScreenSaverWatch.h"

#include <xcb/screensaver.h>

#include <cstdlib>

#include "platform/Workspace.h"
#include "platform/x11/Connection.h"

namespace bk::x11 {

ScreenSaverWatch::ScreenSaverWatch(Workspace& workspace) : ws_(workspace) {
  Connection* c = Connection::shared();
  if (!c || !c->hasScreenSaver()) return;
  xcb_connection_t* x = c->xcb();
  const int notify = xcb_get_extension_data(x, &xcb_screensaver_id)->first_event + XCB_SCREENSAVER_NOTIFY;
  events_ = c->event.connect([this, notify](const xcb_generic_event_t* e) {
    if ((e->response_type & 0x7f) != notify) return;
    const auto* n = reinterpret_cast<const xcb_screensaver_notify_event_t*>(e);
    set(n->state == XCB_SCREENSAVER_STATE_ON || n->state == XCB_SCREENSAVER_STATE_CYCLE);
  });
  // Selected before the state is queried, so a change in between still arrives as an event.
  xcb_screensaver_select_input(x, c->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK | XCB_SCREENSAVER_EVENT_CYCLE_MASK);
  // Already blank when we start (a launch at login behind a saver): say so at once.
  if (auto* info = xcb_screensaver_query_info_reply(x, xcb_screensaver_query_info(x, c->root()), nullptr)) {
    set(info->state == XCB_SCREENSAVER_STATE_ON || info->state == XCB_SCREENSAVER_STATE_CYCLE);
    std::free(info);
  }
  c->flush();
}

void ScreenSaverWatch::set(bool active) {
  active_ = active;
  ws_.reportServerSaver(active);
}

}  // namespace bk::x11
