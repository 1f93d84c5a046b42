#pragma once
// Every decoration the application shows, one row each: its door, how it is made, and
// whether each further display gets a copy. The application walks the rows to make,
// refresh and copy decorations and names none of them itself.
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/Decoration.h"
#include "store/Door.h"

namespace bk {

class AdventStore;

// What a decoration is handed when it is made.
struct DecorationContext {
  AdventStore& store;
  int displayIndex = 0;  // 0, or the further display a copy serves
  int piece = 0;         // which of its row's pieces on that display
  // A decoration of the same display made by an earlier row (the tree the snow settles
  // on, the fire that warms the snow and the snowman); null when there is none.
  std::function<Decoration*(Door::Id)> made;
  // The popover's frame, y up; none while it is closed.
  std::function<std::optional<QRectF>()> menuFrame;

  template <class T>
  T* find(Door::Id id) const {
    return dynamic_cast<T*>(made(id));
  }
};

struct DecorationRow {
  Door::Id door;
  const char* name;
  bool perDisplay;  // a copy on each further display
  int pieces;       // made this many times on each display (the four wreaths)
  std::unique_ptr<Decoration> (*make)(const DecorationContext&);
};

// In the order they are made and refreshed: a row comes after the rows it is handed.
const std::vector<DecorationRow>& decorationRows();

}  // namespace bk
