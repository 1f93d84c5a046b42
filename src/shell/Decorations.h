#pragma once
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/DecorationRegistry.h"

namespace bk {

class AdventStore;

// Every decoration of the registry, made for display 0 at once and for each further
// display the first time it is there (a copy then stays, hidden by its own refresh while
// its display is gone).
class Decorations {
 public:
  struct Made {
    const DecorationRow* row;
    int displayIndex;
    int piece;
    std::unique_ptr<Decoration> decoration;
  };

  Decorations(AdventStore& store, std::function<std::optional<QRectF>()> menuFrame,
              const std::vector<DecorationRow>& rows = decorationRows());
  ~Decorations();
  Decorations(const Decorations&) = delete;
  Decorations& operator=(const Decorations&) = delete;

  // Makes the copies the present displays lack, then refreshes every decoration row by
  // row, display 0 first.
  void refresh();
  const std::vector<Made>& all() const { return made_; }

 private:
  void makeDisplay(int displayIndex);
  Decoration* find(Door::Id door, int displayIndex) const;

  AdventStore& store_;
  std::function<std::optional<QRectF>()> menuFrame_;
  const std::vector<DecorationRow>& rows_;
  std::vector<Made> made_;  // in the order made
  int displays_ = 0;
};

}  // namespace bk
