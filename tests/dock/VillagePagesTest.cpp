/*
 * Checks the settings pages for the Christmas village and the dock sleighs by mounting them in a
 * component test and reading back their labels. A fake dock is installed before each test. A case
 * first sets the dock and the store, then shows the page, and only then looks for text or clicks.
 * The store is the shared state: the pages are built on it, and the effect of a click is read back
 * from it.
 */
#include <QStringList>
#include <algorithm>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "dock/SleighPage.h"
#include "dock/VillagePage.h"
#include "platform/fake/FakeDesktop.h"
#include "runtime/DockGeometry.h"

namespace bk {
namespace {

class VillagePagesTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    DockSource::install(&dock);
  }
  bool shows(const QString& text) const {
    const auto all = labels();
    return std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.contains(text); });
  }
  fake::FakeDockSource dock;
};

TEST_F(VillagePagesTest, PlaceNoteFollowsThePlaceAndTheDocksSide) {
  const char* const notes[] = {"Drag it wherever you like.", "Your Dock is on the side, so it stands on the desktop.",
                               "Replaces the Dock garland and lights. Snow stays."};
  struct Case {
    VillagePlace place;
    bool sideDock;
    int note;
  };
  for (const Case& c : {Case{VillagePlace::desktop, false, 0}, Case{VillagePlace::desktop, true, 0},
                        Case{VillagePlace::dock, true, 1}, Case{VillagePlace::dock, false, 2}}) {
    SCOPED_TRACE(testing::Message() << rawText(c.place).toStdString() << " side " << c.sideDock);
    dock.prefs.orientation = c.sideDock ? "left" : "bottom";
    dock.info = DockInfo{c.sideDock ? QRectF(0, 200, 40, 600) : QRectF(400, 0, 800, 60),
                         std::nullopt,
                         c.sideDock ? DockInfo::Side::left : DockInfo::Side::bottom,
                         60,
                         false,
                         "main"};
    // Reset once the fake holds this case's dock and before the page is built, so that no geometry
    // from the case before can decide the note.
    DockGeometry::resetForTesting();
    store->villagePlace.set(c.place);
    show([this] { return DayChrome([] {}, VillagePage(*store)); }, {460, 900});
    // Exactly one note may show: with the dock as the place and a side dock, note 1 must be there
    // and notes 0 and 2 must not.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shows(notes[i]), i == c.note) << notes[i];
    for (const char* text :
         {"Christmas village", "On the Dock", "On the desktop", "Small", "Medium", "Large", "From dusk", "Always on"})
      EXPECT_TRUE(shows(text)) << text;
    EXPECT_FALSE(shows("window"));
  }
}

TEST_F(VillagePagesTest, HeaderSwitchesShowAndHideTheirDecoration) {
  struct Case {
    Day::Id id;
    std::function<ui::View()> page;
  };
  for (const Case& c : {Case{Day::village, [this] { return DayChrome([] {}, VillagePage(*store)); }},
                        Case{Day::sleighs, [this] { return DayChrome([] {}, SleighPage(*store)); }}}) {
    SCOPED_TRACE(c.id);
    // Each decoration starts out opened but hidden, so the first click has to show it and the
    // second has to hide it again.
    store->opened.set({c.id});
    store->hidden.set({c.id});
    show(c.page, {460, 900});
    // The frame is measured once and used for both clicks, so the switch has to stay where it is
    // when its state changes.
    const ui::Rect sw = frameOfFirst<ui::ToggleNode>();
    click({sw.x + sw.w / 2, sw.y + sw.h / 2});
    EXPECT_FALSE(store->hidden().count(c.id));
    click({sw.x + sw.w / 2, sw.y + sw.h / 2});
    EXPECT_TRUE(store->hidden().count(c.id));
  }
  // The loop ends with the sleigh page mounted, so these labels are looked up there.
  for (const char* text : {"Dock sleighs", "Small", "Medium", "Large", "Gentle", "Steady", "Brisk"})
    EXPECT_TRUE(shows(text)) << text;
}

}  // namespace
}  // namespace bk
