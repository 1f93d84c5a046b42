// The fog over the panes while the user is away: frost seeds grow and a cover fades in;
// the pointer wipes clear trails; a click, key or scroll makes it fade, sink and blur away.
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"
#include "windows/FrostPane.h"

namespace bk {

namespace {
double uniform() { return QRandomGenerator::global()->generateDouble(); }

std::optional<double> delayOf(FrostFog fog) {
  switch (fog) {
    case FrostFog::halfMinute: return 30;
    case FrostFog::minute: return 60;
    case FrostFog::twoMinutes: return 120;
    case FrostFog::fiveMinutes: return 300;
    default: return std::nullopt;
  }
}
}  // namespace

void FrostController::fogOrClear() {
  const auto delay = delayOf(store_.frostFog());
  Events& events = Events::shared();
  const QPointF pointer = pointer_;
  const double now = Clock::media();
  if (!delay) {
    if (fogged_) clearFog();
    return;
  }
  const double idle = events.idleSeconds();
  if (!fogged_) {
    if (idle >= *delay) {
      fogged_ = true;
      for (auto& [n, pane] : panes_) fogOver(*pane, true);
    }
    return;
  }
  // The desktop tells only the time of the newest input of any kind: input that no
  // pointer motion came with within a tenth of a second was a key, a scroll or a click.
  const double inputAt = now - idle;
  if (events.pressedButtons() != 0 || (idle < 0.4 && idle >= 0.1 && inputAt > motionAt_ + 0.05)) {
    clearFog();
    return;
  }
  for (auto& [n, pane] : panes_) wipe(*pane, pointer);
}

void FrostController::wipe(Pane& p, QPointF pointer) {
  const QRectF frame = p.panel->frame();
  if (!frame.contains(pointer)) {
    p.lastWipe.reset();
    return;
  }
  if (!p.wiped) return;
  // The bitmap runs top down.
  const QPointF at((pointer.x() - frame.x()) * 0.5, (frame.bottom() - pointer.y()) * 0.5);
  const QPointF s = p.lastWipe.value_or(at);
  if (p.lastWipe && std::hypot(at.x() - s.x(), at.y() - s.y()) < 0.5) return;
  p.lastWipe = at;
  if (s != at) p.drawnOn = true;
  {
    QPainter painter(&*p.wiped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    const QLineF line(s, QPointF(at.x() + 0.01, at.y()));
    painter.setPen(QPen(QColor(0, 0, 0, 89), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(line);
    painter.setPen(QPen(QColor(0, 0, 0, 255), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(line);
  }
  Transaction::withoutActions([&] { p.fogMask->setContents(*p.wiped); });
}

void FrostController::fogOver(Pane& p, bool slowly) {
  const QRectF bounds = p.root->bounds();
  const double w = bounds.width(), h = bounds.height();
  QImage bitmap(std::max(static_cast<int>(std::ceil(w / 2)), 1), std::max(static_cast<int>(std::ceil(h / 2)), 1),
                QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) {
    p.wiped.reset();
  } else {
    bitmap.fill(Qt::black);
    p.wiped = bitmap;
  }
  p.lastWipe.reset();
  Transaction::withoutActions([&] {
    for (const auto& l : {p.fogHolder, p.fog, p.fogMask, p.fogFill, p.growth}) l->setFrame(bounds);
    p.fogMask->setContents(p.wiped ? *p.wiped : QImage());
    p.fogHolder->removeAnimationForKey("clear");
    p.fogHolder->setFilters({});
    p.fogHolder->setOpacity(1);
    p.fog->setOpacity(1);
    p.cover->setFrame(bounds);
    p.cover->removeAllAnimations();
    p.cover->setOpacity(1);
    for (const auto& seed : p.seeds) seed->removeFromSuperlayer();
    p.seeds.clear();
    if (!slowly) return;
    const double now = p.growth->localTime();
    const int n = std::clamp(static_cast<int>(w * h / 42000), 10, 26);
    const double k = std::max(w, h) * 0.75 / 128;
    const auto art = Art::picture("frost_seed");
    for (int i = 0; i < n; ++i) {
      auto seed = Layer::make();
      if (art) seed->setContents(*art);
      seed->setContentsGravity(ContentsGravity::Resize);
      seed->setBounds(QRectF(0, 0, 256, 256));
      seed->setPosition(QPointF(uniform() * w, uniform() * h));
      seed->setTransform(Transform3D::rotation(uniform() * 2 * M_PI, 0, 0, 1) * Transform3D::scale(k, k));
      p.growth->addSublayer(seed);
      p.seeds.push_back(seed);
      auto grow = BasicAnimation::make("transform.scale");
      grow->fromValue = 0.001;
      grow->toValue = k;
      grow->beginTime = now + uniform() * 8;
      grow->duration = 12;
      grow->timingFunction = MediaTimingFunction(0.6, 0, 0.9, 0.6);
      grow->fillMode = FillMode::Backwards;
      seed->addAnimation(grow, "grow");
    }
    auto fill = BasicAnimation::make("opacity");
    fill->fromValue = 0.0;
    fill->toValue = 1.0;
    fill->beginTime = now + 15;
    fill->duration = 5;
    fill->fillMode = FillMode::Backwards;
    p.cover->addAnimation(fill, "fill");
  });
}

void FrostController::clearFog() {
  fogged_ = false;
  const bool still = Workspace::shared().reduceMotion().value_or(false);
  for (auto& [n, pane] : panes_) {
    Pane& p = *pane;
    double x = p.fogHolder->opacity();
    if (auto shown = p.fogHolder->presentation()) x = shown->opacity();
    auto fade = KeyframeAnimation::make("opacity");
    fade->values = {x, 0.85 * x, 0.0};
    fade->keyTimes = {0, 0.35, 1};
    auto group = AnimationGroup::make();
    group->animations.push_back(fade);
    if (!still) {
      auto drop = BasicAnimation::make("transform.translation.y");
      drop->fromValue = 0.0;
      drop->toValue = -14.0;
      group->animations.push_back(drop);
    }
    const bool blur = !p.drawnOn && !still;
    if (blur) {
      auto soften = BasicAnimation::make("filters.melt.inputRadius");
      soften->fromValue = 0.0;
      soften->toValue = 7.0;
      group->animations.push_back(soften);
    }
    group->duration = 2.2;
    group->timingFunction = MediaTimingFunction::easeIn();
    Transaction::withoutActions([&] {
      p.fogHolder->setFilters(blur ? std::vector<LayerFilter>{LayerFilter::gaussianBlur("melt", 0)}
                                   : std::vector<LayerFilter>{});
      p.fogHolder->setOpacity(0);
      p.fogHolder->addAnimation(group, "clear");
    });
    p.wiped.reset();
    p.lastWipe.reset();
    p.drawnOn = false;
  }
}

}  // namespace bk
