#include "platform/x11/X11HotKey.h"

#include <X11/keysym.h>

#include <cstdlib>

#include "platform/RunLoop.h"
#include "platform/x11/Connection.h"

namespace bk::x11 {
namespace {
constexpr std::uint16_t kBase = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;  // Ctrl+Alt
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  xcb_keycode_t found = 0;
  for (int i = 0; i < count && !found; ++i)
    for (int j = 0; j < per; ++j)
      if (syms[i * per + j] == sym) {
        found = static_cast<xcb_keycode_t>(first + i);
        break;
      }
  std::free(map);
  return found;
}
}  // namespace

std::unique_ptr<HotKey> X11HotKey::grab(char letter, std::function<void()> pressed) {
  Connection* x = Connection::shared();
  if (!x) return nullptr;
  const xcb_keycode_t code = keycodeFor(x->xcb(), static_cast<xcb_keysym_t>(XK_a + (letter - 'a')));
  if (!code) return nullptr;
  std::unique_ptr<X11HotKey> key(new X11HotKey(code, std::move(pressed)));
  for (const auto lock : kLocks) {
    const auto mods = static_cast<std::uint16_t>(kBase | lock);
    xcb_generic_error_t* error = xcb_request_check(
        x->xcb(), xcb_grab_key_checked(x->xcb(), 1, x->root(), mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
      std::free(error);
      return nullptr;  // the destructor releases what was grabbed
    }
    key->grabbed_.push_back(mods);
  }
  return key;
}

X11HotKey::X11HotKey(xcb_keycode_t code, std::function<void()> pressed) : code_(code), pressed_(std::move(pressed)) {
  events_ = Connection::shared()->event.connect([this](const xcb_generic_event_t* e) {
    const int type = e->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(e);
    if (key->detail != code_) return;
    if (type == XCB_KEY_RELEASE) {
      held_ = false;
      releasedAt_ = key->time;
      return;
    }
    if ((key->state & kBase) != kBase) return;
    const bool repeat = held_ || (releasedAt_ && key->time - *releasedAt_ <= 1);
    held_ = true;
    if (repeat) return;
    // Leave the X event handler before touching anything of the application.
    RunLoop::nextTurn([pressed = pressed_] { pressed(); });
  });
}

X11HotKey::~X11HotKey() {
  Connection* x = Connection::shared();
  if (!x) return;
  for (const auto mods : grabbed_) xcb_ungrab_key(x->xcb(), code_, x->root(), mods);
  x->flush();
}

void X11HotKey::install() { HotKey::setFactory(&X11HotKey::grab); }

}  // namespace bk::x11
