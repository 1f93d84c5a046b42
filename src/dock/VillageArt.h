#pragma once
// The village's buildings: their size, lit windows, chimneys and clock at scale 1, in
// each building's own y-up coordinates with the origin at its bottom-left corner.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace bk {

struct VillageBuilding {
  struct Window {
    QString art;
    QRectF frame;  // the frame of its glow picture, which may reach past the outline
    QString kind;  // "home", "attic", "toys" or "cakes"
  };
  struct Clock {
    QPointF centre;
    double radius = 0;
  };
  QString art;
  QSizeF size;
  std::vector<Window> windows;
  std::vector<QPointF> chimneys;
  std::optional<Clock> clock;
};

struct VillageArt {
  static const std::map<QString, VillageBuilding>& buildings();
};

}  // namespace bk
