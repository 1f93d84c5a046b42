/*
 * Keeps a local picture of the root's children and of the managed clients by applying X events as
 * they arrive, so most reads need no reply from the server. onEvent edits the maps and the order
 * at once where an event says enough, and otherwise only sets a stale flag: orderStale_,
 * clientListStale_ or a client's loaded. stack() and sync() first pump the connection, so that
 * pending events reach onEvent, then fetch whatever is flagged. Lookups by id or frame are only as
 * fresh as the last of those calls and return pointers into maps that later events change.
 */
#include "platform/x11/Tree.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bk::x11 {

namespace {

// The client properties the mirror reads, WM_CLASS last (read on its own, for the name).
constexpr const char* kClientProperties[] = {
    "_NET_WM_WINDOW_TYPE", "_NET_WM_PID",     "_NET_WM_STRUT_PARTIAL",  "_NET_WM_STRUT",      "_NET_WM_STATE",
    "WM_TRANSIENT_FOR",    "_NET_WM_DESKTOP", "_NET_WM_WINDOW_OPACITY", "_GTK_FRAME_EXTENTS", "WM_CLASS"};
// An index below this count is a property's identity in loadClients (0 the type, 4 the state, 8
// the frame extents), so the order of the names, this number and the v(i) calls there must change
// together.
constexpr int kProps = 9;  // read together for each client

// Another program's text: printable characters only, at most 64.
QString plainName(const QString& raw) {
  // The test runs on UTF-16 units, so a character stored as a surrogate pair drops out whole:
  // isPrint() refuses both halves.
  QString out;
  for (QChar ch : raw) {
    if (out.size() >= 64) break;
    if (ch.isPrint()) out.append(ch);
  }
  return out.trimmed();
}

}  // namespace

QString appNameOf(Connection& c, xcb_window_t id, std::int64_t pid) {
  // WM_CLASS holds the instance and the class, each ending in a NUL.
  const std::string cls = c.text(id, "WM_CLASS");
  // With "term\0Term\0" the first NUL is at 4 and the next at 9, so 9 - 4 - 1 = 4 characters give
  // "Term". When the closing NUL is absent, the huge count makes substr take the rest.
  const auto first = cls.find('\0');
  if (first != std::string::npos && first + 1 < cls.size()) {
    const std::string name = cls.substr(first + 1, cls.find('\0', first + 1) - first - 1);
    const QString clean = plainName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!clean.isEmpty()) return clean;
  }
  // Reached when the class is absent or has nothing printable in it; 0 stands for a client that
  // gave no pid.
  if (pid <= 0) return {};
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return {};
  return plainName(QString::fromUtf8(comm.read(64)));
}

namespace {
// xcb hands out replies from malloc that the caller must free; a null reply is fine here, since
// unique_ptr then skips the deleter.
template <class T>
std::unique_ptr<T, decltype(&std::free)> own(T* p) {
  return {p, &std::free};
}
}  // namespace

Tree* Tree::shared() {
  // Runs once, so a missing connection is remembered too: later calls return nullptr without
  // trying again.
  static std::unique_ptr<Tree> tree = []() -> std::unique_ptr<Tree> {
    Connection* c = Connection::shared();
    return c ? std::unique_ptr<Tree>(new Tree(c)) : nullptr;
  }();
  return tree.get();
}

Tree::Tree(Connection* c) : c_(c) {
  static Subscription sub;  // the tree lives as long as the connection
  sub = c_->event.connect([this](const xcb_generic_event_t* e) { onEvent(e); });
}

void Tree::onEvent(const xcb_generic_event_t* e) {
  // The mask drops the top bit, which marks events sent by another client. Errors of unchecked
  // requests come through the same queue, with type 0.
  switch (e->response_type & 0x7f) {
    case 0: {  // an error: one of our restacks failed (its sibling went away), so the mirror guessed wrong
      if (reinterpret_cast<const xcb_generic_error_t*>(e)->major_code == XCB_CONFIGURE_WINDOW) orderStale_ = true;
      return;
    }
    case XCB_CREATE_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_create_notify_event_t*>(e);
      if (ev->parent != c_->root()) return;
      // X gives the size without the border and the position of the border's outer corner, so a
      // width of 100 with a border of 2 is stored as 104. The window is created unmapped; a later
      // map event sets the flag.
      children_[ev->window] =
          Child{ev->window, QRect(ev->x, ev->y, ev->width + 2 * ev->border_width, ev->height + 2 * ev->border_width),
                false, static_cast<bool>(ev->override_redirect)};
      unstack(ev->window);
      order_.push_back(ev->window);  // a new window starts on top
      stackChanged.send();
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
      // A cached climb may have passed through or ended at this window, and the server can reuse
      // its id, so the whole cache goes.
      tops_.clear();
      if (children_.erase(ev->window)) {
        unstack(ev->window);
        stackChanged.send();
      }
      if (clients_.count(ev->window)) {
        // The frame must be read before the client's entry is erased, or frameToClient_ would keep
        // an id that no longer leads anywhere.
        frameToClient_.erase(clients_[ev->window].frame);
        clients_.erase(ev->window);
        clientsChanged.send();
      }
      return;
    }
    case XCB_CONFIGURE_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      auto it = children_.find(ev->window);
      // refreshClients also selects structure events on the clients, so windows inside frames
      // report here too. Their coordinates are relative to the frame and they have no place in the
      // root's order.
      if (it == children_.end()) return;
      it->second.geometry = QRect(ev->x, ev->y, ev->width + 2 * ev->border_width, ev->height + 2 * ev->border_width);
      it->second.overrideRedirect = ev->override_redirect;
      // One of our panels that only moved or resized keeps its place: nothing to restack.
      // (Others' reported siblings go stale silently when a neighbour moves, so any
      // configure of theirs counts.)
      const bool sameSibling = it->second.above == ev->above_sibling;
      // Stored only after the comparison above. A child starts with a sibling value that no report
      // matches, so its first configure counts as a change even at the bottom.
      it->second.above = ev->above_sibling;
      placeAbove(ev->window, ev->above_sibling);
      if (!sameSibling || !own_.count(ev->window)) stackChanged.send();
      return;
    }
    case XCB_MAP_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_map_notify_event_t*>(e);
      if (auto it = children_.find(ev->window); it != children_.end()) {
        it->second.mapped = true;
        stackChanged.send();
      }
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
      if (auto it = children_.find(ev->window); it != children_.end()) {
        it->second.mapped = false;
        stackChanged.send();
      }
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
      // Ancestors cached for windows inside the moved one may be wrong now.
      tops_.clear();
      if (ev->parent != c_->root()) {
        children_.erase(ev->window);
        unstack(ev->window);
      } else {
        // The event carries neither size nor map state, so they are asked for. If the window is
        // already gone, no child is added and stack() skips its id in order_.
        loadChildren({ev->window});
        unstack(ev->window);
        order_.push_back(ev->window);  // reparented to the root: on top
      }
      if (auto it = clients_.find(ev->window); it != clients_.end()) {
        frameToClient_.erase(it->second.frame);
        // A zero frame makes refreshClients climb again for the new one.
        it->second.frame = 0;
      }
      stackChanged.send();
      return;
    }
    case XCB_CIRCULATE_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_circulate_notify_event_t*>(e);
      if (children_.count(ev->window)) {
        unstack(ev->window);
        if (ev->place == XCB_PLACE_ON_TOP)
          order_.push_back(ev->window);
        else
          order_.insert(order_.begin(), ev->window);
      }
      stackChanged.send();
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      auto* ev = reinterpret_cast<const xcb_property_notify_event_t*>(e);
      if (ev->window == c_->root()) {
        if (ev->atom == c_->atom("_NET_CLIENT_LIST")) {
          // Only flagged here: several changes in a row cost one read of the list at the next
          // refresh.
          clientListStale_ = true;
          clientsChanged.send();
        }
        return;
      }
      // Titles, user times and icons change often and say nothing the mirror keeps.
      if (auto it = clients_.find(ev->window); it != clients_.end() && readsProperty(ev->atom)) {
        // The old values stay readable until the next stack() or sync() loads the client again.
        it->second.loaded = false;
        clientsChanged.send();
      }
      return;
    }
    default: return;
  }
}

bool Tree::readsProperty(xcb_atom_t atom) {
  // The atoms are looked up once, on first use. WM_CLASS is among them, so a change of class
  // renews appName.
  if (clientAtoms_.empty())
    for (const char* name : kClientProperties) clientAtoms_.push_back(c_->atom(name));
  return std::find(clientAtoms_.begin(), clientAtoms_.end(), atom) != clientAtoms_.end();
}

void Tree::loadChildren(const std::vector<xcb_window_t>& ids) {
  xcb_connection_t* c = c_->xcb();
  std::vector<xcb_get_geometry_cookie_t> g;
  std::vector<xcb_get_window_attributes_cookie_t> a;
  // All requests go out before the first reply is awaited, so a batch waits for about one round
  // trip rather than two per window.
  for (auto id : ids) {
    g.push_back(xcb_get_geometry(c, id));
    a.push_back(xcb_get_window_attributes(c, id));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto geo = own(xcb_get_geometry_reply(c, g[i], nullptr));
    auto att = own(xcb_get_window_attributes_reply(c, a[i], nullptr));
    // A window can vanish between the request and its reply; it is then left out, and the callers
    // cope with an id that has no child.
    if (!geo || !att) continue;
    children_[ids[i]] =
        Child{ids[i], QRect(geo->x, geo->y, geo->width + 2 * geo->border_width, geo->height + 2 * geo->border_width),
              att->map_state == XCB_MAP_STATE_VIEWABLE, static_cast<bool>(att->override_redirect)};
  }
}

void Tree::unstack(xcb_window_t w) { std::erase(order_, w); }

void Tree::placeAbove(xcb_window_t w, xcb_window_t sibling) {
  // The next read replaces the whole order, so placing one window in a stale one is wasted work.
  if (orderStale_) return;
  // Taken out before the search, since erasing shifts the positions. With a, b, c from the bottom,
  // placing a above b leaves b, c and then gives b, a, c.
  unstack(w);
  if (sibling == XCB_WINDOW_NONE) {
    order_.insert(order_.begin(), w);
    return;
  }
  auto at = std::find(order_.begin(), order_.end(), sibling);
  if (at == order_.end()) {  // a sibling we never heard of: read the order again
    orderStale_ = true;
    return;
  }
  order_.insert(at + 1, w);
}

void Tree::restacked(xcb_window_t w, xcb_window_t sibling) {
  // An id without a child must not enter the order; our request can be for a window whose create
  // event has not been read yet.
  if (children_.count(w)) placeAbove(w, sibling);
}

const std::vector<Tree::Child>& Tree::stack() {
  c_->pump();
  if (orderStale_) {
    xcb_connection_t* c = c_->xcb();
    ++queries_;
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, c_->root()), nullptr));
    // orderStale_ stays set, so the next call tries again; until then the caller sees an empty
    // stack.
    if (!tree) {
      stack_.clear();
      return stack_;
    }
    childrenLoaded_ = true;
    orderStale_ = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // Known children keep the geometry and map state the events gave them; only new ids cost
    // requests.
    std::vector<xcb_window_t> unknown;
    for (int i = 0; i < n; ++i)
      if (!children_.count(kids[i])) unknown.push_back(kids[i]);
    if (!unknown.empty()) loadChildren(unknown);
    // Children that are gone without our noticing (a missed event) drop out here.
    if (children_.size() > static_cast<std::size_t>(n)) {
      std::unordered_map<xcb_window_t, Child> keep;
      for (int i = 0; i < n; ++i)
        if (auto it = children_.find(kids[i]); it != children_.end()) keep.emplace(*it);
      children_.swap(keep);
    }
    // The server lists children from the bottom up, the same direction as order_. Ids whose
    // details could not be read are left out.
    order_.clear();
    for (int i = 0; i < n; ++i)
      if (children_.count(kids[i])) order_.push_back(kids[i]);
  }
  // Refilled on each call, so a reference kept from an earlier call shows the new contents and
  // pointers to its elements may dangle.
  stack_.clear();
  stack_.reserve(order_.size());
  for (xcb_window_t w : order_)
    if (auto it = children_.find(w); it != children_.end()) stack_.push_back(it->second);
  // Comes after the children are settled, because it drops any frame that is not among them.
  refreshClients();
  return stack_;
}

void Tree::setOwn(xcb_window_t w, bool own) {
  // Looked up only for configure events: mapping, unmapping or destroying one of these windows
  // still sends stackChanged.
  if (own)
    own_[w] = true;
  else
    own_.erase(w);
}

void Tree::sync() {
  if (!childrenLoaded_) {  // the first look reads the whole tree
    stack();
    return;
  }
  c_->pump();
  refreshClients();
}

const Tree::Child* Tree::child(xcb_window_t id) const {
  auto it = children_.find(id);
  return it == children_.end() ? nullptr : &it->second;
}

xcb_window_t Tree::topLevelOf(xcb_window_t w) {
  // Tried from cheapest to dearest. Remembered frames and tops count only while they are still
  // root children, so an outdated one falls through to a new climb.
  if (children_.count(w)) return w;
  if (auto it = clients_.find(w); it != clients_.end() && it->second.frame && children_.count(it->second.frame))
    return it->second.frame;
  if (auto it = tops_.find(w); it != tops_.end() && children_.count(it->second)) return it->second;
  const xcb_window_t top = climb(w);
  // A failed climb is not cached, so the next call asks again.
  if (top) tops_[w] = top;
  return top;
}

xcb_window_t Tree::climb(xcb_window_t w) {
  xcb_connection_t* c = c_->xcb();
  // Each step is a round trip, and the depth limit bounds the cost. For a client inside a
  // decoration inside a frame, three queries end at the frame; a client directly under the root is
  // its own answer after one. Asked about the root, whose parent is 0, it returns the root.
  for (int depth = 0; depth < 8 && w; ++depth) {
    ++queries_;
    auto r = own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!r) return 0;
    if (r->parent == c_->root() || r->parent == 0) return w;
    w = r->parent;
  }
  return 0;
}

const Tree::Client* Tree::client(xcb_window_t id) const {
  auto it = clients_.find(id);
  return it == clients_.end() ? nullptr : &it->second;
}

const Tree::Client* Tree::clientOfFrame(xcb_window_t frame) const {
  auto it = frameToClient_.find(frame);
  return it == frameToClient_.end() ? nullptr : client(it->second);
}

void Tree::refreshClients() {
  if (clientListStale_) {
    clientListStale_ = false;
    auto list = c_->cardinals(c_->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    std::unordered_map<xcb_window_t, Client> next;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (auto id : list) {
      if (auto it = clients_.find(id); it != clients_.end()) {
        // A client that stays keeps its frame and loaded properties, so a changed list costs
        // property reads only for the newcomers.
        next.emplace(id, it->second);
      } else {
        // Events are selected before loadClients reads the properties: a change made after that
        // read is then reported, and none slips in between.
        xcb_change_window_attributes(c_->xcb(), id, XCB_CW_EVENT_MASK, &mask);
        next.emplace(id, Client{id});
      }
    }
    clients_.swap(next);
    // Built anew, since clients that left the list would otherwise keep their frames here.
    frameToClient_.clear();
    for (auto& [id, cl] : clients_)
      if (cl.frame) frameToClient_[cl.frame] = id;
  }
  std::vector<xcb_window_t> stale;
  for (auto& [id, cl] : clients_) {
    if (!cl.loaded) stale.push_back(id);
    if (cl.frame && !children_.count(cl.frame)) {
      frameToClient_.erase(cl.frame);
      cl.frame = 0;
    }
    if (!cl.frame) {
      // 0 when the climb fails; it is then tried again at each refresh until a frame is found.
      cl.frame = climb(id);
      if (cl.frame) frameToClient_[cl.frame] = id;
    }
  }
  if (!stale.empty()) loadClients(stale);
}

void Tree::loadClients(const std::vector<xcb_window_t>& ids) {
  xcb_atom_t atoms[kProps];
  for (int i = 0; i < kProps; ++i) atoms[i] = c_->atom(kClientProperties[i]);
  std::vector<xcb_get_property_cookie_t> cookies;
  for (auto id : ids)
    for (int i = 0; i < kProps; ++i) cookies.push_back(c_->propertyCookie(id, atoms[i], XCB_GET_PROPERTY_TYPE_ANY, 32));
  const xcb_atom_t tDesktop = c_->atom("_NET_WM_WINDOW_TYPE_DESKTOP"), tDock = c_->atom("_NET_WM_WINDOW_TYPE_DOCK"),
                   tDialog = c_->atom("_NET_WM_WINDOW_TYPE_DIALOG"), tUtility = c_->atom("_NET_WM_WINDOW_TYPE_UTILITY"),
                   tToolbar = c_->atom("_NET_WM_WINDOW_TYPE_TOOLBAR"), tMenu = c_->atom("_NET_WM_WINDOW_TYPE_MENU"),
                   tPopup = c_->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
                   tDropdown = c_->atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
                   tSplash = c_->atom("_NET_WM_WINDOW_TYPE_SPLASH"),
                   tNotification = c_->atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                   tTooltip = c_->atom("_NET_WM_WINDOW_TYPE_TOOLTIP"), tNormal = c_->atom("_NET_WM_WINDOW_TYPE_NORMAL");
  const xcb_atom_t sAbove = c_->atom("_NET_WM_STATE_ABOVE"), sBelow = c_->atom("_NET_WM_STATE_BELOW"),
                   sHidden = c_->atom("_NET_WM_STATE_HIDDEN"), sModal = c_->atom("_NET_WM_STATE_MODAL"),
                   sSticky = c_->atom("_NET_WM_STATE_STICKY"), sFull = c_->atom("_NET_WM_STATE_FULLSCREEN");
  for (std::size_t k = 0; k < ids.size(); ++k) {
    Client& cl = clients_[ids[k]];
    // Cookies lie window by window, nine each: the state (4) of the third window (k = 2) is cookie
    // 2 * 9 + 4 = 22. Each is asked for exactly once, as xcb gives out a reply a single time.
    auto v = [&](int i) { return c_->cardinals(cookies[k * kProps + i]); };
    const auto types = v(0);
    // Stays true when none of the named types is known; the type is then normal all the same.
    cl.typeSet = !types.empty();
    cl.type = Type::normal;
    for (auto t : types) {  // the first type we know wins
      Type found = Type::other;
      if (t == tNormal)
        found = Type::normal;
      else if (t == tDesktop)
        found = Type::desktop;
      else if (t == tDock)
        found = Type::dock;
      else if (t == tDialog)
        found = Type::dialog;
      else if (t == tUtility)
        found = Type::utility;
      else if (t == tToolbar)
        found = Type::toolbar;
      else if (t == tMenu || t == tPopup || t == tDropdown)
        found = Type::menu;
      else if (t == tSplash)
        found = Type::splash;
      else if (t == tNotification)
        found = Type::notification;
      else if (t == tTooltip)
        found = Type::tooltip;
      if (found != Type::other) {
        cl.type = found;
        break;
      }
    }
    const auto pid = v(1);
    cl.pid = pid.empty() ? 0 : pid[0];
    cl.strut = v(2);
    const auto plain = v(3);
    // The partial form counts only with its 12 values. Otherwise the plain form stands in if it
    // has at least 4, and a list too short in both is treated as no strut.
    if (cl.strut.size() < 12) cl.strut = plain.size() >= 4 ? plain : std::vector<std::uint32_t>{};
    const auto state = v(4);
    auto has = [&](xcb_atom_t a) { return std::find(state.begin(), state.end(), a) != state.end(); };
    cl.above = has(sAbove);
    cl.below = has(sBelow);
    cl.hidden = has(sHidden);
    cl.modal = has(sModal);
    cl.sticky = has(sSticky);
    cl.fullscreen = has(sFull);
    const auto transient = v(5);
    // Transient for the root names no particular parent, so it is stored as none.
    cl.transientFor = transient.empty() || transient[0] == c_->root() ? 0 : transient[0];
    const auto desk = v(6);
    // "All desktops" stays 4294967295 in the wider type and cannot be confused with -1, which
    // means the property is absent.
    cl.desktop = desk.empty() ? -1 : static_cast<std::int64_t>(desk[0]);
    const auto opacity = v(7);
    // The property runs over the full 32 bits: 0x80000000 gives about 0.5, and a window without it
    // is opaque.
    cl.opacity = opacity.empty() ? 1.0 : opacity[0] / 4294967295.0;
    const auto gtk = v(8);
    for (int i = 0; i < 4; ++i) cl.gtkExtents[i] = gtk.size() >= 4 ? gtk[i] : 0;
    // Needs cl.pid from above as its fallback, and reads WM_CLASS separately for each window.
    cl.appName = appNameOf(*c_, ids[k], cl.pid);
    // Set even if every property came back empty, so a client that just vanished is not read again
    // at each refresh.
    cl.loaded = true;
  }
}

}  // namespace bk::x11
