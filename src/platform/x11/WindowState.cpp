/*
 * Adds the two skip states to a window in one of two ways, chosen by whether the server says it is
 * mapped: the property is edited directly before mapping, and a request goes to the window manager
 * afterwards. It waits for several replies on Qt's own connection, and does nothing without a
 * window id or an xcb platform.
 */
#include "platform/x11/WindowState.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bk::x11 {

void keepOffTaskbar(std::uint32_t window) {
  if (QGuiApplication::platformName() != "xcb" || !window) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return a;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE"), skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR"),
                   skipPager = atom("_NET_WM_STATE_SKIP_PAGER");
  auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  // A window whose attributes cannot be read counts as not mapped.
  const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  free(attributes);
  if (!mapped) {
    // Written on the window itself before it is mapped, the state is there when the window
    // manager and any taskbar first look at the window; Qt keeps what it finds there.
    std::vector<xcb_atom_t> atoms;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->type == XCB_ATOM_ATOM && r->format == 32) {
      const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      // The value length is in bytes and an atom takes 4, so 12 bytes are 3 atoms.
      atoms.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    // States already present are kept and not doubled, because the write below replaces the whole
    // list.
    for (const xcb_atom_t a : {skipTaskbar, skipPager})
      if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                        atoms.data());
    xcb_flush(c);
    return;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = state;
  e.data.data32[0] = 1;  // add
  e.data.data32[1] = skipTaskbar;
  e.data.data32[2] = skipPager;
  e.data.data32[3] = 1;  // from an application
  // The manager holds the redirect selection on the root, so this mask is what brings the message
  // to it.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

}  // namespace bk::x11
