#include "shell/Decorations.h"

#include <algorithm>

#include "runtime/Displays.h"

namespace bk {

Decorations::Decorations(AdventStore& store, std::function<std::optional<QRectF>()> menuFrame,
                         const std::vector<DecorationRow>& rows)
    : store_(store), menuFrame_(std::move(menuFrame)), rows_(rows) {
  makeDisplay(0);
}

// Later decorations hold on to earlier ones (the snow to its tree): they go first.
Decorations::~Decorations() {
  while (!made_.empty()) made_.pop_back();
}

void Decorations::makeDisplay(int displayIndex) {
  for (const DecorationRow& row : rows_) {
    if (displayIndex > 0 && !row.perDisplay) continue;
    for (int piece = 0; piece < row.pieces; ++piece) {
      const DecorationContext context{store_, displayIndex, piece,
                                      [this, displayIndex](Door::Id door) { return find(door, displayIndex); },
                                      menuFrame_};
      made_.push_back(Made{&row, displayIndex, piece, row.make(context)});
    }
  }
  displays_ = displayIndex + 1;
}

Decoration* Decorations::find(Door::Id door, int displayIndex) const {
  for (const Made& m : made_)
    if (m.row->door == door && m.displayIndex == displayIndex) return m.decoration.get();
  return nullptr;
}

void Decorations::refresh() {
  const int displays = std::max<int>(1, static_cast<int>(Displays::all().size()));
  while (displays_ < displays) makeDisplay(displays_);
  for (const DecorationRow& row : rows_)
    for (const Made& m : made_)
      if (m.row == &row) m.decoration->refresh();
}

}  // namespace bk
