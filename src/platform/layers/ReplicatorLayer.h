#pragma once
#include "platform/layers/Layer.h"

namespace bk {

// Draws its sublayers `instanceCount` times; copy k is moved by the instance
// transform applied k times (about the layer's anchor point) and runs its
// animations `instanceDelay` x k seconds behind the first.
class ReplicatorLayer : public Layer {
 public:
  static std::shared_ptr<ReplicatorLayer> make() { return std::shared_ptr<ReplicatorLayer>(new ReplicatorLayer()); }
  int instanceCount() const { return instanceCount_; }
  void setInstanceCount(int n);
  const Transform3D& instanceTransform() const { return instanceTransform_; }
  void setInstanceTransform(const Transform3D& t);
  double instanceDelay() const { return instanceDelay_; }
  void setInstanceDelay(double d);

  // The matrix copy k's sublayers are drawn with, in this layer's coordinates.
  Transform3D instanceMatrix(int k) const;

 protected:
  ReplicatorLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new ReplicatorLayer()); }
  void copyInto(Layer& into) const override;
  bool readKey(std::string_view key, LayerValue& out) const override;
  bool writeKey(std::string_view key, const LayerValue& v) override;

 private:
  template <class Self, class Use>
  static std::optional<bool> withField(Self& self, std::string_view k, Use&& use);
  int instanceCount_ = 1;
  Transform3D instanceTransform_;
  double instanceDelay_ = 0;
};

}  // namespace bk
