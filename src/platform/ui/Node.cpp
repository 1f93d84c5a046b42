#include "platform/ui/Node.h"

#include <algorithm>

#include "platform/ui/DisplayList.h"
#include "platform/ui/Stage.h"

namespace bk::ui {

namespace {
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  a ^= b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2);
  return a * 0xBF58476D1CE4E5B9ull;
}
}  // namespace

Size Node::sizeThatFits(Proposal p, std::uint64_t pass) {
  if (memoPass_ != pass) {
    memoPass_ = pass;
    memoCount_ = 0;
  }
  for (int i = 0; i < memoCount_; ++i)
    if (memoP_[i] == p) return memoS_[i];
  const Size s = measure(p, pass);
  const int slot = memoCount_ < 8 ? memoCount_++ : 7;
  memoP_[slot] = p;
  memoS_[slot] = s;
  return s;
}

void Node::place(Rect r, std::uint64_t pass) {
  frame = r;
  layoutChildren({r.w, r.h}, pass);
}

Size Node::measure(Proposal p, std::uint64_t pass) {
  // Plain containers (groups) stack their children on one another.
  Size s;
  for (auto& c : children) {
    const Size cs = c->sizeThatFits(p, pass);
    s.w = std::max(s.w, cs.w);
    s.h = std::max(s.h, cs.h);
  }
  return s;
}

void Node::layoutChildren(Size s, std::uint64_t pass) {
  for (auto& c : children) {
    const Size cs = c->sizeThatFits(Proposal::exactly(s), pass);
    c->place({(s.w - cs.w) / 2, (s.h - cs.h) / 2, cs.w, cs.h}, pass);
  }
}

std::optional<double> Node::firstBaseline(Size) const {
  for (auto& c : children) {
    if (auto b = c->firstBaseline(c->size())) return *b + c->frame.y;
  }
  return std::nullopt;
}

void Node::mount(Mount& m) { mountChildren(m); }

void Node::mountChildren(Mount& m) {
  Node* oldSelf = m.findOld(key);
  // A child without an id is known by its kind and how many of that kind come before
  // it, so a view of another kind inserted above it (a row, a bar) leaves its state,
  // and its text field's focus, where they were.
  std::vector<std::pair<std::size_t, std::uint64_t>> seen;
  for (std::size_t i = 0; i < children.size(); ++i) {
    NodePtr& c = children[i];
    if (c->mountEpoch == m.epoch) c = c->clone();  // one description used twice
    c->mountEpoch = m.epoch;
    const std::size_t type = typeid(*c).hash_code();
    std::uint64_t slot;
    if (c->explicitId) {
      slot = mix(*c->explicitId, 0x1D);
    } else {
      auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == type; });
      if (it == seen.end()) it = seen.insert(seen.end(), {type, 0});
      slot = it->second++;
    }
    c->key = mix(mix(key, slot), type);
    if (!c->env) c->env = env;
    Node* old = m.findOld(c->key);
    m.fresh[c->key] = c.get();
    c->ghosts.clear();
    c->trans.reset();
    // A view that arrives in an animated change enters with its transition.
    if (!old && oldSelf) {
      if (auto a = m.currentAnimation()) {
        Transition t = Transition::fade();
        findTransition(c.get(), &t);
        c->trans = std::make_shared<TransitionState>(TransitionState{t, false, m.now, *a});
      }
    } else if (old && old->trans && !old->trans->removal) {
      c->trans = old->trans;  // keep entering
    }
    c->mount(m);
  }
  // Children that left: with an animation they play their way out.
  if (oldSelf) {
    auto leaving = [&](const NodePtr& o, bool wasGhost) {
      if (m.fresh.count(o->key)) return;
      if (wasGhost) {
        ghosts.push_back(o);
        return;
      }
      auto a = m.currentAnimation();
      if (!a || o->isEmpty()) return;
      Transition t = Transition::fade();
      findTransition(o.get(), &t);
      o->trans = std::make_shared<TransitionState>(TransitionState{t, true, m.now, *a});
      ghosts.push_back(o);
    };
    if (oldSelf != this) {
      for (auto& o : oldSelf->children) leaving(o, false);
      for (auto& g : oldSelf->ghosts) {
        bool done = false;
        g->trans->anim.progress(m.now - g->trans->start, &done);
        if (!done) leaving(g, true);
      }
    }
  }
}

std::vector<double> Node::shown(double now) const {
  if (!interp) return model;
  bool done = false;
  const double t = interp->anim.progress(now - interp->start, &done);
  if (done) {
    interp.reset();
    return model;
  }
  std::vector<double> v(model.size());
  for (std::size_t i = 0; i < v.size() && i < interp->from.size(); ++i)
    v[i] = interp->from[i] + (interp->to[i] - interp->from[i]) * t;
  return v;
}

void Node::carryAnimation(Mount& m, Node* old) {
  if (!old || old == this || old->model.size() != model.size()) {
    if (old != this) interp.reset();
    return;
  }
  const std::vector<double> from = old->shown(m.now);
  if (old->model != model) {
    if (auto a = m.currentAnimation()) {
      interp = std::make_shared<Interp>(Interp{from, model, m.now, *a});
      return;
    }
    interp.reset();
    return;
  }
  interp = old->interp;  // still on its way to the same target
}

namespace {
bool playing(const std::shared_ptr<TransitionState>& t, double now) {
  if (!t) return false;
  bool done = false;
  t->anim.progress(now - t->start, &done);
  return !done;
}
}  // namespace

bool Node::runningItself(double now, bool endless) const {
  if (live()) return true;
  if (interp && (endless || interp->anim.repeats != 0)) {
    bool done = false;
    interp->anim.progress(now - interp->start, &done);
    if (!done) return true;
  }
  if (playing(trans, now)) return true;
  for (auto& g : ghosts)
    if (playing(g->trans, now)) return true;
  return false;
}

bool Node::running(double now, const Stage* stage) const {
  if (stillThrough(stage)) return false;
  if (runningItself(now)) return true;
  for (auto& c : children)
    if (c->running(now, stage)) return true;
  return false;
}

bool Node::runningToAnEnd(double now, const Stage* stage) const {
  if (stillThrough(stage)) return false;
  if (runningItself(now, false)) return true;
  return std::any_of(children.begin(), children.end(),
                     [now, stage](const NodePtr& c) { return c->runningToAnEnd(now, stage); });
}

bool Node::stillThrough(const Stage* stage) const { return stage && stillIn == stage && stillAt == stage->version(); }

bool Node::runningIn(const Renderer& r) {
  if (!r.recordingId) return running(r.now);
  if (stillThrough(r.stage)) return false;
  if (runningAsked != r.recordingId) {
    runningAsked = r.recordingId;
    runningThen = runningItself(r.now) ||
                  std::any_of(children.begin(), children.end(), [&r](const NodePtr& c) { return c->runningIn(r); });
    if (!runningThen && r.stage) {
      stillIn = r.stage;
      stillAt = r.stage->version();
    }
  }
  return runningThen;
}

void Node::draw(QPainter& p, Renderer& r) { drawChildren(p, r); }

std::vector<Node*> Node::paintOrder() const {
  std::vector<Node*> order;
  order.reserve(children.size());
  for (auto& c : children) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(), [](Node* a, Node* b) { return a->zIndex() < b->zIndex(); });
  return order;
}

void Node::drawGhosts(QPainter& p, Renderer& r) {
  // A removed view whose way out has ended is gone.
  for (auto& g : ghosts)
    if (playing(g->trans, r.now)) drawChild(p, r, *g);
}

void Node::drawChildren(QPainter& p, Renderer& r) {
  drawGhosts(p, r);
  bool layered = false;
  for (auto& c : children) layered |= c->zIndex() != 0;
  if (!layered) {
    for (auto& c : children) drawChild(p, r, *c);
    return;
  }
  for (Node* c : paintOrder()) drawChild(p, r, *c);
}

// The opacity and transform a transition gives a node at time `now`.
static bool transitionLook(const Node& c, double now, bool reduceMotion, double* opacity, QTransform* t) {
  if (!c.trans) return false;
  bool done = false;
  double k = c.trans->anim.progress(now - c.trans->start, &done);
  if (done) k = 1;
  const double away = c.trans->removal ? k : 1 - k;  // 0: in place, 1: fully away
  const Transition& tr = c.trans->removal ? c.trans->transition.out() : c.trans->transition;
  *opacity = 1 + (tr.opacity - 1) * away;
  if (!reduceMotion) {
    double dx = tr.dx * away, dy = tr.dy * away;
    if (tr.move) {
      switch (*tr.move) {
        case Edge::leading: dx -= c.frame.w * away; break;
        case Edge::trailing: dx += c.frame.w * away; break;
        case Edge::top: dy -= c.frame.h * away; break;
        case Edge::bottom: dy += c.frame.h * away; break;
      }
    }
    const double s = 1 + (tr.scale - 1) * away;
    t->translate(dx, dy);
    if (s != 1) {
      const double ax = c.frame.w * tr.anchor.x, ay = c.frame.h * tr.anchor.y;
      t->translate(ax, ay);
      t->scale(s, s);
      t->translate(-ax, -ay);
    }
  }
  return true;
}

bool Node::replayed(Renderer& r, std::uint64_t state) {
  Recorder& rec = *r.recorder;
  const bool still = recorded.id == r.previousId && !recorded.running && recorded.state == state &&
                     recorded.last <= r.previous->size() && !runningIn(r);
  if (!still) return false;
  const std::size_t first = rec.itemCount();
  rec.replay(r.previous->data() + recorded.first, r.previous->data() + recorded.last, recorded.groupsAfter);
  recorded.id = r.recordingId;
  recorded.last = first + (recorded.last - recorded.first);
  recorded.first = first;
  return true;
}

void Node::drawChild(QPainter& p, Renderer& r, Node& c) {
  std::optional<std::pair<std::uint64_t, std::size_t>> start;
  if (r.recorder && r.recordingId) {
    // A still view is recorded by copying what it recorded last time.
    const std::uint64_t state = r.recorder->state();
    if (r.previousId && c.replayed(r, state)) return;
    start = {state, r.recorder->itemCount()};
  }
  // Rendering, a view that recorded nothing in the repainted area is left alone, and so is
  // one that something opaque drawn after it covers there.
  if (r.damage && c.recorded.id == r.recordingId) {
    Recorded& m = c.recorded;
    if (m.last <= r.coveredBefore) return;
    if (!m.boundsKnown && r.items && m.last <= r.items->size()) {
      // Only what it draws over the cover can show in the repainted area.
      QRectF shows;
      for (std::size_t i = std::max(m.first, r.coveredBefore); i < m.last; ++i) shows |= (*r.items)[i].bounds;
      if (m.first >= r.coveredBefore) {
        m.bounds = shows;
        m.boundsKnown = true;
      }
      if (!r.damage->intersects(shows.toAlignedRect())) return;
    } else if (m.boundsKnown && !r.damage->intersects(m.bounds.toAlignedRect())) {
      return;
    }
  }
  // Children scrolled out of a clipped area are not drawn at all. (Under a perspective the
  // clip cannot be mapped back reliably, and a band's clip says nothing of what is beyond
  // it, where a view may draw far off its frame: no skipping there.)
  if (!r.inBands && p.hasClipping() && p.worldTransform().isAffine() && !c.trans && c.interp == nullptr &&
      c.transform(r.now).isIdentity() &&
      !p.clipBoundingRect().intersects(QRectF(c.frame.x - 64, c.frame.y - 64, c.frame.w + 128, c.frame.h + 128)))
    return;
  p.save();
  p.translate(c.frame.x, c.frame.y);
  double opacity = 1;
  QTransform tt;
  if (transitionLook(c, r.now, c.env && c.env->reduceMotion, &opacity, &tt)) {
    p.setTransform(tt, true);
    p.setOpacity(p.opacity() * opacity);
  }
  const QTransform t = c.transform(r.now);
  if (!t.isIdentity()) p.setTransform(t, true);
  c.draw(p, r);
  p.restore();
  if (start) {
    Recorder& rec = *r.recorder;
    Recorded& m = c.recorded;
    m.id = r.recordingId;
    m.state = start->first;
    m.first = start->second;
    m.last = rec.itemCount();
    m.groupsAfter = rec.groupFingerprints();
    m.boundsKnown = false;  // worked out when a rendering asks
    m.running = c.runningIn(r);
  }
}

}  // namespace bk::ui
