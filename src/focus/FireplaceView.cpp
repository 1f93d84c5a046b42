#include "focus/FireplaceView.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "focus/FlameLoop.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/PictureLayer.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

constexpr double kDesign = 400;
// Where the embers and the flames are drawn on their 700-unit pictures (y up).
const QRectF kEmbersPart(150, 0, 400, 165);
const QRectF kFlamesPart(220, 70, 270, 310);
// The flames shrink towards the top of the logs (150 on the pictures, 158.5 on the hearth),
// not their hidden base, so a fire low on fuel still shows a tongue of flame over the logs
// until it fades out in its last sixth.
constexpr double kFlamesPivot = 158.5;

// A 700-unit picture layer cut down to `part`, pivoting on the fire's base point (350,
// 87.5) of the picture, which sits at (200, 96) of the 400-unit hearth.
void showPart(Layer& layer, const QRectF& part, double k) {
  layer.setContentsRect(QRectF(0, 0, 1, 1));  // its picture holds that part alone
  layer.setBounds(QRectF(0, 0, part.width() * k, part.height() * k));
  layer.setAnchorPoint({(350 - part.x()) / part.width(), (87.5 - part.y()) / part.height()});
  layer.setPosition({200 * k, 96 * k});
}

// A layer for a drawn part, stretched over its bounds once its picture is held.
std::shared_ptr<Layer> partLayer() {
  auto l = Layer::make();
  l->setContentsGravity(ContentsGravity::Resize);
  return l;
}

// 700-unit rectangles as shares of the pictures, and back.
QRectF share(const QRectF& units) {
  return QRectF(units.x() / 700, units.y() / 700, units.width() / 700, units.height() / 700);
}
QRectF units(const QRectF& share) {
  return QRectF(share.x() * 700, share.y() * 700, share.width() * 700, share.height() * 700);
}

// A 700-unit picture held at `drawn` only where it draws within `part`, and the part it holds.
std::pair<QImage, QRectF> heldPart(const char* name, QSizeF drawn, const QRectF& part = {0, 0, 700, 700}) {
  const Art::Part held = Art::drawnPart(QString::fromLatin1(name), drawn, share(part));
  if (!held.image) return {QImage(), part};
  return {*held.image, units(held.share)};
}

}  // namespace

FireplaceView::FireplaceView(AdventStore& store)
    : store_(store),
      root_(Layer::make()),
      embers_(partLayer()),
      logs_(partLayer()),
      char_(Layer::make()),
      charShape_(partLayer()),
      innerGlow_(pictureLayer("fire_glow")),
      fire_(Layer::make()),
      flames_(FlameLoop::make()),
      sparks_(EmitterLayer::make()),
      spark_(EmitterCell::make()),
      spill_(pictureLayer("fire_glow")) {
  Transaction::withoutActions([&] {
    char_->setBackgroundColor(QColor::fromRgbF(0.07f, 0.045f, 0.035f, 1));
    char_->setOpacity(0);
    char_->setMask(charShape_);
    logs_->addSublayer(char_);
    fire_->addSublayer(flames_);

    spark_->name = "spark";
    if (auto image = Art::picture(QStringLiteral("fire_spark"))) {
      spark_->contents = *image;
      spark_->contentsScale = image->devicePixelRatio();
    }
    spark_->birthRate = 1;
    spark_->lifetime = 1.7;
    spark_->lifetimeRange = 0.6;
    spark_->emissionLongitude = M_PI / 2;
    spark_->emissionRange = 0.5;
    spark_->alphaSpeed = -0.55;
    sparks_->setEmitterShape(EmitterShape::Line);
    sparks_->setEmitterCells({spark_});

    for (const auto& l : {spill_, innerGlow_, embers_, fire_, logs_}) root_->addSublayer(l);
    root_->addSublayer(sparks_);
  });
}

void FireplaceView::setSize(QSizeF size) {
  if (root_->bounds().size() == size) return;
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), size)); });
  sync();
}

void FireplaceView::sync() {
  const QRectF bounds = root_->bounds();
  if (!(bounds.width() > 0)) return;
  const double k = bounds.width() / kDesign;
  // The 700-unit pictures are held at the size they are drawn at, not the larger files.
  const QSizeF drawn(700 * k, 700 * k);
  Transaction::withoutActions([&] {
    // The pictures are held only where they draw: the logs where they lie, so each flicker
    // frame composites them only there; the moving ones (embers, flames) within the part
    // drawn on, the same place and pivot, each frame repainting and transforming a third of
    // the area.
    if (drawn != pictureSize_) {
      pictureSize_ = drawn;
      QImage picture;
      std::tie(picture, embersPart_) = heldPart("fire_embers", drawn, kEmbersPart);
      embers_->setContents(picture);
      std::tie(picture, logsPart_) = heldPart("fire_logs", drawn);
      logs_->setContents(picture);
      charShape_->setContents(picture);
      flameParts_.clear();
      for (const char* name : {"fire_flame1", "fire_flame2", "fire_flame3"})
        flameParts_.push_back(heldPart(name, drawn, kFlamesPart));
    }
    // The pictures are larger than the panel and hang over its edges.
    showPart(*logs_, logsPart_, k);
    showPart(*embers_, embersPart_, k);
    // The flames' part of their pictures, placed so the fire's base point (350, 87.5) sits
    // at (200, 96), in a frame with room for them to stretch and lean, on whole points.
    const QRectF placed(200 * k - (350 - kFlamesPart.x()) * k, 96 * k - (87.5 - kFlamesPart.y()) * k,
                        kFlamesPart.width() * k, kFlamesPart.height() * k);
    const QRectF room = placed.adjusted(-24 * k, -5 * k, 24 * k, 30 * k);
    const QRectF box(QPointF(std::floor(room.left()), std::floor(room.top())),
                     QPointF(std::ceil(room.right()), std::ceil(room.bottom())));
    flames_->setFrame(box);
    std::vector<FlameLoop::Flame> flames;
    for (const auto& [picture, part] : flameParts_)
      flames.push_back({picture, QRectF(200 * k - (350 - part.x()) * k, 96 * k - (87.5 - part.y()) * k,
                                        part.width() * k, part.height() * k)
                                     .translated(-box.topLeft())});
    flames_->setFlames(std::move(flames), QPointF(200 * k, 96 * k) - box.topLeft());
    char_->setFrame(logs_->bounds());
    charShape_->setContentsRect(logs_->contentsRect());
    charShape_->setFrame(char_->bounds());
    fire_->setAnchorPoint({0.5, kFlamesPivot / kDesign});
    fire_->setBounds(bounds);
    fire_->setPosition({200 * k, kFlamesPivot * k});
    innerGlow_->setFrame(QRectF(4 * k, -16 * k, 392 * k, 392 * k));
    spill_->setFrame(QRectF(0, 30 * k, 400 * k, 130 * k));
    sparks_->setFrame(bounds);
    sparks_->setEmitterPosition({200 * k, 130 * k});
    sparks_->setEmitterSize(QSizeF(150 * k, 1));
    spark_->scale = 0.5 * k;
    spark_->scaleRange = 0.25 * k;
    spark_->velocity = 150 * k;
    spark_->velocityRange = 70 * k;
    spark_->yAcceleration = 40 * k;
    sparks_->setEmitterCells({spark_});
  });
  burn();
}

double FireplaceView::fuel(const AdventStore& store) {
  const auto end = store.focusEnd();
  if (!end) return 1;
  const double d = (*end - Clock::now()) / (60.0 * std::max(store.focusMinutes(), 1));
  if (!std::isfinite(d)) return 0;  // covers a date too far out to subtract sensibly
  return std::clamp(d, 0.0, 1.0);
}

void FireplaceView::burn() {
  const double d = fuel(store_);
  const bool still = reduceMotion();
  // Each one-second step glides into the next. A step too small to see (a long timer
  // moves the flames a fraction of a pixel a second) is set at once, so a still fire
  // with its motion reduced draws nothing between ticks.
  const double side = root_->bounds().width();
  const double seen = std::max(
      {std::abs(std::min(6 * d, 1.0) - fire_->opacity()) * 255, std::abs(0.62 * (1 - d) - char_->opacity()) * 255,
       std::abs(std::max(d, 0.01) - std::get<double>(fire_->value("transform.scale.y"))) * side,
       std::abs(std::max(0.0, 1 - std::abs(d - 0.2) / 0.2) - embers_->opacity()) * 255,
       std::abs(0.8 * d - innerGlow_->opacity()) * 255});
  const auto look = [&] {
    fire_->setOpacity(std::min(6 * d, 1.0));
    fire_->setTransform(Transform3D::scale(0.5 + 0.5 * d, std::max(d, 0.01)));
    logs_->setOpacity(1);
    char_->setOpacity(0.62 * (1 - d));
    logs_->setTransform(Transform3D::scale(1, 0.9 + 0.1 * d));
    embers_->setOpacity(std::max(0.0, 1 - std::abs(d - 0.2) / 0.2));
    embers_->setTransform(Transform3D::identity());
    innerGlow_->setOpacity(0.8 * d);
    spill_->setOpacity(0.65 * d);
    sparks_->setBirthRate(d < 0.08 || still ? 0 : 1 + 3 * d);
  };
  if (seen < 1)
    Transaction::withoutActions(look);
  else
    Transaction::animate(1.0, look, MediaTimingFunction::linear());
  flicker();
}

void FireplaceView::flicker() {
  const bool still = reduceMotion();
  Transaction::withoutActions([&] { flames_->setRunning(!still); });
  // Embers breathe only while they glow: an unseen breath would still repaint their area
  // every frame.
  if (still || embers_->opacity() <= 0) {
    embers_->removeAnimationForKey("breathe");
    return;
  }
  if (!embers_->animationForKey("breathe")) {
    auto breathe = BasicAnimation::make("transform.scale");
    breathe->fromValue = 1.0;
    breathe->toValue = 1.03;
    breathe->duration = 1.6;
    breathe->autoreverses = true;
    breathe->repeatCount = std::numeric_limits<double>::infinity();
    embers_->addAnimation(breathe, "breathe");
  }
}

}  // namespace bk
