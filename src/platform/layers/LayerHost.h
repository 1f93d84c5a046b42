#pragma once
#include <QImage>
#include <QRegion>
#include <memory>

#include "platform/layers/Layer.h"

namespace bk {

// The backing store of a panel that hosts a root layer. The host's space has its
// origin at the bottom left and y up (the one flip happens here); update() draws
// only what changed since the last frame and tells which pixels those were, so
// the panel repaints only while something changes and flushes only that area.
class LayerHost {
 public:
  LayerHost(QSizeF sizeInPoints, double scale);

  const std::shared_ptr<Layer>& rootLayer() const { return root_; }
  void setRootLayer(std::shared_ptr<Layer> root);
  void setSize(QSizeF sizeInPoints, double scale);
  QSizeF size() const { return size_; }
  double scale() const { return scale_; }

  // Brings the backing image up to the media time (Clock::media() when below 0)
  // and returns the device pixels repainted; empty when nothing changed.
  QRegion update(double mediaTime = -1);
  // Whether the next update may paint without any change to the tree: animations
  // are running or particles are alive.
  bool isAnimating() const { return animating_; }
  // Whether anything changed since the last update.
  bool needsUpdate() const;
  const QImage& image() const { return image_; }

 private:
  struct Collected {
    QRectF rect;
    bool changed = false;
  };
  Collected collect(const Layer& l, const Transform3D& parentWorld, double parentTime, bool record);
  Transform3D deviceTransform() const;
  void damage(const QRectF& r);

  std::shared_ptr<Layer> root_;
  QSizeF size_;
  double scale_;
  QImage image_;
  bool fullRepaint_ = true;
  bool animating_ = false;
  std::uint64_t seenSubtree_ = 0;
  std::vector<QRect> damage_;
  class LayerRenderer* renderer_ = nullptr;
};

}  // namespace bk
