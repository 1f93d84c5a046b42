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
// kept current from events so that reading it costs one query of the stacking order.
class Tree {
 public:
  enum class Type { normal, desktop, dock, dialog, utility, toolbar, menu, splash, notification, tooltip, other };

  struct Client {
    xcb_window_t id = 0;
    xcb_window_t frame = 0;           // its ancestor among the root's children
    Type type = Type::normal;
    bool typeSet = false;             // the client names a type
    std::int64_t pid = 0;
    std::vector<std::uint32_t> strut; // 12 values of _NET_WM_STRUT_PARTIAL (or 4 of _NET_WM_STRUT), empty for none
    bool above = false, below = false, hidden = false, modal = false, sticky = false, fullscreen = false;
    std::uint32_t transientFor = 0;
    std::int64_t desktop = -1;        // _NET_WM_DESKTOP, 0xFFFFFFFF for all
    double opacity = 1;
    std::uint32_t gtkExtents[4] = {0, 0, 0, 0};  // left right top bottom, client-side shadows
    QString appName;                  // WM_CLASS class, else the process name (see WindowInfo::owner)
    bool loaded = false;
  };
  struct Child {
    xcb_window_t id = 0;
    QRect geometry;                   // X pixels, including the border
    bool mapped = false;
    bool overrideRedirect = false;
    xcb_window_t above = XCB_WINDOW_NONE - 1;  // the sibling under it, as last reported; unknown at first
  };

  static Tree* shared();  // nullptr without a display

  // Reads pending events, refreshes whatever they made stale, and returns the root's
  // children bottom to top (one round trip).
  const std::vector<Child>& stack();
  // Reads pending events and refreshes stale clients, without asking for the order.
  void sync();
  const Child* child(xcb_window_t id) const;
  // The clients by id and by frame (call after stack() or sync()).
  const Client* client(xcb_window_t id) const;
  const Client* clientOfFrame(xcb_window_t frame) const;
  const std::unordered_map<xcb_window_t, Client>& clients() const { return clients_; }
  // The root child that holds `w` (w itself when it is one); 0 when unknown.
  xcb_window_t topLevelOf(xcb_window_t w);
  std::uint32_t currentDesktop() const { return currentDesktop_; }

  // Windows whose moves and resizes never restack anything (our panels): for them only a
  // changed sibling counts as a change of the stacking order.
  void setOwn(xcb_window_t w, bool own);

  Signal<> stackChanged;    // a root child was configured, raised, mapped or unmapped
  Signal<> clientsChanged;  // the client list or a client's properties changed

 private:
  explicit Tree(Connection* c);
  void onEvent(const xcb_generic_event_t* e);
  void refreshClients();
  void loadClients(const std::vector<xcb_window_t>& ids);
  void loadChildren(const std::vector<xcb_window_t>& ids);

  Connection* c_;
  std::vector<Child> stack_;
  std::unordered_map<xcb_window_t, Child> children_;
  std::unordered_map<xcb_window_t, Client> clients_;
  std::unordered_map<xcb_window_t, xcb_window_t> frameToClient_;
  std::unordered_map<xcb_window_t, bool> own_;
  bool clientListStale_ = true;
  bool childrenLoaded_ = false;
  std::uint32_t currentDesktop_ = 0;
};

}  // namespace bk::x11
