#pragma once
// One window's frost: a click-through panel right above the window holding the corner
// and edge frost over the fog. The frost is drawn once into cells and the melt hole
// stamped into the cells it covers, so a moving hole repaints only where it was and is.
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
  // A cell of a bitmap cut for showing: its device pixels (y down) and the layer showing it.
  struct Cell {
    QRect pixels;
    std::shared_ptr<Layer> layer;
    QImage whole;         // the frost of the cell without a hole
    bool melted = false;  // the hole is stamped into what the layer shows
  };

  Pane();
  // Cuts the pane's rounded corners out of a bitmap of it.
  static void roundCorners(QImage& picture, double scale);
  // `picture` (device pixels of a pane `h` points high) in cells about 80 points square,
  // as layers under `holder`; cells with nothing in them left out unless `keepEmpty`.
  static std::vector<Cell> cut(const QImage& picture, Layer& holder, double h, double scale, bool keepEmpty);

  std::shared_ptr<DecorationPanel> panel;
  std::shared_ptr<Layer> root;
  // The corners and bands as laid out, drawn into `cells` whenever the size or look changes.
  std::shared_ptr<Layer> frost;
  std::array<std::shared_ptr<Layer>, 4> corners;  // top-left, top-right, bottom-left, bottom-right
  std::array<std::shared_ptr<Layer>, 4> strips;   // top, bottom, left, right
  std::array<std::shared_ptr<ReplicatorLayer>, 4> runs;
  std::array<std::shared_ptr<Layer>, 4> tiles;
  std::shared_ptr<Layer> frostCells;
  std::vector<Cell> cells;
  double scale = 1;
  // The fog: its texture over the pane, masked by the growth of frost seeds and by the
  // wiped trails, drawn into cells under `fog` where it changes.
  struct Seed {
    QPointF at;  // y up
    double angle, begin;
    double drawn;  // the scale `growth` shows it at; below 0 before it is drawn
  };
  std::shared_ptr<Layer> fog, fogHolder;
  std::vector<Cell> fogCells;
  QImage fogTexture;  // device pixels, y down
  std::vector<Seed> seeds;
  double seedScale = 1, growsFrom = 0;
  std::optional<QImage> growth;     // quarter-size while the fog grows; its alpha keeps the fog
  double coverDrawn = -1;           // the cover's strength in `growth`
  std::optional<QImage> wiped;      // half-size; opaque keeps the fog, cleared shows the window
  bool trails = false;              // anything wiped since the fog came
  std::optional<QPointF> lastWipe;  // bitmap pixels, y down
  bool drawnOn = false;
  QRectF window;
  QRectF bounds;  // the window's, as the window list gives them
  std::string look;
  std::optional<QPointF> meltedAt;
  bool meltDrawn = false;
};

}  // namespace bk
