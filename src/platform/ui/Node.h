#pragma once
// Inside of the view kit: the nodes a view description is made of. A page's
// description is mounted (components expanded, identities and environment
// resolved, animations carried over from the last tree), laid out, then drawn.
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <typeinfo>
#include <unordered_map>

#include "platform/ui/View.h"

namespace bk::ui {

class Recorder;
struct DisplayItem;

struct Interp {
  std::vector<double> from, to;
  double start = 0;
  Animation anim;
};

struct TransitionState {
  Transition transition;
  bool removal = false;
  double start = 0;
  Animation anim;
};

// One mount pass.
struct Mount {
  Stage* stage = nullptr;
  std::uint64_t epoch = 0;
  double now = 0;
  std::unordered_map<std::uint64_t, Node*>* old = nullptr;
  std::unordered_map<std::uint64_t, Node*> fresh;
  std::vector<std::optional<Animation>> animation;   // innermost last
  bool animated = true;                              // false: every change jumps
  std::vector<std::function<void()>> after;          // appear and change handlers
  std::vector<class FieldOptionNode*> fieldOptions;  // innermost last
  std::vector<Node*> fields, shortcuts;
  std::vector<class PopoverNode*> popovers;  // open ones, in drawing order
  std::vector<std::pair<std::uint64_t, std::function<void()>>> disappear;
  std::vector<std::function<void()>> appear;  // every appear handler of the tree
  bool hidden = false;                        // the window is hidden
  Node* findOld(std::uint64_t key) const {
    if (!old) return nullptr;
    auto it = old->find(key);
    return it == old->end() ? nullptr : it->second;
  }
  std::optional<Animation> currentAnimation() const {
    return !animated || animation.empty() ? std::nullopt : animation.back();
  }
};

// Drawing state shared by one pass.
struct Renderer {
  double now = 0;
  double scale = 1;         // device pixels per point at the root
  bool liveFields = false;  // text fields are widgets (not drawn by us)
  Stage* stage = nullptr;
  Recorder* recorder = nullptr;  // set while only recording what would be drawn
  // Recording: the canvas's last recording of the same tree, laid out alike, whose still
  // views are copied from it (`previousId` 0: none), and this recording's id.
  const std::vector<DisplayItem>* previous = nullptr;
  std::uint64_t previousId = 0, recordingId = 0;
  // Rendering: the area repainted (root points) and the recording it follows; a view
  // that recorded nothing there is not drawn, nor one whose items all come before
  // `coveredBefore`, an item that paints the whole area opaque.
  const QRegion* damage = nullptr;
  bool inBands = false;  // the clip is one band of the area repainted
  std::size_t coveredBefore = 0;
  const std::vector<DisplayItem>* items = nullptr;  // the recording's, for a view's bounds
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  virtual ~Node() = default;
  virtual NodePtr clone() const = 0;

  std::vector<NodePtr> children;
  std::vector<NodePtr> ghosts;  // removed children playing their way out
  std::optional<std::uint64_t> explicitId;
  std::uint64_t key = 0;
  std::shared_ptr<const Environment> env;
  Rect frame;  // in the parent's coordinates
  std::uint64_t mountEpoch = 0;

  // What the node drew in the recording `id`: its items, the state it was drawn in, and
  // the open groups' fingerprints after it.
  struct Recorded {
    std::uint64_t id = 0;
    std::uint64_t state = 0;
    std::size_t first = 0, last = 0;
    std::vector<std::uint64_t> groupsAfter;
    QRectF bounds;  // root points, once a rendering asked (they stay while replayed)
    bool boundsKnown = false;
    bool running = false;  // it moved then: the next recording draws it again
  };
  Recorded recorded;
  // runningIn's answer in the recording `runningAsked`.
  std::uint64_t runningAsked = 0;
  bool runningThen = false;
  // The stage and its version in which nothing of this node or below moved: nothing does
  // until the tree is mounted or laid out again (what has ended never starts again).
  const Stage* stillIn = nullptr;
  std::uint64_t stillAt = 0;

  // Animatable values: the model (target) and how it is being reached.
  std::vector<double> model;
  mutable std::shared_ptr<Interp> interp;
  std::shared_ptr<TransitionState> trans;

  // Layout, with a small memo per layout pass (stacks ask the same question often).
  Size sizeThatFits(Proposal p, std::uint64_t pass);
  void place(Rect r, std::uint64_t pass);
  virtual Size measure(Proposal p, std::uint64_t pass);
  virtual void layoutChildren(Size s, std::uint64_t pass);
  // Distance from the top to the first text baseline; nullopt: none inside.
  virtual std::optional<double> firstBaseline(Size s) const;

  virtual void mount(Mount& m);
  void mountChildren(Mount& m);
  virtual void draw(QPainter& p, Renderer& r);
  void drawChildren(QPainter& p, Renderer& r);
  void drawGhosts(QPainter& p, Renderer& r);
  // The children back to front, as they are drawn; hit testing walks it front to back.
  virtual std::vector<Node*> paintOrder() const;
  void drawChild(QPainter& p, Renderer& r, Node& c);
  // Records the node by copying its items from the last recording, when it stands still
  // and is drawn in the same `state` (Recorder::state) as then; false: it has to be drawn.
  bool replayed(Renderer& r, std::uint64_t state);
  // Transform applied about the node's own frame when it is drawn and hit.
  virtual QTransform transform(double now) const { return {}; }
  virtual double zIndex() const { return 0; }
  virtual bool isEmpty() const { return false; }
  virtual bool isSpacer() const { return false; }
  // Told by a stack holding it which way the stack runs (spacers, dividers).
  virtual void setStackAxis(Axis) {}
  // Whether a point (local coordinates) hits the node itself, children aside.
  virtual bool hitsSelf(Point p) const { return false; }
  virtual bool hitTestingEnabled() const { return true; }
  // Whether the node cuts its children (and their hit areas) to its frame.
  virtual bool clips() const { return false; }
  // Whether the node draws something new on every frame by itself (a timeline canvas).
  virtual bool live() const { return false; }
  // Whether its animatable values only move what it draws (an offset, a scale, a turn of
  // its transform), so that how far they carry it shows how much a change of them shows.
  virtual bool onlyMoves() const { return false; }

  std::vector<double> shown(double now) const;  // presentation of `model`
  // Whether an animation or transition of this node or below is still under way (with a
  // stage: skipping what a recording of it found still, see stillIn).
  bool running(double now, const Stage* stage = nullptr) const;
  // The same, asked while recording `r`: each node walks its children once a recording,
  // not once for every view above it that asks.
  bool runningIn(const Renderer& r);
  // Whether something of this node or below moves that comes to an end (a change's
  // animation, a transition, a live drawing), not only endless repeats.
  bool runningToAnEnd(double now, const Stage* stage = nullptr) const;
  // Whether a recording in this layout of `stage` found nothing of it moving.
  bool stillThrough(const Stage* stage) const;

  Node* child() const { return children.empty() ? nullptr : children.front().get(); }
  Size size() const { return {frame.w, frame.h}; }

 protected:
  // Whether an animation or transition of this node itself is under way; `endless` counts
  // repeats that never end.
  bool runningItself(double now, bool endless = true) const;
  // Starts an interpolation when the model changed in an animated mount.
  void carryAnimation(Mount& m, Node* old);

 private:
  std::uint64_t memoPass_ = 0;
  int memoCount_ = 0;
  Proposal memoP_[8];
  Size memoS_[8];
};

template <class T>
class NodeOf : public Node {
 public:
  NodePtr clone() const override { return std::make_shared<T>(static_cast<const T&>(*this)); }
};

// A node holding one child (modifiers).
template <class T>
class Wrapper : public NodeOf<T> {
 public:
  Size measure(Proposal p, std::uint64_t pass) override;
  void layoutChildren(Size s, std::uint64_t pass) override;
  std::optional<double> firstBaseline(Size s) const override;
};

template <class T>
Size Wrapper<T>::measure(Proposal p, std::uint64_t pass) {
  return this->child() ? this->child()->sizeThatFits(p, pass) : Size{};
}
template <class T>
void Wrapper<T>::layoutChildren(Size s, std::uint64_t pass) {
  if (this->child()) this->child()->place({0, 0, s.w, s.h}, pass);
}
template <class T>
std::optional<double> Wrapper<T>::firstBaseline(Size s) const {
  const Node* c = this->child();
  if (!c) return std::nullopt;
  auto b = c->firstBaseline(c->size());
  return b ? std::optional<double>(*b + c->frame.y) : std::nullopt;
}

// Wraps a view's node in a new modifier node.
template <class T, class... A>
View wrap(const View& v, A&&... args) {
  auto n = std::make_shared<T>(std::forward<A>(args)...);
  n->children.push_back(v.node());
  return View(n);
}

// The transition declared on a view or on the modifiers right under it.
bool findTransition(Node* n, Transition* out);

// Rendering helpers shared by the nodes.
QBrush brushFor(const Paint& paint, const Environment& env, Rect r);
QRectF qrect(Rect r);
// Offscreen picture of a node drawn at the painter's scale, with `margin` points
// around its frame; origin is returned through `topLeft` in local coordinates.
QImage renderOffscreen(Node& n, QPainter& p, Renderer& r, double margin, QPointF* topLeft, double* scale);

}  // namespace bk::ui
