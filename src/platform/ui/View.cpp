// Environment, interaction, identity and life-cycle modifiers; components.
#include "platform/ui/View.h"

#include <QHash>

#include "platform/RunLoop.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "platform/ui/Text.h"

namespace bk::ui {

namespace {

// Wraps views in nodes that carry a modifier's argument and act on it when the page is mounted. A
// modifier normally returns a new node over the old view, though a Text may take the change
// directly. On mount a node adjusts the environment, builds a component's body or queues callbacks
// on the Mount, then goes on to its children. The appear, reveal, change and animation nodes look
// up the old node under their key to tell what is new or changed. Apart from the tree, one shared
// stack holds the animation in force, and Animation turns elapsed time into progress.
class EnvNode : public Wrapper<EnvNode> {
 public:
  std::function<void(Environment&)> change;
  void mount(Mount& m) override {
    // Changes a copy, so nodes outside this subtree that share env keep their values. A nested
    // modifier copies this one in turn, so the one nearest the content wins: tint(a).tint(b) shows
    // a.
    auto e = std::make_shared<Environment>(*env);
    change(*e);
    for (auto& c : children) c->env = e;
    mountChildren(m);
  }
};

// Runs the body at mount, when stage, key and environment are known. Each mount replaces the
// children, so anything that must outlive a rebuild belongs in a state slot.
class ComponentNode : public Wrapper<ComponentNode> {
 public:
  std::function<View(Ctx&)> body;
  void mount(Mount& m) override {
    Ctx ctx(m.stage, key, *env);
    children = {body(ctx).node()};
    children[0]->env = nullptr;
    mountChildren(m);
  }
};

class IdNode : public Wrapper<IdNode> {};
class PreferredSchemeNode : public Wrapper<PreferredSchemeNode> {
 public:
  ColorScheme scheme = ColorScheme::light;
  void mount(Mount& m) override {
    if (m.stage) m.stage->preferColorScheme(scheme);
    mountChildren(m);
  }
};

class TransitionNode : public Wrapper<TransitionNode> {
 public:
  Transition transition;
};

class AppearNode : public Wrapper<AppearNode> {
 public:
  std::function<void()> appear, disappear;
  void mount(Mount& m) override {
    // While the window is hidden, a view coming in appears when the window shows.
    if (appear && !m.findOld(key) && !m.hidden) m.after.push_back(appear);
    if (appear) m.appear.push_back(appear);
    if (disappear) m.disappear.emplace_back(key, disappear);
    mountChildren(m);
  }
};

// Scrolls only when no old node holds the key, so a rebuild doesn't pull the page back to a view
// already there.
class RevealNode : public Wrapper<RevealNode> {
 public:
  void mount(Mount& m) override {
    if (m.stage && !m.findOld(key) && !m.hidden) m.stage->scrollIntoView(key);
    mountChildren(m);
  }
};

class ChangeNode : public Wrapper<ChangeNode> {
 public:
  AnyValue value;
  std::function<void(const AnyValue&)> handler;
  void mount(Mount& m) override {
    // The first mount has no old node and so reports no change. The old != this test covers the
    // same node being mounted again, where there is nothing to compare.
    if (auto* old = dynamic_cast<ChangeNode*>(m.findOld(key)); old && old != this && !(old->value == value)) {
      // Copies, because the call runs after this mount step and must not depend on the node still
      // being alive.
      auto h = handler;
      auto v = value;
      m.after.push_back([h, v] { h(v); });
    }
    mountChildren(m);
  }
};

class AnimationNode : public Wrapper<AnimationNode> {
 public:
  std::optional<Animation> animation;
  AnyValue value;
  void mount(Mount& m) override {
    auto* old = dynamic_cast<AnimationNode*>(m.findOld(key));
    const bool changed = old && old != this && !(old->value == value);
    // The entry covers only this subtree and must be popped once the children are mounted, or
    // later siblings would animate too. An empty animation is pushed as well, which masks an outer
    // one.
    if (changed) m.animation.push_back(animation);
    mountChildren(m);
    if (changed) m.animation.pop_back();
  }
};

template <class T>
std::shared_ptr<T> over(const View& v) {
  auto n = std::make_shared<T>();
  n->children.push_back(v.node());
  return n;
}

View envChange(const View& v, std::function<void(Environment&)> f) {
  auto n = over<EnvNode>(v);
  n->change = std::move(f);
  return View(n);
}

// Text modifiers go straight onto a Text; anything else sets the environment.
View textOr(const View& v, const std::function<void(TextOverrides&)>& t, std::function<void(Environment&)> e) {
  // The first function captures by reference, so it may only be used during this call. The second
  // is kept in a node until mount and must capture by value.
  if (auto m = modifiedText(v, t)) return *m;
  return envChange(v, std::move(e));
}

std::vector<std::optional<Animation>>& animationStack() {
  static std::vector<std::optional<Animation>> s;
  return s;
}

}  // namespace

// Follows single children downwards and takes the outermost transition. A node with no child or
// several ends the search, leaving out untouched. A component has no child until it is mounted, so
// what its body returns is found only after that.
bool findTransition(Node* n, Transition* out) {
  for (; n; n = n->children.size() == 1 ? n->child() : nullptr) {
    if (auto* t = dynamic_cast<TransitionNode*>(n)) {
      *out = t->transition;
      return true;
    }
    if (dynamic_cast<ButtonNode*>(n) || dynamic_cast<ComponentNode*>(n)) {
      // A component's transition sits on what its body returned.
    }
  }
  return false;
}

// The product wraps modulo 2^64, which is harmless in a hash. Adding 7 where the integer version
// adds 1 keeps a string whose qHash is n apart from the integer n.
std::uint64_t View::hashOf(const QString& s) { return qHash(s) * 0x9E3779B97F4A7C15ull + 7; }

View View::idHash(std::uint64_t h) const {
  auto n = over<IdNode>(*this);
  n->explicitId = h;
  return View(n);
}

View View::font(const Font& f) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.font = f; }, [f](Environment& e) { e.font = f; });
}
View View::foreground(Paint p) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.foreground = p; }, [p](Environment& e) { e.foreground = p; });
}
View View::symbolColors(Color primary, Color secondary) const {
  return envChange(*this, [=](Environment& e) {
    e.foreground = primary;
    e.symbolSecondary = secondary;
  });
}
View View::tracking(double t) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.tracking = t; }, [t](Environment& e) { e.tracking = t; });
}
View View::lineLimit(int n) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.lineLimit = n; }, [n](Environment& e) { e.lineLimit = n; });
}
View View::minimumScaleFactor(double f) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.minimumScaleFactor = f; }, [f](Environment& e) { e.minimumScaleFactor = f; });
}
View View::multilineTextAlignment(TextAlignment a) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.alignment = a; }, [a](Environment& e) { e.textAlignment = a; });
}
View View::truncationMode(Truncation t) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.truncation = t; }, [t](Environment& e) { e.truncation = t; });
}
View View::underline(bool on) const {
  return textOr(
      *this, [&](TextOverrides& o) { o.underline = on; }, [on](Environment& e) { e.underline = on; });
}
View View::monospacedDigit() const {
  return textOr(
      *this, [&](TextOverrides& o) { o.monospacedDigit = true; }, [](Environment& e) { e.monospacedDigit = true; });
}
View View::tint(Color c) const {
  return envChange(*this, [c](Environment& e) { e.tint = c; });
}
View View::controlSize(ControlSize s) const {
  return envChange(*this, [s](Environment& e) { e.controlSize = s; });
}
View View::colorScheme(ColorScheme s) const {
  return envChange(*this, [s](Environment& e) { e.colorScheme = s; });
}
View View::preferredColorScheme(ColorScheme s) const {
  auto n = over<PreferredSchemeNode>(*this);
  n->scheme = s;
  return View(n);
}
View View::disabled(bool d) const {
  // Adds nothing for false, so disabled(false) cannot re-enable a view inside a disabled one.
  if (!d) return *this;
  return envChange(*this, [](Environment& e) { e.enabled = false; });
}
View View::buttonStyle(std::function<View(const ButtonConfiguration&)> style) const {
  return envChange(*this, [style](Environment& e) { e.buttonStyle = style; });
}
View View::environment(std::function<void(Environment&)> change) const { return envChange(*this, std::move(change)); }

View View::onTap(std::function<void()> action, int count) const {
  auto n = over<TapNode>(*this);
  n->action = std::move(action);
  n->count = count;
  return View(n);
}
View View::onHover(std::function<void(bool)> f) const {
  auto n = over<HoverNode>(*this);
  n->onHover = std::move(f);
  return View(n);
}
View View::gesture(DragGesture g) const {
  auto n = over<DragNode>(*this);
  n->gesture = std::move(g);
  return View(n);
}
View View::help(const QString& tooltip) const {
  auto n = over<HelpNode>(*this);
  n->text = tooltip;
  return View(n);
}
View View::contentShape(const ShapeView& s) const {
  auto n = over<ContentShapeNode>(*this);
  n->path = [s](Rect r) { return s.path(r); };
  return View(n);
}
View View::allowsHitTesting(bool on) const {
  auto n = over<HitTestingNode>(*this);
  n->on = on;
  return View(n);
}
View View::keyboardShortcut(KeyboardShortcut k) const {
  auto n = over<ShortcutNode>(*this);
  n->shortcut = k;
  return View(n);
}
// This, onSubmit and onEscape each add a node with one option set, so chaining them nests nodes
// and leaves the other options of each at their defaults.
View View::focused(Binding<bool> focus) const {
  auto n = over<FieldOptionNode>(*this);
  n->focus = std::move(focus);
  return View(n);
}
View View::onSubmit(std::function<void()> f) const {
  auto n = over<FieldOptionNode>(*this);
  n->submit = std::move(f);
  return View(n);
}
View View::onEscape(std::function<void()> f) const {
  auto n = over<FieldOptionNode>(*this);
  n->escape = std::move(f);
  return View(n);
}
View View::popover(Binding<bool> presented, const View& content, Edge edge) const {
  auto n = over<PopoverNode>(*this);
  n->presented = std::move(presented);
  n->content = content;
  n->edge = edge;
  return View(n);
}

View View::maxLength(int limit, Binding<QString> text) const {
  // Without a getter the watched value stays empty and never changes, so the handler below, which
  // calls get unchecked, is not reached.
  const QString now = text.get ? text.get() : QString();
  return onChange<QString>(now, [limit, text](const QString& changed) {
    if (characterCount(changed) <= limit) return;
    RunLoop::nextTurn([limit, text] {
      // Reads the text again, since it may have changed or been shortened since the handler ran.
      // With limit 3, "abcd" becomes "abc"; that change calls the handler once more, which stops
      // at 3 <= 3.
      const QString current = text.get();
      if (characterCount(current) > limit) text.set(firstCharacters(current, limit));
    });
  });
}

View View::accessibilityLabel(const QString& label) const {
  auto n = over<AccessibilityNode>(*this);
  n->label = label;
  return View(n);
}
View View::accessibilityHidden(bool hidden) const {
  auto n = over<AccessibilityNode>(*this);
  n->hidden = hidden;
  return View(n);
}
View View::accessibilityElement(AccessibilityChildren c) const {
  auto n = over<AccessibilityNode>(*this);
  n->element = c;
  return View(n);
}
View View::accessibilitySelected(bool selected) const {
  auto n = over<AccessibilityNode>(*this);
  n->selected = selected;
  return View(n);
}

View View::onAppear(std::function<void()> f) const {
  auto n = over<AppearNode>(*this);
  n->appear = std::move(f);
  return View(n);
}
View View::onDisappear(std::function<void()> f) const {
  auto n = over<AppearNode>(*this);
  n->disappear = std::move(f);
  return View(n);
}
View View::scrollsIntoView() const { return View(over<RevealNode>(*this)); }
View View::onChangeAny(AnyValue v, std::function<void(const AnyValue&)> f) const {
  auto n = over<ChangeNode>(*this);
  n->value = std::move(v);
  n->handler = std::move(f);
  return View(n);
}
View View::transition(const Transition& t) const {
  auto n = over<TransitionNode>(*this);
  n->transition = t;
  return View(n);
}
View View::animationAny(std::optional<Animation> a, AnyValue v) const {
  auto n = over<AnimationNode>(*this);
  n->animation = a;
  n->value = std::move(v);
  return View(n);
}

View Component(std::function<View(Ctx&)> body) {
  auto n = std::make_shared<ComponentNode>();
  n->body = std::move(body);
  return View(n);
}

// Slots are told apart by key and by the order of state() calls, so a body must make the same
// calls in the same order on each build; otherwise a slot is cast to the wrong type. Without a
// stage, each call clears the one shared slot, but a State made earlier holds its own reference
// and keeps its value.
std::shared_ptr<void>* Ctx::slot_(int index) {
  static std::shared_ptr<void> loose;  // no stage (a one-off picture): state starts fresh
  if (!stage_) {
    loose.reset();
    return &loose;
  }
  return stage_->slot(key_, index);
}
std::weak_ptr<std::function<void()>> Ctx::invalidator_() {
  // With an empty pointer State::set still stores the value but triggers no rebuild.
  return stage_ ? stage_->invalidator() : std::weak_ptr<std::function<void()>>();
}

// --- Animations ----------------------------------------------------------------

void withAnimation(std::optional<Animation> animation, const std::function<void()>& change) {
  // The animation holds only while change runs; work it puts off until later won't see it. Calls
  // nest, and an inner nullopt hides the outer animation from currentAnimation.
  animationStack().push_back(animation);
  change();
  animationStack().pop_back();
}
void withoutAnimation(const std::function<void()>& change) { withAnimation(std::nullopt, change); }
std::optional<Animation> currentAnimation() {
  return animationStack().empty() ? std::nullopt : animationStack().back();
}

namespace {
double bezierAt(double x1, double y1, double x2, double y2, double x) {
  // Solve x(t) = x for t by Newton steps, then return y(t).
  auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
  auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
  double t = x;
  for (int i = 0; i < 8; ++i) {
    // The slope of bx at t, which the Newton step divides by.
    const double d = 3 * (1 - t) * (1 - t) * x1 + 6 * (1 - t) * t * (x2 - x1) + 3 * t * t * (1 - x2);
    // A flat curve would divide by almost zero. easeOut at x = 0 stops here at once, with t = 0
    // already the answer.
    if (std::abs(d) < 1e-6) break;
    t = std::clamp(t - (bx(t) - x) / d, 0.0, 1.0);
  }
  // If Newton's steps ended more than 1e-5 off, halving starts afresh from the whole range. It
  // relies on bx rising with t, which holds for control points with x between 0 and 1.
  double lo = 0, hi = 1;
  for (int i = 0; i < 20 && std::abs(bx(t) - x) > 1e-5; ++i) {
    t = (lo + hi) / 2;
    (bx(t) < x ? lo : hi) = t;
  }
  return by(t);
}
}  // namespace

// Zero repeats means endless. A spring gets 1.6 durations a play to settle: duration 0.5, delay
// 0.1 and 2 repeats give 0.1 + 0.8 * 2 = 1.7.
double Animation::totalTime() const {
  if (repeats == 0) return infinity;
  const double one = curve == Curve::spring ? duration * 1.6 : duration;
  return delay + one * repeats;
}

double Animation::progress(double t, bool* done) const {
  t -= delay;
  if (done) *done = false;
  if (t <= 0) return 0;
  const double one = curve == Curve::spring ? duration * 1.6 : std::max(duration, 1e-6);
  double local = t / one;
  const int play = int(local);
  if (repeats != 0 && play >= repeats) {
    if (done) *done = true;
    // An odd number of autoreversed plays ends at the start... the model value
    // is what stays, as with the platform's animations.
    return 1;
  }
  local -= play;
  if (autoreverses && play % 2 == 1) local = 1 - local;
  switch (curve) {
    case Curve::linear: return local;
    case Curve::easeIn: return bezierAt(0.42, 0, 1, 1, local);
    case Curve::easeOut: return bezierAt(0, 0, 0.58, 1, local);
    case Curve::easeInOut: return bezierAt(0.42, 0, 0.58, 1, local);
    case Curve::spring: {
      // A damped spring whose period is `duration`.
      const double w = 2 * M_PI / std::max(duration, 1e-3);
      const double z = std::clamp(damping, 0.0, 1.0);
      const double s = local * one;
      // Near full damping wd goes to zero and the general formula would divide by it, so the
      // critically damped form takes over.
      if (z >= 0.999) return 1 - (1 + w * s) * std::exp(-w * s);
      const double wd = w * std::sqrt(1 - z * z);
      // The result may pass 1 before settling: damping 0.5 peaks near 1.16. Callers must not
      // assume a range of 0 to 1.
      return 1 - std::exp(-z * w * s) * (std::cos(wd * s) + z * w / wd * std::sin(wd * s));
    }
  }
  return local;
}

}  // namespace bk::ui
