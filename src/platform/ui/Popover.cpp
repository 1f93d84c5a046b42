// Content shown over the page beside an anchor (menus, lists of choices).
#include <algorithm>

#include "platform/ui/Interaction.h"

namespace bk::ui {

namespace {
constexpr double kGap = 4;     // between the anchor and the content
constexpr double kMargin = 6;  // kept free at the page's edges
}  // namespace

void PopoverNode::mount(Mount& m) {
  const bool open = presented.get && presented.get();
  children.resize(1);
  if (open) children.push_back(content.node());
  if (open) m.popovers.push_back(this);  // before any popover inside it
  mountChildren(m);
  ghosts.clear();  // closed content leaves at once: it was drawn over the page, not in it
}

Size PopoverNode::measure(Proposal p, std::uint64_t pass) { return children.front()->sizeThatFits(p, pass); }

void PopoverNode::layoutChildren(Size s, std::uint64_t pass) {
  children.front()->place({0, 0, s.w, s.h}, pass);
  // The stage moves the content to its place once the whole page is laid out.
  if (Node* c = shown()) {
    const Size cs = c->sizeThatFits({}, pass);
    c->place({(s.w - cs.w) / 2, edge == Edge::top ? -kGap - cs.h : s.h + kGap, cs.w, cs.h}, pass);
  }
}

std::optional<double> PopoverNode::firstBaseline(Size s) const {
  const Node* a = children.front().get();
  auto b = a->firstBaseline(a->size());
  return b ? std::optional<double>(*b + a->frame.y) : std::nullopt;
}

void PopoverNode::draw(QPainter& p, Renderer& r) { drawChild(p, r, *children.front()); }

void PopoverNode::placeContent(Rect anchor, Rect page, std::uint64_t pass) {
  Node* c = shown();
  if (!c) return;
  const double w = c->frame.w, h = c->frame.h;
  const double above = anchor.y - kGap - h, below = anchor.y + anchor.h + kGap;
  const double top = page.y + kMargin, bottom = page.y + page.h - kMargin;
  // On the asked side when it fits, else on the other side when that fits, else kept inside.
  double y = edge == Edge::top ? above : below;
  if (edge == Edge::top && y < top && below + h <= bottom) y = below;
  if (edge != Edge::top && y + h > bottom && above >= top) y = above;
  y = std::max(top, std::min(y, bottom - h));
  double x = anchor.x + (anchor.w - w) / 2;
  x = std::max(page.x + kMargin, std::min(x, page.x + page.w - kMargin - w));
  // The anchor's own frame is at (anchor.x, anchor.y) in page coordinates.
  c->place({x - anchor.x, y - anchor.y, w, h}, pass);
}

}  // namespace bk::ui
