#pragma once
#include <QRectF>
#include <QSizeF>

namespace bk {

// The snowman panel's geometry for a stored size: the 520 x 470 yard scaled and centred
// on the panel's bottom edge, and the tray strip above it, which never shrinks below its
// size at 0.42 (so a small yard sits in a wider panel). Panel points, y up.
struct SnowmanLayout {
  explicit SnowmanLayout(double requestedScale);

  double scale;     // panel points per yard unit
  QSizeF size;      // of the panel and the yard view
  double yardLeft;  // left edge of the scaled yard inside the panel
  QRectF tray;

  QPointF toView(QPointF yard) const { return {yardLeft + yard.x() * scale, yard.y() * scale}; }
  QPointF toYard(QPointF view) const { return {(view.x() - yardLeft) / scale, view.y() / scale}; }
};

}  // namespace bk
