#include "platform/x11/Stacking.h"

#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/StackedWindows.h"
#include "platform/WindowLevel.h"

namespace bk::x11 {

namespace {

// The top panel: a dock window that reserves the top edge, or lies along the top of the root.
bool isTopPanel(const Tree::Client& cl, const Tree::Child& frame) {
  if (cl.strut.size() >= 4 && cl.strut[2] > 0) return true;
  return frame.geometry.top() <= 0 && frame.geometry.width() > frame.geometry.height();
}

}  // namespace

Stacking* Stacking::shared() {
  static std::unique_ptr<Stacking> s = []() -> std::unique_ptr<Stacking> {
    Tree* t = Tree::shared();
    return t ? std::unique_ptr<Stacking>(new Stacking(t)) : nullptr;
  }();
  return s.get();
}

Stacking::Stacking(Tree* tree) : tree_(tree) {
  stackSub_ = tree_->stackChanged.connect([this] {
    if (!restacking_) soon();
  });
  levelledSub_ = StackedWindows::changed().connect([this] { soon(); });
}

Stacking::Entry* Stacking::find(xcb_window_t w) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [w](const Entry& e) { return e.window == w; });
  return it == entries_.end() ? nullptr : &*it;
}

void Stacking::add(xcb_window_t w, int level) {
  if (!find(w)) entries_.push_back(Entry{w, level, nextRank_++});
  tree_->setOwn(w, true);
}

void Stacking::remove(xcb_window_t w) {
  std::erase_if(entries_, [w](const Entry& e) { return e.window == w; });
  tree_->setOwn(w, false);
  for (Entry& e : entries_)
    if (e.anchor == w) e.mode = Panel::Ordering::out, e.anchor = 0;
}

void Stacking::setLevel(xcb_window_t w, int level) {
  if (Entry* e = find(w); e && e->level != level) {
    e->level = level;
    e->mode = Panel::Ordering::out;
    e->anchor = 0;
    e->rank = nextRank_++;
    e->placeAnew = true;
    if (e->visible) soon();
  }
}

void Stacking::setVisible(xcb_window_t w, bool visible) {
  if (Entry* e = find(w)) e->visible = visible;
}

void Stacking::setAlpha(xcb_window_t w, double alpha) {
  if (Entry* e = find(w)) e->alpha = alpha;
}

const Stacking::Entry* Stacking::entry(xcb_window_t w) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [w](const Entry& e) { return e.window == w; });
  return it == entries_.end() ? nullptr : &*it;
}

void Stacking::front(xcb_window_t w) {
  if (Entry* e = find(w)) {
    e->rank = nextRank_++;
    e->mode = Panel::Ordering::above;
    e->anchor = 0;
    e->placeAnew = false;
    soon();
  }
}

void Stacking::back(xcb_window_t w) {
  if (Entry* e = find(w)) {
    std::uint64_t low = e->rank;
    for (const Entry& o : entries_) low = std::min(low, o.rank);
    e->rank = low > 0 ? low - 1 : 0;
    e->mode = Panel::Ordering::below;
    e->anchor = 0;
    e->placeAnew = false;
    soon();
  }
}

void Stacking::orderRelative(xcb_window_t w, Panel::Ordering mode, xcb_window_t other) {
  if (Entry* e = find(w)) {
    e->mode = mode;
    e->anchor = other;
    e->rank = nextRank_++;
    e->placeAnew = false;
    soon();
  }
}

void Stacking::soon() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, [this] {
    pending_ = false;
    restack();
  });
}

void Stacking::restack() {
  if (restacking_) return;
  restacking_ = true;
  ++restacks_;
  const auto& stack = tree_->stack();  // bottom to top
  std::unordered_map<xcb_window_t, const Entry*> ours;
  for (const Entry& e : entries_)
    if (e.visible) ours[e.window] = &e;
  // With no window manager there is no client list, and nobody keeps levels but us: an
  // application's window is a root child of its own and counts as an ordinary window, and
  // our levelled windows (the popover) are kept in their place like panels of their level.
  const bool bare = tree_->clients().empty();
  std::vector<Entry> levelled;
  if (bare) {
    levelled.reserve(StackedWindows::all().size());
    for (const auto& [window, level] : StackedWindows::all()) {
      const xcb_window_t top = tree_->topLevelOf(window);
      const Tree::Child* child = top ? tree_->child(top) : nullptr;
      if (!child || !child->mapped || ours.count(top)) continue;
      Entry e;
      e.window = top;
      e.level = level;
      e.visible = true;
      levelled.push_back(e);
    }
    for (const Entry& e : levelled) ours[e.window] = &e;
  }

  // The others in their order, and where each band starts.
  std::vector<xcb_window_t> order;  // desired, bottom to top
  int deskTop = -1, normalTop = -1, dockTop = -1;
  int barTop = -1, panelLow = -1;  // the highest dock window not the top panel; the lowest top panel
  xcb_window_t lowPanel = 0;
  int othersTop = -1;  // the frontmost normal window of another program
  const std::int64_t self = getpid();
  std::unordered_map<xcb_window_t, xcb_window_t> below;  // our level-0 panels: the foreign window under them now
  xcb_window_t lastForeign = 0;
  for (const auto& child : stack) {
    if (ours.count(child.id)) {
      below[child.id] = lastForeign;
      continue;
    }
    lastForeign = child.id;
    order.push_back(child.id);
    const int i = static_cast<int>(order.size()) - 1;
    const Tree::Client* cl = tree_->clientOfFrame(child.id);
    if (!child.mapped) continue;
    if (!cl) {
      if (bare && !child.overrideRedirect && child.geometry.width() > 1 && child.geometry.height() > 1)
        normalTop = othersTop = i;
      continue;
    }
    if (cl->type == Tree::Type::desktop)
      deskTop = i;
    else if (cl->type == Tree::Type::dock) {
      dockTop = i;
      if (!isTopPanel(*cl, child))
        barTop = i;
      else if (panelLow < 0)
        panelLow = i, lowPanel = cl->id;
    } else
      normalTop = i;
    if (cl->type == Tree::Type::normal && cl->pid != self) othersTop = i;
  }
  if (normalTop < deskTop) normalTop = deskTop;
  auto indexOf = [&](xcb_window_t w) {
    auto it = std::find(order.begin(), order.end(), w);
    return it == order.end() ? -2 : static_cast<int>(it - order.begin());
  };

  // Our levelled windows that show: where they are, and their levels.
  std::vector<std::pair<int, int>> splits;  // (index in order, level)
  for (const auto& [window, level] : StackedWindows::all()) {
    if (bare) break;                                     // placed with the panels
    const xcb_window_t top = tree_->topLevelOf(window);  // from the mirror: no round trip
    const Tree::Child* child = top ? tree_->child(top) : nullptr;
    const int at = top ? indexOf(top) : -2;
    if (child && child->mapped && at >= 0) splits.emplace_back(at, level);
  }
  // A panel coming down to level 0 goes just under the active window (the window the
  // user works in stays in front). While one of our own windows is active (the popover),
  // or none is, it goes just under the frontmost window of another program: that is where
  // the user goes back to, and the panel must not stay over it.
  int underActive = std::max(othersTop - 1, deskTop);
  if (std::any_of(ours.begin(), ours.end(),
                  [](const auto& o) { return o.second->level == 0 && o.second->placeAnew; })) {
    const auto active =
        Connection::shared()->cardinals(Connection::shared()->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    const xcb_window_t top = active.empty() || !active[0] ? 0 : tree_->topLevelOf(active[0]);
    const Tree::Client* cl = top ? tree_->clientOfFrame(top) : nullptr;
    const int at = top ? indexOf(top) : -2;
    if (at >= 0 && at <= normalTop && !(cl && cl->pid == self)) underActive = std::max(at - 1, deskTop);
  }

  // Slots: for each foreign index, the panels that go right above it (-1: the bottom).
  std::map<int, std::vector<const Entry*>> bands;
  std::vector<const Entry*> anchored;
  for (auto& [w, e] : ours) {
    if (e->anchor) {
      anchored.push_back(e);
      continue;
    }
    int slot;
    if (e->level < 0)
      slot = deskTop;
    else if (e->level == 0 && e->placeAnew)
      slot = underActive;
    else if (e->level == 0)
      slot = e->mode == Panel::Ordering::above || !below.count(w) ? normalTop : indexOf(below[w]);
    else if (e->level < 20)
      slot = normalTop;
    else if (e->level < WindowLevel::mainMenu)
      slot = std::max(barTop, normalTop);
    else if (e->level < 25)
      slot = std::max(dockTop, normalTop);
    else
      slot = static_cast<int>(order.size()) - 1;
    for (const auto& [at, level] : splits) slot = e->level < level ? std::min(slot, at - 1) : std::max(slot, at);
    bands[slot].push_back(e);
  }
  // Panels between the dock's and the top panel's levels go over the dock and under the top
  // panel. A top panel stacked under the dock (their windows do not meet, so it never shows)
  // is asked of the window manager to come up over it: the next restack puts them between.
  if (panelLow >= 0 && panelLow < barTop && std::any_of(ours.begin(), ours.end(), [](const auto& o) {
        return o.second->level > 19 && o.second->level < WindowLevel::mainMenu;
      })) {
    const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(Connection::shared()->xcb(), lowPanel, XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(Connection::shared()->xcb());
  }
  // A level-0 panel ordered to the front, or placed anew, sits there from now on like any other window.
  for (Entry& e : entries_)
    if (e.visible && !e.anchor) {
      e.placeAnew = false;
      if (e.level == 0) e.mode = Panel::Ordering::out;
    }

  std::list<xcb_window_t> desired;
  auto place = [&](const std::vector<const Entry*>& v) {
    auto sorted = v;
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
      return a->level != b->level ? a->level < b->level : a->rank < b->rank;
    });
    for (const Entry* e : sorted) desired.push_back(e->window);
  };
  if (bands.count(-1)) place(bands[-1]);
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    desired.push_back(order[i]);
    if (bands.count(i)) place(bands[i]);
  }
  // Anchored panels go next to their anchor's top-level window, which may be one of ours
  // placed just now: each after its anchor, in the order they were asked, each just above
  // (below) the anchor, so the last asked ends nearest it, as if the calls had run one by
  // one. Anchors that are gone leave the panel on top of everything else.
  std::sort(anchored.begin(), anchored.end(), [](const Entry* a, const Entry* b) { return a->rank < b->rank; });
  while (!anchored.empty()) {
    // The first asked whose anchor is not itself waiting to be placed.
    auto waiting = [&](xcb_window_t w) {
      return std::any_of(anchored.begin(), anchored.end(), [w](const Entry* o) { return o->window == w; });
    };
    auto ready = std::find_if(anchored.begin(), anchored.end(),
                              [&](const Entry* e) { return e->anchor == e->window || !waiting(e->anchor); });
    if (ready == anchored.end()) ready = anchored.begin();  // anchored to each other: take them as asked
    const Entry* e = *ready;
    anchored.erase(ready);
    const xcb_window_t target = ours.count(e->anchor) ? e->anchor : tree_->topLevelOf(e->anchor);
    auto it = std::find(desired.begin(), desired.end(), target);
    if (it == desired.end() || target == e->window) {
      desired.push_back(e->window);
      continue;
    }
    if (e->mode == Panel::Ordering::above) ++it;
    desired.insert(it, e->window);
  }

  // Move ours where their neighbour below differs, bottom up; the others never move.
  std::vector<xcb_window_t> actual;
  for (const auto& child : stack) actual.push_back(child.id);
  xcb_connection_t* c = Connection::shared()->xcb();
  bool moved = false;
  xcb_window_t prev = 0;
  for (xcb_window_t w : desired) {
    if (ours.count(w)) {
      auto at = std::find(actual.begin(), actual.end(), w);
      const xcb_window_t actualPrev = (at == actual.begin() || at == actual.end()) ? 0 : *(at - 1);
      if (at != actual.end() && actualPrev != prev) {
        actual.erase(at);
        if (prev) {
          const std::uint32_t values[] = {prev, XCB_STACK_MODE_ABOVE};
          xcb_configure_window(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
          actual.insert(std::find(actual.begin(), actual.end(), prev) + 1, w);
          tree_->restacked(w, prev);
        } else {
          const std::uint32_t values[] = {XCB_STACK_MODE_BELOW};
          xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, values);
          actual.insert(actual.begin(), w);
          tree_->restacked(w, XCB_WINDOW_NONE);
        }
        moved = true;
        ++moves_;
      }
    }
    prev = w;
  }
  if (moved) xcb_flush(c);
  restacking_ = false;
}

}  // namespace bk::x11
