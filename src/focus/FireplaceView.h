#pragma once
// The hearth: logs, embers, flames, glows and sparks drawn on a 400-point design
// square and scaled to the panel. burn() sets the burn-down look for the fuel left on
// the focus timer; the flames flicker from a loop of cached frames and the embers
// breathe as a repeating layer animation.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <utility>
#include <vector>

namespace bk {

class AdventStore;
class EmitterLayer;
class FlameLoop;
struct EmitterCell;
class Layer;

class FireplaceView {
 public:
  explicit FireplaceView(AdventStore& store);
  FireplaceView(const FireplaceView&) = delete;
  FireplaceView& operator=(const FireplaceView&) = delete;

  const std::shared_ptr<Layer>& layer() const { return root_; }
  // The layout pass: a new size lays every layer out again.
  void setSize(QSizeF size);
  void sync();
  void burn();
  void flicker();

  // The fraction of the focus time still left: 1 with no timer, 0 once it has run out.
  static double fuel(const AdventStore& store);

  // The layers, for tests.
  const std::shared_ptr<Layer>& fire() const { return fire_; }
  const std::shared_ptr<Layer>& logs() const { return logs_; }
  const std::shared_ptr<Layer>& charLayer() const { return char_; }
  const std::shared_ptr<Layer>& embers() const { return embers_; }
  const std::shared_ptr<Layer>& innerGlow() const { return innerGlow_; }
  const std::shared_ptr<Layer>& spill() const { return spill_; }
  const std::shared_ptr<FlameLoop>& flames() const { return flames_; }
  const std::shared_ptr<EmitterLayer>& sparks() const { return sparks_; }

 private:
  AdventStore& store_;
  std::shared_ptr<Layer> root_, embers_, logs_, char_, charShape_, innerGlow_, fire_;
  std::shared_ptr<FlameLoop> flames_;
  std::shared_ptr<EmitterLayer> sparks_;
  std::shared_ptr<EmitterCell> spark_;
  std::shared_ptr<Layer> spill_;
  QSizeF pictureSize_;  // the size the 700-unit pictures were loaded at
  // The parts of them held (700 units, y up): the embers', the logs', and each flame's with its picture.
  QRectF embersPart_, logsPart_;
  std::vector<std::pair<QImage, QRectF>> flameParts_;
};

}  // namespace bk
