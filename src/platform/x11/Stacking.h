#pragma once
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/Panel.h"
#include "platform/x11/Tree.h"

namespace bk::x11 {

// Our own stacking manager. Panels are override-redirect windows the window manager
// never touches; this keeps each visible one in its band of the root's stacking order:
// below level 0 just above the desktop (the highest desktop-type window, else the bottom),
// level 0 among normal windows where it was last ordered (just under the active window
// when it comes to level 0 from another level), 1 to 19 above the highest normal window,
// 20 to 23 above the dock's window and under the top panel's (which the window manager is
// asked to raise when it lies under the dock), 24 above both, 25 and up at the very top;
// a panel ordered
// against another window stays just above or below it. Our other windows with a level
// (StackedWindows: the popover) split the bands: panels of a lower level stay under
// them, the others over them. It re-checks after every change of the stacking order, so
// a window raised over a floating panel is put back under it within one turn of the
// event loop. Orders asked during a turn are put in place together at the end of it, from
// the window tree's mirror (no round trip), and only panels out of place are moved;
// panels ordered against the same window keep the order they were asked in.
class Stacking {
 public:
  static Stacking* shared();  // nullptr without a display

  struct Entry {
    xcb_window_t window = 0;
    int level = 0;
    std::uint64_t rank = 0;  // within a level: higher is in front
    Panel::Ordering mode = Panel::Ordering::out;
    xcb_window_t anchor = 0;  // ordered just above/below this window
    bool visible = false;
    double alpha = 1;
    bool placeAnew = false;  // its level changed: it goes to its new band's place
  };

  void add(xcb_window_t w, int level);
  void remove(xcb_window_t w);
  void setLevel(xcb_window_t w, int level);
  void setVisible(xcb_window_t w, bool visible);
  void setAlpha(xcb_window_t w, double alpha);
  const Entry* entry(xcb_window_t w) const;
  void front(xcb_window_t w);  // front of its level
  void back(xcb_window_t w);   // back of its level
  void orderRelative(xcb_window_t w, Panel::Ordering mode, xcb_window_t other);
  // Puts every visible panel in place now (a request per panel out of place).
  void restack();
  std::size_t restacks() const { return restacks_; }
  std::size_t moves() const { return moves_; }  // restacking requests sent

 private:
  explicit Stacking(Tree* tree);
  Entry* find(xcb_window_t w);
  void soon();

  Tree* tree_;
  std::vector<Entry> entries_;
  std::uint64_t nextRank_ = 1;
  bool pending_ = false;
  bool restacking_ = false;
  std::size_t restacks_ = 0, moves_ = 0;
  Subscription stackSub_, levelledSub_;
};

}  // namespace bk::x11
