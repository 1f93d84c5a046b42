#pragma once
// One window's garland: the band over the top edge (`along`) and the two corner pieces
// with their bows and hanging ends, each in its own click-through panel.
#include <QRectF>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/StoreOptions.h"
#include "windows/GarlandController.h"

namespace bk {

class DecorationPanel;
class Layer;
class ReplicatorLayer;
class ShadowedShape;

struct GarlandController::Swag {
  struct Piece {
    Piece();
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> root;
  };
  struct Clump {
    double across, up, size;
  };

  Swag();
  std::vector<std::shared_ptr<DecorationPanel>> panels() const { return {along.panel, left.panel, right.panel}; }

  double snowRaise = 0;
  Piece along;
  std::shared_ptr<ReplicatorLayer> rope;
  std::shared_ptr<Layer> tile;
  // Two rows of lights, each bulb its own layer so that only a bulb whose brightness
  // step changed is drawn again.
  std::shared_ptr<Layer> lightsA, lightsB;
  Piece left, right;
  std::shared_ptr<Layer> leftEnd, rightEnd, leftBow, rightBow;
  // The share of the end picture's width its greenery spans: the ends show only that,
  // centred on the hanging point, so a swing repaints about the greenery.
  double endShare = 1;
  std::optional<double> lastX;
  double speed = 0;
  double angle = 0;
  double drawnAngle = 0;  // the angle the ends were last drawn at
  double spin = 0;
  std::string look;
  QRectF window;  // null until laid out
  QRectF bounds;  // the window's, as the window list gives them
  std::shared_ptr<ShadowedShape> dusting;
  std::shared_ptr<ReplicatorLayer> specks;
  std::shared_ptr<Layer> speckTile;
  std::vector<Clump> clumps;
  double dust = 0;
  int dustDrawn = -1;
  double dustWidth = 0;
  std::optional<SnowDepth> dustDepth;
};

}  // namespace bk
