#pragma once
#include <xcb/xcb.h>

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Signal.h"
#include "platform/x11/Connection.h"

namespace bk::x11 {

// A mirror of the root window's children (stacking order, geometry, map state) and of
// the window manager's clients (type, state, pid, struts, frame extents, opacity),
// kept current from events. The stacking order is read from the server once and then
// followed from configure, create, destroy, reparent and circulate events, so reading
// it costs no round trip; an event it cannot place (or a failed restack of ours) makes
// the next read ask the server again.
class Tree {
 public:
  enum class Type { normal, desktop, dock, dialog, utility, toolbar, menu, splash, notification, tooltip, other };

  struct Client {
    xcb_window_t id = 0;
    xcb_window_t frame = 0;  // its ancestor among the root's children
    Type type = Type::normal;
    bool typeSet = false;  // the client names a type
    std::int64_t pid = 0;
    std::vector<std::uint32_t> strut;  // 12 values of _NET_WM_STRUT_PARTIAL (or 4 of _NET_WM_STRUT), empty for none
    bool above = false, below = false, hidden = false, modal = false, sticky = false, fullscreen = false;
    std::uint32_t transientFor = 0;
    std::int64_t desktop = -1;  // _NET_WM_DESKTOP, 0xFFFFFFFF for all
    double opacity = 1;
    std::uint32_t gtkExtents[4] = {0, 0, 0, 0};  // left right top bottom, client-side shadows
    QString appName;                             // WM_CLASS class, else the process name (see WindowInfo::owner)
    bool loaded = false;
  };
  struct Child {
    xcb_window_t id = 0;
    QRect geometry;  // X pixels, including the border
    bool mapped = false;
    bool overrideRedirect = false;
    xcb_window_t above = XCB_WINDOW_NONE - 1;  // the sibling under it, as last reported; unknown at first
  };

  static Tree* shared();  // nullptr without a display

  // Reads pending events, refreshes whatever they made stale, and returns the root's
  // children bottom to top.
  const std::vector<Child>& stack();
  // Reads pending events and refreshes stale clients, without asking for the order.
  void sync();
  const Child* child(xcb_window_t id) const;
  // The clients by id and by frame (call after stack() or sync()).
  const Client* client(xcb_window_t id) const;
  const Client* clientOfFrame(xcb_window_t frame) const;
  const std::unordered_map<xcb_window_t, Client>& clients() const { return clients_; }
  // The root child that holds `w` (w itself when it is one); 0 when unknown. Known
  // windows are answered from the mirror; others cost a walk up the tree, once.
  xcb_window_t topLevelOf(xcb_window_t w);
  // We asked the server to put our `w` just above `sibling` (0: at the bottom): the
  // mirror takes the new order now rather than when the event comes back.
  void restacked(xcb_window_t w, xcb_window_t sibling);
  // Round trips made to read the stacking order or climb to a frame (benchmarks).
  std::size_t queries() const { return queries_; }

  // Windows whose moves and resizes never restack anything (our panels): for them only a
  // changed sibling counts as a change of the stacking order.
  void setOwn(xcb_window_t w, bool own);

  Signal<> stackChanged;    // a root child was configured, raised, mapped or unmapped
  Signal<> clientsChanged;  // the client list or a client's properties changed

 private:
  explicit Tree(Connection* c);
  void onEvent(const xcb_generic_event_t* e);
  bool readsProperty(xcb_atom_t atom);
  void refreshClients();
  void loadClients(const std::vector<xcb_window_t>& ids);
  void loadChildren(const std::vector<xcb_window_t>& ids);
  void unstack(xcb_window_t w);
  void placeAbove(xcb_window_t w, xcb_window_t sibling);
  xcb_window_t climb(xcb_window_t w);

  Connection* c_;
  std::vector<Child> stack_;
  std::vector<xcb_window_t> order_;                      // the root's children bottom to top, as the events tell
  bool orderStale_ = true;                               // ask the server at the next read
  std::unordered_map<xcb_window_t, xcb_window_t> tops_;  // windows not in the mirror: their root child
  std::size_t queries_ = 0;
  std::unordered_map<xcb_window_t, Child> children_;
  std::unordered_map<xcb_window_t, Client> clients_;
  std::unordered_map<xcb_window_t, xcb_window_t> frameToClient_;
  std::unordered_map<xcb_window_t, bool> own_;
  bool clientListStale_ = true;
  bool childrenLoaded_ = false;
  std::vector<xcb_atom_t> clientAtoms_;
};

// A window's owning application: its WM_CLASS class, else the name of process `pid`; plain
// printable characters, at most 64; empty when neither says.
QString appNameOf(Connection& c, xcb_window_t id, std::int64_t pid);

}  // namespace bk::x11
