// The pane: its layers, the corner and edge frost by amount, and the melt hole that
// follows the pointer.
#include "windows/FrostPane.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/Events.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/PictureLayer.h"
#include "store/AdventStore.h"

namespace bk {

namespace {
// In points: the hole is a square of 190 with the pointer at its middle, so kReach has to stay
// half of kHole.
constexpr double kHole = 190, kReach = 95, kRadius = 10;
}  // namespace

// Builds the layer tree once; layout() gives it sizes later, so the 40 by 40 panel is just a
// starting frame. The fog goes in before frostCells and so lies beneath the frost. The frost layer
// is never added to root: it serves as the source that layout() renders into cells.
FrostController::Pane::Pane()
    : root(Layer::make()),
      frost(Layer::make()),
      frostCells(Layer::make()),
      fog(Layer::make()),
      fogHolder(Layer::make()) {
  panel = DecorationPanel::make(QRectF(0, 0, 40, 40), true, 0);
  panel->staysWherePut = true;
  fog->setOpacity(0);
  fogHolder->addSublayer(fog);
  root->addSublayer(fogHolder);
  root->addSublayer(frostCells);
  for (std::size_t i = 0; i < 4; ++i) {
    strips[i] = Layer::make();
    strips[i]->setMasksToBounds(true);
    // Anchored at the middle of its top edge, so a strip turned about that point keeps its outer
    // side on the window's edge.
    strips[i]->setAnchorPoint(QPointF(0.5, 1));
    runs[i] = ReplicatorLayer::make();
    tiles[i] = pictureLayer("frost_edge");
    runs[i]->addSublayer(tiles[i]);
    strips[i]->addSublayer(runs[i]);
    frost->addSublayer(strips[i]);
  }
  for (auto& corner : corners) {
    corner = pictureLayer("frost_corner");
    corner->setAnchorPoint(QPointF(0, 1));
    frost->addSublayer(corner);
  }
  // The fog's fades are finite animations; 20 frames a second carries them.
  panel->setContentLayer(root, 1.0 / 20);
}

// The full rectangle and the rounded one overlap, and under QPainterPath's default odd-even rule
// only the four slivers outside the rounding are filled. DestinationOut then erases those. The
// radius is scaled to pixels: 10 points become 20 at scale 2.
void FrostController::Pane::roundCorners(QImage& picture, double scale) {
  QPainter g(&picture);
  g.setRenderHint(QPainter::Antialiasing);
  g.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  QPainterPath corners;
  const QRectF all(picture.rect());
  corners.addRect(all);
  corners.addRoundedRect(all, kRadius * scale, kRadius * scale);
  g.fillPath(corners, Qt::black);
}

std::vector<FrostController::Pane::Cell> FrostController::Pane::cut(const QImage& picture, Layer& holder, double h,
                                                                    double scale, bool keepEmpty) {
  // Walks a copy of the list, since removing a layer changes the holder's own.
  for (const auto& layer : std::vector(holder.sublayers())) layer->removeFromSuperlayer();
  std::vector<Cell> cells;
  // At scale 2 a cell is 160 pixels square; cells at the right and bottom are clipped to the
  // picture and may be smaller.
  const int side = std::max(16, static_cast<int>(std::lround(80 * scale)));
  for (int y = 0; y < picture.height(); y += side)
    for (int x = 0; x < picture.width(); x += side) {
      const QRect px = QRect(x, y, side, side).intersected(picture.rect());
      QImage piece = picture.copy(px);
      bool empty = !keepEmpty;
      // Stops at the first pixel that isn't fully clear. Pixels are read as QRgb, so the picture
      // must be in a 32-bit format with alpha.
      for (int row = 0; row < piece.height() && empty; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(piece.constScanLine(row));
        for (int col = 0; col < piece.width(); ++col)
          if (qAlpha(line[col]) != 0) {
            empty = false;
            break;
          }
      }
      if (empty) continue;
      auto layer = Layer::make();
      layer->setContentsGravity(ContentsGravity::Resize);
      layer->setContents(piece);
      // Pixels count down from the top and layers up from the bottom. With h 500 and scale 2, a
      // cell at y 160 and 160 high gets the frame y 500 - 320 / 2 = 340, 80 points high.
      layer->setFrame(
          QRectF(px.x() / scale, h - (px.y() + px.height()) / scale, px.width() / scale, px.height() / scale));
      holder.addSublayer(layer);
      cells.push_back({px, layer, keepEmpty ? QImage() : piece, false});
    }
  return cells;
}

// Moves the panel without redrawing, so the size must still be the one last laid out; a new size
// needs layout().
void FrostController::move(Pane& p, const QRectF& r) {
  p.window = r;
  p.panel->setFrame(r);
}

// Sizes the source layers, renders them to one bitmap, cuts that into cells and then brings the
// fog into line. The order matters, as each stage reads what the one before it set.
void FrostController::layout(Pane& p, const QRectF& r) {
  p.meltDrawn = false;
  p.window = r;
  if (p.panel->frame() != r) p.panel->setFrame(r);
  const double w = r.width(), h = r.height();
  const FrostAmount amount = store_.frostAmount();
  const double cap = amount == FrostAmount::light ? 130 : amount == FrostAmount::medium ? 170 : 220;
  const double t = amount == FrostAmount::light ? 0 : amount == FrostAmount::medium ? 30 : 48;
  // Keeps two corners on one edge from meeting, as each takes at most 0.42 of it. A medium 800 by
  // 500 window gives min(336, 210, 170) = 170, and the top-left corner, drawn at 0.6 of that, 102.
  const double c = std::min({0.42 * w, 0.42 * h, cap});
  Transaction::withoutActions([&] {
    const QRectF bounds(0, 0, w, h);
    p.root->setFrame(bounds);
    p.frost->setFrame(bounds);
    p.frostCells->setFrame(bounds);
    const std::array<QPointF, 4> cornerAt{QPointF(0, h), QPointF(w, h), QPointF(0, 0), QPointF(w, 0)};
    const std::array<QPointF, 4> mirror{QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)};
    for (std::size_t i = 0; i < 4; ++i) {
      const double s = i == 0 ? 0.6 * c : c;
      p.corners[i]->setTransform(Transform3D::identity());
      p.corners[i]->setBounds(QRectF(0, 0, s, s));
      p.corners[i]->setPosition(cornerAt[i]);
      p.corners[i]->setTransform(Transform3D::scale(mirror[i].x(), mirror[i].y()));
    }
    const std::array<QPointF, 4> edgeAt{QPointF(w / 2, h), QPointF(w / 2, 0), QPointF(0, h / 2), QPointF(w, h / 2)};
    const std::array<double, 4> turn{0, M_PI, M_PI / 2, -M_PI / 2};
    // The tile's length at band height t. At medium, 30 * 256 / 72 is about 106.7, so a 1200 point
    // edge takes 12 + 1 copies, the surplus being clipped by the strip. Light has t = 0, and the
    // floor of 1 keeps the later division by L from dividing by zero.
    const double L = std::max(1.0, t) * 256 / 72;
    for (std::size_t j = 0; j < 4; ++j) {
      const double length = j < 2 ? w : h;
      p.strips[j]->setHidden(amount == FrostAmount::light);
      p.strips[j]->setTransform(Transform3D::identity());
      p.strips[j]->setBounds(QRectF(0, 0, length, t));
      p.strips[j]->setPosition(edgeAt[j]);
      p.strips[j]->setTransform(Transform3D::rotation(turn[j], 0, 0, 1));
      p.runs[j]->setFrame(QRectF(0, 0, length, t));
      p.tiles[j]->setFrame(QRectF(0, 0, L, t));
      p.runs[j]->setInstanceCount(static_cast<int>(std::ceil(length / L)) + 1);
      p.runs[j]->setInstanceTransform(Transform3D::translation(L, 0));
    }
  });
  p.scale = p.panel->window().backingScale();
  Transaction::withoutActions([&] {
    QImage picture = renderImage(*p.frost, p.scale);
    Pane::roundCorners(picture, p.scale);
    p.cells = Pane::cut(picture, *p.frostCells, h, p.scale, false);
  });
  // New cells already show whole frost, so this just records that no hole is drawn. The next
  // meltUnderPointer() with the pointer in reach then differs from that and stamps it again.
  melt(p, std::nullopt);
  if (!fogged_) return;
  const double wipedWidth = p.wiped ? p.wiped->width() : 0;
  if (std::abs(wipedWidth - std::ceil(w / 2)) > 1) {
    fogOver(p, false);
    return;
  }
  Transaction::withoutActions([&] {
    for (const auto& l : {p.fogHolder, p.fog}) l->setFrame(p.root->bounds());
  });
}

// Panes within 95 points of the pointer get a hole, even when it is outside the window, since the
// hole's edge still reaches in. The others, and all of them once melting is switched off, get
// none, which restores their frost.
void FrostController::meltUnderPointer() {
  const QPointF at = pointer_;
  const bool melts = store_.frostMelts();
  for (auto& [n, pane] : panes_) {
    const QRectF frame = pane->panel->frame();
    if (melts && frame.adjusted(-kReach, -kReach, kReach, kReach).contains(at))
      melt(*pane, at - frame.topLeft());
    else
      melt(*pane, std::nullopt);
  }
}

void FrostController::melt(Pane& p, std::optional<QPointF> q) {
  // Nothing to do while the hole stays put. layout() clears meltDrawn so that new cells get past
  // this check.
  if (p.meltDrawn && q == p.meltedAt) return;
  p.meltDrawn = true;
  p.meltedAt = q;
  // The hole's square in the frost's device pixels: its picture's alpha decides how much
  // frost stays inside it.
  const double s = p.scale, h = p.root->bounds().height();
  // Turns the pane's y-up point into y-down pixels. For q (100, 400), h 500 and s 2, the square
  // starts at (10, 10) and is 380 wide.
  const QRectF hole = q ? QRectF((q->x() - kReach) * s, (h - q->y() - kReach) * s, kHole * s, kHole * s) : QRectF();
  const Art::Image art = q ? Art::picture("frost_hole") : nullptr;
  Transaction::withoutActions([&] {
    for (Pane::Cell& cell : p.cells) {
      const bool inside = !hole.isNull() && hole.intersects(QRectF(cell.pixels));
      if (!inside) {
        // Cells the hole has just left get their whole frost back; those it never touched aren't
        // repainted.
        if (cell.melted) cell.layer->setContents(cell.whole);
        cell.melted = false;
        continue;
      }
      // Starts from the whole frost each time, so earlier holes don't add up as the pointer moves.
      QImage shown = cell.whole.copy();
      if (art) {
        QPainter g(&shown);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        g.drawImage(hole.translated(-QPointF(cell.pixels.topLeft())), *art);
      }
      cell.layer->setContents(shown);
      cell.melted = true;
    }
  });
}

}  // namespace bk
