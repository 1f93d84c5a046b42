/*
 * Keeps one flag saying whether the compositing selection has an owner, read once at start and
 * then updated from XFixes events. Those events come through the shared connection's `event`
 * signal, so the flag moves only when that connection is pumped. Each real change passes through
 * set(), which tells listeners.
 */
#include "platform/x11/CompositorWatch.h"

#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/x11/Connection.h"

namespace bk::x11 {

CompositorWatch* CompositorWatch::shared() {
  static std::unique_ptr<CompositorWatch> watch = []() -> std::unique_ptr<CompositorWatch> {
    Connection* c = Connection::shared();
    return c ? std::unique_ptr<CompositorWatch>(new CompositorWatch(c)) : nullptr;
  }();
  return watch.get();
}

CompositorWatch::CompositorWatch(Connection* c) {
  xcb_connection_t* x = c->xcb();
  const xcb_atom_t selection = c->atom(("_NET_WM_CM_S" + std::to_string(c->screen())).c_str());
  const auto* ext = xcb_get_extension_data(x, &xcb_xfixes_id);
  if (ext && ext->present) {
    // XFixes answers only clients that said which version they speak.
    std::free(xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 5, 0), nullptr));
    const int notify = ext->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    // The top bit of the response type marks an event sent by another client, so it is masked off
    // before comparing.
    events_ = c->event.connect([this, notify, selection](const xcb_generic_event_t* e) {
      if ((e->response_type & 0x7f) != notify) return;
      const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e);
      if (n->selection == selection) set(n->owner != XCB_WINDOW_NONE);
    });
    // Selected before the owner is asked for: a change between the two requests still arrives as
    // an event.
    xcb_xfixes_select_selection_input(x, c->root(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  }
  if (auto* r = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr)) {
    compositing_ = r->owner != XCB_WINDOW_NONE;
    std::free(r);
  }
  c->flush();
}

// A new owner replacing another sends nothing; listeners already read the new value.
void CompositorWatch::set(bool compositing) {
  if (compositing == compositing_) return;
  compositing_ = compositing;
  changed.send();
}

}  // namespace bk::x11
