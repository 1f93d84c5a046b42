/*
 * Opens a private X connection, finds which extensions the server has, and selects events on the
 * root window. Events flow from the socket notifier, or a direct call, into pump(), which hands
 * each to the `event` signal. The motion flag is shared by the root and own-window selections, so
 * both are renewed when it flips. Property readers wait for replies on the same connection, and
 * Coords converts between top-left and y-up coordinates around the primary screen.
 */
#include "platform/x11/Connection.h"

#include <xcb/screensaver.h>
#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/x11/CompositorWatch.h"

namespace bk::x11 {

namespace {
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
// xcb allocates replies with malloc, so they are released with free, not delete.
template <class T>
Reply<T> own(T* p) {
  return Reply<T>(p, &std::free);
}
}  // namespace

Connection* Connection::shared() {
  // Runs once: a failed first attempt is remembered as null and not tried again.
  static std::unique_ptr<Connection> conn = []() -> std::unique_ptr<Connection> {
    if (!std::getenv("DISPLAY")) return nullptr;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
      // xcb_connect returns an object even on failure, and it still has to be released.
      xcb_disconnect(c);
      return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(c, screen));
  }();
  return conn.get();
}

Connection::Connection(xcb_connection_t* c, int screen) : c_(c), screen_(screen) {
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
  root_ = it.data->root;

  auto shapeExt = xcb_get_extension_data(c_, &xcb_shape_id);
  shape_ = shapeExt && shapeExt->present;
  auto saverExt = xcb_get_extension_data(c_, &xcb_screensaver_id);
  saver_ = saverExt && saverExt->present;
  auto xiExt = xcb_get_extension_data(c_, &xcb_input_id);
  // The opcode stays 0 unless the server agrees to version 2 or later, which turns
  // selectOwnMotion() into a no-op.
  if (xiExt && xiExt->present) {
    auto v = own(xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    if (v && v->major_version >= 2) xiOpcode_ = xiExt->major_opcode;
  }

  selectRootEvents();

  // Without an application object at this moment there is no notifier, and events are read only
  // when pump() is called.
  if (QCoreApplication::instance()) {
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pump(); });
  }
}

Connection::~Connection() {
  // The notifier goes first, while the descriptor it watches is still open.
  notifier_.reset();
  xcb_disconnect(c_);
}

xcb_connection_t* Connection::qt() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

bool Connection::compositing() {
  CompositorWatch* w = CompositorWatch::shared();
  return w && w->compositing();
}

// Each name costs one round trip, then comes from the cache; a failed request is cached too, as
// XCB_ATOM_NONE.
xcb_atom_t Connection::atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  auto r = own(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr));
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  atoms_.emplace(name, a);
  return a;
}

void Connection::selectMotion(bool on) {
  if (on == motion_) return;
  // Set before the selections below, which read it to build their masks.
  motion_ = on;
  selectRootEvents();
  for (xcb_window_t w : ownWindows_) selectOwnMotion(w);
  xcb_flush(c_);
}

void Connection::addOwnWindow(xcb_window_t w) {
  ownWindows_.push_back(w);
  if (motion_) selectOwnMotion(w);
}

void Connection::removeOwnWindow(xcb_window_t w) { std::erase(ownWindows_, w); }

void Connection::selectOwnMotion(xcb_window_t w) {
  if (!xiOpcode_) return;
  // The request expects the mask words directly after the header, hence one struct; the 1 counts
  // 32-bit words. A zero mask ends the selection.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, motion_ ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_MOTION) : 0u};
  xcb_input_xi_select_events(c_, w, 1, &mask.head);
}

void Connection::selectRootEvents() {
  // A new mask replaces this client's previous one on the root, so the permanent bits are repeated
  // whenever motion changes.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             (motion_ ? std::uint32_t(XCB_EVENT_MASK_POINTER_MOTION) : 0u);
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c_);
}

void Connection::pump() {
  while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
    event.send(e);
    // The event dies here, so a receiver must copy whatever it keeps.
    std::free(e);
  }
}

// `len` counts 32-bit units: 64 asks for at most 256 bytes.
xcb_get_property_cookie_t Connection::propertyCookie(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                                     std::uint32_t len) {
  return xcb_get_property(c_, 0, w, prop, type, 0, len);
}

std::vector<std::uint32_t> Connection::cardinals(xcb_get_property_cookie_t cookie) {
  auto r = own(xcb_get_property_reply(c_, cookie, nullptr));
  if (!r || r->format != 32) return {};
  auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
  // The length is in bytes: 12 bytes give 3 items.
  return {data, data + xcb_get_property_value_length(r.get()) / 4};
}

std::vector<std::uint32_t> Connection::cardinals(xcb_window_t w, const char* prop, xcb_atom_t type) {
  return cardinals(propertyCookie(w, atom(prop), type, 1024));
}

// Accepts a property of any type with 8-bit items and returns its bytes undecoded, cut at 4096
// (1024 units of four).
std::string Connection::text(xcb_window_t w, const char* prop) {
  auto r = own(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(prop), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
  if (!r || r->format != 8) return {};
  return {static_cast<const char*>(xcb_get_property_value(r.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(r.get()))};
}

double Connection::pixelRatio() const {
  const QScreen* s = qGuiApp ? qGuiApp->primaryScreen() : nullptr;
  return s ? s->devicePixelRatio() : 1.0;
}

QRectF Coords::primary() {
  const QScreen* s = qGuiApp ? qGuiApp->primaryScreen() : nullptr;
  return s ? QRectF(s->geometry()) : QRectF();
}

// The result's y is the rectangle's bottom edge measured upwards: on a 1920 x 1080 primary screen
// at the origin, y 100 with height 50 becomes 1080 - 100 - 50 = 930.
QRectF Coords::fromTopLeft(const QRectF& r) {
  const QRectF p = primary();
  return {r.x() - p.x(), p.y() + p.height() - r.y() - r.height(), r.width(), r.height()};
}

// The y formula is its own inverse (1080 - 930 - 50 = 100); only the x offset changes sign.
QRectF Coords::toTopLeft(const QRectF& r) {
  const QRectF p = primary();
  return {r.x() + p.x(), p.y() + p.height() - r.y() - r.height(), r.width(), r.height()};
}

QPointF Coords::pointFromTopLeft(const QPointF& q) {
  const QRectF p = primary();
  return {q.x() - p.x(), p.y() + p.height() - q.y()};
}

}  // namespace bk::x11
