#include "StoreTest.h"

namespace bk {
namespace {

class HidingTest : public test::StoreTest {
 protected:
  AdventStore& withOpen(DefaultsArray open, DefaultsArray hidden = {}) {
    defaults->set("opened", std::move(open));
    defaults->set("hidden", std::move(hidden));
    return load();
  }
};

TEST_F(HidingTest, HideAllOnAndOffBringsBackTheUsersSet) {
  auto& s = withOpen({1, 2, 5}, {5});
  s.hideEverything.set(true);
  EXPECT_EQ(s.hidden().size(), 25u);
  EXPECT_TRUE(defaults->has("hiddenBeforeHideAll"));
  s.hideEverything.set(false);
  EXPECT_EQ(s.hidden(), DaySet{5});
  EXPECT_FALSE(defaults->has("hiddenBeforeHideAll"));
}

TEST_F(HidingTest, HidingTheLastShownDecorationHidesEverything) {
  auto& s = withOpen({1, 2}, {2});
  s.toggle(1);
  EXPECT_TRUE(s.hideEverything());
  EXPECT_EQ(s.hidden().size(), 25u);
  s.hideEverything.set(false);
  EXPECT_TRUE(s.hidden().empty());  // no copy was kept: everything shows
}

TEST_F(HidingTest, ShowingOneDecorationEndsHideAllAndTheTreeComesWithItsLights) {
  auto& s = withOpen({1, 12, 24, 3});
  s.hideEverything.set(true);
  s.toggle(12);
  EXPECT_FALSE(s.hideEverything());
  EXPECT_FALSE(s.hidden().count(12) || s.hidden().count(1));
  EXPECT_TRUE(s.hidden().count(3) && s.hidden().count(24));
  s.toggle(3);
  s.toggle(1);
  s.toggle(24);
  EXPECT_FALSE(s.hidden().count(1));  // the star brings the tree too
  s.toggle(7);                        // not open: nothing
  int& changes = countChanges();
  s.bringBack({12, 3});  // neither is hidden: nothing is assigned
  EXPECT_EQ(changes, 0);
}

TEST_F(HidingTest, AtMostOneDecorationHoldsTheDock) {
  auto& s = withOpen({1, 2, 7, 18, 14, 8}, {18});
  s.villagePlace.set(VillagePlace::dock);  // the village shares with the sleighs
  EXPECT_FALSE(s.hidden().count(7) || s.hidden().count(14));
  s.toggle(18);  // the garland comes back and takes the Dock
  EXPECT_TRUE(s.hidden().count(7) && s.hidden().count(14));
  EXPECT_FALSE(s.hidden().count(2));  // snow takes no part
  s.toggle(7);
  EXPECT_TRUE(s.hidden().count(18));
  EXPECT_TRUE(s.hidden().count(14));  // the sleighs share with the village, which stays as it was
}

TEST_F(HidingTest, LightsOnTheDockHideTheOthersAndSnowHidesNothing) {
  auto& s = withOpen({1, 2, 7, 18, 8});
  s.lightsOnDock.set(true);
  EXPECT_TRUE(s.hidden().count(7) && s.hidden().count(18));
  s.snowOnDock.set(false);
  s.snowOnDock.set(true);
  EXPECT_FALSE(s.hidden().count(8) || s.hidden().count(2));
  EXPECT_TRUE(s.lightsOnDock());
}

TEST_F(HidingTest, ANewVillageMeetingTheGarlandGoesToTheDesktop) {
  defaults->set("startedOn", "2025-11-1");
  defaults->set("villagePlace", "dock");
  auto& s = withOpen({1, 18});
  s.openChecked(14);
  EXPECT_EQ(s.villagePlace(), VillagePlace::desktop);
  EXPECT_FALSE(s.hidden().count(18));
  s.openChecked(7);  // the sleighs take the Dock from the garland
  EXPECT_TRUE(s.hidden().count(18));
}

}  // namespace
}  // namespace bk
