/*
 * Describes the windows of an X screen by joining three sources: the window tree, the client data
 * read from the window manager, and our own panels' stacking entries. Listing and describing both
 * end in infoOf, which picks the source for one child of the root and drops what should not be
 * listed. Coordinates are turned from root pixels to points on the way out. The remaining calls
 * ask about, or act on, a single window by its id, and treat a missing connection or tree as no
 * answer.
 */
#include "platform/x11/X11WindowSource.h"

#include <unistd.h>
#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/WindowLevel.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Stacking.h"
#include "platform/x11/Tree.h"
#include "platform/x11/WindowIcon.h"

namespace bk::x11 {

namespace {

// A window's type decides before its state does: `above` is looked at only for types without a
// case of their own, so a dock stays on the dock level whether or not it is kept above.
int layerOf(const Tree::Client& c) {
  switch (c.type) {
    case Tree::Type::dock: return WindowLevel::dock;
    case Tree::Type::menu: return WindowLevel::popUpMenu;
    case Tree::Type::tooltip: return 200;
    case Tree::Type::notification: return WindowLevel::status;
    case Tree::Type::utility: return WindowLevel::floating;
    default: return c.above ? WindowLevel::floating : WindowLevel::normal;
  }
}

// Root pixels (top-left) to points from the primary screen's top left.
QRectF toPoints(const QRect& px) {
  Connection* c = Connection::shared();
  const double dpr = c ? c->pixelRatio() : 1.0;
  const QRectF primary = Coords::primary();
  // The pixel position is divided before the origin is taken off, as the origin is in points
  // already. At ratio 2 with the primary screen at x = 960, pixel 2000 becomes 1000 - 960 = 40.
  return {px.x() / dpr - primary.x(), px.y() / dpr - primary.y(), px.width() / dpr, px.height() / dpr};
}

// What a window without a window manager says of itself, read once: its class, process
// and name.
struct BareWindow {
  bool inputOutput = false;
  std::int64_t pid = 0;
  QString owner;
};

// The reference points into the cache. It survives later insertions, since unordered_map does not
// move its elements, but a later call may erase the entry, so use it at once. Needs a live shared
// connection.
const BareWindow& bareWindow(Tree& tree, xcb_window_t id) {
  static std::unordered_map<xcb_window_t, BareWindow> known;
  if (auto it = known.find(id); it != known.end()) return it->second;
  // Past 256 entries, windows that have left the tree are forgotten. This runs before the new
  // entry is added, so it cannot take away the one about to be returned.
  if (known.size() > 256) std::erase_if(known, [&tree](const auto& e) { return !tree.child(e.first); });
  Connection* c = Connection::shared();
  BareWindow w;
  auto* a = xcb_get_window_attributes_reply(c->xcb(), xcb_get_window_attributes(c->xcb(), id), nullptr);
  // No reply, as for a window already destroyed, leaves this false, and infoOf then skips the
  // window like an input-only one, which draws nothing.
  w.inputOutput = a && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
  std::free(a);
  if (w.inputOutput) {
    const auto pid = c->cardinals(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    w.pid = pid.empty() ? 0 : pid[0];
    w.owner = appNameOf(*c, id, w.pid);
  }
  return known.emplace(id, std::move(w)).first->second;
}

// The order of the checks matters: our own panels come first, then the window manager's clients,
// then windows nobody manages. With requireMapped off, unmapped and hidden windows are described
// too.
std::optional<WindowInfo> infoOf(Tree& tree, const Tree::Child& child, bool requireMapped) {
  if (requireMapped && !child.mapped) return std::nullopt;
  if (Stacking* s = Stacking::shared()) {
    if (const auto* e = s->entry(child.id)) {
      if (requireMapped && !e->visible) return std::nullopt;
      return WindowInfo{child.id, static_cast<std::int64_t>(getpid()), e->level, toPoints(child.geometry), e->alpha,
                        true};
    }
  }
  const Tree::Client* cl = tree.clientOfFrame(child.id);
  if (!cl) {
    // Windows one pixel wide or high are left out before anything is asked of the server.
    if (child.geometry.width() <= 1 || child.geometry.height() <= 1) return std::nullopt;
    // Another program's unmanaged window (a menu, a tooltip): listed above the windows.
    if (child.overrideRedirect)
      return WindowInfo{child.id, 0, WindowLevel::popUpMenu, toPoints(child.geometry), 1, false};
    // With no window manager there is no client list: a program's shown top-level window
    // is an ordinary window of its own.
    if (!tree.clients().empty()) return std::nullopt;
    const BareWindow& w = bareWindow(tree, child.id);
    // A window of this process that has no stacking entry is not reported as another program's.
    if (!w.inputOutput || w.pid == getpid()) return std::nullopt;
    return WindowInfo{child.id, w.pid, WindowLevel::normal, toPoints(child.geometry), 1, false, false, w.owner};
  }
  if (cl->type == Tree::Type::desktop || (requireMapped && cl->hidden)) return std::nullopt;
  QRect g = child.geometry;
  const auto* e = cl->gtkExtents;  // a client-side shadow is not part of the window
  // The extents come as left, right, top, bottom. A 1000 x 700 frame with 26, 26, 23, 29 shrinks
  // to 948 x 648. Extents that would use up the whole width or height are ignored, and the frame
  // is kept as it is.
  if (e[0] + e[1] < static_cast<std::uint32_t>(g.width()) && e[2] + e[3] < static_cast<std::uint32_t>(g.height()))
    g.adjust(e[0], e[2], -static_cast<int>(e[1]), -static_cast<int>(e[3]));
  return WindowInfo{cl->id, cl->pid, layerOf(*cl), toPoints(g), cl->opacity, false, cl->fullscreen, cl->appName};
}

}  // namespace

std::vector<WindowInfo> X11WindowSource::onScreen() {
  Tree* tree = Tree::shared();
  if (!tree) return {};
  const auto& stack = tree->stack();
  std::vector<WindowInfo> out;
  out.reserve(stack.size());
  // Walked from the end, because the tree keeps the topmost window last and callers expect it
  // first.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (auto info = infoOf(*tree, *it, true)) out.push_back(*info);
  return out;
}

// Results follow the order of `numbers`, but windows that are not found or not listable are left
// out, so match them by id and not by position.
std::vector<WindowInfo> X11WindowSource::describe(const std::vector<std::uint32_t>& numbers) {
  Tree* tree = Tree::shared();
  if (!tree) return {};
  tree->sync();
  std::vector<WindowInfo> out;
  bool looked = false;
  for (auto n : numbers) {
    const Tree::Client* cl = tree->client(n);
    // A managed window is looked up by its frame, which is the root's child; any other id is tried
    // as a root child itself.
    const Tree::Child* child = tree->child(cl ? cl->frame : n);
    if (!child && !looked) {  // a window we have not seen yet: read the tree once
      looked = true;
      // Both pointers are fetched again after the read. `looked` limits this to once per call,
      // however many ids are unknown.
      tree->stack();
      cl = tree->client(n);
      child = tree->child(cl ? cl->frame : n);
    }
    if (!child) continue;
    if (auto info = infoOf(*tree, *child, false)) out.push_back(*info);
  }
  return out;
}

// Only managed windows have hints. Types without a case, such as dock and desktop, come out as
// `other`.
std::optional<MainWindowHints> X11WindowSource::hints(std::uint32_t number) {
  Tree* tree = Tree::shared();
  if (!tree) return std::nullopt;
  tree->sync();
  const Tree::Client* cl = tree->client(number);
  if (!cl) return std::nullopt;
  using T = MainWindowHints::Type;
  T type = T::other;
  switch (cl->type) {
    case Tree::Type::normal: type = T::normal; break;
    case Tree::Type::dialog: type = T::dialog; break;
    case Tree::Type::utility: type = T::utility; break;
    case Tree::Type::toolbar: type = T::toolbar; break;
    case Tree::Type::menu: type = T::menu; break;
    case Tree::Type::splash: type = T::splash; break;
    case Tree::Type::notification:
    case Tree::Type::tooltip: type = T::notification; break;
    default: break;
  }
  return MainWindowHints{type, cl->modal, cl->transientFor};
}

std::optional<WindowIcon> X11WindowSource::icon(std::uint32_t number, int pixels) {
  Connection* c = Connection::shared();
  if (!c || !number) return {};
  // At most 4 MiB of items: the largest icon read is 1024 x 1024.
  const auto items = c->cardinals(c->propertyCookie(number, c->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 1u << 20));
  return iconFromItems(items.data(), items.size(), pixels);
}

bool X11WindowSource::seeThrough(std::uint32_t number) {
  Connection* c = Connection::shared();
  if (!c || !number) return false;
  xcb_connection_t* x = c->xcb();
  // Both requests go out before either reply is awaited, so the two answers cost about one round
  // trip. Without the shape extension the zero cookie is never read.
  const auto geometry = xcb_get_geometry(x, number);
  const auto input =
      c->hasShape() ? xcb_shape_get_rectangles(x, number, XCB_SHAPE_SK_INPUT) : xcb_shape_get_rectangles_cookie_t{0};
  auto* g = xcb_get_geometry_reply(x, geometry, nullptr);
  const bool alpha = g && g->depth == 32;
  std::free(g);
  bool noClicks = false;
  if (c->hasShape()) {
    auto* r = xcb_shape_get_rectangles_reply(x, input, nullptr);
    // An empty input region lets clicks through. A failed reply is not taken for an empty region.
    noClicks = r && xcb_shape_get_rectangles_rectangles_length(r) == 0;
    std::free(r);
  }
  return alpha || noClicks;
}

void X11WindowSource::activate(std::uint32_t number) {
  Connection* c = Connection::shared();
  if (!c || !number) return;
  // The request a pager sends (source 2): window managers honour it without the focus
  // stealing checks they apply to applications.
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = number;
  e.type = c->atom("_NET_ACTIVE_WINDOW");
  e.data.data32[0] = 2;
  e.data.data32[1] = XCB_CURRENT_TIME;
  // Sent to the root with the substructure masks, which is where a window manager listens for such
  // requests; the target is named inside the event.
  xcb_send_event(c->xcb(), 0, c->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  // No reply is awaited here, so without the flush the request could stay in the output buffer.
  xcb_flush(c->xcb());
}

}  // namespace bk::x11
