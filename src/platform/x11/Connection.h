#pragma once
#include <xcb/xcb.h>

#include <QRectF>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Signal.h"

class QSocketNotifier;

namespace bk::x11 {

// Our own connection to the X server, for watching the desktop without disturbing Qt's:
// events on the root and on other clients' windows arrive here, read by the Qt event
// loop (a socket notifier) or by pump() before anyone looks at the mirrors.
class Connection {
 public:
  // The shared connection to $DISPLAY; nullptr when there is none.
  static Connection* shared();
  ~Connection();

  xcb_connection_t* xcb() const { return c_; }
  xcb_window_t root() const { return root_; }
  int screen() const { return screen_; }
  xcb_atom_t atom(const char* name);
  // Qt's own connection (for requests that must follow Qt's, like shapes after a map).
  static xcb_connection_t* qt();

  // Reads every event waiting on the socket and sends each to `event`.
  void pump();
  void flush() { xcb_flush(c_); }
  Signal<const xcb_generic_event_t*> event;

  // Motion events that carry the pointer's place while `on`, so no query is needed for it:
  // core motion on the root, where no other window takes the motion (the bare desktop), and
  // XI2 motion on the app's own windows (which Qt's XI2 selection keeps from the root). A
  // core selection on the root takes nothing from other clients, which an XI2 one would;
  // XI2 motion selected beside Qt's on its own windows takes nothing from Qt.
  void selectMotion(bool on);
  // The app's own windows, for their motion; a window is removed before it is destroyed.
  void addOwnWindow(xcb_window_t w);
  void removeOwnWindow(xcb_window_t w);

  bool hasShape() const { return shape_; }
  int xinputOpcode() const { return xiOpcode_; }  // 0 without XInput 2
  bool hasScreenSaver() const { return saver_; }
  // A compositing manager runs (CompositorWatch follows it).
  bool compositing();

  // Property readers (one round trip each; the *Cookie forms pipeline).
  xcb_get_property_cookie_t propertyCookie(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::uint32_t len = 64);
  std::vector<std::uint32_t> cardinals(xcb_get_property_cookie_t cookie);  // 32-bit items; empty when missing
  std::vector<std::uint32_t> cardinals(xcb_window_t w, const char* prop, xcb_atom_t type = XCB_ATOM_CARDINAL);
  std::string text(xcb_window_t w, const char* prop);  // UTF8_STRING or STRING

  // Qt's logical coordinates and X pixels differ by the device pixel ratio.
  double pixelRatio() const;

 private:
  Connection(xcb_connection_t* c, int screen);
  void selectRootEvents();
  void selectOwnMotion(xcb_window_t w);
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  bool motion_ = false;
  std::vector<xcb_window_t> ownWindows_;
  bool shape_ = false, saver_ = false;
  int xiOpcode_ = 0;
  int screen_ = 0;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Global y-up points and X11 / Qt top-left coordinates, with the primary screen's
// place on the root window.
struct Coords {
  static QRectF fromTopLeft(const QRectF& r);  // root-relative top-left logical -> global y-up
  static QRectF toTopLeft(const QRectF& r);
  static QPointF pointFromTopLeft(const QPointF& p);
  static QRectF primary();  // primary screen, top-left logical; empty without one
};

}  // namespace bk::x11
