/*
 * Shows the Dock garland and lights pages in a test stage and checks them against the store behind
 * them. A test sets store fields first and then shows the page, so the labels it reads come from
 * that state. Clicks go the other way: they land on a switch's centre, and the test reads the
 * store to see which decorations kept the Dock.
 */
#include <QStringList>
#include <algorithm>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "dock/DockGarlandPage.h"
#include "dock/LightsPage.h"

namespace bk {
namespace {

class DockPagesTest : public test::ComponentTest {
 protected:
  // Matches part of a label, case-sensitively, so a longer label containing the text also counts.
  bool shows(const QString& text) const {
    const auto all = labels();
    return std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.contains(text); });
  }
  void showGarland() {
    show([this] { return DayChrome([] {}, DockGarlandPage(*store)); }, {460, 900});
  }
  void showLights() {
    show([this] { return DayChrome([] {}, LightsPage(*store)); }, {460, 900});
  }
};

TEST_F(DockPagesTest, GarlandBowColoursShowOnlyWithBowsAndKeepTheirChoice) {
  store->dockGarlandBowColour.set(BowColor::silver);
  for (auto bows : {DockGarlandBows::off, DockGarlandBows::ends, DockGarlandBows::along}) {
    store->dockGarlandBows.set(bows);
    showGarland();
    SCOPED_TRACE(int(bows));
    EXPECT_EQ(shows("Silver"), bows != DockGarlandBows::off);
    EXPECT_TRUE(shows("All along"));
  }
  // Passing through "off", which hides the colour names, must not reset the stored colour.
  EXPECT_EQ(store->dockGarlandBowColour(), BowColor::silver);
  for (const char* text :
       {"Dock garland", "Small", "Medium", "Large", "Berries and cones", "Twinkling lights", "Hanging ends"})
    EXPECT_TRUE(shows(text)) << text;
}

TEST_F(DockPagesTest, GarlandHeaderSwitchTakesTheDockFromOthersButNotFromSnow) {
  store->opened.set({Day::snow, Day::lights, Day::dockGarland});
  store->snowOnDock.set(true);
  store->lightsOnDock.set(true);
  // The garland starts opened but hidden, so one click on its switch has to bring it back.
  store->hidden.set({Day::dockGarland});
  showGarland();
  const ui::Rect sw = frameOfFirst<ui::ToggleNode>();
  click({sw.x + sw.w / 2, sw.y + sw.h / 2});
  EXPECT_FALSE(store->hidden().count(Day::dockGarland));
  EXPECT_FALSE(store->lightsOnDock());
  EXPECT_TRUE(store->snowOnDock());
  EXPECT_TRUE(store->dockDecorationOn(AdventStore::DockDecoration::snow));
}

TEST_F(DockPagesTest, LightsPlacementRowsAndNote) {
  struct Case {
    bool top, dock;
    bool inFront, note;
  };
  // Top only gives the window option without the note, Dock only gives neither, and no placement
  // gives the note alone.
  for (const Case& c :
       {Case{true, false, true, false}, Case{false, true, false, false}, Case{false, false, false, true}}) {
    store->lightsOnTop.set(c.top);
    store->lightsOnDock.set(c.dock);
    showLights();
    SCOPED_TRACE(QString("%1 %2").arg(c.top).arg(c.dock).toStdString());
    EXPECT_EQ(shows("In front of windows"), c.inFront);
    EXPECT_EQ(shows("Choose where they hang."), c.note);
    EXPECT_TRUE(shows("Around the Dock"));
  }
  for (const char* text : {"String lights", "Colorful", "Warm white", "Gold", "Steady", "Twinkle", "Chase", "Oval",
                           "Round", "Pointed", "Bulb size", "Top of the screen"})
    EXPECT_TRUE(shows(text)) << text;
}

TEST_F(DockPagesTest, AroundTheDockGivesTheLightsTheDock) {
  store->opened.set({Day::snow, Day::lights, Day::dockGarland});
  // Nothing starts hidden; otherwise the garland check at the end could pass without the click.
  store->hidden.set({});
  store->snowOnDock.set(true);
  store->lightsOnDock.set(false);
  showLights();
  // The last switch on the page is "Around the Dock".
  std::vector<ui::Rect> switches;
  for (ui::ToggleNode* n : test::nodesOf<ui::ToggleNode>(stage)) switches.push_back(stage.absoluteFrame(n));
  // Must stop here when empty, because the maximum below would dereference the end iterator.
  ASSERT_FALSE(switches.empty());
  // Picks the switch with the largest y in stage coordinates.
  const ui::Rect last = *std::max_element(switches.begin(), switches.end(), [](auto& a, auto& b) { return a.y < b.y; });
  click({last.x + last.w / 2, last.y + last.h / 2});
  EXPECT_TRUE(store->lightsOnDock());
  EXPECT_TRUE(store->hidden().count(Day::dockGarland));  // the garland steps off
  EXPECT_TRUE(store->snowOnDock());
}

}  // namespace
}  // namespace bk
