#pragma once
// Inside of the view kit: the nodes that take input, shared by the stage and the host.
#include "platform/ui/Node.h"

namespace bk::ui {

class TapNode : public Wrapper<TapNode> {
 public:
  std::function<void()> action;
  int count = 1;
  bool hitsSelf(Point) const override { return true; }
};

class HoverNode : public Wrapper<HoverNode> {
 public:
  std::function<void(bool)> onHover;
  bool hitsSelf(Point) const override { return true; }
};

class DragNode : public Wrapper<DragNode> {
 public:
  DragGesture gesture;
  bool hitsSelf(Point) const override { return true; }
};

class HelpNode : public Wrapper<HelpNode> {
 public:
  QString text;
};

class ContentShapeNode : public Wrapper<ContentShapeNode> {
 public:
  std::function<QPainterPath(Rect)> path;
  bool hitsSelf(Point p) const override { return path({0, 0, frame.w, frame.h}).contains(QPointF(p.x, p.y)); }
};

class HitTestingNode : public Wrapper<HitTestingNode> {
 public:
  bool on = true;
  bool hitTestingEnabled() const override { return on; }
};

class ShortcutNode : public Wrapper<ShortcutNode> {
 public:
  KeyboardShortcut shortcut = KeyboardShortcut::defaultAction;
};

class AccessibilityNode : public Wrapper<AccessibilityNode> {
 public:
  std::optional<QString> label;
  bool hidden = false;
  std::optional<AccessibilityChildren> element;
  std::optional<bool> selected;
};

// Options that apply to the text fields inside a modifier.
class FieldOptionNode : public Wrapper<FieldOptionNode> {
 public:
  std::function<void()> submit, escape;
  std::optional<Binding<bool>> focus;
  void mount(Mount& m) override;
};

class ButtonNode : public Wrapper<ButtonNode> {
 public:
  std::function<void()> action;
  View label;
  bool pressed = false, enabled = true;
  void mount(Mount& m) override;
  bool hitsSelf(Point) const override { return true; }
};

class ToggleNode : public NodeOf<ToggleNode> {
 public:
  QString label;
  Binding<bool> on;
  bool enabled = true;
  void mount(Mount& m) override;
  Size measure(Proposal, std::uint64_t) override;
  void draw(QPainter& p, Renderer& r) override;
  bool hitsSelf(Point) const override { return true; }
};

class SliderNode : public NodeOf<SliderNode> {
 public:
  Binding<double> value;
  double lo = 0, hi = 1;
  bool enabled = true;
  double knob() const;
  void mount(Mount& m) override;
  Size measure(Proposal p, std::uint64_t) override;
  void draw(QPainter& p, Renderer& r) override;
  bool hitsSelf(Point) const override { return true; }
  double valueAt(double x) const;
};

class TextFieldNode : public NodeOf<TextFieldNode> {
 public:
  QString placeholder;
  Binding<QString> text;
  QString shownText;             // the bound text when mounted
  Axis axis = Axis::horizontal;  // vertical: wraps, growing up to the line limit
  std::function<void()> submit, escape;
  std::optional<Binding<bool>> focus;
  bool enabled = true;
  bool covered = false;  // under an open popover: drawn by us, its widget hidden
  void mount(Mount& m) override;
  Size measure(Proposal p, std::uint64_t) override;
  std::optional<double> firstBaseline(Size) const override;
  void draw(QPainter& p, Renderer& r) override;
  bool hitsSelf(Point) const override { return true; }
  double lineHeight() const;
  int maxLines() const;
  // A line's height and ascent as the editor of several lines sets them.
  std::pair<double, double> editorLine() const;
  // The lines the text (or the placeholder) takes at a width, at most maxLines().
  int linesAt(double width) const;
};

// An anchor with content shown over the whole page while presented: the stage draws
// and hits the content after everything else, placed beside the anchor and moved
// to fit the page.
class PopoverNode : public NodeOf<PopoverNode> {
 public:
  Binding<bool> presented;
  Edge edge = Edge::bottom;  // the anchor's edge the content hangs from
  View content;
  Node* shown() const { return children.size() > 1 ? children[1].get() : nullptr; }
  void mount(Mount& m) override;
  Size measure(Proposal p, std::uint64_t pass) override;
  void layoutChildren(Size s, std::uint64_t pass) override;
  std::optional<double> firstBaseline(Size s) const override;
  void draw(QPainter& p, Renderer& r) override;
  std::vector<Node*> paintOrder() const override { return {children.front().get()}; }
  // Places the content in `page` (root coordinates), given the anchor's frame there.
  void placeContent(Rect anchor, Rect page, std::uint64_t pass);
};

class ScrollNode : public Wrapper<ScrollNode> {
 public:
  Axis axis = Axis::vertical;
  Stage* stage = nullptr;
  Size content;
  void mount(Mount& m) override;
  Size measure(Proposal p, std::uint64_t pass) override;
  void layoutChildren(Size s, std::uint64_t pass) override;
  void draw(QPainter& p, Renderer& r) override;
  bool clips() const override { return true; }
  double maxOffset() const;
};

}  // namespace bk::ui
