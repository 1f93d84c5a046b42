#pragma once
// One reading of the window list seen as a stacking order: where each window stands, front
// to back, and which of them are this process's own.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/WindowSource.h"

namespace bk {

class WindowOrder {
 public:
  WindowOrder(const std::vector<WindowInfo>& list, std::int64_t self);

  // The window's index in the list, INT_MAX when it is not listed.
  int indexOf(std::uint32_t number) const;
  bool listed(std::uint32_t number) const { return place_.count(number) > 0; }
  // Whether another program's window stands at an index from `from` up to, not including, `to`.
  bool strangerBetween(int from, int to) const;
  // Window number to index, for the window dressing's questions.
  const std::map<std::uint32_t, int>& places() const { return place_; }

  // A main window of another program, seen and large enough to be dressed.
  static bool dressable(const WindowInfo& w, std::int64_t self);

 private:
  std::map<std::uint32_t, int> place_;
  std::vector<bool> own_;
};

}  // namespace bk
