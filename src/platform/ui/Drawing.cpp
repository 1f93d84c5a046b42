#include "platform/ui/Node.h"

namespace bk::ui {
namespace {

class DrawingNode : public NodeOf<DrawingNode> {
 public:
  std::function<void(QPainter&, Size)> paint;
  bool isLive = false;

  Size measure(Proposal p, std::uint64_t) override { return {p.w.value_or(10), p.h.value_or(10)}; }
  bool hitTestingEnabled() const override { return false; }
  bool live() const override { return isLive; }
  void draw(QPainter& p, Renderer&) override {
    if (!paint) return;
    p.save();
    paint(p, size());
    p.restore();
  }
};

}  // namespace

View Drawing(std::function<void(QPainter& painter, Size size)> draw, bool live) {
  auto n = std::make_shared<DrawingNode>();
  n->paint = std::move(draw);
  n->isLive = live;
  return View(n);
}

}  // namespace bk::ui
