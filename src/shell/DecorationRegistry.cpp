#include "shell/DecorationRegistry.h"

#include "desk/CountdownController.h"
#include "desk/GingerHouseController.h"
#include "desk/PhotoGarlandController.h"
#include "dock/DockGarlandController.h"
#include "dock/LightsController.h"
#include "dock/SleighController.h"
#include "dock/VillageController.h"
#include "focus/BlanketController.h"
#include "focus/FireplaceController.h"
#include "focus/WrapController.h"
#include "gifts/GiftPileController.h"
#include "morning/CardInfo.h"
#include "morning/MorningController.h"
#include "menubar/MistletoeController.h"
#include "menubar/StockingsController.h"
#include "sky/AuroraController.h"
#include "sky/CursorController.h"
#include "sky/SantaController.h"
#include "snow/SnowController.h"
#include "snow/SnowmanController.h"
#include "tree/TreeWindowController.h"
#include "windows/FrostController.h"
#include "windows/GarlandController.h"
#include "windows/WreathController.h"

namespace bk {
namespace {

using Made = std::unique_ptr<Decoration>;

// The warm rectangle of the fire on the same display.
std::function<std::optional<QRectF>()> warmth(const DecorationContext& c) {
  FireplaceController* fire = c.find<FireplaceController>(Door::fire);
  return [fire]() -> std::optional<QRectF> { return fire ? fire->warmth() : std::nullopt; };
}

template <class T>
Made onDisplay(const DecorationContext& c) {
  return std::make_unique<T>(c.store, c.displayIndex);
}

template <class T>
Made single(const DecorationContext& c) {
  return std::make_unique<T>(c.store);
}

Made snow(const DecorationContext& c) {
  TreeWindowController* tree = c.find<TreeWindowController>(Door::tree);
  auto snow = std::make_unique<SnowController>(c.store, tree ? tree->snowPerches() : SnowPerches{}, c.displayIndex);
  snow->fire = warmth(c);
  return snow;
}

// He melts by the fire of his display and steps aside from the popover.
Made snowman(const DecorationContext& c) {
  auto snowman = std::make_unique<SnowmanController>(c.store, c.displayIndex);
  snowman->setFire(warmth(c));
  snowman->menuFrame = c.menuFrame;
  return snowman;
}

// His presents land beside the tree of his display.
Made santa(const DecorationContext& c) {
  auto santa = std::make_unique<SantaController>(c.store, c.displayIndex);
  TreeWindowController* tree = c.find<TreeWindowController>(Door::tree);
  santa->treeWindow = [tree] { return tree ? tree->panel : nullptr; };
  return santa;
}

// The presents stand under the tree of their display and follow it.
Made pile(const DecorationContext& c) {
  auto pile = std::make_unique<GiftPileController>(c.store, c.displayIndex);
  TreeWindowController* tree = c.find<TreeWindowController>(Door::tree);
  pile->treeWindow = [tree] { return tree ? tree->panel : nullptr; };
  return pile;
}

// The card's little door opens on the first display's tree.
Made morning(const DecorationContext& c) {
  TreeWindowController* tree = c.find<TreeWindowController>(Door::tree);
  CardInfo::treePicture = [tree]() -> std::optional<QImage> { return tree ? tree->picture() : std::nullopt; };
  return std::make_unique<MorningController>(c.store, CardInfo::treePicture);
}

Made wreath(const DecorationContext& c) { return std::make_unique<WreathController>(c.store, c.displayIndex, c.piece); }

}  // namespace

const std::vector<DecorationRow>& decorationRows() {
  static const std::vector<DecorationRow> rows{
      {Door::tree, "tree", true, 1, onDisplay<TreeWindowController>},
      {Door::stockings, "stockings", true, 1, onDisplay<StockingsController>},
      {Door::countdown, "countdown", true, 1, onDisplay<CountdownController>},
      {Door::blanket, "blanket", false, 1, single<BlanketController>},
      {Door::mistletoe, "mistletoe", false, 1, single<MistletoeController>},
      {Door::house, "house", true, 1, onDisplay<GingerHouseController>},
      {Door::photoGarland, "photoGarland", true, 1, onDisplay<PhotoGarlandController>},
      {Door::fire, "fire", true, 1, onDisplay<FireplaceController>},
      {Door::wrap, "wrap", false, 1, single<WrapController>},
      {Door::snow, "snow", true, 1, snow},
      {Door::snowman, "snowman", true, 1, snowman},
      {Door::charm, "charm", false, 1, single<CursorController>},
      {Door::dockGarland, "dockGarland", false, 1, single<DockGarlandController>},
      {Door::village, "village", false, 1, single<VillageController>},
      {Door::sleighs, "sleighs", false, 1, single<SleighController>},
      {Door::lights, "lights", false, 1, single<LightsController>},
      {Door::santa, "santa", true, 1, santa},
      {Door::gifts, "gifts", true, 1, pile},
      {Door::wreath, "wreath", true, 4, wreath},
      {Door::windowGarland, "windowGarland", false, 1, single<GarlandController>},
      {Door::frost, "frost", false, 1, single<FrostController>},
      {Door::northernLights, "northernLights", false, 1, single<AuroraController>},
      {Door::morning, "morning", false, 1, morning},
  };
  return rows;
}

}  // namespace bk
