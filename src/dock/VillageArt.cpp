/*
 * Holds the table of building measurements, built on first use and then shared by reference. The
 * street's layout looks buildings up here by art name, so a name must match the one the street
 * uses.
 */
#include "dock/VillageArt.h"

namespace bk {
namespace {

// Each window's picture is named from the building's art and the window's place in the list, as in
// village_cottage_red_w0 and village_cottage_red_w1. Reordering a building's windows therefore
// changes which picture goes with which frame.
VillageBuilding building(const QString& art, QSizeF size, std::vector<std::pair<QRectF, QString>> windows,
                         std::vector<QPointF> chimneys, std::optional<VillageBuilding::Clock> clock = {}) {
  VillageBuilding b{art, size, {}, std::move(chimneys), clock};
  for (std::size_t i = 0; i < windows.size(); ++i)
    b.windows.push_back({art + "_w" + QString::number(i), windows[i].first, windows[i].second});
  return b;
}

}  // namespace

const std::map<QString, VillageBuilding>& VillageArt::buildings() {
  // A function's static is set up once, even when threads race to it, and lives until exit, so
  // references to its entries stay good.
  static const std::map<QString, VillageBuilding> all = [] {
    const QString home = "home", attic = "attic";
    std::map<QString, VillageBuilding> m;
    for (auto b : {
             building("village_cottage_red", {66, 84}, {{{0, 4, 38, 38}, home}, {{28, 4, 38, 38}, home}}, {{47.5, 65}}),
             building("village_house_blue", {54, 112},
                      {{{-2, 34, 37, 40}, home},
                       {{19, 34, 37, 40}, home},
                       {{-2, 12, 37, 40}, home},
                       {{19, 12, 37, 40}, home},
                       {{10.2, 64.2, 33.6, 33.6}, attic}},
                      {{39.5, 95}}),
             building("village_toy_shop", {70, 88}, {{{-4, -2, 58, 50}, "toys"}}, {}),
             building("village_town_hall", {76, 132},
                      {{{20, 54, 36, 40}, home},
                       {{-3, 20, 38, 44}, home},
                       {{-3, -2, 38, 42}, home},
                       {{41, 20, 38, 44}, home},
                       {{41, -2, 38, 42}, home}},
                      {}, VillageBuilding::Clock{{38, 94}, 7.4}),
             building("village_bakery", {66, 86}, {{{-4, -4, 56, 48}, "cakes"}}, {{51.5, 75}}),
             building("village_cottage_yellow", {62, 92},
                      {{{-1, 8, 38, 40}, home}, {{25, 8, 38, 40}, home}, {{14, 40, 34, 34}, attic}}, {{17.5, 69}}),
         })
      m.emplace(b.art, b);
    return m;
  }();
  return all;
}

}  // namespace bk
