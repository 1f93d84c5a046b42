#pragma once
// One window's frost: a click-through panel right above the window holding the corner
// and edge frost (masked by the melt hole) over the fog layers.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/FrostController.h"

namespace bk {

class DecorationPanel;
class Layer;
class ReplicatorLayer;

struct FrostController::Pane {
  Pane();

  std::shared_ptr<DecorationPanel> panel;
  std::shared_ptr<Layer> root, frost;
  std::array<std::shared_ptr<Layer>, 4> corners;  // top-left, top-right, bottom-left, bottom-right
  std::array<std::shared_ptr<Layer>, 4> strips;   // top, bottom, left, right
  std::array<std::shared_ptr<ReplicatorLayer>, 4> runs;
  std::array<std::shared_ptr<Layer>, 4> tiles;
  std::shared_ptr<Layer> melt;
  std::array<std::shared_ptr<Layer>, 4> solids;
  std::shared_ptr<Layer> hole;
  std::shared_ptr<Layer> fog, fogHolder, fogMask, fogFill, growth, cover;
  std::vector<std::shared_ptr<Layer>> seeds;
  std::optional<QImage> wiped;      // half-size; opaque keeps the fog, cleared shows the window
  std::optional<QPointF> lastWipe;  // bitmap pixels, y down
  bool drawnOn = false;
  QRectF window;
  std::string look;
  std::optional<QPointF> meltedAt;
  bool meltDrawn = false;
};

}  // namespace bk
