// The layers of one street piece: body with its shadow, snowbank, snow caps, roof lights
// or tree dressing with their glows, lit windows, a bush, chimney smoke and the clock.
#include <QColor>
#include <cmath>
#include <set>

#include "dock/VillageArt.h"
#include "dock/VillageController.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "runtime/Art.h"
#include "runtime/PictureLayer.h"
#include "runtime/Shadows.h"

namespace bk {
namespace {

// Minutes counted from midnight: 16 * 60 + 10 = 970 and 1440 + 7 * 60 = 1860. Letting the end run
// past 1440 keeps it greater than the start although the night crosses midnight.
constexpr int kDusk = 970;      // 16:10
constexpr int kMorning = 1860;  // 07:00 the next day

// Listed by art name, so the lamp stands here as "village_lamp". A name added here needs a
// "_snow1" and a "_snow2" picture, and unless it is the lamp also "_lights" and "_lights_lit".
const std::set<QString>& snowyPieces() {
  static const std::set<QString> names{"village_cottage_red", "village_house_blue", "village_toy_shop",
                                       "village_town_hall",   "village_bakery",     "village_cottage_yellow",
                                       "village_lamp"};
  return names;
}

bool hasRoofLights(const QString& name) { return name != "village_lamp" && snowyPieces().count(name) > 0; }

bool isTree(const QString& name) {
  return name == "village_fir_small" || name == "village_fir_tall" || name == "village_fir_cluster" ||
         name == "village_town_tree";
}

// The frame is in the piece's own coordinates, and z alone decides what covers what. Layers that
// start hidden are made with opacity 0 and kept in roofSnow_ or lights_, so they can be reached
// later.
std::shared_ptr<Layer> picture(const QString& name, const QRectF& frame, double z, double opacity = 1) {
  auto layer = pictureLayer(name);
  layer->setFrame(frame);
  layer->setZPosition(z);
  layer->setOpacity(opacity);
  return layer;
}

}  // namespace

// Lengths, speeds and sizes are multiplied by k, while times and rates are not, so the plume keeps
// its shape at each village size. With 1.4 puffs a second living 3.4 seconds, about five are in
// the air per chimney.
std::shared_ptr<EmitterLayer> VillageController::smoke(QPointF at, double k) {
  auto emitter = EmitterLayer::make();
  emitter->setEmitterPosition(at);
  emitter->setEmitterSize(QSizeF(2 * k, 1));
  emitter->setEmitterShape(EmitterShape::Line);
  // Below the body's 0, so the puffs come up from behind the roof.
  emitter->setZPosition(-1);
  auto cell = EmitterCell::make();
  cell->name = "smoke";
  if (const auto art = Art::picture("village_smoke")) cell->contents = *art;
  cell->contentsScale = 4;
  cell->birthRate = 1.4;
  cell->lifetime = 3.4;
  cell->velocity = 5 * k;
  cell->velocityRange = 1.5 * k;
  cell->emissionLongitude = M_PI / 2;
  cell->emissionRange = 0.25;
  cell->xAcceleration = 1.2 * k;
  cell->scale = 0.22 * k;
  cell->scaleSpeed = 0.12 * k;
  // Over a life of 3.4 seconds this takes away about 0.88 of the opacity, so a puff has nearly
  // faded when it ends.
  cell->alphaSpeed = -0.26;
  cell->spin = 0.3;
  cell->spinRange = 0.6;
  emitter->setEmitterCells({cell});
  return emitter;
}

// Builds the layers from the back forward and returns early for pieces that are no building.
// Besides the returned container it fills roofSnow_, lights_ and the clock hands, which point at
// layers inside that container. The seed varies the bush and the window times from piece to piece.
std::shared_ptr<Layer> VillageController::makePiece(const QString& name, double k, int seed) {
  const QSizeF s = size(name);
  const double W = s.width() * k, H = s.height() * k;
  const QString art = name == "lamp" ? QStringLiteral("village_lamp") : name;
  auto container = Layer::make();
  container->setBounds(QRectF(0, 0, W, H));
  container->setAnchorPoint({0, 0});
  const QRectF bounds(0, 0, W, H);

  auto body = picture(art, bounds, 0);
  body->setShadowColor(Qt::black);
  body->setShadowOpacity(0.25);
  body->setShadowRadius(2);
  body->setShadowOffset({0, -1});
  keepDrawnWithShadow(*body);
  container->addSublayer(body);
  container->addSublayer(picture("village_snowbank", QRectF(-4 * k, -3 * k, W + 8 * k, 9 * k), 1));

  // Looked up by art name so that the lamp gets snow too. Both depths share one frame, 12 % taller
  // than the body, which leaves room for snow above the roof.
  if (snowyPieces().count(art)) {
    auto thin = picture(art + "_snow1", QRectF(0, 0, W, 1.12 * H), 3, 0);
    auto deep = picture(art + "_snow2", QRectF(0, 0, W, 1.12 * H), 3, 0);
    container->addSublayer(thin);
    container->addSublayer(deep);
    roofSnow_.emplace_back(thin, deep);
  }

  // Looked up by name, so "lamp" gets no dressing. "village_bakery" gives "village_bakery_lights"
  // and a fir gives its name with "_dressed"; the glow adds "_lit" to either.
  const QString dressing = hasRoofLights(name) ? name + "_lights" : isTree(name) ? name + "_dressed" : QString();
  if (!dressing.isEmpty()) {
    // The dressing pictures reach 6 units past the piece on each side, so lights and glow can
    // overhang its outline.
    const double pad = 6 * k;
    const QRectF padded(-pad, -pad, W + 2 * pad, H + 2 * pad);
    container->addSublayer(picture(dressing, padded, 4));
    auto glow = picture(dressing + "_lit", padded, 4.5, 0);
    container->addSublayer(glow);
    lights_.push_back({glow, kDusk, kMorning, {}});
  }

  if (name == "lamp") {
    // A square of 40 units centred at (7, 42), since -13 + 20 = 7 and 22 + 20 = 42. At z 2 it lies
    // over the post and under the snow.
    auto glow = picture("village_lamp_lit", QRectF(-13 * k, 22 * k, 40 * k, 40 * k), 2, 0);
    container->addSublayer(glow);
    lights_.push_back({glow, kDusk, kMorning, {}});
    return container;
  }
  if (name == "village_town_tree") {
    // The unlit star shows from the start, while the two glows begin hidden and follow the dusk
    // times. The star's z values lie above 4.5, the glow of the dressing added earlier.
    for (const auto& [picName, z, glows] :
         {std::tuple{"village_town_tree_lit", 2.0, true}, std::tuple{"village_town_tree_star", 4.6, false},
          std::tuple{"village_town_tree_star_lit", 4.7, true}}) {
      auto layer = picture(picName, bounds, z, glows ? 0 : 1);
      container->addSublayer(layer);
      if (glows) lights_.push_back({layer, kDusk, kMorning, {}});
    }
    return container;
  }
  const auto& buildings = VillageArt::buildings();
  const auto it = buildings.find(name);
  // Firs end here, complete with body, snowbank and dressing.
  if (it == buildings.end()) return container;
  const VillageBuilding& building = it->second;

  // The bushes alternate between the right and the left foot along the street.
  const double bushX = seed % 2 ? W - 13 * k : -7 * k;
  // The bush is 20 units wide and sticks out 7 on either side: an odd seed starts it at W - 13, an
  // even one at -7.
  container->addSublayer(picture("village_bush", QRectF(bushX, -k, 20 * k, 11 * k), 5));
  for (std::size_t j = 0; j < building.windows.size(); ++j) {
    const auto& window = building.windows[j];
    const QRectF f = window.frame;
    auto glow = picture(window.art, QRectF(f.x() * k, f.y() * k, f.width() * k, f.height() * k), 2, 0);
    container->addSublayer(glow);
    // Window 2 of seed 3 gets number 23. The numbers differ along the street as long as no house
    // has more than seven windows.
    lights_.push_back(times(window.kind, 7 * seed + int(j), glow));
  }
  for (const QPointF& p : building.chimneys) container->addSublayer(smoke(p * k, k));
  if (building.clock) {
    const QPointF c = building.clock->centre * k;
    const double r = building.clock->radius * k;
    const auto hand = [&](double width, double length) {
      auto layer = Layer::make();
      layer->setBackgroundColor(QColor::fromRgbF(0.16f, 0.18f, 0.24f));
      layer->setBounds(QRectF(0, 0, width, length));
      layer->setCornerRadius(width / 2);
      // It turns about a point 8 % from its foot.
      layer->setAnchorPoint({0.5, 0.08});
      layer->setPosition(c);
      layer->setZPosition(3);
      container->addSublayer(layer);
      return layer;
    };
    // The lower limits keep the hands visible on a small clock: below a radius of 7.5 the hour
    // hand stays 1.2 wide. There is one pair of members, so a second piece with a clock would take
    // them over.
    hourHand_ = hand(std::max(0.16 * r, 1.2), 0.55 * r);
    minuteHand_ = hand(std::max(0.11 * r, 0.9), 0.85 * r);
    auto hub = Layer::make();
    hub->setBackgroundColor(QColor::fromRgbF(0.85f, 0.62f, 0.22f));
    hub->setBounds(QRectF(0, 0, 0.22 * r, 0.22 * r));
    // Half the side length, which makes the square a disc; its z of 4 covers the feet of both
    // hands.
    hub->setCornerRadius(0.11 * r);
    hub->setPosition(c);
    hub->setZPosition(4);
    container->addSublayer(hub);
  }
  return container;
}

}  // namespace bk
