#pragma once
#include <QPointF>
#include <memory>
#include <vector>

#include "store/DecorationOptions.h"

namespace bk {

class DecorationPanel;
class GradientLayer;
class Layer;
class Pacer;
class Timer;

// Makes registered decoration layers see-through in a soft circle around the pointer:
// faded to 28 % ("fade") or cleared ("clear") within 26 points, full again at 86. A
// layer carries its radial mask only while the pointer is within 86 points of its panel.
class SeeThrough {
 public:
  static SeeThrough& shared();
  // Registers once, when the decoration builds its panel; entries go with their panel or layer.
  void add(const std::shared_ptr<Layer>& layer, const std::shared_ptr<DecorationPanel>& panel);
  SeeThroughMode mode() const { return mode_; }
  void setMode(SeeThroughMode mode);

 private:
  struct Entry {
    std::weak_ptr<DecorationPanel> panel;
    std::weak_ptr<Layer> layer;
    std::shared_ptr<GradientLayer> mask;
    QPointF at{-1, -1};
    double reach = 0;
  };
  SeeThrough();
  void restart();
  void step(Timer&);
  static void removeMask(Entry& e);

  std::vector<Entry> entries_;
  QPointF lastPointer_{-1, -1};
  std::unique_ptr<Pacer> ticker_;
  SeeThroughMode mode_ = SeeThroughMode::off;
};

}  // namespace bk
