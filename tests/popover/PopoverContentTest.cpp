// The page model, the popover's notifications, the cards over the grid and the
// height report.
#include <gtest/gtest.h>

#include <QPainter>

#include "PopoverTest.h"
#include "components/Palette.h"
#include "platform/Notifications.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Text.h"
#include "popover/DoorGrid.h"
#include "popover/Look.h"

using namespace bk;
using namespace bk::popover;

namespace {

// Drives the popover by direct calls on its content object, by posted notifications and by
// simulated clicks and keys, then checks three things that must agree: the current page, the store
// and what the stage shows. The page decides the store's editing day, which is empty on pages that
// belong to no decoration. Cards over the grid follow the reveal day or the pending welcome, and
// need time to fade, so tests settle for a second or two before using them. Each layout may report
// a height, and the last report must match the content's natural height. Later fixtures check the
// colours, clicks beside a card and the host widget.
class PopoverContentTest : public test::PopoverTest {};

TEST_F(PopoverContentTest, OpeningPagesKeepsTheEditingDayInStep) {
  start("2025-12-03T10:00:00", {Day::tree});
  struct Case {
    Day::Id day;
    bool opens;
    PopoverPage page;
  };
  // The rows share one popover and run in order. Ids 0 and 26 lie just outside 1 to 25, so they
  // are refused and the gifts page from the first row must stay. Gifts and morning open although
  // only door 1 is open: openSettings does not ask for an open door.
  for (const Case& c :
       {Case{Day::gifts, true, PopoverPage::of(Day::gifts)}, Case{Day::Id(0), false, PopoverPage::of(Day::gifts)},
        Case{Day::Id(26), false, PopoverPage::of(Day::gifts)},
        Case{Day::morning, true, PopoverPage::of(Day::morning)}}) {
    EXPECT_EQ(content().openSettings(c.day), c.opens) << c.day;
    EXPECT_EQ(content().page(), c.page) << c.day;
    EXPECT_EQ(store->editingDay(), c.page.editing());
  }
  content().go(PopoverPage::settings);
  EXPECT_EQ(store->editingDay(), std::nullopt);
}

TEST_F(PopoverContentTest, ReopeningThePopoverComesBackToThePageBeingEdited) {
  start("2025-12-03T10:00:00", {Day::tree, Day::countdown});
  content().openSettings(Day::countdown);
  // Only the store's value is cleared, while the content object keeps its page; the shown
  // notification then restores the editing day from that page.
  store->editingDay.set(std::nullopt);  // the delegate, as the popover closes
  Notifications::post(kPopoverShown);
  EXPECT_EQ(content().page(), PopoverPage::of(Day::countdown));
  EXPECT_EQ(store->editingDay(), Day::countdown);
}

TEST_F(PopoverContentTest, TheCardMakerRequestOpensChristmasMorningOnce) {
  start("2025-12-03T10:00:00", {Day::tree, Day::morning});
  store->showYourCard.set(true);  // as the delegate sets it before asking
  Notifications::post(kShowCardMaker);
  EXPECT_EQ(content().page(), PopoverPage::of(Day::morning));
  EXPECT_EQ(store->editingDay(), Day::morning);
  settle(1);
  EXPECT_FALSE(store->showYourCard()) << "the morning page took the user's card";
  int changes = 0;
  // The second request arrives with the morning page already up and no card flag set, so it must
  // write nothing to the store; one needless write would raise the count.
  auto counting = store->objectWillChange.connect([&] { ++changes; });
  Notifications::post(kShowCardMaker);
  EXPECT_EQ(changes, 0);
}

TEST_F(PopoverContentTest, TheTreePageOpensOnTheTabItWasReachedFor) {
  start("2025-12-03T10:00:00", {Day::tree});
  content().openOrnamentBox();
  EXPECT_EQ(content().page(), PopoverPage::of(Day::tree));
  EXPECT_TRUE(content().treeOpensOrnaments());
  EXPECT_EQ(store->editingDay(), Day::tree);
  EXPECT_FALSE(content().clickedOpenDoor());  // the home hint stays
  content().go(PopoverPage::home);
  // Both calls lead to the same page, so the ornament flag is what tells them apart. Coming in by
  // openSettings must reset it, or the page would open on the tab of the earlier visit.
  content().openSettings(Day::tree);
  EXPECT_FALSE(content().treeOpensOrnaments());
  EXPECT_TRUE(content().clickedOpenDoor());
}

TEST_F(PopoverContentTest, APageGoesBackHomeThroughItsChrome) {
  start("2025-12-03T10:00:00", {Day::tree});
  content().openSettings(Day::tree);
  settle(1);
  EXPECT_FALSE(shows("doors"));
  clickAt({40, 30});  // the back label at the top left of the page
  settle(1);
  EXPECT_EQ(content().page(), PopoverPage::home);
  EXPECT_EQ(store->editingDay(), std::nullopt);
  EXPECT_TRUE(shows("doors"));
}

TEST_F(PopoverContentTest, TheWelcomeCardComesWhenThePopoverShowsBeforeAnyDoorIsOpen) {
  start("2025-12-01T10:00:00");
  EXPECT_FALSE(shows("welcome"));
  Notifications::post(kPopoverShown);
  settle();
  EXPECT_TRUE(shows("welcome"));
  // Return presses "Open door 1": the names are saved (empty ones too) and door 1 opens.
  EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::defaultAction));
  settle(1);
  EXPECT_FALSE(content().welcomePending());
  EXPECT_TRUE(store->opened().count(Day::tree));
  EXPECT_EQ(store->revealDay(), Day::tree);
  // Set because the names step was part of this welcome, even though both fields were left empty.
  EXPECT_TRUE(defaults->boolean("namesAsked"));
  // Once a door is open, showing the popover brings no welcome.
  store->revealDay.set(std::nullopt);
  Notifications::post(kPopoverShown);
  EXPECT_FALSE(content().welcomePending());
}

TEST_F(PopoverContentTest, TheWelcomeButtonOnlyClosesWhenDoorOneIsOpen) {
  start("2025-12-01T10:00:00", {Day::tree});
  store->yourName.set("Ada");
  // Raised by hand, because the shown notification brings no welcome once a door is open.
  content().setWelcomePending(true);
  settle();
  ASSERT_TRUE(shows("welcome"));
  EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::defaultAction));
  settle(1);
  EXPECT_FALSE(shows("welcome"));
  EXPECT_EQ(store->revealDay(), std::nullopt);
  EXPECT_FALSE(defaults->boolean("namesAsked"));  // no names step was shown
}

TEST_F(PopoverContentTest, TheRevealCardWaitsBeforeFadingInUnlessMotionIsReduced) {
  for (bool reduceMotion : {false, true}) {
    // Must come before restart, which hands the environment to the stage.
    env.reduceMotion = reduceMotion;
    restart("2025-12-01T10:00:00");
    const ui::Point door25{doorCentre(25).x - 40, doorCentre(25).y + 60};  // beside the star
    // Taken before the click, as the colour to compare with: an unchanged pixel means the card is
    // still fully clear.
    const QColor green = colourAt(door25);
    clickDoor(1);
    settle(0.5);
    // Half a second in, the card is still clear over the doors, or already up.
    EXPECT_EQ(colourAt(door25).rgb() == green.rgb(), !reduceMotion) << reduceMotion;
    settle(1);
    EXPECT_NE(colourAt(door25).rgb(), green.rgb());
  }
}

TEST_F(PopoverContentTest, TheNameFieldsCutLongNamesAtOnce) {
  start("2025-12-01T10:00:00");
  content().setWelcomePending(true);
  settle();
  std::vector<ui::TextFieldNode*> fields;
  // Every node in the stage's field list is a text field here, in the order first name, last name.
  // The list is read again after settling, since a rebuild may replace the nodes.
  for (ui::Node* n : stage.fields()) fields.push_back(static_cast<ui::TextFieldNode*>(n));
  ASSERT_EQ(fields.size(), 2u);
  fields[0]->text.set(QString(30, 'a'));                  // typed or pasted
  fields[1]->text.set(QString("Montgomery-Smithson-Q"));  // 21: the field keeps it
  settle();
  fields.clear();
  for (ui::Node* n : stage.fields()) fields.push_back(static_cast<ui::TextFieldNode*>(n));
  EXPECT_EQ(fields[0]->text.get(), QString(24, 'a'));
  EXPECT_EQ(fields[1]->text.get(), "Montgomery-Smithson-Q");
  // The store keeps 18 of the last name.
  EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::defaultAction));
  settle(1);
  EXPECT_EQ(store->yourName(), QString(24, 'a'));
  // Two limits apply: the field cuts at 24, so 30 letters become 24 and 21 stay whole, and the
  // store then cuts the last name to 18, which drops the final three characters.
  EXPECT_EQ(store->lastName(), "Montgomery-Smithso");
}

TEST_F(PopoverContentTest, TheRevealCardPutsAwayAndBringsBack) {
  start("2025-12-02T10:00:00", {Day::tree});
  clickDoor(2);  // id 2, the snow
  settle(2);
  // The toggle changes only whether the decoration is hidden; the card stays up, and the reveal
  // day with it, until the see button moves on to the page.
  click("toggle");
  EXPECT_TRUE(store->hidden().count(Day::snow));
  EXPECT_EQ(store->revealDay(), Day::snow);
  click("toggle");
  EXPECT_FALSE(store->hidden().count(Day::snow));
  click("see");
  settle(1);
  EXPECT_EQ(store->revealDay(), std::nullopt);
  EXPECT_EQ(content().page(), PopoverPage::of(Day::snow));
  EXPECT_EQ(store->editingDay(), Day::snow);
}

TEST_F(PopoverContentTest, HangingTheNewOrnamentRespectsAFullTree) {
  struct Case {
    int onTree;
    bool canHang;
  };
  // The tree holds 50 ornaments, so 49 leaves exactly one place and 50 leaves none.
  for (const Case& c : {Case{49, true}, Case{50, false}}) {
    restart("2025-12-02T10:00:00", {Day::tree});
    // Without this, opening door 2 could hang its ornament by itself and leave nothing for the
    // button to do. The loop below fills up to the wanted total, counting what is already on the
    // tree.
    store->autoHang.set(false);
    store->hideEverything.set(false);
    while (int(store->ornaments().size()) < c.onTree) store->hang("o_red");
    store->hidden.set({Day::tree});
    clickDoor(2);
    settle(2);
    EXPECT_EQ(shows("hang"), c.canHang) << c.onTree;
    if (!c.canHang) continue;
    // The art is indexed from 0, so entry 1 belongs to id 2, the decoration behind door 2.
    const QString art = QString::fromLatin1(bk::AdventStore::ornamentArt[1]);
    click("hang");
    EXPECT_EQ(store->count(art), 1);
    EXPECT_FALSE(store->hidden().count(Day::tree));  // the tree comes back with it
    EXPECT_FALSE(shows("hang"));
  }
}

TEST_F(PopoverContentTest, DoorTwentyFivePlaysChristmasMorningInsteadOfAPage) {
  const std::vector<Day::Id> first24 = test::idsUpTo(24);
  start("2025-12-25T10:00:00", first24);
  clickDoor(25);
  settle(2);
  EXPECT_FALSE(shows("toggle"));
  store->hidden.set({Day::morning});
  // The counter is read just before the click, so that only the show started by the button counts.
  // Playing it also brings a hidden morning back and leaves the home page in place.
  const int shows25 = store->morningShows();
  click("see");
  settle(1);
  EXPECT_EQ(store->morningShows(), shows25 + 1);
  EXPECT_FALSE(store->playOwnCard());
  EXPECT_FALSE(store->hidden().count(Day::morning));
  EXPECT_EQ(content().page(), PopoverPage::home);
}

TEST_F(PopoverContentTest, TheHeightReportFollowsTheContent) {
  start("2025-12-01T10:00:00");
  ASSERT_FALSE(heights.empty());
  const double closed = heights.back();
  EXPECT_GT(closed, 100);
  // The first open door brings the hint, the ornament stack and the hide-all row.
  store->open(Day::tree, false);
  store->revealDay.set(std::nullopt);
  settle(2);
  EXPECT_GT(heights.back(), closed + 80);
  // Measuring with a fixed width and no height gives the natural height, which the report must
  // equal exactly.
  EXPECT_EQ(heights.back(), stage.measure({460, std::nullopt}).h);
}

TEST_F(PopoverContentTest, TheHeightFollowsTheShownPageDownAsWellAsUp) {
  start("2025-12-01T10:00:00");
  clickDoor(1);
  settle(2);
  click("see");
  settle(1);
  const double page = heights.back();
  EXPECT_EQ(page, stage.measure({460, std::nullopt}).h);
  content().go(PopoverPage::home);
  settle(1);
  // Comparing with a fresh measurement at each stop works whichever page is taller; a report that
  // could only grow would fail on a shorter page.
  EXPECT_EQ(heights.back(), stage.measure({460, std::nullopt}).h);
  content().go(PopoverPage::settings);
  settle(1);
  EXPECT_EQ(heights.back(), stage.measure({460, std::nullopt}).h);
}

// A long setup name is cut in its pill: "Hide all" keeps its one line and the page its width.
TEST_F(PopoverContentTest, ALongSetupNameStaysInsideTheHideAllRow) {
  start("2025-12-03T10:00:00", {Day::tree, Day::snow});
  store->saveSetup();
  // It has 49 characters, so even the longest cut below, 48, shortens it.
  const QString name = "Our cosy Christmas evenings with the family, 2025";
  const ui::TextStyle label{Fonts::text(13, Fonts::TextWeight::regular)};
  // The size with no width limit is that of one unwrapped line; a label squeezed by the pill would
  // differ from it in width or height.
  const ui::Size natural = ui::layoutText("Hide all", label, std::nullopt)->size;
  for (int length : {20, 32, 48}) {
    SCOPED_TRACE(length);
    store->setups.edit([&](Setups& l) { l[0].name = name.left(length); });
    settle();
    // The grid is 412 wide on a 460 page, which leaves 24 on each side. The switch must therefore
    // end by 436.
    EXPECT_DOUBLE_EQ(stage.absoluteFrame(find("doors")).x, 24);  // the page is not pushed aside
    const ui::Rect hide = stage.absoluteFrame(find("hideAll"));
    EXPECT_NEAR(hide.w, natural.w, 0.01);
    EXPECT_NEAR(hide.h, natural.h, 0.01);
    const auto toggles = test::nodesOf<ui::ToggleNode>(stage);
    // Guards the index below and makes sure the one switch found is that of the hide-all row.
    ASSERT_EQ(toggles.size(), 1u);
    const ui::Rect toggle = stage.absoluteFrame(toggles[0]);
    EXPECT_LE(toggle.x + toggle.w, 460 - 24 + 0.01);
  }
}

TEST_F(PopoverContentTest, TheUpdateBannerStaysClosedForThatVersionOnly) {
  start("2025-12-01T10:00:00");
  const double without = heights.back();
  store->newVersion.set(QStringLiteral("2.1"));
  settle();
  const double with = heights.back();
  EXPECT_GT(with, without + 30);
  defaults->set("closedUpdateNote", "2.1");
  // Writing to the defaults does not go through the store, so the change is announced by hand to
  // get a rebuild.
  store->objectWillChange.send();
  settle();
  EXPECT_EQ(heights.back(), without);
  store->newVersion.set(QStringLiteral("2.2"));
  settle();
  // The closed note names 2.1 only, so 2.2 brings the banner back, at the same height as before.
  EXPECT_EQ(heights.back(), with);
}

}  // namespace

namespace {

class PopoverLookTest : public test::PopoverTest {
 protected:
  // Reads a pixel 3 points in from the top left, where only the page's background is painted. It
  // draws the layout as it stands, so callers settle first; the painter ends before the image is
  // read.
  QColor corner() {
    QImage img(460, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, 1, false);
    p.end();
    return img.pixelColor(3, 3);
  }
};

TEST_F(PopoverLookTest, TheThemeChoosesTheSchemeWhateverTheSystemSays) {
  const QColor night = Palette::nightBody.qcolor(), snow = Palette::snowBody.qcolor();
  struct Case {
    AppTheme theme;
    ui::ColorScheme system;
    QColor body;
  };
  // Each fixed theme is paired with the opposite system scheme, so a theme that merely followed
  // the system would fail; the automatic rows show that it does follow.
  for (const Case& c :
       {Case{AppTheme::automatic, ui::ColorScheme::light, snow},
        Case{AppTheme::automatic, ui::ColorScheme::dark, night}, Case{AppTheme::dark, ui::ColorScheme::light, night},
        Case{AppTheme::light, ui::ColorScheme::dark, snow}}) {
    env.colorScheme = c.system;
    restart("2025-12-03T10:00:00", {Day::tree});
    store->theme.set(c.theme);
    settle(1);
    EXPECT_EQ(corner().rgb(), c.body.rgb()) << static_cast<int>(c.theme);
  }
}

TEST_F(PopoverLookTest, AClickBesideTheWelcomeCardClosesItAndOneOnTheCardDoesNot) {
  start("2025-12-01T10:00:00");
  content().setWelcomePending(true);
  settle();
  const ui::Rect grid = stage.absoluteFrame(find("doors"));
  clickAt({grid.x + grid.w / 2, grid.y + grid.h / 2 - 150});  // the card's title
  EXPECT_TRUE(content().welcomePending());
  clickAt({grid.x + 8, grid.y + grid.h - 8});  // the dimmed doors
  // The click closes the card and goes no further: the door beneath stays shut, and the names do
  // not count as asked.
  EXPECT_FALSE(content().welcomePending());
  EXPECT_TRUE(store->opened().empty());
  EXPECT_FALSE(defaults->boolean("namesAsked"));
}

}  // namespace

namespace {

class PopoverHostTest : public test::PopoverTest {};

TEST_F(PopoverHostTest, TheHostWidgetShowsItAndPassesOnTheHeight) {
  start("2025-12-03T10:00:00", {Day::tree});
  // Declared before the host, whose view holds a reference to it, so that it outlives the host at
  // the end of the test.
  std::vector<double> reported;
  ui::HostWidget host;
  host.resize(460, 790);
  // The host has its own link to the store's changes; the fixture's subscription refreshes only
  // the fixture's stage.
  host.rebuildOn(store->objectWillChange);
  host.setRoot(popover::PopoverView(*store, decorationDescriptors(), [&](double h) { reported.push_back(h); }));
  host.refresh();
  ASSERT_FALSE(reported.empty());
  EXPECT_GT(reported.back(), 400);
  EXPECT_LT(reported.back(), 790);
}

}  // namespace
