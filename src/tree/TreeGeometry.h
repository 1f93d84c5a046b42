#pragma once
// Where things sit on the desktop tree. Two coordinate systems serve every part
// of it: tree fractions (x of the view's width, y of its height from the bottom)
// and the 900 x 1260 reference picture the fixed parts were drawn in.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "store/StoreOptions.h"

namespace bk {

// One branch tip: it pivots on (x, y), rests at `rest` radians (counter-clockwise
// from pointing right) and is `length` of the view's width long.
struct Sprig {
  double x, y, rest, length;
  const char* art;
  static const std::vector<Sprig>& all();
};

// A dab of snow on the tree: centre in tree fractions, tilt in radians, width as a fraction of W.
struct SnowDab {
  double x, y, tilt, size;
  static const std::vector<SnowDab>& all();
  static const std::vector<SnowDab>& edges();
  static const std::vector<SnowDab>& everywhere();
};

namespace tree {

constexpr double kRefWidth = 900, kRefHeight = 1260;
constexpr double kAspect = 1.4;  // the view is this many times as high as it is wide

// The panel's size for a chosen tree size.
QSizeF panelSize(TreeSize size);

// A reference rectangle (y up from the bottom) in a view of `view` size.
QRectF fromReference(const QRectF& ref, QSizeF view);

// The fixed reference rectangles.
inline const QRectF kRibbonRef{150, 210, 600, 640};
inline const QRectF kPotRef{300, 20, 300, 190};
inline const QRectF kStarRef{300, 906, 300, 330};

// Whether a view point lies inside the tree's outline (where a dropped ornament stays).
bool insideOutline(QPointF p, QSizeF view);

// An ornament's side: 0.15 W, half as large again for a name ornament.
double ornamentSide(double width, bool named);

}  // namespace tree
}  // namespace bk
