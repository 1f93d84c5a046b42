// Stacks, frames, padding, spacers and custom layouts.
#include <algorithm>
#include <numeric>

#include "platform/ui/Node.h"
#include "platform/ui/Stage.h"

namespace bk::ui {

namespace {

// Builds the layout nodes behind the view functions and modifiers and works out their sizes and
// positions. Measuring runs top down: a node's measure turns the proposal it gets into proposals
// for its children and combines their answers. Afterwards layoutChildren gets the final size, asks
// the children again with exact sizes and places them in the node's own coordinates. A proposal
// without a value on an axis asks for the ideal size there. The same pass number is handed down
// through all these calls. Stacks, groups and the other containers first run their children
// through flatten.
constexpr double kDefaultSpacing = 8;

class EmptyNode : public NodeOf<EmptyNode> {
 public:
  Size measure(Proposal, std::uint64_t) override { return {}; }
  // Stacks skip a child that reports empty, so it takes neither length nor spacing; a false If
  // leaves no double gap behind.
  bool isEmpty() const override { return true; }
};

class GroupNode : public NodeOf<GroupNode> {};

class SpacerNode : public NodeOf<SpacerNode> {
 public:
  // Without a value the spacer keeps at least kDefaultSpacing; an explicit 0 lets it vanish.
  std::optional<double> minLength;
  // While unset, the spacer grows on both axes.
  std::optional<Axis> axis;  // set by the stack holding it
  double min() const { return minLength.value_or(kDefaultSpacing); }
  bool isSpacer() const override { return true; }
  void setStackAxis(Axis a) override { axis = a; }
  Size measure(Proposal p, std::uint64_t) override {
    // No proposal counts as 0 and so gives the minimum, while an infinite one gives infinity. With
    // the default minimum, an offer of 3 gives 8 and an offer of 50 gives 50.
    auto along = [&](std::optional<double> v) { return std::max(min(), v.value_or(0)); };
    if (axis == Axis::horizontal) return {along(p.w), 0};
    if (axis == Axis::vertical) return {0, along(p.h)};
    return {along(p.w), along(p.h)};
  }
};

// Children of a stack with groups spliced in.
std::vector<NodePtr> flatten(const Children& c) {
  std::vector<NodePtr> out;
  for (const View& v : c) {
    if (!v.node()) continue;
    // A group with an explicit id stays one node, so the id keeps something to belong to. Splicing
    // goes one level deep, which is enough because Group has already flattened its own children.
    if (dynamic_cast<GroupNode*>(v.node().get()) && !v.node()->explicitId) {
      for (auto& g : v.node()->children) out.push_back(g);
    } else {
      out.push_back(v.node());
    }
  }
  return out;
}

class StackNode : public NodeOf<StackNode> {
 public:
  Axis axis = Axis::horizontal;
  double spacing = kDefaultSpacing;
  HAlign hAlign = HAlign::center;  // vertical stacks
  VAlign vAlign = VAlign::center;  // horizontal stacks

  double along(Size s) const { return axis == Axis::horizontal ? s.w : s.h; }
  double across(Size s) const { return axis == Axis::horizontal ? s.h : s.w; }
  std::optional<double> along(Proposal p) const { return axis == Axis::horizontal ? p.w : p.h; }
  std::optional<double> across(Proposal p) const { return axis == Axis::horizontal ? p.h : p.w; }
  Proposal make(std::optional<double> a, std::optional<double> c) const {
    return axis == Axis::horizontal ? Proposal{a, c} : Proposal{c, a};
  }

  // Sizes of the children for a proposal, SwiftUI's way: the least flexible child
  // is offered its share first; what it leaves is shared among the rest.
  std::vector<Size> sizes(Proposal p, std::uint64_t pass) {
    // Indexed like children; the entries of empty children keep the default size.
    std::vector<Size> out(children.size());
    std::vector<int> live;
    for (int i = 0; i < int(children.size()); ++i)
      if (!children[i]->isEmpty()) live.push_back(i);
    const auto total = along(p);
    // With no length to share out, each child takes its ideal length, spacers their minimum.
    if (!total) {
      for (int i : live) out[i] = children[i]->sizeThatFits(make(std::nullopt, across(p)), pass);
      return out;
    }
    std::vector<double> flex(children.size(), 0);
    for (int i : live) {
      const double lo = along(children[i]->sizeThatFits(make(0.0, across(p)), pass));
      const double hi = along(children[i]->sizeThatFits(make(infinity, across(p)), pass));
      // Flexibility is the range between the answers to a zero and an infinite offer: 0 for a
      // child of fixed length, infinite for a spacer.
      flex[i] = hi - lo;
    }
    // Spacers take only what the others leave: they come last, and until then
    // only their minimum lengths are held back.
    std::vector<int> order = live;
    // Order is non-spacers first, then higher priority, then less flexible. The sort is stable, so
    // children equal in all three are served in their order in the stack. This decides only who is
    // offered space first; positions still follow the children's own order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const bool sa = children[a]->isSpacer(), sb = children[b]->isSpacer();
      if (sa != sb) return sb;
      const double pa = priority(children[a].get()), pb = priority(children[b].get());
      if (pa != pb) return pa > pb;
      return flex[a] < flex[b];
    });
    double remaining = *total - gaps(int(live.size()));
    // Offers each child of one kind an equal part of what is left, then subtracts what it really
    // took. Example: length 100, spacing 8, a fixed 20, a flexible view and a spacer. The gaps
    // leave 84 and the spacer holds back 8, so the fixed view is offered 38 and takes 20; the
    // flexible one is offered 56 and takes it; the spacer gets the last 8.
    auto share = [&](bool spacers) {
      double heldBack = 0;
      int left = 0;
      for (int i : order) {
        if (children[i]->isSpacer() != spacers && children[i]->isSpacer())
          heldBack += along(children[i]->sizeThatFits(make(0.0, across(p)), pass));
        else if (children[i]->isSpacer() == spacers)
          ++left;
      }
      for (int i : order) {
        if (children[i]->isSpacer() != spacers) continue;
        // The division is sound because left counts the children of this kind still to be served,
        // this one included. The offer stops at 0 when fixed children have already overrun the
        // length.
        out[i] = children[i]->sizeThatFits(make(std::max(0.0, (remaining - heldBack) / left), across(p)), pass);
        remaining -= along(out[i]);
        --left;
      }
    };
    // Must run before the spacers' turn, which shares out whatever remaining holds after this
    // call.
    share(false);
    share(true);
    return out;
  }
  // Spacing goes between children only, so n is the number of children that are not empty.
  double gaps(int n) const { return n > 1 ? spacing * (n - 1) : 0; }
  static double priority(Node* n);

  // Cross-axis offsets of the children; for first-baseline alignment the offsets
  // put every baseline on the deepest one.
  std::vector<double> crossOffsets(const std::vector<Size>& s, double extent, double* needed,
                                   std::uint64_t pass) const {
    std::vector<double> off(children.size(), 0);
    if (axis == Axis::horizontal && vAlign == VAlign::firstBaseline) {
      double top = 0;
      std::vector<double> b(children.size(), 0);
      for (std::size_t i = 0; i < children.size(); ++i) {
        // This position is provisional; layoutChildren places the child again with its real
        // offset.
        children[i]->place({0, 0, s[i].w, s[i].h}, pass);  // baselines come from the laid-out child
        // A child without a baseline stands with its bottom edge on the line.
        b[i] = children[i]->firstBaseline(s[i]).value_or(s[i].h);
        top = std::max(top, b[i]);
      }
      double bottom = 0;
      for (std::size_t i = 0; i < children.size(); ++i) {
        // With baselines at 10 and 16 the offsets are 6 and 0, so both land on 16. Heights of 14
        // and 22 then need max(20, 22) = 22.
        off[i] = top - b[i];
        bottom = std::max(bottom, off[i] + s[i].h);
      }
      if (needed) *needed = bottom;
      return off;
    }
    double m = 0;
    for (std::size_t i = 0; i < children.size(); ++i) m = std::max(m, across(s[i]));
    if (needed) *needed = m;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const double e = needed ? m : extent;
      off[i] = axis == Axis::horizontal ? alignOffset(vAlign, e, s[i].h) : alignOffset(hAlign, e, s[i].w);
    }
    return off;
  }

  Size measure(Proposal p, std::uint64_t pass) override {
    const auto s = sizes(p, pass);
    double len = 0;
    int n = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
      if (!children[i]->isEmpty()) len += along(s[i]), ++n;
    len += gaps(n);
    double cross = 0;
    crossOffsets(s, 0, &cross, pass);
    return axis == Axis::horizontal ? Size{len, cross} : Size{cross, len};
  }

  void layoutChildren(Size size, std::uint64_t pass) override {
    // The shares are worked out anew, since the size given here can differ from the one measured.
    const auto s = sizes(Proposal::exactly(size), pass);
    double needed = 0;
    const bool baseline = axis == Axis::horizontal && vAlign == VAlign::firstBaseline;
    const auto off = crossOffsets(s, across(size), baseline ? &needed : nullptr, pass);
    double pos = 0;
    bool first = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Node& c = *children[i];
      if (c.isEmpty()) {
        // Still placed, at zero size, so that no frame from an earlier layout stays behind.
        c.place({0, 0, 0, 0}, pass);
        continue;
      }
      if (!first) pos += spacing;
      first = false;
      if (axis == Axis::horizontal)
        c.place({pos, off[i], s[i].w, s[i].h}, pass);
      else
        c.place({off[i], pos, s[i].w, s[i].h}, pass);
      pos += along(s[i]);
    }
  }
};

class PriorityNode : public Wrapper<PriorityNode> {
 public:
  double value = 0;
};

// Looks down through nodes with exactly one child, so a priority still counts when padding or a
// frame was put around it. The outermost value wins, and a node with no child or several ends the
// search with the default 0.
double StackNode::priority(Node* n) {
  for (; n; n = n->children.size() == 1 ? n->child() : nullptr)
    if (auto* p = dynamic_cast<PriorityNode*>(n)) return p->value;
  return 0;
}

View stack(Axis axis, double spacing, HAlign h, VAlign v, Children c) {
  auto n = std::make_shared<StackNode>();
  n->axis = axis;
  n->spacing = spacing;
  n->hAlign = h;
  n->vAlign = v;
  n->children = flatten(c);
  for (auto& ch : n->children) {
    // Only leaves are told the axis; a spacer wrapped in another node is passed over here.
    if (!ch->children.empty()) continue;
    // The list passed in (or a group's own list) and n->children account for two references. A
    // third means the leaf is held elsewhere, and setting the axis on it directly would change it
    // there too.
    if (ch.use_count() > 2) ch = ch->clone();  // a leaf shared with another stack
    ch->setStackAxis(axis);
  }
  return View(n);
}

class ZStackNode : public NodeOf<ZStackNode> {
 public:
  Alignment alignment;
  // Measured as any group: as large as its largest child.
  void layoutChildren(Size s, std::uint64_t pass) override {
    for (auto& c : children) {
      // Every child is offered the whole size, not what its siblings leave, and is aligned on its
      // own.
      const Size cs = c->sizeThatFits(Proposal::exactly(s), pass);
      c->place({alignOffset(alignment.h, s.w, cs.w), alignOffset(alignment.v, s.h, cs.h), cs.w, cs.h}, pass);
    }
  }
};

// overlay / background: the first child decides the size; the second is offered
// exactly that size and aligned in it.
class LayeredNode : public NodeOf<LayeredNode> {
 public:
  Alignment alignment;
  bool behind = false;
  // The second child has no say in the size, so adding an overlay or a background does not move
  // the views around it.
  Size measure(Proposal p, std::uint64_t pass) override { return children[0]->sizeThatFits(p, pass); }
  void layoutChildren(Size s, std::uint64_t pass) override {
    children[0]->place({0, 0, s.w, s.h}, pass);
    const Size cs = children[1]->sizeThatFits(Proposal::exactly(s), pass);
    children[1]->place({alignOffset(alignment.h, s.w, cs.w), alignOffset(alignment.v, s.h, cs.h), cs.w, cs.h}, pass);
  }
  std::optional<double> firstBaseline(Size) const override {
    const Node* c = children[0].get();
    // The child's baseline is measured from its own top, so its y in this node is added.
    auto b = c->firstBaseline(c->size());
    return b ? std::optional<double>(*b + c->frame.y) : std::nullopt;
  }
  std::vector<Node*> paintOrder() const override {
    if (behind) return {children[1].get(), children[0].get()};
    return {children[0].get(), children[1].get()};
  }
  void draw(QPainter& p, Renderer& r) override {
    drawGhosts(p, r);
    // Drawing follows paintOrder, which puts a background beneath the first child and an overlay
    // above it.
    for (Node* c : paintOrder()) drawChild(p, r, *c);
  }
};

class PaddingNode : public Wrapper<PaddingNode> {
 public:
  EdgeInsets in;
  Size measure(Proposal p, std::uint64_t pass) override {
    const double dx = in.leading + in.trailing, dy = in.top + in.bottom;
    Proposal cp;
    // An axis without a proposal stays without one, so the child still answers with its ideal
    // size. With 12 on both sides, a proposal of 100 offers the child 76; if it takes 50, the node
    // reports 74.
    if (p.w) cp.w = std::max(0.0, *p.w - dx);
    if (p.h) cp.h = std::max(0.0, *p.h - dy);
    const Size c = child()->sizeThatFits(cp, pass);
    return {std::max(0.0, c.w + dx), std::max(0.0, c.h + dy)};
  }
  void layoutChildren(Size s, std::uint64_t pass) override {
    const double w = std::max(0.0, s.w - in.leading - in.trailing), h = std::max(0.0, s.h - in.top - in.bottom);
    const Size c = child()->sizeThatFits(Proposal::exactly({w, h}), pass);
    // A child that takes less than the inner area stays at its top leading corner.
    child()->place({in.leading, in.top, c.w, c.h}, pass);
  }
};

class FrameNode : public Wrapper<FrameNode> {
 public:
  // For a fixed frame, idealW and idealH hold the exact sizes and the limits are not read.
  Frame f;
  bool fixed = false;  // frame(width:height:): exact sizes only
  Alignment alignment;

  static double clampOpt(double v, std::optional<double> lo, std::optional<double> hi) {
    if (lo && v < *lo) v = *lo;
    if (hi && v > *hi) v = *hi;
    return v;
  }
  static std::optional<double> childProposal(std::optional<double> p, std::optional<double> lo,
                                             std::optional<double> ideal, std::optional<double> hi) {
    // The ideal stands in only for a missing proposal. With neither, the child is asked for its
    // own ideal size, and the limits apply afterwards in result.
    if (!p) p = ideal;
    if (!p) return std::nullopt;
    return clampOpt(*p, lo, hi);
  }
  // A minimum lets the frame shrink to the proposal though the child is larger; a maximum lets it
  // grow to the proposal though the child is smaller. A child of 40 offered 300 gives 300 with an
  // infinite maximum and 200 with a maximum of 200. With a minimum of 50 alone, a child of 120
  // offered 100 gives 100. Without a proposal the child's size is just kept within the limits.
  static double result(double child, std::optional<double> cp, std::optional<double> lo, std::optional<double> hi) {
    double r = child;
    if (lo) r = std::max(*lo, std::min(r, cp.value_or(r)));
    if (hi) r = std::min(*hi, std::max(r, cp.value_or(r)));
    return r;
  }
  Proposal proposalFor(Proposal p) const {
    // An axis left out of a fixed frame passes the proposal through and later takes the child's
    // size.
    if (fixed) return {f.idealW ? f.idealW : p.w, f.idealH ? f.idealH : p.h};
    return {childProposal(p.w, f.minW, f.idealW, f.maxW), childProposal(p.h, f.minH, f.idealH, f.maxH)};
  }
  Size measure(Proposal p, std::uint64_t pass) override {
    const Proposal cp = proposalFor(p);
    const Size c = child()->sizeThatFits(cp, pass);
    if (fixed) return {f.idealW.value_or(c.w), f.idealH.value_or(c.h)};
    return {result(c.w, cp.w, f.minW, f.maxW), result(c.h, cp.h, f.minH, f.maxH)};
  }
  void layoutChildren(Size s, std::uint64_t pass) override {
    // A fixed frame offers its exact sizes again, whatever size it was given. A flexible one
    // offers the given size as it is, the limits having gone into it when it was measured.
    const Size c = child()->sizeThatFits(fixed ? proposalFor(Proposal::exactly(s)) : Proposal::exactly(s), pass);
    double y = alignOffset(alignment.v, s.h, c.h);
    // With a single child there is no other baseline to meet, so it sits at the top.
    if (alignment.v == VAlign::firstBaseline) y = 0;
    child()->place({alignOffset(alignment.h, s.w, c.w), y, c.w, c.h}, pass);
  }
};

class FixedSizeNode : public Wrapper<FixedSizeNode> {
 public:
  bool h = true, v = true;
  Size measure(Proposal p, std::uint64_t pass) override {
    // Dropping the proposal on an axis is what makes the child answer with its ideal size there.
    return child()->sizeThatFits({h ? std::nullopt : p.w, v ? std::nullopt : p.h}, pass);
  }
  void layoutChildren(Size s, std::uint64_t pass) override {
    const Size c =
        child()->sizeThatFits({h ? std::nullopt : std::optional(s.w), v ? std::nullopt : std::optional(s.h)}, pass);
    // A child larger than the node gets a negative offset and sticks out equally on both sides.
    child()->place({(s.w - c.w) / 2, (s.h - c.h) / 2, c.w, c.h}, pass);
  }
};

class FitsNode : public NodeOf<FitsNode> {
 public:
  bool horizontal = true, vertical = true;
  // Returns the first child whose ideal size fits on the checked axes, else the last one, so order
  // the children from most to least preferred. An axis without a proposal fits anything. Without
  // children the result is -1, which is why the callers test for that first.
  int chosen(Proposal p, std::uint64_t pass) {
    for (int i = 0; i < int(children.size()); ++i) {
      const Size ideal =
          children[i]->sizeThatFits({horizontal ? std::nullopt : p.w, vertical ? std::nullopt : p.h}, pass);
      // The small tolerance keeps rounding from rejecting a child at layout when the node was
      // given just the size that child asked for.
      const bool fitsW = !horizontal || !p.w || ideal.w <= *p.w + 1e-9;
      const bool fitsH = !vertical || !p.h || ideal.h <= *p.h + 1e-9;
      if (fitsW && fitsH) return i;
    }
    return int(children.size()) - 1;
  }
  // Set by layoutChildren and read by draw; until the first layout it is -1 and nothing is drawn.
  int shownIndex = -1;
  Size measure(Proposal p, std::uint64_t pass) override {
    if (children.empty()) return {};
    return children[chosen(p, pass)]->sizeThatFits(p, pass);
  }
  void layoutChildren(Size s, std::uint64_t pass) override {
    if (children.empty()) return;
    shownIndex = chosen(Proposal::exactly(s), pass);
    for (int i = 0; i < int(children.size()); ++i) {
      if (i != shownIndex) {
        // The children not chosen get an empty frame, and draw leaves them out.
        children[i]->place({0, 0, 0, 0}, pass);
        continue;
      }
      const Size c = children[i]->sizeThatFits(Proposal::exactly(s), pass);
      children[i]->place({(s.w - c.w) / 2, (s.h - c.h) / 2, c.w, c.h}, pass);
    }
  }
  void draw(QPainter& p, Renderer& r) override {
    if (shownIndex >= 0 && shownIndex < int(children.size())) drawChild(p, r, *children[shownIndex]);
  }
  bool hitsSelf(Point) const override { return false; }
};

class CustomLayoutNode : public NodeOf<CustomLayoutNode> {
 public:
  std::shared_ptr<CustomLayout> layout;
  // Kept from the current call so that the subviews handed to the layout measure and place within
  // the same pass.
  std::uint64_t pass = 0;
  Subviews subviews() {
    Subviews s;
    // A subview points to its node without owning it; the node's children keep it alive.
    for (auto& c : children) s.push_back(Subview{c.get(), pass});
    return s;
  }
  Size measure(Proposal p, std::uint64_t ps) override {
    pass = ps;
    return layout->sizeThatFits(p, subviews());
  }
  void layoutChildren(Size s, std::uint64_t ps) override {
    pass = ps;
    // Clears the frames first, so a child the custom layout does not place ends up with zero size
    // instead of an old position.
    for (auto& c : children) c->place({0, 0, 0, 0}, ps);
    layout->placeSubviews({0, 0, s.w, s.h}, Proposal::exactly(s), subviews());
  }
};

}  // namespace

Size Subview::sizeThatFits(Proposal p) const { return node->sizeThatFits(p, pass); }

// The given point is where the anchor of the view lands, its top left corner only for anchor (0,
// 0). A 30 by 10 view placed at (50, 20) with anchor (0.5, 0.5) has its corner at (35, 15).
void Subview::place(Point topLeft, Proposal p, UnitPoint anchor) const {
  const Size s = node->sizeThatFits(p, pass);
  node->place({topLeft.x - anchor.x * s.w, topLeft.y - anchor.y * s.h, s.w, s.h}, pass);
}

View Layout(std::shared_ptr<CustomLayout> layout, Children c) {
  auto n = std::make_shared<CustomLayoutNode>();
  n->layout = std::move(layout);
  n->children = flatten(c);
  return View(n);
}

// A default view holds an empty node, not a null one, so modifiers can wrap it like any other.
View::View() : node_(std::make_shared<EmptyNode>()) {}
View Empty() { return View(); }
// The view is built by the caller even when the condition is false; it is just not used.
View If(bool condition, const View& v) { return condition ? v : View(); }
View Group(Children c) {
  auto n = std::make_shared<GroupNode>();
  n->children = flatten(c);
  return View(n);
}
View Spacer(std::optional<double> minLength) {
  auto n = std::make_shared<SpacerNode>();
  n->minLength = minLength;
  return View(n);
}

View HStack(Children c) {
  return stack(Axis::horizontal, kDefaultSpacing, HAlign::center, VAlign::center, std::move(c));
}
View HStack(double s, Children c) { return stack(Axis::horizontal, s, HAlign::center, VAlign::center, std::move(c)); }
View HStack(VAlign a, double s, Children c) { return stack(Axis::horizontal, s, HAlign::center, a, std::move(c)); }
View VStack(Children c) { return stack(Axis::vertical, kDefaultSpacing, HAlign::center, VAlign::center, std::move(c)); }
View VStack(double s, Children c) { return stack(Axis::vertical, s, HAlign::center, VAlign::center, std::move(c)); }
View VStack(HAlign a, double s, Children c) { return stack(Axis::vertical, s, a, VAlign::center, std::move(c)); }

View ZStack(Children c, Alignment a) {
  auto n = std::make_shared<ZStackNode>();
  n->alignment = a;
  n->children = flatten(c);
  return View(n);
}

View ViewThatFits(Children c, bool horizontal, bool vertical) {
  auto n = std::make_shared<FitsNode>();
  n->horizontal = horizontal;
  n->vertical = vertical;
  n->children = flatten(c);
  return View(n);
}

View View::padding(unsigned edges, double l) const {
  EdgeInsets in;
  // edges is a set of bits, so one length can go to several edges at once; the rest keep their
  // default inset.
  if (edges & kTop) in.top = l;
  if (edges & kLeading) in.leading = l;
  if (edges & kBottom) in.bottom = l;
  if (edges & kTrailing) in.trailing = l;
  return padding(in);
}
View View::padding(EdgeInsets in) const {
  auto n = std::make_shared<PaddingNode>();
  n->in = in;
  n->children.push_back(node_);
  return View(n);
}
View View::frame(std::optional<double> w, std::optional<double> h, Alignment a) const {
  auto n = std::make_shared<FrameNode>();
  // Switches the node to exact sizes; a side without a value follows the content.
  n->fixed = true;
  n->f.idealW = w;
  n->f.idealH = h;
  n->alignment = a;
  n->children.push_back(node_);
  return View(n);
}
View View::frame(const Frame& f, Alignment a) const {
  auto n = std::make_shared<FrameNode>();
  n->f = f;
  n->alignment = a;
  n->children.push_back(node_);
  return View(n);
}
View View::fixedSize(bool h, bool v) const {
  auto n = std::make_shared<FixedSizeNode>();
  n->h = h;
  n->v = v;
  n->children.push_back(node_);
  return View(n);
}
View View::layoutPriority(double p) const {
  auto n = std::make_shared<PriorityNode>();
  n->value = p;
  n->children.push_back(node_);
  return View(n);
}
View View::overlay(const View& v, Alignment a) const {
  auto n = std::make_shared<LayeredNode>();
  n->alignment = a;
  // The order matters: LayeredNode takes its size and baseline from the first child, here the view
  // being modified.
  n->children = {node_, v.node()};
  return View(n);
}
View View::background(const View& v, Alignment a) const {
  auto n = std::make_shared<LayeredNode>();
  n->alignment = a;
  n->behind = true;
  n->children = {node_, v.node()};
  return View(n);
}
View View::background(Color c) const { return background(Fill(c)); }

}  // namespace bk::ui
