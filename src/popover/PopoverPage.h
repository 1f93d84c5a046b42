#pragma once
#include <optional>

#include "store/Day.h"

namespace bk::popover {

// The page the popover shows, one at a time: home, the settings, the saved setups, or
// the page of one decoration (by its id).
struct PopoverPage {
  enum Kind { home, settings, setups, decoration };
  Kind kind = home;
  Day::Id day = Day::tree;  // on a decoration's page

  PopoverPage(Kind k = home) : kind(k) {}
  static PopoverPage of(Day::Id day) {
    PopoverPage p(decoration);
    p.day = day;
    return p;
  }
  // The decoration id the page edits: none for home, settings and setups.
  std::optional<Day::Id> editing() const { return kind == decoration ? std::optional<Day::Id>(day) : std::nullopt; }
  // One number for each page, to tell them apart in the page stack.
  int key() const { return kind == decoration ? day : -static_cast<int>(kind); }
  bool operator==(const PopoverPage&) const = default;
};

}  // namespace bk::popover
