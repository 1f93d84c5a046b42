/*
 * Runs a landed present from its creation to its removal. make() builds the layers and panel,
 * lists the present and starts the shared pointer watch, which switches each panel between taking
 * clicks and letting them through. A click, or a call from the owner, leads to open() or
 * fadeAway(); the first to set going wins, and its timed steps end in remove(), which hides the
 * panel and tells the owner. The static list holds weak pointers, so it keeps no present alive.
 */
#include "sky/SantaPresent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Events.h"
#include "platform/Panel.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

// Every present alive, held weakly, and the one pointer watch they share while any is.
struct Shared {
  std::vector<std::weak_ptr<SantaPresent>> live;
  std::shared_ptr<void> watch;  // keeps the shared pointer motion reported
  Subscription moved;
};
Shared& shared() {
  static Shared* s = new Shared();  // outlives every present, also at exit
  return *s;
}

// Held at the size it shows (see the falling presents).
void setPresentPicture(Layer& layer, const QString& name, QSizeF drawn) {
  if (const auto art = Art::picture(name, drawn)) layer.setContents(*art);
  layer.setContentsGravity(ContentsGravity::Resize);
}

// The name matters: open() and fadeAway() reach a cell's birth rate through it, as in
// emitterCells.burst.birthRate.
std::shared_ptr<EmitterCell> sparkleCell(const char* name, const Art::Image& art) {
  auto c = EmitterCell::make();
  c->name = name;
  if (art) {
    c->contents = *art;
    c->contentsScale = art->devicePixelRatio();
  }
  return c;
}

}  // namespace

std::shared_ptr<SantaPresent> SantaPresent::make(const QString& paper, double side, int level) {
  auto present = std::shared_ptr<SantaPresent>(new SantaPresent(paper, side, level));
  // Weak, because the present owns this subscription: a strong pointer would keep it alive for
  // good.
  std::weak_ptr<SantaPresent> weak = present;
  present->clicks_ = present->panel->window().mouse.connect([weak](const Panel::MouseEvent& e) {
    if (e.type != Panel::MouseEvent::Type::down) return;
    if (auto p = weak.lock()) p->open();
  });
  present->panel->setIgnoresMouseEvents(true);
  // Listed before the watch starts, as watchPointer() checks the list at once and an empty one
  // ends the watch.
  shared().live.push_back(present);
  watchPointer();
  return present;
}

SantaPresent::SantaPresent(const QString& paper, double side, int level)
    : paper(paper),
      side(side),
      root(Layer::make()),
      box(Layer::make()),
      lid(Layer::make()),
      sparkles(EmitterLayer::make()) {
  const double s = side;
  const QRectF content(0, 0, 2.4 * s, 2.8 * s);
  // At side 40 the panel is 96 by 112 and the picture about 42.3 by 44.2, so an x0 of about 26.9
  // centres it.
  const double w = s * 431 / 408, h = s * 451 / 408, x0 = (2.4 * s - w) / 2;
  giftRect = QRectF(x0 + 0.06 * w, 6, 0.88 * w, 0.88 * h);
  root->setFrame(content);
  box->setFrame(QRectF(x0, 6, w, h));
  lid->setFrame(QRectF(x0, 6, w, h));
  if (paper == "coal") {
    setPresentPicture(*box, "flyby_coal", QSizeF(w, h));
  } else {
    setPresentPicture(*box, "gift_" + paper + "_cube_body", QSizeF(w, h));
    setPresentPicture(*lid, "gift_" + paper + "_cube_lid", QSizeF(w, h));
  }
  sparkles->setFrame(content);
  sparkles->setEmitterShape(EmitterShape::Circle);
  sparkles->setEmitterSize(QSizeF(0.7 * s, 0.7 * s));
  sparkles->setEmitterPosition(QPointF(1.2 * s, 6 + 0.75 * s));
  const auto art = Art::picture("flyby_sparkle");
  auto twinkle = sparkleCell("twinkle", art);
  twinkle->lifetime = 1.2;
  twinkle->velocity = 8;
  twinkle->velocityRange = 6;
  twinkle->emissionLongitude = M_PI / 2;
  twinkle->emissionRange = M_PI;
  twinkle->scale = 0.09 * s / 40;
  twinkle->scaleRange = 0.05 * s / 40;
  twinkle->alphaSpeed = -0.8;
  twinkle->spin = 1;
  twinkle->spinRange = 2;
  auto burst = sparkleCell("burst", art);
  burst->lifetime = 1.0;
  burst->lifetimeRange = 0.3;
  burst->velocity = 70 * s / 40;
  burst->velocityRange = s;
  burst->emissionLongitude = M_PI / 2;
  burst->emissionRange = 0.8 * M_PI;
  burst->yAcceleration = -90;
  burst->scale = 0.14 * s / 40;
  burst->scaleRange = 0.08 * s / 40;
  burst->alphaSpeed = -1.0;
  burst->spin = 2;
  burst->spinRange = 4;
  sparkles->setEmitterCells({twinkle, burst});
  root->setSublayers({box, lid, sparkles});
  panel = DecorationPanel::make(content, false, level);
  panel->staysWherePut = true;
  // A waiting present only twinkles, a few slow sparks at a time: 12 frames a second serve
  // them; opening, the lid flies at 30.
  panel->setContentLayer(root, 1.0 / 30, 1.0 / 12);
}

SantaPresent::~SantaPresent() {
  // This present's own weak pointer has already expired here, so the sweep drops it too.
  auto& live = shared().live;
  live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
}

void SantaPresent::later(double seconds, std::function<void(SantaPresent&)> step) {
  std::weak_ptr<SantaPresent> weak = weak_from_this();
  // A negative, infinite or NaN delay becomes 0. Locking keeps the present alive until the step
  // returns.
  RunLoop::after(std::max(0.0, std::isfinite(seconds) ? seconds : 0.0), [weak, step = std::move(step)] {
    if (auto p = weak.lock()) step(*p);
  });
}

void SantaPresent::open() {
  if (going) return;
  if (paper == "coal") return dustOff();
  going = true;
  sparkles->setValue("emitterCells.twinkle.birthRate", 0.0);
  // At 110 a second for 0.22 seconds, this gives about 24 sparks. The 1.3 seconds that follow
  // cover the longest life of a burst spark, so remove() comes at 1.52 seconds without cutting
  // them short.
  sparkles->setValue("emitterCells.burst.birthRate", 110.0);
  if (!reduceMotion()) {
    auto pop = AnimationGroup::make();
    auto up = BasicAnimation::make("transform.translation.y");
    up->toValue = 1.1 * side;
    auto turn = BasicAnimation::make("transform.rotation.z");
    turn->toValue = randomIndex(2) ? 0.7 : -0.7;
    pop->animations = {up, turn};
    pop->duration = 0.6;
    pop->timingFunction = MediaTimingFunction::easeOut();
    pop->fillMode = FillMode::Forwards;
    // Holds the lid where the throw ends, at 0.6 seconds, instead of letting it jump back.
    pop->removedOnCompletion = false;
    lid->addAnimation(pop, "pop");
  }
  fade(*lid, 0.25, 0.35);
  fade(*box, 0.45, 0.45);
  later(0.22, [](SantaPresent& p) {
    p.sparkles->setValue("emitterCells.burst.birthRate", 0.0);
    p.later(1.3, [](SantaPresent& q) { q.remove(); });
  });
}

// Does not check going, since both callers do so first. The fade ends at 0.8 seconds, just before
// remove() at 0.9.
void SantaPresent::dustOff() {
  going = true;
  if (!reduceMotion()) {
    auto shake =
        KeyframeAnimation::make("transform.translation.x", {0.0, -3.0, 3.0, -2.0, 2.0, 0.0}, {}, 0.35, std::nullopt);
    box->addAnimation(shake, "shake");
  }
  fade(*box, 0.3, 0.5);
  later(0.9, [](SantaPresent& p) { p.remove(); });
}

void SantaPresent::fadeAway() {
  if (going) return;
  if (paper == "coal") return dustOff();
  going = true;
  sparkles->setValue("emitterCells.twinkle.birthRate", 0.0);
  // A smaller puff than open() gives: 40 a second for 0.2 seconds is about 8 sparks.
  sparkles->setValue("emitterCells.burst.birthRate", 40.0);
  fade(*lid, 0, 0.6);
  fade(*box, 0, 0.6);
  later(0.2, [](SantaPresent& p) {
    p.sparkles->setValue("emitterCells.burst.birthRate", 0.0);
    p.later(1.2, [](SantaPresent& q) { q.remove(); });
  });
}

void SantaPresent::fadeAway(double after) {
  // The plain fadeAway() checks going when the delay ends, so a present opened meanwhile is left
  // to finish.
  later(after, [](SantaPresent& p) { p.fadeAway(); });
}

void SantaPresent::popOpen(double after) {
  later(after, [](SantaPresent& p) { p.open(); });
}

void SantaPresent::fade(Layer& layer, double after, double duration) {
  auto a = BasicAnimation::make("opacity");
  a->fromValue = 1.0;
  a->toValue = 0.0;
  a->beginTime = layer.localTime() + after;
  a->duration = duration;
  // The layer's own opacity is not changed, so the fill must hold 1 until the start and 0 after
  // the end; otherwise the layer would show again.
  a->fillMode = FillMode::Both;
  a->removedOnCompletion = false;
  layer.addAnimation(a, "fade");
}

void SantaPresent::remove() {
  going = true;
  auto& live = shared().live;
  live.erase(
      std::remove_if(live.begin(), live.end(), [this](const auto& w) { return w.expired() || w.lock().get() == this; }),
      live.end());
  detach();
  panel->orderOut();
  // Comes last, since the owner may let go of the present here. Taking the callback out first
  // means a second remove() cannot call it again.
  if (auto gone = std::exchange(onGone, nullptr)) gone(*this);
}

void SantaPresent::keepAbove(const std::shared_ptr<DecorationPanel>& parent) {
  parent_ = parent;
  if (panel->level() != parent->level()) panel->lift(false, parent->level());
  panel->order(Panel::Ordering::above, parent->windowNumber());
}

bool SantaPresent::isAbove(const DecorationPanel& parent) const { return parent_.lock().get() == &parent; }

void SantaPresent::detach() { parent_.reset(); }

void SantaPresent::watchPointer() {
  auto& s = shared();
  if (!s.moved) {
    s.watch = Events::shared().watchPointer();
    // Put off to the next turn, so pointerMoved() can drop this subscription without running
    // inside its callback.
    s.moved = Events::shared().pointerMoved.connect([](QPointF) { RunLoop::nextTurn(&SantaPresent::pointerMoved); });
  }
  // Lets a present that lands under a resting pointer take clicks without waiting for a move.
  pointerMoved();
}

void SantaPresent::pointerMoved() {
  auto& s = shared();
  std::vector<std::shared_ptr<SantaPresent>> live;
  for (const auto& w : s.live)
    if (auto p = w.lock()) live.push_back(std::move(p));
  if (live.empty()) {
    s.moved = {};
    s.watch.reset();
    return;
  }
  const QPointF at = Events::shared().pointer();
  for (const auto& p : live) {
    // From panel coordinates to the pointer's: with side 40 and a panel starting at x 500, the
    // clickable part spans about 529.4 to 566.6.
    const QRectF hit = p->giftRect.translated(p->panel->frame().topLeft());
    const bool inside =
        !p->going && at.x() >= hit.left() && at.x() < hit.right() && at.y() >= hit.top() && at.y() < hit.bottom();
    // Equal means a switch is due: inside while ignoring clicks, or outside while taking them.
    if (inside == p->panel->ignoresMouseEvents()) p->panel->setIgnoresMouseEvents(!inside);
  }
}

bool SantaPresent::watching() { return static_cast<bool>(shared().moved); }

}  // namespace bk
