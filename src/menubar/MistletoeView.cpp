/*
 * Draws the sprig as a small layer tree and moves it by transforms alone. layout() sets the
 * geometry and loads the pictures, pose() then applies growth and swing at each step, and
 * sendHeart() adds a short-lived layer that removes itself when its animation ends. Hearts are
 * placed by the size the last layout() stored.
 */
#include "menubar/MistletoeView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Random.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/PictureLayer.h"

namespace bk {
namespace {

std::shared_ptr<Layer> picture() {
  auto layer = Layer::make();
  layer->setContentsGravity(ContentsGravity::Resize);
  // With y up this is the middle of the top edge, so a rotation turns the picture about the hook.
  layer->setAnchorPoint({0.5, 1});
  return layer;
}

void show(Layer& layer, const char* name, QSizeF drawn) {
  const Art::Image art = Art::picture(QString::fromLatin1(name), drawn);
  // A picture that can't be had clears the layer instead of leaving the one of the former size.
  layer.setContents(art ? *art : QImage());
}

}  // namespace

MistletoeView::MistletoeView()
    : root_(Layer::make()), sprig_(Layer::make()), back_(picture()), front_(picture()), twine_(Layer::make()) {
  // Later sublayers lie in front: the twine is behind the sprig, and the back picture behind the
  // front one.
  twine_->setBackgroundColor(QColor::fromRgbF(0.48f, 0.35f, 0.20f, 1));
  twine_->setCornerRadius(1);
  root_->addSublayer(twine_);
  root_->addSublayer(sprig_);
  sprig_->addSublayer(back_);
  sprig_->addSublayer(front_);
}

MistletoeView::~MistletoeView() = default;

double MistletoeView::growthScale(double grown) {
  const double g = std::min(grown, 1.0);
  // A cubic ease-out plus a sine bump that is gone again at the end: growth 0.5 gives 0.935, 0.8
  // about 1.027, and 1 gives 1. The floor keeps the scale off zero, where the transform would
  // collapse.
  return std::max(1 - std::pow(1 - g, 3) + 0.06 * std::sin(std::numbers::pi * g), 0.02);
}

void MistletoeView::layout(Size size, double drop) {
  size_ = size;
  const double W = size.width(), H = size.height();
  Transaction::withoutActions([&] {
    root_->setFrame(QRectF(0, 0, W, H + drop));
    twine_->setHidden(drop == 0);
    // Starts two points below the hook, so the twine overlaps the sprig without a gap, and ends at
    // the panel's top, H + drop.
    twine_->setFrame(QRectF(W / 2 - 1, H - 2, 2, drop + 2));
    sprig_->setBounds(QRectF(0, 0, W, H));
    sprig_->setAnchorPoint({0.5, 1});
    sprig_->setPosition({W / 2, H});
    const QSizeF drawn(size.pictureWidth(), size.h);
    if (drawn != pictureSize_) {
      // Held at the size they are drawn at, not the larger file.
      pictureSize_ = drawn;
      show(*back_, "mistletoe_back", drawn);
      show(*front_, "mistletoe_front", drawn);
    }
    for (const auto& layer : {back_, front_}) {
      layer->setBounds(QRectF(QPointF(0, 0), drawn));
      layer->setPosition({W / 2, H});
    }
  });
}

void MistletoeView::pose(double grown, double angle) {
  const double s = growthScale(grown);
  Transaction::withoutActions([&] {
    sprig_->setTransform(Transform3D::scale(s, s, 1));
    // Unequal shares of the angle give depth: at 0.6 radians the back turns 0.48 and the front
    // 0.69.
    back_->setTransform(Transform3D::rotation(0.8 * angle, 0, 0, 1));
    front_->setTransform(Transform3D::rotation(1.15 * angle, 0, 0, 1));
  });
}

void MistletoeView::sendHeart() {
  const double h = size_.h;
  const double side = uniform(9, 15);
  const double x0 = root_->bounds().center().x() + uniform(-0.22 * h, 0.22 * h);
  const double a = uniform(6, 24), drift = uniform(-14, 14);
  // Half a picture height of rise: 75 points at the medium height of 150.
  const QPointF from(x0, a), to(x0 + drift, 0.5 * h + a);

  auto heart = pictureLayer(QStringLiteral("mistletoe_heart"));
  // The layer itself already stands at the end of the flight, unseen, so no heart flashes up
  // between the animation's end and its removal.
  Transaction::withoutActions([&] {
    heart->setBounds(QRectF(0, 0, side, side));
    heart->setPosition(to);
    heart->setOpacity(0);
  });
  root_->addSublayer(heart);

  auto rise = BasicAnimation::make("position");
  rise->fromValue = from;
  rise->toValue = to;
  auto fade = KeyframeAnimation::make("opacity", {0.0, 1.0, 1.0, 0.0}, {0, 0.15, 0.6, 1}, 0, std::nullopt);
  auto float_ = AnimationGroup::make();
  float_->animations = {rise, fade};
  float_->duration = 1.6;
  float_->timingFunction = MediaTimingFunction::easeOut();
  Transaction::begin();
  std::weak_ptr<Layer> weak = heart;
  // Set before the animation is added, so that the block belongs to this transaction. The weak
  // pointer keeps the block from holding the layer alive.
  Transaction::setCompletionBlock([weak] {
    if (auto done = weak.lock()) done->removeFromSuperlayer();
  });
  heart->addAnimation(float_, "float");
  Transaction::commit();
}

}  // namespace bk
