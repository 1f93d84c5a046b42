#include "platform/x11/X11HotKey.h"

#include <X11/keysym.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/x11/Connection.h"

namespace bk::x11 {
namespace {
constexpr std::uint16_t kBase = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;  // Ctrl+Alt
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The key typing `sym` at the first shift level or the second of the first group, which
// is the layout of the moment; else anywhere in the map.
xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  xcb_keycode_t found = 0;
  for (const auto& [from, to] : {std::pair{0, std::min(per, 2)}, std::pair{2, per}})
    for (int i = 0; i < count && !found; ++i)
      for (int j = from; j < to; ++j)
        if (syms[i * per + j] == sym) {
          found = static_cast<xcb_keycode_t>(first + i);
          break;
        }
  std::free(map);
  return found;
}
// The keyboard extension's first event number, once this connection has asked for its
// new-keyboard and map events (setxkbmap replaces the keyboard: core clients then hear
// nothing); 0 without the extension.
int keyboardEvents(xcb_connection_t* c) {
  static const int first = [c] {
    static xcb_extension_t xkb = {"XKEYBOARD", 0};
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xkb);
    if (!ext || !ext->present) return 0;
    // Each request: 4 bytes of header that xcb fills in, then its fields.
    const auto send = [c](std::uint8_t minor, bool replies, std::vector<std::uint16_t> fields) {
      fields.insert(fields.begin(), {0, 0});
      xcb_protocol_request_t req{2, &xkb, minor, !replies};
      iovec parts[4] = {{}, {}, {fields.data(), fields.size() * 2}, {nullptr, 0}};
      return xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &req);
    };
    // UseExtension 1.0; then SelectEvents of NewKeyboardNotify and MapNotify with every
    // detail, for the core keyboard.
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(c, send(0, true, {1, 0}), &error));
    if (!error) error = xcb_request_check(c, {send(1, false, {0x100, 0x3, 0, 0x3, 0xff, 0xff})});
    if (error) {
      std::free(error);
      return 0;
    }
    return int(ext->first_event);
  }();
  return first;
}
}  // namespace

std::unique_ptr<HotKey> X11HotKey::grab(char letter, std::function<void()> pressed) {
  if (!Connection::shared()) return nullptr;
  std::unique_ptr<X11HotKey> key(new X11HotKey(static_cast<xcb_keysym_t>(XK_a + (letter - 'a')), std::move(pressed)));
  if (!key->regrab()) return nullptr;
  return key;
}

bool X11HotKey::regrab() {
  Connection* x = Connection::shared();
  const xcb_keycode_t code = keycodeFor(x->xcb(), sym_);
  if (code == code_ && !grabbed_.empty()) return true;
  release();
  code_ = code;
  held_ = false;
  releasedAt_.reset();
  if (!code) return false;
  for (const auto lock : kLocks) {
    const auto mods = static_cast<std::uint16_t>(kBase | lock);
    xcb_generic_error_t* error = xcb_request_check(
        x->xcb(), xcb_grab_key_checked(x->xcb(), 1, x->root(), mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
      std::free(error);
      release();
      return false;
    }
    grabbed_.push_back(mods);
  }
  return true;
}

void X11HotKey::release() {
  Connection* x = Connection::shared();
  for (const auto mods : grabbed_) xcb_ungrab_key(x->xcb(), code_, x->root(), mods);
  grabbed_.clear();
  x->flush();
}

X11HotKey::X11HotKey(xcb_keysym_t sym, std::function<void()> pressed)
    : sym_(sym), xkb_(keyboardEvents(Connection::shared()->xcb())), pressed_(std::move(pressed)) {
  events_ = Connection::shared()->event.connect([this](const xcb_generic_event_t* e) {
    const int type = e->response_type & 0x7f;
    // A new layout or keymap: xmodmap tells with the core event; setxkbmap, which replaces
    // the keyboard, only with the extension's (a new keyboard or a new keymap).
    const bool keyboardChanged =
        type == XCB_MAPPING_NOTIFY
            ? reinterpret_cast<const xcb_mapping_notify_event_t*>(e)->request == XCB_MAPPING_KEYBOARD
            : xkb_ && type == xkb_;
    if (keyboardChanged) {
      if (regrabDue_) return;
      regrabDue_ = true;
      RunLoop::nextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        regrabDue_ = false;
        regrab();
      });
      return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(e);
    if (!code_ || key->detail != code_) return;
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
  if (Connection::shared()) release();
}

void X11HotKey::install() { HotKey::setFactory(&X11HotKey::grab); }

}  // namespace bk::x11
