#pragma once
// The pieces a window decoration puts on windows (a garland swag, a frost pane, a paper):
// one slot a window, kept by window id, for the first qualifying windows front to back.
// A reading of the windows keeps the slots of the windows it takes; the sweep at its end
// drops every other slot.
#include <cstdint>
#include <set>
#include <string>

namespace bk {

class WindowSlots {
 public:
  // How many windows are dressed: the front one alone, or the first six (three while the
  // computer saves power; correct once the reading has asked Power for a frame).
  static int limit(bool frontOnly = false);

  // While windows glide a reading comes 60 times a second, but the list changes far less
  // often. True when the window list, the limit and the look are as at the last whole
  // reading, made less than half a second ago: the reading need only tell whether each
  // glide has ended. What changes with time alone (a window taken for a popup at first, a
  // restack held back) waits at most that half second. False otherwise, noting them.
  bool unchanged(int limit, const std::string& look, double now);
  // The next reading is a whole one.
  void forget() { readVersion_ = 0; }

  // A reading starts: no window is taken yet.
  void begin() {
    kept_.clear();
    taken_ = 0;
  }
  bool full(int limit) const { return taken_ >= limit; }
  // Window `number` counts towards the limit and its slot is kept.
  void take(std::uint32_t number) {
    ++taken_;
    kept_.insert(number);
  }
  // A window that counts towards the limit but keeps no slot.
  void pass() { ++taken_; }
  // Drops from `pieces` (a map by window id) every slot not taken in this reading, handing
  // each to `gone` first.
  template <class Map, class Gone>
  void sweep(Map& pieces, Gone gone) const {
    for (auto it = pieces.begin(); it != pieces.end();) {
      if (kept_.count(it->first)) {
        ++it;
        continue;
      }
      gone(it->first, it->second);
      it = pieces.erase(it);
    }
  }

 private:
  std::set<std::uint32_t> kept_;
  int taken_ = 0;
  std::uint64_t readVersion_ = 0;
  int readLimit_ = 0;
  std::string readLook_;
  double readAt_ = 0;
};

}  // namespace bk
