#pragma once
#include <QImage>
#include <QRectF>
#include <memory>
#include <optional>

#include "runtime/SnowPerches.h"

namespace bk {

class DecorationPanel;

// What the application asks of every decoration: to bring itself in line with the store.
// The one refresh after each change calls it; showing, hiding and every setting follow
// from what the store says at that moment.
//
// What one decoration offers another of its display is asked through this interface as
// well, so their folders never name each other; a decoration offering none says none.
class Decoration {
 public:
  virtual ~Decoration() = default;
  virtual void refresh() = 0;

  // Whether the display this copy serves is there: set before each refresh by whoever
  // made it. A copy whose display has gone hides (and is kept for its return).
  bool displayPresent = true;

  // The window others stand beside (Santa's presents and the gift pile by the tree).
  virtual std::shared_ptr<DecorationPanel> standingWindow() const { return nullptr; }
  // Where snow may settle on it (the tree's branches).
  virtual SnowPerches snowPerches() { return {}; }
  // The warm rectangle in which snow melts (the fire's), y up.
  virtual std::optional<QRectF> warmth() const { return std::nullopt; }
  // Its present picture at twice the point size (the tree, for the greeting card).
  virtual std::optional<QImage> likeness() const { return std::nullopt; }
};

}  // namespace bk
