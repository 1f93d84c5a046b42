/*
 * Wraps a painting callback in a view that takes the proposed size, lets hits pass through and
 * restores the painter's state after each call.
 */
#include "platform/ui/Node.h"

namespace bk::ui {
namespace {

class DrawingNode : public NodeOf<DrawingNode> {
 public:
  std::function<void(QPainter&, Size, double)> paint;
  bool isLive = false;

  // An open dimension falls back to 10 points.
  Size measure(Proposal p, std::uint64_t) override { return {p.w.value_or(10), p.h.value_or(10)}; }
  bool hitTestingEnabled() const override { return false; }
  bool live() const override { return isLive; }
  void draw(QPainter& p, Renderer& r) override {
    if (!paint) return;
    p.save();
    paint(p, size(), r.scale);
    p.restore();
  }
};

}  // namespace

View Drawing(std::function<void(QPainter& painter, Size size)> draw, bool live) {
  auto n = std::make_shared<DrawingNode>();
  // An empty callback must not be wrapped: the wrapper would count as set and throw when called.
  if (draw) n->paint = [draw = std::move(draw)](QPainter& p, Size size, double) { draw(p, size); };
  n->isLive = live;
  return View(n);
}

View Drawing(std::function<void(QPainter& painter, Size size, double scale)> draw) {
  auto n = std::make_shared<DrawingNode>();
  n->paint = std::move(draw);
  return View(n);
}

}  // namespace bk::ui
