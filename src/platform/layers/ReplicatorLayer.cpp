/*
 * Keeps the settings of a layer repeated as copies and works out each copy's matrix. Setters go
 * through assign with the key's name, while key access reaches the same fields directly and leaves
 * unknown keys to Layer.
 */
#include "platform/layers/ReplicatorLayer.h"

namespace bk {

void ReplicatorLayer::setInstanceCount(int n) { assign(instanceCount_, std::max(0, n), "instanceCount"); }
void ReplicatorLayer::setInstanceTransform(const Transform3D& t) { assign(instanceTransform_, t, "instanceTransform"); }
void ReplicatorLayer::setInstanceDelay(double d) { assign(instanceDelay_, d, "instanceDelay"); }

Transform3D ReplicatorLayer::instanceMatrix(int k) const {
  Transform3D m;
  for (int i = 0; i < k; ++i) m = m * instanceTransform_;
  if (k == 0 || m.isIdentity()) return m;
  const double ax = bounds().x() + anchorPoint().x() * bounds().width();
  const double ay = bounds().y() + anchorPoint().y() * bounds().height();
  // The left factor applies first: the anchor point moves to the origin, the k steps act there,
  // then it moves back.
  return Transform3D::translation(-ax, -ay) * m * Transform3D::translation(ax, ay);
}

void ReplicatorLayer::copyInto(Layer& into) const {
  Layer::copyInto(into);
  auto& o = static_cast<ReplicatorLayer&>(into);
  o.instanceCount_ = instanceCount_;
  o.instanceTransform_ = instanceTransform_;
  o.instanceDelay_ = instanceDelay_;
}

// Self is const for reading and mutable for writing, so one key list serves both. An empty result
// means the key is not listed, unlike a false from use.
template <class Self, class Use>
std::optional<bool> ReplicatorLayer::withField(Self& self, std::string_view k, Use&& use) {
  if (k == "instanceTransform") return use(self.instanceTransform_);
  if (k == "instanceDelay") return use(self.instanceDelay_);
  return std::nullopt;
}

bool ReplicatorLayer::readKey(std::string_view k, LayerValue& out) const {
  if (k == "instanceCount") return out = double(instanceCount_), true;
  if (auto r = withField(*this, k, reading(out))) return *r;
  return Layer::readKey(k, out);
}

bool ReplicatorLayer::writeKey(std::string_view k, const LayerValue& v) {
  // The count arrives as a double and is cut to a whole number, at least 0: 2.9 becomes 2, -1
  // becomes 0.
  if (auto d = std::get_if<double>(&v); d && k == "instanceCount") return instanceCount_ = std::max(0, int(*d)), true;
  if (auto r = withField(*this, k, writing(v))) return *r;
  return Layer::writeKey(k, v);
}

}  // namespace bk
