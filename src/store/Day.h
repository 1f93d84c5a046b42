#pragma once
#include <optional>

namespace bk {

// The id of each of the 25 decorations: the number the calendar, the hidden and opened
// sets, `editingDay` and the pages use. The door a decoration hides behind is
// `AdventStore::doorNumber(id)`, which differs.
namespace Day {
enum Id : int {
  tree = 1,
  snow = 2,
  cursor = 3,
  wreath = 4,
  stockings = 5,
  countdown = 6,
  sleighs = 7,
  lights = 8,
  blanket = 9,
  mistletoe = 10,
  garland = 11,
  treeLights = 12,
  snowman = 13,
  village = 14,
  frost = 15,
  fireplace = 16,
  wrap = 17,
  dockGarland = 18,
  aurora = 19,
  gifts = 20,
  santa = 21,
  photoGarland = 22,
  gingerHouse = 23,
  treeTop = 24,
  morning = 25,
};

// The id a stored number names, if it names one (stored files keep the numbers).
constexpr std::optional<Id> fromNumber(long long n) {
  return n >= tree && n <= morning ? std::optional<Id>(Id(n)) : std::nullopt;
}
}  // namespace Day

}  // namespace bk
