#pragma once
#include <QString>
#include <optional>
#include <set>

#include "platform/Date.h"
#include "store/Option.h"

namespace bk {

// The choices the store itself declares, grouped by the decoration they dress.

// The popover's appearance. `auto` is a C++ keyword, so the case is `automatic`.
enum class AppTheme { automatic, light, dark };
template <>
struct OptionInfo<AppTheme> {
  static constexpr std::array<std::string_view, 3> raw{"auto", "light", "dark"};
};

BK_OPTION(TreeSize, small, medium, large);
BK_OPTION(PotColour, red, green, cream, navy, terracotta, charcoal);
BK_OPTION(PotRibbon, plain, gold, red, green, silver, blue);
BK_OPTION(SnowAmount, light, steady, heavy);
BK_OPTION(SnowDepth, dusting, medium, deep);
BK_OPTION(BlizzardTime, off, morning, afternoon, evening);
BK_OPTION(CursorStyle, man, cane, snowman, stocking, bell, wreath);
BK_OPTION(CursorSize, small, medium, large);
BK_OPTION(WreathSize, small, medium, large);
BK_OPTION(WreathTrim, berries, goldLeaf, ribbon, pinecones);
BK_OPTION(BowColor, red, gold, green, silver, blue);
BK_OPTION(WreathLook, classic, woodland, gilded, festive, midnight);
BK_OPTION(StockingSize, small, medium, large);
BK_OPTION(CountdownTarget, eve, day);
BK_OPTION(CountdownWords, sleeps, days);
BK_OPTION(CountdownSize, small, medium, large);
BK_OPTION(SleighSize, small, medium, large);
BK_OPTION(SleighSpeed, gentle, steady, brisk);
BK_OPTION(LightColours, colourful, warmWhite, gold);
BK_OPTION(LightMode, steady, twinkle, chase);
BK_OPTION(BulbShape, oval, round, pointed);
BK_OPTION(BulbSize, small, medium, large);

// The knitted blanket's patterns keep the raw values of older releases.
enum class BlanketPattern {
  plaid,
  pinePlaid,
  creamPlaid,
  candy,
  cable,
  snowfall,
  uglySweater,
  tangledLights,
  officeParty
};
template <>
struct OptionInfo<BlanketPattern> {
  static constexpr std::array<std::string_view, 9> raw{"plaid",    "pineplaid",   "creamplaid", "candy",    "cable",
                                                       "snowfall", "uglyclassic", "uglylights", "uglyparty"};
};

BK_OPTION(BlanketWait, thirty, minute, two, five);
BK_OPTION(MistletoeSize, small, medium, large);
BK_OPTION(GarlandSize, small, medium, large);
BK_OPTION(BowWindows, front, all);
BK_OPTION(TreeRibbonColour, red, gold, silver, candy, tinsel);
BK_OPTION(TreeLightColours, warm, colourful, festive, gold);
BK_OPTION(TreeLightShine, steady, twinkle, chase, fade);
BK_OPTION(TreeLightSpeed, slow, medium, fast);
BK_OPTION(TreeLightAmount, few, more, lots);
BK_OPTION(BowStyle, classic, holly, snowflake, candy, blue, mix);
BK_OPTION(GiftStatus, idea, bought, wrapped);
BK_OPTION(StarColour, gold, silver);

// Pictures and values that go with some of the choices.
QString art(CursorStyle style);
QString art(PotColour colour);
std::optional<QString> art(PotRibbon ribbon);  // `plain` has no bow
QString art(BulbShape shape, const QString& colourName);
double scale(BulbSize size);
std::set<WreathTrim> trims(WreathLook look);
BowColor bow(WreathLook look);

// The next start of the daily blizzard strictly after `moment`, in the user's zone.
std::optional<Date> nextAfter(BlizzardTime time, Date moment);

}  // namespace bk
