/*
 * Builds a tree of nodes from a root function, lays it out, draws it and passes pointer, wheel and
 * shortcut input to it. Changes only mark the tree stale; the next measure or layout mounts a new
 * one against the old and swaps the maps that point into it. What must outlive a node, such as
 * slots, scroll offsets and the pressed or hovered controls, is held by key. Drawing and hit
 * testing use the frames set by layout, so layout comes first. Open popovers are placed after the
 * page, drawn over it and asked first for pointer hits.
 */
#include "platform/ui/Stage.h"

#include <QLineF>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/Clock.h"
#include "platform/ui/Interaction.h"

namespace bk::ui {

namespace {
constexpr std::uint64_t kRootKey = 1;

}  // namespace

Stage::Stage() : invalidator_(std::make_shared<std::function<void()>>([this] { invalidate(); })) {}
Stage::~Stage() = default;

void Stage::setRoot(std::function<View()> root) {
  rootFn_ = std::move(root);
  invalidate();
}

void Stage::setEnvironment(const Environment& env) {
  env_ = env;
  invalidate();
}

void Stage::invalidate() {
  // The animation is noted before the dirty test, so one that comes with a later change still
  // counts; the last one wins. onInvalidate is called once until the next rebuild.
  if (auto a = currentAnimation()) pendingAnimation_ = a;
  if (dirty_) return;
  dirty_ = true;
  if (onInvalidate) onInvalidate();
}

void Stage::rebuild(bool animated) {
  Mount m;
  m.stage = this;
  m.epoch = ++epoch_;
  m.now = Clock::media();
  m.old = &current_;
  m.animated = animated;
  m.hidden = hidden_;
  ++version_;
  if (pendingAnimation_) m.animation.push_back(pendingAnimation_);
  // Cleared before the root function and mount run, so an invalidation made while they run asks
  // for another rebuild.
  dirty_ = false;
  pendingAnimation_.reset();
  preferredScheme_.reset();

  NodePtr next = rootFn_ ? rootFn_().node() : View().node();
  // The root function may hand back the very node now in place. A clone keeps the old tree and the
  // new one apart while mounting matches them.
  if (next == root_) next = next->clone();
  next->key = kRootKey;
  next->env = std::make_shared<Environment>(env_);
  next->mountEpoch = m.epoch;
  next->ghosts.clear();
  next->trans.reset();
  m.fresh[kRootKey] = next.get();
  next->mount(m);

  NodePtr previous = std::move(root_);  // keeps the old tree alive until here
  root_ = next;
  current_ = std::move(m.fresh);
  fields_ = std::move(m.fields);
  popovers_ = std::move(m.popovers);
  parents_.clear();
  std::vector<Node*> stack{root_.get()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (auto& c : n->children) {
      parents_[c.get()] = n;
      stack.push_back(c.get());
    }
  }
  // State of views that are gone is forgotten.
  for (auto it = slots_.begin(); it != slots_.end();) it = current_.count(it->first) ? std::next(it) : slots_.erase(it);
  for (auto it = scroll_.begin(); it != scroll_.end();)
    it = current_.count(it->first) ? std::next(it) : scroll_.erase(it);
  if (pressed_ && !current_.count(pressed_)) pressed_ = 0;

  previous.reset();
  std::vector<std::pair<std::uint64_t, std::function<void()>>> gone;
  // The handlers of vanished nodes are picked out before disappear_ is replaced, but run only once
  // the new tree and its maps are in place, so they see the new state.
  for (auto& d : disappear_)
    if (!current_.count(d.first) && !hidden_) gone.push_back(d);  // hidden: gone already
  disappear_ = std::move(m.disappear);
  appear_ = std::move(m.appear);
  for (auto& d : gone) d.second();
  for (auto& f : m.after) f();
}

void Stage::windowHidden() {
  if (hidden_) return;
  hidden_ = true;
  // A copy, since a handler may cause a rebuild that replaces disappear_. While hidden_ is set,
  // that rebuild runs none of these handlers a second time.
  const auto handlers = disappear_;
  for (auto& d : handlers) d.second();
}

void Stage::windowShown() {
  if (!hidden_) return;
  hidden_ = false;
  const auto handlers = appear_;
  for (auto& f : handlers) f();
}

Size Stage::measure(Proposal p) {
  if (dirty_) rebuild();
  return root_->sizeThatFits(p, ++pass_);
}

void Stage::layout(Size size) {
  if (dirty_ || !root_) rebuild();
  size_ = size;
  ++version_;
  const std::uint64_t pass = ++pass_;
  // The root may settle on another size than the window's and is then centred: 300 wide in 400
  // starts at 50.
  const Size s = root_->sizeThatFits(Proposal::exactly(size), pass);
  root_->place({(size.w - s.w) / 2, (size.h - s.h) / 2, s.w, s.h}, pass);
  // Needs the frames placed above. revealViews empties reveal_, so the repeated layout doesn't go
  // round again for the same keys.
  if (!reveal_.empty() && revealViews()) return layout(size);
  // Popovers go beside their anchors, inside the page; fields under them are drawn by us.
  for (PopoverNode* pop : popovers_) pop->placeContent(absoluteFrame(pop), {0, 0, size.w, size.h}, pass);
  const std::vector<Rect> over = popoverFrames();
  for (Node* n : fields_) {
    const Rect f = absoluteFrame(n);
    auto* field = static_cast<TextFieldNode*>(n);
    field->covered = std::any_of(over.begin(), over.end(), [&](const Rect& o) {
      return f.x < o.x + o.w && o.x < f.x + f.w && f.y < o.y + o.h && o.y < f.y + f.h;
    });
  }
}

bool Stage::revealViews() {
  bool moved = false;
  for (std::uint64_t key : std::exchange(reveal_, {})) {
    const Node* n = find(key);
    const Node* s = n;
    while (s && !dynamic_cast<const ScrollNode*>(s)) s = parentOf(s);
    if (!n || !s) continue;
    const auto* scroll = static_cast<const ScrollNode*>(s);
    const Rect view = absoluteFrame(n), port = absoluteFrame(s);
    const bool vertical = scroll->axis == Axis::vertical;
    const double start = vertical ? view.y - port.y : view.x - port.x;
    const double length = vertical ? view.h : view.w, extent = vertical ? port.h : port.w;
    double& off = scroll_[s->key];
    const double before = off;
    // Scrolls as little as needed. In a port 100 high, a view 20 high at 130 ends at 150 and moves
    // the offset by 50; one that starts before the port, or is longer than it, gets its start
    // lined up.
    if (start < 0 || length > extent)
      off += start;
    else if (start + length > extent)
      off += start + length - extent;
    off = std::clamp(off, 0.0, scroll->maxOffset());
    moved = moved || off != before;
  }
  return moved;
}

// The frames have the same order as popovers_, which popoverAt relies on for its index. Nodes in
// popovers_ were open when mounted, so their content is taken without a null test.
std::vector<Rect> Stage::popoverFrames() const {
  std::vector<Rect> out;
  for (PopoverNode* pop : popovers_) {
    const Node* c = pop->shown();
    const Rect a = absoluteFrame(pop);
    out.push_back({a.x + c->frame.x, a.y + c->frame.y, c->frame.w, c->frame.h});
  }
  return out;
}

PopoverNode* Stage::popoverAt(Point p) const {
  const std::vector<Rect> frames = popoverFrames();
  // Last first, because later popovers are drawn on top and a nested one comes after the one that
  // holds it.
  for (std::size_t i = frames.size(); i-- > 0;) {
    const Rect& f = frames[i];
    if (p.x >= f.x && p.y >= f.y && p.x < f.x + f.w && p.y < f.y + f.h) return popovers_[i];
  }
  return nullptr;
}

bool Stage::dismissPopover() {
  if (popovers_.empty()) return false;
  PopoverNode* pop = popovers_.back();
  if (pop->presented.set) pop->presented.set(false);
  return true;
}

void Stage::draw(QPainter& p, double scale, bool liveFields, std::optional<double> now, Recorder* recorder,
                 const Renderer* frames) {
  if (!root_) return;
  Renderer r;
  if (frames) {
    r.previous = frames->previous;
    r.previousId = frames->previousId;
    r.recordingId = frames->recordingId;
    r.damage = frames->damage;
    r.inBands = frames->inBands;
    r.coveredBefore = frames->coveredBefore;
    r.items = frames->items;
  }
  r.now = now.value_or(Clock::media());
  r.recorder = recorder;
  r.scale = scale;
  r.liveFields = liveFields;
  r.stage = this;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(root_->frame.x, root_->frame.y);
  root_->draw(p, r);
  p.restore();
  // Open popovers over everything else.
  for (PopoverNode* pop : popovers_) {
    // Only the anchor's position is used, so content beside a turned or scaled anchor is drawn
    // upright and at its own size.
    const Rect a = absoluteFrame(pop);
    p.save();
    p.translate(a.x, a.y);
    pop->drawChild(p, r, *pop->shown());
    p.restore();
  }
}

bool Stage::animating() const { return animating(Clock::media()); }
bool Stage::animating(double now) const { return root_ && root_->running(now, this); }
bool Stage::onlyRepeating(double now) const { return !root_ || !root_->runningToAnEnd(now, this); }

// Finds when the endless animations next need a frame: the first time from earliest at which a
// corner of a repeating node lies pixels device pixels from where it was at shown. Anything that
// changes by more than place needs its frame at earliest. The search covers one second.
double Stage::nextRepeatStep(double shown, double earliest, double scale, double pixels) const {
  // Where a node's own coordinates lie in its parent's at time `t`, as drawChild places it.
  const auto placed = [](const Node& n, double t) {
    return n.transform(t) * QTransform::fromTranslate(n.frame.x, n.frame.y);
  };
  // Each repeating node, with where its parent's coordinates lie in the root's, and its
  // own as drawn.
  struct Repeat {
    const Node* node;
    QTransform above, drawn;
  };
  std::vector<Repeat> repeats;
  bool changesMore = false;
  const std::function<void(const Node&, const QTransform&)> find = [&](const Node& n, const QTransform& above) {
    if (changesMore || n.stillThrough(this)) return;
    const QTransform here = placed(n, shown) * above;
    if (n.interp && n.interp->anim.repeats == 0) {
      changesMore = !n.onlyMoves();
      repeats.push_back({&n, above, here});
    }
    for (const NodePtr& c : n.children) find(*c, here);
  };
  if (root_) find(*root_, {});
  if (changesMore || repeats.empty()) return earliest;
  const auto carried = [&](double t) {
    double most = 0;
    for (const Repeat& r : repeats) {
      // The parents stay where they were at shown, so each node's own movement is measured alone.
      const QTransform then = placed(*r.node, t) * r.above;
      const double w = r.node->frame.w, h = r.node->frame.h;
      for (const QPointF corner : {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h)})
        most = std::max(most, QLineF(r.drawn.map(corner), then.map(corner)).length());
    }
    return most * scale;
  };
  // Looked for in steps finer than the display's frames. A repeat that turns back before
  // it gets that far (a swing at its end) is drawn where it turns: its whole reach shows.
  constexpr int kSteps = 240;
  double before = 0;
  for (int i = 0; i < kSteps; ++i) {
    // At 30 device pixels a second, with pixels 1 and earliest equal to shown, the limit is met
    // about 8 steps on, 1/30 of a second.
    const double t = earliest + double(i) / kSteps, now = carried(t);
    if (now >= pixels) return t;
    if (now < before) return t - 1.0 / kSteps;
    before = now;
  }
  return earliest + 1;
}

Node* Stage::find(std::uint64_t key) const {
  auto it = current_.find(key);
  return it == current_.end() ? nullptr : it->second;
}

Node* Stage::parentOf(const Node* n) const {
  auto it = parents_.find(n);
  return it == parents_.end() ? nullptr : it->second;
}

Rect Stage::absoluteFrame(const Node* n) const {
  QPointF origin(0, 0);
  const double now = Clock::media();
  // Goes up through the parents, mapping the origin at each: a node at (10, 5) in a parent at (20,
  // 30) is at (30, 35) when neither has a transform. Width and height stay the node's own,
  // whatever the transforms.
  for (const Node* c = n; c; c = parentOf(c)) {
    origin = c->transform(now).map(origin) + QPointF(c->frame.x, c->frame.y);
  }
  return {origin.x(), origin.y(), n->frame.w, n->frame.h};
}

std::shared_ptr<void>* Stage::slot(std::uint64_t key, int index) {
  auto& s = slots_[key];
  // Slots are made on demand. Growing the list may move it, so the pointer isn't to be kept past
  // the next call or a rebuild.
  if (int(s.v.size()) <= index) s.v.resize(index + 1);
  return &s.v[index];
}

// --- Input ---------------------------------------------------------------------

std::vector<Stage::Hit> Stage::hitPath(Point p) const {
  // Filled from the innermost node outwards, as each node is added after the child that was hit,
  // with the point in its own coordinates.
  std::vector<Hit> out;
  if (!root_) return out;
  const double now = Clock::media();
  std::function<bool(Node*, Point)> hit = [&](Node* n, Point q) {
    if (!n->hitTestingEnabled()) return false;
    const bool inside = q.x >= 0 && q.y >= 0 && q.x < n->frame.w && q.y < n->frame.h;
    if (n->clips() && !inside) return false;
    const std::vector<Node*> order = n->paintOrder();
    // Last painted is on top, so it is asked first; the first child hit ends the search.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Node* c = *it;
      if (c->isEmpty() || c->frame.w <= 0 || c->frame.h <= 0) {
        // A child flat in one direction only is still searched, since its children may reach
        // outside it.
        if (c->frame.w <= 0 && c->frame.h <= 0) continue;
      }
      QPointF local(q.x - c->frame.x, q.y - c->frame.y);
      const QTransform t = c->transform(now);
      if (!t.isIdentity()) local = t.inverted().map(local);
      if (hit(c, {local.x(), local.y()})) {
        out.push_back({n, q});
        return true;
      }
    }
    if (inside && n->hitsSelf(q)) {
      out.push_back({n, q});
      return true;
    }
    return false;
  };
  // An open popover takes every point inside it, whether its content hits there or not.
  if (PopoverNode* pop = popoverAt(p)) {
    const Rect a = absoluteFrame(pop);
    const Node* c = pop->shown();
    hit(pop->shown(), {p.x - a.x - c->frame.x, p.y - a.y - c->frame.y});
    return out;
  }
  hit(root_.get(), {p.x - root_->frame.x, p.y - root_->frame.y});
  return out;
}

template <class T>
T* Stage::innermost(const std::vector<Hit>& path, Point* local) const {
  for (const Hit& h : path)
    if (auto* t = dynamic_cast<T*>(h.node)) {
      if (local) *local = h.local;
      return t;
    }
  return nullptr;
}

void Stage::pointerMoved(Point p) {
  lastPointer_ = p;
  pointerInside_ = true;
  if (dragging_) {
    // Looked up by key on each move, since the setters called here can lead to a rebuild with new
    // nodes.
    if (Node* n = find(dragging_)) {
      const Rect f = absoluteFrame(n);
      const Point local{p.x - f.x, p.y - f.y};
      if (auto* s = dynamic_cast<SliderNode*>(n)) {
        if (s->value.set) s->value.set(s->valueAt(local.x));
      } else if (auto* d = dynamic_cast<DragNode*>(n)) {
        const double dist = std::hypot(p.x - dragStart_.x, p.y - dragStart_.y);
        // Once the distance is reached the drag stays on, even if the pointer comes back: with a
        // minimum of 10, moving by (6, 8) is enough.
        if (dragMoved_ || dist >= d->gesture.minimumDistance) {
          dragMoved_ = true;
          const Point start{dragStart_.x - f.x, dragStart_.y - f.y};
          if (d->gesture.onChanged) d->gesture.onChanged({start, local});
        }
      }
    }
  }
  // Hover: every hover node under the pointer is inside, the rest outside.
  const auto path = hitPath(p);
  std::vector<std::uint64_t> now;
  for (const Hit& h : path)
    if (auto* hv = dynamic_cast<HoverNode*>(h.node)) {
      now.push_back(hv->key);
      const bool entered = std::find(hovered_.begin(), hovered_.end(), hv->key) == hovered_.end();
      if (entered && hv->onHover) hv->onHover(true);
    }
  for (std::uint64_t k : hovered_)
    if (std::find(now.begin(), now.end(), k) == now.end())
      if (auto* hv = dynamic_cast<HoverNode*>(find(k)); hv && hv->onHover) hv->onHover(false);
  hovered_ = std::move(now);
}

void Stage::pointerLeft() {
  // pressed_ and dragging_ are left alone, so a drag can go on after the pointer has left.
  pointerInside_ = false;
  for (std::uint64_t k : hovered_)
    if (auto* hv = dynamic_cast<HoverNode*>(find(k)); hv && hv->onHover) hv->onHover(false);
  hovered_.clear();
}

void Stage::pointerPressed(Point p, int clicks) {
  // A press outside the open popovers closes them and does nothing else.
  if (!popovers_.empty() && !popoverAt(p)) {
    for (PopoverNode* pop : std::vector<PopoverNode*>(popovers_))
      if (pop->presented.set) pop->presented.set(false);
    return;
  }
  const auto path = hitPath(p);
  dragStart_ = p;
  dragMoved_ = false;
  // From the innermost node outwards, the first control takes the press. A disabled one takes it
  // too and does nothing, so the press doesn't fall through to a control around it.
  for (const Hit& h : path) {
    Node* n = h.node;
    const bool enabled = n->env ? n->env->enabled : true;
    if (auto* b = dynamic_cast<ButtonNode*>(n)) {
      if (!enabled) return;
      pressed_ = b->key;
      invalidate();
      return;
    }
    if (dynamic_cast<ToggleNode*>(n)) {
      if (!enabled) return;
      pressed_ = n->key;
      return;
    }
    if (auto* s = dynamic_cast<SliderNode*>(n)) {
      if (!enabled) return;
      dragging_ = s->key;
      if (s->value.set) s->value.set(s->valueAt(h.local.x));
      return;
    }
    if (auto* t = dynamic_cast<TapNode*>(n)) {
      if (!enabled) return;
      // A tap that wants 2 clicks lets a single one pass on to the nodes around it.
      if (t->count <= clicks) {
        pressed_ = t->key;
        return;
      }
    }
    if (dynamic_cast<DragNode*>(n)) {
      if (!enabled) return;
      dragging_ = n->key;
      return;
    }
  }
}

void Stage::pointerReleased(Point p) {
  const std::uint64_t pressed = std::exchange(pressed_, 0);
  const std::uint64_t dragging = std::exchange(dragging_, 0);
  if (dragging) {
    if (auto* d = dynamic_cast<DragNode*>(find(dragging)); d && dragMoved_ && d->gesture.onEnded) {
      const Rect f = absoluteFrame(d);
      d->gesture.onEnded({{dragStart_.x - f.x, dragStart_.y - f.y}, {p.x - f.x, p.y - f.y}});
    }
    return;
  }
  if (!pressed) return;
  Node* n = find(pressed);
  if (!n) return;
  // The action runs only when the pointer is let go over the same control.
  const auto path = hitPath(p);
  // Compared by key, as a rebuild since the press may have put new nodes in the tree.
  const bool over = std::any_of(path.begin(), path.end(), [&](const Hit& h) { return h.node->key == pressed; });
  if (auto* b = dynamic_cast<ButtonNode*>(n)) {
    invalidate();
    if (over && b->action) b->action();
  } else if (auto* t = dynamic_cast<ToggleNode*>(n)) {
    if (over && t->on.set) t->on.set(!t->on.get());
  } else if (auto* tap = dynamic_cast<TapNode*>(n)) {
    if (over && tap->action) tap->action();
  }
}

bool Stage::wheel(Point p, double dx, double dy) {
  // Every scroll view under the pointer, innermost first: a page scrolls wherever the
  // pointer rests on it, also over a gap between rows that takes no clicks.
  std::vector<ScrollNode*> under;
  if (!root_) return false;
  const double now = Clock::media();
  std::function<void(Node*, Point)> walk = [&](Node* n, Point q) {
    if (!n->hitTestingEnabled()) return;
    const bool inside = q.x >= 0 && q.y >= 0 && q.x < n->frame.w && q.y < n->frame.h;
    if (n->clips() && !inside) return;
    // Unlike hitPath, goes into every child, not just the topmost hit. Children come before the
    // node itself, which puts inner scroll views first.
    for (Node* c : n->paintOrder()) {
      QPointF local(q.x - c->frame.x, q.y - c->frame.y);
      const QTransform t = c->transform(now);
      if (!t.isIdentity()) local = t.inverted().map(local);
      walk(c, {local.x(), local.y()});
    }
    if (auto* s = dynamic_cast<ScrollNode*>(n); s && inside) under.push_back(s);
  };
  walk(root_.get(), {p.x - root_->frame.x, p.y - root_->frame.y});
  for (ScrollNode* s : under) {
    double& off = scroll_[s->key];
    const double before = off;
    // A positive dy lowers the offset: from 40, a dy of 15 gives 25. A view already at its end
    // doesn't move, and the next one outwards gets the turn.
    off = std::clamp(off - (s->axis == Axis::vertical ? dy : dx), 0.0, s->maxOffset());
    if (off == before) continue;
    if (size_.w > 0) layout(size_);
    if (onRepaint) onRepaint();
    return true;
  }
  return false;
}

bool Stage::shortcut(KeyboardShortcut k) {
  if (!root_) return false;
  std::vector<Node*> stack{root_.get()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (auto* s = dynamic_cast<ShortcutNode*>(n); s && s->shortcut == k) {
      // Follows the line of child() from the shortcut to its first button. If that one is
      // disabled, the search goes on for another node with the same keys.
      for (Node* c = s; c; c = c->child())
        if (auto* b = dynamic_cast<ButtonNode*>(c)) {
          if (b->enabled && b->action) {
            b->action();
            return true;
          }
          break;
        }
    }
    for (auto& c : n->children) stack.push_back(c.get());
  }
  return false;
}

QString Stage::tooltipAt(Point p) {
  for (const Hit& h : hitPath(p))
    if (auto* t = dynamic_cast<HelpNode*>(h.node)) return t->text;
  return {};
}

std::vector<QString> Stage::accessibilityLabels() const {
  std::vector<QString> out;
  std::function<void(const Node*)> walk = [&](const Node* n) {
    if (auto* a = dynamic_cast<const AccessibilityNode*>(n)) {
      if (a->hidden) return;
      // A label stands for everything inside the node, so nothing below it is listed; hidden drops
      // the node and its children.
      if (a->label) out.push_back(*a->label);
      if (a->label || a->element == AccessibilityChildren::ignore) return;
    }
    for (auto& c : n->children) walk(c.get());
  };
  if (root_) walk(root_.get());
  return out;
}

}  // namespace bk::ui
