/*
 * Covers the map of texts that a setup carries: how the store writes its properties into it and
 * how it reads them back. Writing only looks at the store, while applying compares each text with
 * the present value and assigns where they differ. Keys missing from the map leave their
 * properties alone, so a partial map is valid input. Text that cannot be used is rejected, clamped
 * or replaced by a fallback, depending on the key, and the table in the last test holds those
 * rules.
 */
#include "StoreTest.h"

namespace bk {
namespace {

using SetupValuesTest = test::StoreTest;

TEST_F(SetupValuesTest, HoldsEveryKeyInItsOneTextFormAndAnnouncesNothing) {
  auto& s = load();
  s.snowmanScale.set(0.42);
  s.lightsBulbScale.set(1.0);
  // Given out of alphabetical order on purpose; the text below must come out sorted, so that equal
  // sets give equal texts.
  s.wreathTrims.set({WreathTrim::pinecones, WreathTrim::berries, WreathTrim::goldLeaf});
  s.wrapChosen.set({"Mail", "Notes"});
  s.treeRibbon.set(false);
  s.focusMinutes.set(-5);
  const int& changes = countChanges();
  const SetupValues v = s.setupValues();
  // Taking the map must not announce anything, or merely comparing setups would look like a
  // change.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(v.size(), 115u);
  // The size above catches a key too many, and this loop names a key that is missing.
  for (const char* key : kSetupKeys) EXPECT_TRUE(v.count(key)) << key;
  // Measures differ in their number of decimals: the snow is written with one and the bulb scale
  // with two, so 1 becomes "1.0" or "1.00".
  EXPECT_EQ(v.at("snowmanScale"), "0.42");
  EXPECT_EQ(v.at("snowmanSnow"), "1.0");
  EXPECT_EQ(v.at("lightsBulbScale"), "1.00");
  EXPECT_EQ(v.at("wreathTrims"), "berries,goldLeaf,pinecones");
  // App names are joined by line breaks, so a comma inside a name does not split it.
  EXPECT_EQ(v.at("wrapChosen"), "Mail\nNotes");
  EXPECT_EQ(v.at("treeRibbon"), "0");
  // Written as it stands, without being pulled into a range.
  EXPECT_EQ(v.at("focusMinutes"), "-5");
  EXPECT_EQ(v.at("treeSize"), "medium");
  EXPECT_EQ(v.at("houseName"), "Home");
}

TEST_F(SetupValuesTest, ApplyingTheFreshMapChangesNothingButTheSlidersRounding) {
  auto& s = load();
  // A third decimal is lost in writing: 0.873 becomes "0.87".
  s.lightsBulbScale.set(0.873);
  const SetupValues fresh = s.setupValues();
  const int& changes = countChanges();
  // Setting a property announces even an equal value, so applying must compare first; otherwise
  // every key in the map would count as a change.
  s.applySetupValues(fresh);
  EXPECT_EQ(changes, 1);  // only the bulb scale, written with two decimals
  EXPECT_DOUBLE_EQ(s.lightsBulbScale(), 0.87);
  // The scale is now 0.87, which its own text gives back exactly, so a second round changes
  // nothing.
  s.applySetupValues(s.setupValues());
  s.applySetupValues({});
  // An unknown key is skipped, and so is "opened", which is a real stored key but not one a setup
  // may change.
  s.applySetupValues({{"noSuchKey", "1"}, {"opened", "1,2,3"}});
  EXPECT_EQ(changes, 1);
}

// Each row: a map to apply, and what the store then reads; a rejected text keeps the default.
TEST_F(SetupValuesTest, ReadsBackByTheRuleOfEachKindAndRow) {
  // The last field is printed when a case fails, as the function itself cannot be shown.
  struct Case {
    SetupValues map;
    std::function<bool(AdventStore&)> holds;
    const char* what;
  };
  // Out of range does not mean the same for each key. The bulb scale is clamped to 0.7 and 1.25,
  // so 2 gives 1.25 and 0.5 gives 0.7. The wreath count and the snowman's scale refuse such a
  // text: 5 leaves one wreath and 40 leaves 0.42. A bulb scale that is no number falls back to
  // lightsSize, where small gives 0.8, and one within 0.001 of the present value is not assigned,
  // so 1.0005 leaves 1.0.
  const std::vector<Case> cases{
      {{{"treeSize", "Large"}}, [](AdventStore& s) { return s.treeSize() == TreeSize::medium; }, "case matters"},
      {{{"treeSize", "large"}}, [](AdventStore& s) { return s.treeSize() == TreeSize::large; }, "an option"},
      {{{"treeRibbon", "true"}}, [](AdventStore& s) { return !s.treeRibbon(); }, "only 1 is on"},
      {{{"treeRibbon", "0"}, {"treeStar", "1"}},
       [](AdventStore& s) { return !s.treeRibbon() && s.treeStar(); },
       "flags"},
      {{{"wrapMinutes", "30"}}, [](AdventStore& s) { return s.wrapMinutes() == 25; }, "not a choice"},
      {{{"wrapMinutes", "60"}}, [](AdventStore& s) { return s.wrapMinutes() == 60; }, "a choice"},
      {{{"wreathCount", "0"}}, [](AdventStore& s) { return s.wreathCount() == 1; }, "no wreath"},
      {{{"wreathCount", "5"}}, [](AdventStore& s) { return s.wreathCount() == 1; }, "five wreaths"},
      {{{"wreathCount", "+4"}}, [](AdventStore& s) { return s.wreathCount() == 4; }, "a signed count"},
      {{{"wreathCount", " 4"}}, [](AdventStore& s) { return s.wreathCount() == 1; }, "a space"},
      {{{"focusMinutes", "99999999999"}}, [](AdventStore& s) { return s.focusMinutes() == 25; }, "out of range"},
      {{{"lightsBulbScale", "2"}}, [](AdventStore& s) { return s.lightsBulbScale() == 1.25; }, "clamped up"},
      {{{"lightsBulbScale", "0.5"}}, [](AdventStore& s) { return s.lightsBulbScale() == 0.7; }, "clamped down"},
      {{{"lightsBulbScale", "big"}, {"lightsSize", "small"}},
       [](AdventStore& s) { return s.lightsBulbScale() == 0.8; },
       "the legacy size"},
      {{{"lightsBulbScale", "1.0005"}}, [](AdventStore& s) { return s.lightsBulbScale() == 1.0; }, "within 0.001"},
      {{{"villagePlace", "window"}},
       [](AdventStore& s) { return s.villagePlace() == VillagePlace::desktop; },
       "the old window place"},
      {{{"wreathTrims", "ribbon,,berries,tinsel"}},
       [](AdventStore& s) {
         // The empty part and the unknown tinsel are dropped and the known trims stay. WreathSlot
         // differs: it keeps names it does not know.
         return s.wreathTrims() == TrimSet{WreathTrim::ribbon, WreathTrim::berries};
       },
       "trims"},
      {{{"wreathTrims", ""}}, [](AdventStore& s) { return s.wreathTrims().empty(); }, "no trims"},
      {{{"wrapChosen", "Mail\n\nNotes"}},
       [](AdventStore& s) {
         // The empty line stays as an empty name, so this list has three entries; empty parts are
         // dropped only for trims.
         return s.wrapChosen() == QStringList{"Mail", "", "Notes"};
       },
       "app names"},
      {{{"snowmanScale", "inf"}}, [](AdventStore& s) { return s.snowmanScale() == 0.42; }, "not finite"},
      {{{"snowmanScale", "nan"}}, [](AdventStore& s) { return s.snowmanScale() == 0.42; }, "no number"},
      {{{"snowmanScale", "40"}}, [](AdventStore& s) { return s.snowmanScale() == 0.42; }, "beyond the slider"},
      {{{"snowmanScale", "0.5"}}, [](AdventStore& s) { return s.snowmanScale() == 0.5; }, "a measure"},
      {{{"houseName", ""}}, [](AdventStore& s) { return s.houseName().isEmpty(); }, "empty text"},
  };
  for (const auto& c : cases) {
    // Assignments are saved as they are made, so without new defaults one case would start from
    // the values of the case before.
    defaults = Defaults::inMemory();
    auto& s = load();
    // Applied to a newly loaded store, so a rejected text shows up as the untouched default.
    s.applySetupValues(c.map);
    EXPECT_TRUE(c.holds(s)) << c.what;
  }
}

}  // namespace
}  // namespace bk
