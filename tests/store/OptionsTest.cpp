/*
 * Pins down the raw text of the options, which is what stored settings are matched against, and
 * the values derived from them. One template walks the cases of an option, turns each into text
 * and back, and compares the joined texts with a fixed list. The remaining tests check picture
 * names, scales and colours worked out from a case, and the next start of a blizzard on a virtual
 * clock.
 */
#include <QString>

#include "StoreTest.h"

namespace bk {
namespace {

// Each option's raw values as listed for the settings, in declaration order.
template <OptionEnum E>
void expectCases(const char* expected) {
  QStringList names;
  for (E e : allCases<E>()) {
    names << rawText(e);
    // Reading the raw value must give the same case again, or a saved choice would load as another
    // one or as the default.
    EXPECT_EQ(optionFrom<E>(rawValue(e)), e) << expected;  // round trip
    // Changed text must name no case: "auto" becomes "AUTOx" here, and the result has to be empty.
    EXPECT_FALSE(optionFrom<E>(QString(rawText(e)).toUpper() + "x")) << expected;
  }
  // Comparing the joined line checks number, order and spelling at once. A case that is added,
  // moved or renamed fails until its line below is changed too.
  EXPECT_EQ(names.join(' '), QString(expected));
}

TEST(Options, ListTheirCasesInOrderAndRoundTripThroughRawText) {
  expectCases<AppTheme>("auto light dark");
  expectCases<TreeSize>("small medium large");
  expectCases<PotColour>("red green cream navy terracotta charcoal");
  expectCases<PotRibbon>("plain gold red green silver blue");
  expectCases<SnowAmount>("light steady heavy");
  expectCases<SnowDepth>("dusting medium deep");
  expectCases<BlizzardTime>("off morning afternoon evening");
  expectCases<CursorStyle>("man cane snowman stocking bell wreath");
  expectCases<CursorSize>("small medium large");
  expectCases<WreathSize>("small medium large");
  expectCases<WreathTrim>("berries goldLeaf ribbon pinecones");
  expectCases<BowColor>("red gold green silver blue");
  expectCases<WreathLook>("classic woodland gilded festive midnight");
  expectCases<StockingSize>("small medium large");
  expectCases<CountdownTarget>("eve day");
  expectCases<CountdownWords>("sleeps days");
  expectCases<CountdownSize>("small medium large");
  expectCases<SleighSize>("small medium large");
  expectCases<SleighSpeed>("gentle steady brisk");
  expectCases<LightColours>("colourful warmWhite gold");
  expectCases<LightMode>("steady twinkle chase");
  expectCases<BulbShape>("oval round pointed");
  expectCases<BulbSize>("small medium large");
  // The raw values of this option are all lower case and can differ from the case names:
  // BlanketPattern::uglySweater is stored as "uglyclassic".
  expectCases<BlanketPattern>("plaid pineplaid creamplaid candy cable snowfall uglyclassic uglylights uglyparty");
  expectCases<BlanketWait>("thirty minute two five");
  expectCases<MistletoeSize>("small medium large");
  expectCases<GarlandSize>("small medium large");
  expectCases<BowWindows>("front all");
  expectCases<TreeRibbonColour>("red gold silver candy tinsel");
  expectCases<TreeLightColours>("warm colourful festive gold");
  expectCases<TreeLightShine>("steady twinkle chase fade");
  expectCases<TreeLightSpeed>("slow medium fast");
  expectCases<TreeLightAmount>("few more lots");
  expectCases<BowStyle>("classic holly snowflake candy blue mix");
  expectCases<GiftStatus>("idea bought wrapped");
  expectCases<StarColour>("gold silver");

  expectCases<SeeThroughMode>("off fade clear");
  expectCases<SnowmanScarf>("classic candy nordic plaid");
  expectCases<SnowmanHat>("top emerald bobble santa");
  expectCases<SnowmanSpot>("left middle right");
  // "window" is still a case with a raw value, although a store that loads it puts the village on
  // the desktop.
  expectCases<VillagePlace>("dock window desktop");
  expectCases<VillageSize>("small medium large");
  expectCases<VillageLights>("evening always");
  expectCases<DockGarlandSize>("small medium large");
  expectCases<DockGarlandBows>("off ends along");
  expectCases<FrostAmount>("light medium heavy");
  expectCases<FrostFog>("off halfMinute minute twoMinutes fiveMinutes");
  expectCases<FireSize>("small medium large");
  expectCases<WrapWhen>("focus always");
  expectCases<WrapApps>("others chosen");
  expectCases<HouseSize>("small medium large");
  expectCases<HouseRoof>("icing candy choc");
  expectCases<HouseDoor>("red green blue cocoa");
  expectCases<PhotoShape>("square wide tall");
  expectCases<PhotoSize>("small medium large");
  expectCases<PhotoYarn>("mix red green cream");
  expectCases<AuroraColours>("green violet rose spectrum");
  expectCases<AuroraBrightness>("soft medium bright");
  expectCases<AuroraReach>("low half high");
  expectCases<AuroraPace>("calm lively");
  expectCases<SantaEvery>("quarter half hour twoHours");
  expectCases<SantaSize>("small medium large");
  expectCases<SantaSpeed>("gentle steady quick");
  expectCases<GiftPileSize>("small medium large");
  expectCases<CardDesign>("cottage window pines ornaments workshop");

  EXPECT_FALSE(optionFrom<BlanketPattern>("pinePlaid"));  // the case name is not its raw value
  EXPECT_EQ(optionFrom<BlanketPattern>("pineplaid"), BlanketPattern::pinePlaid);
}

TEST(Options, DerivedPicturesAndValues) {
  // The man has a picture name of its own; it does not follow the charm_ pattern that the bell
  // shows.
  EXPECT_EQ(art(CursorStyle::man), "gingercharm");
  EXPECT_EQ(art(CursorStyle::bell), "charm_bell");
  EXPECT_EQ(art(PotColour::terracotta), "pot_terracotta");
  // Plain means no ribbon to draw, so there is no picture name and callers have to allow for an
  // empty result.
  EXPECT_FALSE(art(PotRibbon::plain));
  EXPECT_EQ(art(PotRibbon::silver), "potbow_silver");
  // The oval bulb leaves its shape out of the name, while round and pointed put theirs before the
  // colour.
  EXPECT_EQ(art(BulbShape::oval, "red"), "bulb_red");
  EXPECT_EQ(art(BulbShape::round, "gold"), "bulb_round_gold");
  EXPECT_EQ(art(BulbShape::pointed, "green"), "bulb_pointed_green");
  EXPECT_EQ(scale(BulbSize::large), 1.25);
  EXPECT_EQ(art(SnowmanScarf::nordic), "snowman_scarf_nordic");
  EXPECT_EQ(art(SnowmanHat::santa), "snowman_hat_santa");
  EXPECT_EQ(trims(WreathLook::midnight), (std::set{WreathTrim::goldLeaf, WreathTrim::ribbon}));
  EXPECT_EQ(bow(WreathLook::woodland), BowColor::green);
  QStringList yarn;
  // The mix repeats every three photos, so index 3 is red again. Its order is red, cream, green,
  // not the order in which the yarn options are listed.
  for (int i = 0; i < 6; ++i) yarn << nameAt(PhotoYarn::mix, i);
  EXPECT_EQ(yarn.join(' '), "red cream green red cream green");
  // A single colour ignores the index.
  EXPECT_EQ(nameAt(PhotoYarn::cream, 4), "cream");
}

class BlizzardTest : public test::VirtualTimeTest {};

TEST_F(BlizzardTest, NextStartIsStrictlyLaterOnTheUsersClock) {
  // Takes only the date and time from the text and places them in the clock's zone. Text without
  // an offset is otherwise read in the zone of the machine, and the results would depend on where
  // the test runs.
  const auto at = [](const char* local) {
    const QDateTime t(QDateTime::fromString(local, Qt::ISODate).date(),
                      QDateTime::fromString(local, Qt::ISODate).time(), Clock::zone());
    // The date is counted in seconds, the Qt value in milliseconds.
    return Date{t.toMSecsSinceEpoch() / 1000.0};
  };
  EXPECT_EQ(nextAfter(BlizzardTime::morning, at("2025-12-03T08:59:59")), at("2025-12-03T09:00:00"));
  // Asked at nine exactly, the answer is nine the next day. Returning the same moment would let a
  // blizzard that has just started be due again at once.
  EXPECT_EQ(nextAfter(BlizzardTime::morning, at("2025-12-03T09:00:00")), at("2025-12-04T09:00:00"));
  // At 23:30 the evening start of 19:00 has passed, so the answer moves on to the next date.
  EXPECT_EQ(nextAfter(BlizzardTime::evening, at("2025-12-03T23:30:00")), at("2025-12-04T19:00:00"));
  EXPECT_FALSE(nextAfter(BlizzardTime::off, at("2025-12-03T08:00:00")));
}

}  // namespace
}  // namespace bk
