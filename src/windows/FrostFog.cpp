// The fog over the panes while the user is away: frost seeds grow and a cover fades in;
// the pointer wipes clear trails; a click, key or scroll makes it fade, sink and blur away.
#include <QPainter>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "windows/FrostPane.h"

namespace bk {

namespace {

// The seeds grow over 12 s, starting within 8 s of the fog; a cover fades in from 15 s to
// 20 s. Ten frames a second show the growth: its edges are soft and move a few pixels a frame.
constexpr double kGrowFor = 12, kCoverFrom = 15, kCoverFor = 5, kGrowthFrame = 0.1;
const MediaTimingFunction kGrowth(0.6, 0, 0.9, 0.6);

// Draws the fog in the cells that meet `dirty` (device pixels, y down): its texture kept
// where the growth and the wiped trails leave it.
void showFog(FrostController::Pane& p, const QRectF& dirty) {
  const double s = p.scale;
  Transaction::withoutActions([&] {
    for (FrostController::Pane::Cell& cell : p.fogCells) {
      if (!dirty.intersects(QRectF(cell.pixels))) continue;
      QImage shown = p.fogTexture.copy(cell.pixels);
      {
        QPainter g(&shown);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const QPointF origin = -QPointF(cell.pixels.topLeft());
        if (p.growth) g.drawImage(QRectF(origin, QSizeF(p.growth->size()) * 4 * s), *p.growth);
        if (p.wiped && p.trails) g.drawImage(QRectF(origin, QSizeF(p.wiped->size()) * 2 * s), *p.wiped);
      }
      cell.layer->setContents(shown);
    }
  });
}

// Brings the quarter-size growth mask (y down) up to media time `now`, where it changed
// visibly: a seed whose edge moved a point or more, or the cover's strength. Gives the
// area changed in device pixels (y down), empty when nothing moved enough to show.
QRectF drawGrowth(FrostController::Pane& p, double now, const QImage& picture) {
  const double h = p.root->bounds().height(), s = p.scale;
  const double cover = std::clamp((now - p.growsFrom - kCoverFrom) / kCoverFor, 0.0, 1.0);
  QRectF changed = cover != p.coverDrawn ? QRectF(QPointF(), QSizeF(p.fogTexture.size())) : QRectF();
  p.coverDrawn = cover;
  for (auto& d : p.seeds) {
    const double k = 0.001 + (p.seedScale - 0.001) * kGrowth.evaluate(std::clamp((now - d.begin) / kGrowFor, 0.0, 1.0));
    if (d.drawn >= 0 && std::abs(k - d.drawn) * 128 < 1 && !(k == p.seedScale && d.drawn != k)) continue;
    const double r = 128 * std::max(k, d.drawn) * M_SQRT2;
    const QPointF at(d.at.x(), h - d.at.y());
    changed |= QRectF((at.x() - r) * s, (at.y() - r) * s, 2 * r * s, 2 * r * s);
    d.drawn = k;
  }
  if (changed.isEmpty()) return changed;
  p.growth->fill(QColor::fromRgbF(0, 0, 0, cover));
  if (picture.isNull()) return changed;
  QPainter g(&*p.growth);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const auto& d : p.seeds) {
    const QPointF at(d.at.x(), h - d.at.y());
    g.setTransform(QTransform::fromTranslate(at.x() / 4, at.y() / 4)
                       .rotateRadians(-d.angle)
                       .scale(d.drawn * 64 / picture.width(), d.drawn * 64 / picture.height()));
    g.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
  }
  return changed;
}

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
  if (!delay) {
    if (fogged_) clearFog();
    return;
  }
  if (!fogged_) {
    // Any input keeps the fog away, a modifier key alone too.
    if (events.idleSeconds() >= *delay) {
      fogged_ = true;
      watchKeys();
      for (auto& [n, pane] : panes_) fogOver(*pane, true);
    }
    return;
  }
  // Clicks and scrolls clear it as they come (the click watch); a key press (never a
  // modifier alone) is read here.
  if (events.pressedButtons() != 0 || events.keyDownSeconds() < 0.4) {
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
  p.trails = true;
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
  const double k = 2 * p.scale;
  showFog(p, QRectF(QPointF(std::min(s.x(), at.x()), std::min(s.y(), at.y())) * k,
                    QPointF(std::max(s.x(), at.x()) + 1, std::max(s.y(), at.y())) * k)
                 .adjusted(-8 * k, -8 * k, 8 * k, 8 * k));
}

void FrostController::fogOver(Pane& p, bool slowly) {
  const QRectF bounds = p.root->bounds();
  const double w = bounds.width(), h = bounds.height(), scale = p.scale;
  QImage bitmap(std::max(static_cast<int>(std::ceil(w / 2)), 1), std::max(static_cast<int>(std::ceil(h / 2)), 1),
                QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) {
    p.wiped.reset();
  } else {
    bitmap.fill(Qt::black);
    p.wiped = bitmap;
  }
  p.lastWipe.reset();
  p.trails = false;
  // The texture over the whole pane, once; the cells show it through the masks.
  p.fogTexture = QImage(std::max(1, static_cast<int>(std::ceil(w * scale))),
                        std::max(1, static_cast<int>(std::ceil(h * scale))), QImage::Format_ARGB32_Premultiplied);
  p.fogTexture.fill(Qt::transparent);
  if (const auto art = Art::image("frost_full"); art && !art->isNull() && !p.fogTexture.isNull()) {
    QPainter g(&p.fogTexture);
    QBrush brush(*art);
    brush.setTransform(QTransform::fromScale(256 * scale / art->width(), 256 * scale / art->height()));
    g.fillRect(p.fogTexture.rect(), brush);
  }
  Pane::roundCorners(p.fogTexture, scale);
  p.seeds.clear();
  p.growth.reset();
  p.coverDrawn = -1;
  if (slowly) {
    const double now = Clock::media();
    const int n = std::clamp(static_cast<int>(w * h / 42000), 10, 26);
    p.seedScale = std::max(w, h) * 0.75 / 128;
    p.growsFrom = now;
    for (int i = 0; i < n; ++i)
      p.seeds.push_back({QPointF(uniform() * w, uniform() * h), uniform() * 2 * M_PI, now + uniform() * 8, -1});
    QImage mask(std::max(1, static_cast<int>(std::ceil(w / 4))), std::max(1, static_cast<int>(std::ceil(h / 4))),
                QImage::Format_ARGB32_Premultiplied);
    if (!mask.isNull()) p.growth = mask;
  }
  Transaction::withoutActions([&] {
    for (const auto& l : {p.fogHolder, p.fog}) l->setFrame(bounds);
    p.fogCells = Pane::cut(p.fogTexture, *p.fog, h, scale, true);
    p.fogHolder->removeAnimationForKey("clear");
    p.fogHolder->setFilters({});
    p.fogHolder->setOpacity(1);
    p.fog->setOpacity(1);
  });
  if (p.growth) {
    const auto seed = Art::picture("frost_seed");
    drawGrowth(p, Clock::media(), seed ? *seed : QImage());
  }
  showFog(p, QRectF(QPointF(), QSizeF(p.fogTexture.size())));
  if (p.growth && !(grower_ && grower_->isScheduled())) {
    grower_ = Timer::make(kGrowthFrame, true, [this](Timer& timer) {
      if (!grow()) timer.invalidate();
    });
    grower_->schedule();
  }
}

bool FrostController::grow() {
  const double now = Clock::media();
  const auto art = Art::picture("frost_seed");
  const QImage seed = art ? *art : QImage();
  bool growing = false;
  for (auto& [n, pane] : panes_) {
    Pane& p = *pane;
    if (!p.growth) continue;
    const QRectF changed = drawGrowth(p, now, seed);
    // Fully grown, the fog needs its mask no more.
    if (now >= p.growsFrom + kCoverFrom + kCoverFor)
      p.growth.reset();
    else
      growing = true;
    if (!changed.isEmpty()) showFog(p, changed);
  }
  return growing;
}

void FrostController::watchKeys() {
  Events& events = Events::shared();
  keyWatch_ = events.watchKeys();
  // A key press steps the frost at once, wherever the pointer rests.
  keyDown_ = events.keyDown.connect([this](std::uint32_t) { ticker_->wake(); });
}

void FrostController::clearFog() {
  fogged_ = false;
  keyDown_.reset();
  keyWatch_.reset();
  const bool still = bk::reduceMotion();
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
    p.growth.reset();
    p.lastWipe.reset();
    p.drawnOn = false;
  }
  if (grower_) grower_->invalidate();
  // Once faded, the fog's bitmaps are let go.
  RunLoop::after(2.5, [alive = std::weak_ptr<FrostController*>(alive_)] {
    auto self = alive.lock();
    if (!self || (*self)->fogged_) return;
    for (auto& [n, pane] : (*self)->panes_) {
      Pane& p = *pane;
      Transaction::withoutActions([&] {
        for (const Pane::Cell& cell : p.fogCells) cell.layer->removeFromSuperlayer();
      });
      p.fogCells.clear();
      p.fogTexture = QImage();
    }
  });
}

}  // namespace bk
