/*
 * Waits for raw motion on a second X connection and turns it into rate-limited pointer queries.
 * setZones stores the zones under the lock and switches the motion events on or off through
 * select; the thread in run tests each answer against a copy of them, and post queues the callback
 * on the application object's thread. A constructor that gives up leaves c_ null, so no thread
 * exists and setZones and the destructor return early.
 */
#include "platform/x11/ReachWatch.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xinput.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace bk::x11 {

namespace {
constexpr auto kQueryGap = std::chrono::milliseconds(16);
}  // namespace

ReachWatch::ReachWatch(Moved moved) : moved_(std::move(moved)) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  const auto* xi = xcb_get_extension_data(c, &xcb_input_id);
  bool xi2 = false;
  if (xi && xi->present) {
    // XI2 selections count only once the client has said which version it speaks.
    auto* v = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    xi2 = v && v->major_version >= 2;
    std::free(v);
  }
  if (!xi2 || pipe(wake_) != 0) {
    xcb_disconnect(c);
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  c_ = c;
  // Started last, because run reads c_, root_ and wake_ without a lock.
  thread_ = std::thread([this] { run(); });
}

ReachWatch::~ReachWatch() {
  *alive_ = false;
  if (!c_) return;
  const char stop = 1;
  if (write(wake_[1], &stop, 1) != 1) {
  }  // the thread also ends with the connection
  // Joined before the connection and the pipe go, since run uses both until it returns.
  thread_.join();
  xcb_disconnect(c_);
  close(wake_[0]);
  close(wake_[1]);
}

bool ReachWatch::within(const std::vector<QRect>& zones, QPoint p) {
  return std::any_of(zones.begin(), zones.end(), [&](const QRect& z) { return z.contains(p); });
}

void ReachWatch::setZones(std::vector<QRect> zones) {
  if (!c_) return;
  bool motion;
  {
    std::lock_guard hold(lock_);
    if (zones == zones_) return;
    zones_ = std::move(zones);
    motion = !zones_.empty();
  }
  select(motion);
}

// Called on the main thread; requests on one xcb connection may come from any thread.
void ReachWatch::select(bool motion) {
  if (motion == selected_) return;
  selected_ = motion;
  // The request expects the mask word directly behind its header, so the two lie together in one
  // struct; a zero mask deselects.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, motion ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
  xcb_input_xi_select_events(c_, root_, 1, &mask.head);
  xcb_flush(c_);
}

void ReachWatch::post(std::int16_t x, std::int16_t y, std::uint16_t mask) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [this, alive = std::weak_ptr<bool>(alive_), x, y, mask] {
        // A call still queued after destruction finds the flag false or gone, and so does not
        // reach moved_ through a dangling this.
        if (const auto a = alive.lock(); a && *a) moved_(x, y, mask);
      },
      Qt::QueuedConnection);
}

void ReachWatch::run() {
  using Clock = std::chrono::steady_clock;
  bool moved = false;  // motion came since the last query
  Clock::time_point asked{};
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_GE_GENERIC) moved = true;  // raw motion is all it selects
      std::free(e);
    }
    if (xcb_connection_has_error(c_)) return;
    int timeout = -1;
    if (moved) {
      const auto now = Clock::now();
      if (now - asked >= kQueryGap) {
        moved = false;
        asked = now;
        auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        if (r) {
          std::vector<QRect> zones;
          {
            std::lock_guard hold(lock_);
            zones = zones_;
          }
          const bool in = within(zones, QPoint(r->root_x, r->root_y));
          if (in || inside_) post(r->root_x, r->root_y, r->mask);
          inside_ = in;
          std::free(r);
        }
        // Waiting for the reply may have pulled events off the socket into xcb's queue, where poll
        // cannot see them, so that queue is emptied before sleeping.
        continue;  // events read with the reply
      }
      // The cast rounds down, so 1 is added: with 10.4 ms left, poll waits 11 ms rather than
      // waking early at 10.
      timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(asked + kQueryGap - now).count()) + 1;
    }
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) continue;
    if (fds[1].revents) return;
  }
}

}  // namespace bk::x11
