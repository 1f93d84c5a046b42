#pragma once
// How each present of the pile looks and where it stands: its box and paper come from a
// hash of the gift's identifier, so a gift keeps its look across edits and launches; its
// place comes from its position in the shown list.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "store/DecorationOptions.h"
#include "store/Records.h"

namespace bk::gifts {

struct Spot {
  double across, up, size;  // in tree widths from the pile's centre line and foot line; size factor
  bool operator==(const Spot&) const = default;
};

struct Lid {
  double wide;                 // the box picture's width in its own units
  std::array<QPointF, 4> top;  // the lid's top face, from the picture's bottom left
};

inline const std::array<QString, 3> kShapes{"cube", "tall", "wide"};
inline const std::array<QString, 9> kPapers{"classic",   "holly",    "snowflake", "candy",     "plum",
                                            "evergreen", "midnight", "frost",     "peppermint"};

// The look number: h = h * 31 + each character of the upper-case identifier text, in
// wrapping 64-bit arithmetic, read as signed; its magnitude (the one value without one,
// -2^63, gives 2^63 itself, which unsigned arithmetic holds).
std::uint64_t number(const QUuid& id);
QString idText(const QUuid& id);
QString shapeOf(const QUuid& id);
QString paperOf(const QUuid& id);
// The picture of a gift in its state: plain until wrapped.
QString artOf(const QUuid& id, GiftStatus status);
const Lid& lid(const QString& shape);
Spot spot(int position);
double pileScale(GiftPileSize size);

// The gifts that stand in the pile: the real ones, the first 20 or 60.
std::vector<GiftItem> shown(const std::vector<GiftItem>& list, bool showAll);

// One present laid out in a pile `width` by `height` (the tree is width / 1.5 wide).
struct Placed {
  QString art, shape;
  QSizeF size;       // the layer's bounds
  QPointF position;  // its bottom centre, pile coordinates (y up)
  double z = 0;      // 0 for the back-most
  double up = 0;
};
// `natural` gives a picture's natural size (half its size in points), or none when missing.
using NaturalSize = std::function<std::optional<QSizeF>(const QString& art)>;
std::vector<Placed> layout(const std::vector<GiftItem>& shownGifts, QSizeF pile, GiftPileSize size,
                           const NaturalSize& natural);
// The bow of a bought present: its bounds and position inside a present `width` wide.
QRectF bowFrame(const QString& shape, double width);

}  // namespace bk::gifts
