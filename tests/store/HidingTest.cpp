#include "StoreTest.h"

namespace bk {
namespace {

class HidingTest : public test::StoreTest {
 protected:
  // Stored as the store saves them.
  AdventStore& withOpen(const DaySet& open, const DaySet& hidden = {}) {
    saveValue(*defaults, "opened", open);
    saveValue(*defaults, "hidden", hidden);
    return load();
  }
};

TEST_F(HidingTest, HideAllOnAndOffBringsBackTheUsersSet) {
  auto& s = withOpen({Day::tree, Day::snow, Day::stockings}, {Day::stockings});
  s.hideEverything.set(true);
  EXPECT_EQ(s.hidden().size(), 25u);
  EXPECT_TRUE(defaults->has("hiddenBeforeHideAll"));
  s.hideEverything.set(false);
  EXPECT_EQ(s.hidden(), DaySet{Day::stockings});
  EXPECT_FALSE(defaults->has("hiddenBeforeHideAll"));
}

TEST_F(HidingTest, HidingTheLastShownDecorationHidesEverything) {
  auto& s = withOpen({Day::tree, Day::snow}, {Day::snow});
  s.toggle(Day::tree);
  EXPECT_TRUE(s.hideEverything());
  EXPECT_EQ(s.hidden().size(), 25u);
  s.hideEverything.set(false);
  EXPECT_TRUE(s.hidden().empty());  // no copy was kept: everything shows
}

TEST_F(HidingTest, ShowingOneDecorationEndsHideAllAndTheTreeComesWithItsLights) {
  auto& s = withOpen({Day::tree, Day::treeLights, Day::treeTop, Day::cursor});
  s.hideEverything.set(true);
  s.toggle(Day::treeLights);
  EXPECT_FALSE(s.hideEverything());
  EXPECT_FALSE(s.hidden().count(Day::treeLights) || s.hidden().count(Day::tree));
  EXPECT_TRUE(s.hidden().count(Day::cursor) && s.hidden().count(Day::treeTop));
  s.toggle(Day::cursor);
  s.toggle(Day::tree);
  s.toggle(Day::treeTop);
  EXPECT_FALSE(s.hidden().count(Day::tree));  // the star brings the tree too
  s.toggle(Day::sleighs);                     // not open: nothing
  int& changes = countChanges();
  s.bringBack({Day::treeLights, Day::cursor});  // neither is hidden: nothing is assigned
  EXPECT_EQ(changes, 0);
}

TEST_F(HidingTest, AtMostOneDecorationHoldsTheDock) {
  auto& s =
      withOpen({Day::tree, Day::snow, Day::sleighs, Day::dockGarland, Day::village, Day::lights}, {Day::dockGarland});
  s.villagePlace.set(VillagePlace::dock);  // the village shares with the sleighs
  EXPECT_FALSE(s.hidden().count(Day::sleighs) || s.hidden().count(Day::village));
  s.toggle(Day::dockGarland);  // the garland comes back and takes the Dock
  EXPECT_TRUE(s.hidden().count(Day::sleighs) && s.hidden().count(Day::village));
  EXPECT_FALSE(s.hidden().count(Day::snow));  // snow takes no part
  s.toggle(Day::sleighs);
  EXPECT_TRUE(s.hidden().count(Day::dockGarland));
  EXPECT_TRUE(s.hidden().count(Day::village));  // the sleighs share with the village, which stays as it was
}

TEST_F(HidingTest, LightsOnTheDockHideTheOthersAndSnowHidesNothing) {
  auto& s = withOpen({Day::tree, Day::snow, Day::sleighs, Day::dockGarland, Day::lights});
  s.lightsOnDock.set(true);
  EXPECT_TRUE(s.hidden().count(Day::sleighs) && s.hidden().count(Day::dockGarland));
  s.snowOnDock.set(false);
  s.snowOnDock.set(true);
  EXPECT_FALSE(s.hidden().count(Day::lights) || s.hidden().count(Day::snow));
  EXPECT_TRUE(s.lightsOnDock());
}

TEST_F(HidingTest, ANewVillageMeetingTheGarlandGoesToTheDesktop) {
  defaults->set("startedOn", "2025-11-1");
  defaults->set("villagePlace", "dock");
  auto& s = withOpen({Day::tree, Day::dockGarland});
  s.openChecked(Day::village);
  EXPECT_EQ(s.villagePlace(), VillagePlace::desktop);
  EXPECT_FALSE(s.hidden().count(Day::dockGarland));
  s.openChecked(Day::sleighs);  // the sleighs take the Dock from the garland
  EXPECT_TRUE(s.hidden().count(Day::dockGarland));
}

}  // namespace
}  // namespace bk
