#pragma once
#include <QColor>
#include <QString>
#include <array>
#include <vector>

#include "store/Option.h"

namespace bk {

// Choices that belong to single decorations; the store holds one of each as a setting.

BK_OPTION(SeeThroughMode, off, fade, clear);

// Snow and snowman.
BK_OPTION(SnowmanScarf, classic, candy, nordic, plaid);
BK_OPTION(SnowmanHat, top, emerald, bobble, santa);
BK_OPTION(SnowmanSpot, left, middle, right);

// Dock decorations.
BK_OPTION(VillagePlace, dock, window, desktop);
BK_OPTION(VillageSize, small, medium, large);
BK_OPTION(VillageLights, evening, always);
BK_OPTION(DockGarlandSize, small, medium, large);
BK_OPTION(DockGarlandBows, off, ends, along);

// Window decorations.
BK_OPTION(FrostAmount, light, medium, heavy);
BK_OPTION(FrostFog, off, halfMinute, minute, twoMinutes, fiveMinutes);

// Focus time.
BK_OPTION(FireSize, small, medium, large);
BK_OPTION(WrapWhen, focus, always);
BK_OPTION(WrapApps, others, chosen);

// Desktop pieces.
BK_OPTION(HouseSize, small, medium, large);
BK_OPTION(HouseRoof, icing, candy, choc);
BK_OPTION(HouseDoor, red, green, blue, cocoa);
BK_OPTION(PhotoShape, square, wide, tall);
BK_OPTION(PhotoSize, small, medium, large);
BK_OPTION(PhotoYarn, mix, red, green, cream);

// Pointer and sky.
BK_OPTION(AuroraColours, green, violet, rose, spectrum);
BK_OPTION(AuroraBrightness, soft, medium, bright);
BK_OPTION(AuroraReach, low, half, high);
BK_OPTION(AuroraPace, calm, lively);
BK_OPTION(SantaEvery, quarter, half, hour, twoHours);
BK_OPTION(SantaSize, small, medium, large);
BK_OPTION(SantaSpeed, gentle, steady, quick);

// Gifts and Christmas morning.
BK_OPTION(GiftPileSize, small, medium, large);
BK_OPTION(CardDesign, cottage, window, pines, ornaments, workshop);

QString art(SnowmanScarf scarf);
QString art(SnowmanHat hat);
// The frame colour at 0-based position `i` on the string; `mix` runs red, cream, green.
QString nameAt(PhotoYarn yarn, int i);
// The colours of a northern-lights palette's three curtains, a new list at every call:
// bottom then top for the two-colour palettes, left to right around the rainbow for
// `spectrum` (each set ending on its own first colour).
std::array<std::vector<QColor>, 3> curtains(AuroraColours colours);

}  // namespace bk
