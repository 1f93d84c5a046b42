// A second X client that drags files or a picture onto the window at a point and drops
// them there, speaking XDND as a file manager does: for desktop tests, and for trying
// drops by hand on the virtual desktop.
//
//   bk-xdnd-drop X Y file:///tmp/a.png [more addresses ...]   # sent as text/uri-list
//   bk-xdnd-drop X Y --png picture.png                        # sent as image/png data
//   bk-xdnd-drop --to WINDOW X Y ...                          # skip the search, as a
//                                                             # source blind to input shapes would
//   bk-xdnd-drop --hold 3 X Y ...                             # hover 3 s before dropping
//
// X Y are root pixels from the top left. The drop-aware window there is found as sources
// do: down the window tree at the point, which the server answers by input shapes.
// Exit status: 0 dropped and taken; 1 bad use or no display; 2 no drop-aware window at
// the point; 3 the drag was refused there; 4 the drop was refused; 5 no answer in time.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;

xcb_atom_t atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &free);
  return r ? r->atom : XCB_NONE;
}

void sendMessage(xcb_window_t to, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                 std::uint32_t d3, std::uint32_t d4) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = to;
  e.type = type;
  const std::uint32_t data[5] = {d0, d1, d2, d3, d4};
  std::memcpy(e.data.data32, data, sizeof data);
  xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

// The next event, or none once the deadline passed.
std::unique_ptr<xcb_generic_event_t, decltype(&free)> nextEvent(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(c)) return {e, &free};
    if (xcb_connection_has_error(c)) return {nullptr, &free};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {nullptr, &free};
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

bool isAware(xcb_window_t w, xcb_atom_t aware) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr), &free);
  return r && r->type != XCB_NONE;
}

int usage() {
  std::fprintf(stderr, "usage: bk-xdnd-drop [--to WINDOW] [--hold SECONDS] X Y (--png FILE | ADDRESS...)\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  xcb_window_t target = XCB_NONE;
  int hold = 0;
  while (args.size() >= 2 && (args[0] == "--to" || args[0] == "--hold")) {
    if (args[0] == "--to")
      target = static_cast<xcb_window_t>(std::strtoul(args[1].c_str(), nullptr, 0));
    else
      hold = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 3) return usage();
  const int x = std::atoi(args[0].c_str()), y = std::atoi(args[1].c_str());
  std::string type = "text/uri-list", payload;
  if (args[2] == "--png") {
    if (args.size() != 4) return usage();
    std::ifstream in(args[3], std::ios::binary);
    payload.assign(std::istreambuf_iterator<char>(in), {});
    if (payload.empty()) return usage();
    type = "image/png";
  } else {
    for (std::size_t i = 2; i < args.size(); ++i) payload += args[i] + "\r\n";
  }

  int screenNumber = 0;
  c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return 1;
  // The data goes in one property change: no incremental transfer for larger pictures.
  if (payload.size() + 64 > std::size_t(xcb_get_maximum_request_length(c)) * 4) return usage();
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;

  const xcb_atom_t aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
                   status = atom("XdndStatus"), leave = atom("XdndLeave"), drop = atom("XdndDrop"),
                   finished = atom("XdndFinished"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
                   targets = atom("TARGETS"), dataType = atom(type.c_str());

  // The source window only receives the target's answers and the selection requests.
  const xcb_window_t source = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, source, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);

  if (!target) {
    for (xcb_window_t w = root;;) {
      if (w != root && isAware(w, aware)) {
        target = w;
        break;
      }
      std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> r(
          xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, w, x, y), nullptr), &free);
      if (!r || r->child == XCB_NONE) break;
      w = r->child;
    }
    if (!target) return 2;
  }
  std::printf("target 0x%x\n", target);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10 + hold);
  sendMessage(target, enter, source, 5u << 24, dataType, XCB_NONE, XCB_NONE);
  sendMessage(target, position, source, 0, (std::uint32_t(x) << 16) | std::uint32_t(y), XCB_CURRENT_TIME, copy);
  bool accepted = false, answered = false;
  while (!answered) {
    auto e = nextEvent(deadline);
    if (!e) return 5;
    if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e.get());
    if (m->type != status) continue;
    answered = true;
    accepted = m->data.data32[1] & 1;
  }
  if (!accepted) {
    sendMessage(target, leave, source, 0, 0, 0, 0);
    std::printf("refused the drag\n");
    return 3;
  }

  std::this_thread::sleep_for(std::chrono::seconds(hold));
  sendMessage(target, drop, source, 0, XCB_CURRENT_TIME, 0, 0);
  for (;;) {
    auto e = nextEvent(deadline);
    if (!e) return 5;
    const int kind = e->response_type & 0x7f;
    if (kind == XCB_SELECTION_REQUEST) {
      auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e.get());
      xcb_selection_notify_event_t n{};
      n.response_type = XCB_SELECTION_NOTIFY;
      n.time = r->time;
      n.requestor = r->requestor;
      n.selection = r->selection;
      n.target = r->target;
      const xcb_atom_t property = r->property ? r->property : r->target;
      if (r->target == targets) {
        const xcb_atom_t offered[2] = {targets, dataType};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
        n.property = property;
      } else if (r->target == dataType) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, dataType, 8, payload.size(),
                            payload.data());
        n.property = property;
      }
      xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
      xcb_flush(c);
    } else if (kind == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e.get());
      if (m->type != finished) continue;
      const bool taken = m->data.data32[1] & 1;
      std::printf(taken ? "dropped\n" : "refused the drop\n");
      xcb_disconnect(c);
      return taken ? 0 : 4;
    }
  }
}
