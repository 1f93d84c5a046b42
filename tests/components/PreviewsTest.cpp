/*
 * Checks how small parts of the settings page look and behave: colour swatches, the photo tile,
 * the app menu, and the watch that waits for a permission. The view tests show a root through the
 * fixture, find parts by the id given in that root, click at points worked out from their frames,
 * and then read pixels, labels, counters or the store. Frames are in the shown view's own points,
 * so the size passed to show() matters to the picked positions. The AccessWatch tests draw nothing
 * and move virtual time forward by hand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "ComponentTest.h"
#include "components/AccessPermission.h"
#include "components/AppMenu.h"
#include "components/Palette.h"
#include "components/PhotoTile.h"
#include "components/Swatches.h"
#include "platform/ui/Host.h"

using namespace bk;
using namespace bk::ui;

// Names match case and all: "Red" and the empty name fall back to the same cream as "cream"
// itself.
TEST(YarnColorsTest, OnlyExactRedAndGreenAreNotCream) {
  const Color cream(0.95, 0.91, 0.83);
  EXPECT_EQ(YarnColors::color("red"), Color(0.70, 0.18, 0.17));
  EXPECT_EQ(YarnColors::color("green"), Color(0.18, 0.42, 0.30));
  for (const char* name : {"Red", "GREEN", "", "cream", "blue"}) EXPECT_EQ(YarnColors::color(name), cream) << name;
  EXPECT_EQ(yarnNames(PhotoYarn::mix), (QStringList{"red", "cream", "green"}));
}

// The spectrum closes on itself: its eighth colour repeats the first, so the run can wrap without
// a seam.
TEST(AuroraGlowTest, TheSecondCurtainOfEachPalette) {
  EXPECT_EQ(auroraGlow(AuroraColours::green).size(), 2u);
  EXPECT_EQ(auroraGlow(AuroraColours::rose).back(), Color(1, 110 / 255.0, 170 / 255.0));
  const auto ring = auroraGlow(AuroraColours::spectrum);
  ASSERT_EQ(ring.size(), 8u);
  EXPECT_EQ(ring.front(), ring.back());
}

class SwatchTest : public test::ComponentTest {};

TEST_F(SwatchTest, SwatchesHaveTheirSizesAndFrostCornersGrowWithTheAmount) {
  show(
      [] {
        return HStack({FrostSwatch(FrostAmount::heavy).id(1), AuroraSwatch(AuroraColours::green).id(2),
                       YarnSwatch(PhotoYarn::mix).id(3), Spacer()});
      },
      {300, 60});
  EXPECT_DOUBLE_EQ(frameOf(1).w, 46);
  EXPECT_DOUBLE_EQ(frameOf(1).h, 34);
  EXPECT_DOUBLE_EQ(frameOf(2).w, 46);
  EXPECT_DOUBLE_EQ(frameOf(3).w, 40);
  EXPECT_DOUBLE_EQ(frameOf(3).h, 30);
  EXPECT_LT(frostCorner(FrostAmount::light), frostCorner(FrostAmount::medium));
  EXPECT_EQ(frostCorner(FrostAmount::heavy), 36);
}

// Across 40 points each stripe is about 13.3 wide, so x = 6, 20 and 33 fall near the three
// middles, clear of the joins.
TEST_F(SwatchTest, MixYarnIsThreeEqualStripesRedCreamGreen) {
  show([] { return YarnSwatch(PhotoYarn::mix); }, {40, 30});
  const QImage img = picture();
  auto at = [&](int x) { return img.pixelColor(x, 15); };
  EXPECT_GT(at(6).red(), 150);
  EXPECT_LT(at(6).green(), 70);
  EXPECT_GT(at(20).green(), 200);
  EXPECT_GT(at(33).green(), at(33).red());
}

// The sample points mirror each other about the middle of the 46 by 34 swatch: 8 and 38 about 23,
// 8 and 26 about 17. A gradient running along one axis therefore shows no difference on the other.
TEST_F(SwatchTest, SpectrumAuroraRunsAcrossOthersRiseUpward) {
  // Spectrum: left and right differ at mid-height; green: top and bottom differ, left and right alike.
  show([] { return AuroraSwatch(AuroraColours::spectrum); }, {46, 34});
  QImage img = picture();
  EXPECT_NE(img.pixelColor(8, 17), img.pixelColor(38, 17));
  show([] { return AuroraSwatch(AuroraColours::green); }, {46, 34});
  img = picture();
  EXPECT_EQ(img.pixelColor(8, 17), img.pixelColor(38, 17));
  EXPECT_NE(img.pixelColor(23, 8), img.pixelColor(23, 26));
}

class PhotoTileTest : public test::ComponentTest {
 protected:
  // Reads and writes look the photo up by id each time instead of holding a reference, so the
  // binding still works after the list changes. Once the photo is gone, a read gives a bare item
  // with that id and a write alters no entry. The store is held as a plain pointer and must
  // outlive the binding.
  Binding<PhotoItem> bound(QUuid id) {
    bk::AdventStore* s = store.get();
    return {[s, id] {
              for (const PhotoItem& p : s->photos())
                if (p.id == id) return p;
              return PhotoItem{id};
            },
            [s, id](PhotoItem item) {
              s->photos.edit([&](Photos& list) {
                for (PhotoItem& p : list)
                  if (p.id == id) p = item;
              });
            }};
  }
};

TEST_F(PhotoTileTest, ShapeButtonsWriteTheFrameAndTheRemoveButtonTakesThePhotoDown) {
  const PhotoItem item{QUuid::createUuid(), QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpg",
                       PhotoShape::square};
  store->photos.set({item});
  // Counting starts after the photo is put in the store, so the setup is left out and one click
  // must give exactly one change.
  int saves = 0;
  auto sub = store->objectWillChange.connect([&] { ++saves; });
  show([&] { return VStack({PhotoTile(bound(item.id), "cream").id(1), Spacer()}); }, {200, 200});
  EXPECT_DOUBLE_EQ(frameOf(1).w, 66);  // the print on its card, whatever the photo
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"Square frame"});
  // Read once and used for both clicks, so the second relies on the tile's top right corner
  // staying put when the shape changes.
  const Rect tile = frameOf(1);
  click({tile.x + 33, tile.y + tile.h - 9});  // the middle button: wide
  EXPECT_EQ(store->photos().at(0).shape, PhotoShape::wide);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(selectedLabels(), std::vector<QString>{"Wide frame"});
  click({tile.x + 66, tile.y + 1});  // the remove button on the card's corner
  EXPECT_TRUE(store->photos().empty());
}

// The 66 by 90 rectangle makes the row taller than the add tile's square. A tile stretched to the
// row's height would also count the click 80 points down.
TEST_F(PhotoTileTest, AddTileRunsItsActionAnywhereInItsSquareAndKeepsToTheTop) {
  int adds = 0;
  show(
      [&] {
        return HStack(VAlign::top, 8, {Rectangle().frame(66.0, 90.0), AddPhotoTile([&] { ++adds; }).id(1), Spacer()});
      },
      {300, 100});
  const Rect r = frameOf(1);
  click({r.x + 3, r.y + 3});
  EXPECT_EQ(adds, 1);
  click({r.x + 33, r.y + 80});  // below the square
  EXPECT_EQ(adds, 1);
}

class AppMenuTest : public test::ComponentTest {};

TEST_F(AppMenuTest, RowsTakeClicksAcrossTheirWidthAndHighlightUnderThePointer) {
  int first = 0, second = 0;
  show(
      [&] {
        return AppMenu(220, {AppMenuLabel("Switch to"),
                             AppMenuRow("Cosy", std::nullopt, true, false, [&] { ++first; }).id(1), AppMenuDivider(),
                             AppMenuRow("Delete", QString("trash"), false, true, [&] { ++second; }).id(2)})
            .id(9);
      },
      {220, 200});
  EXPECT_DOUBLE_EQ(frameOf(9).w, 220);
  EXPECT_EQ(selectedLabels().size(), 1u);
  const Rect a = frameOf(1), b = frameOf(2);
  EXPECT_GE(a.h, 30);
  click({a.x + a.w - 4, a.y + a.h / 2});  // right of the short title
  EXPECT_EQ(first, 1);
  // The two pictures differ only by the pointer's move onto the second row. Pixels are taken 10
  // points in from the right edge at mid-height, away from the titles, so a change there is the
  // row's background.
  const QImage still = picture();
  stage.pointerMoved({b.x + 40, b.y + b.h / 2});
  refresh();
  const QImage hovered = picture();
  EXPECT_NE(still.pixelColor(int(b.x + b.w - 10), int(b.y + b.h / 2)),
            hovered.pixelColor(int(b.x + b.w - 10), int(b.y + b.h / 2)));
  EXPECT_EQ(still.pixelColor(int(a.x + a.w - 10), int(a.y + a.h / 2)),
            hovered.pixelColor(int(a.x + a.w - 10), int(a.y + a.h / 2)));
  click({b.x + b.w / 2, b.y + b.h / 2});
  EXPECT_EQ(second, 1);
}

TEST_F(AppMenuTest, SymbolColumnKeepsTitlesInLine) {
  show(
      [&] {
        return AppMenu(220, {AppMenuRow("Plain", std::nullopt, false, false, [] {}).id(1),
                             AppMenuRow("With a symbol", QString("trash"), false, false, [] {}).id(2),
                             AppMenuRow("Chosen", std::nullopt, true, false, [] {}).id(3)});
      },
      {220, 140});
  // Where each row's title starts, whatever stands in its symbol column.
  auto titleX = [&](int tag) {
    // Walks the row depth first with a stack. Children are pushed last to first, so the first
    // child is popped next and the first text met is the first in tree order.
    std::vector<ui::Node*> nodes{find(tag)};
    while (!nodes.empty()) {
      ui::Node* n = nodes.back();
      nodes.pop_back();
      // The type is known by its name alone, so renaming TextNode would make this search find
      // nothing.
      if (std::string(typeid(*n).name()).find("TextNode") != std::string::npos) return stage.absoluteFrame(n).x;
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) nodes.push_back(it->get());
    }
    // ASSERT macros need a function returning void; this lambda returns a number, so it records
    // the failure and gives 0.
    ADD_FAILURE() << "no title in row " << tag;
    return 0.0;
  };
  const double plain = titleX(1);
  EXPECT_DOUBLE_EQ(titleX(2), plain);
  EXPECT_DOUBLE_EQ(titleX(3), plain);
  // The title starts 32 points in, even in the row with no symbol, because the column keeps its
  // width when empty.
  EXPECT_DOUBLE_EQ(plain - frameOf(1).x, 10 + 14 + 8);  // padding, the 14-point column, spacing
}

// The popup's own environment starts with the opposite scheme: light for a dark page, dark for a
// light one. The expected value can then come only from the scheme set on the root view.
TEST_F(AppMenuTest, TheSurfaceGivesItsWindowThePagesColourScheme) {
  for (const ui::ColorScheme page : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
    ui::HostWidget popup;
    ui::Environment system;
    system.colorScheme = page == ui::ColorScheme::dark ? ui::ColorScheme::light : ui::ColorScheme::dark;
    popup.setEnvironment(system);
    // Presented from a page in `page`'s scheme.
    popup.setRoot(
        [page] { return AppMenu(200, {AppMenuRow("Cosy", std::nullopt, false, false, [] {})}).colorScheme(page); });
    popup.resize(200, 60);
    popup.refresh();
    EXPECT_EQ(popup.stage().environment().colorScheme, page);
  }
}

class AccessWatchTest : public test::VirtualTimeTest {};

// One question in ten virtual seconds: a yes at the start means no timer runs.
TEST_F(AccessWatchTest, TrustedAtStartNeverPolls) {
  int asked = 0;
  AccessWatch watch([&] {
    ++asked;
    return true;
  });
  EXPECT_TRUE(watch.trusted());
  EXPECT_FALSE(watch.polling());
  RunLoop::advance(10);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(AccessWatch::shared().trusted());
}

// The check reads `granted` by reference, so changing the local is what the next poll sees. After
// the yes, the watch reports one change, stops polling and keeps its answer.
TEST_F(AccessWatchTest, NoticesAGrantWithinTwoAndAHalfSecondsAndStopsAsking) {
  bool granted = false;
  int asked = 0, changes = 0;
  AccessWatch watch([&] {
    ++asked;
    return granted;
  });
  auto sub = watch.changed.connect([&] { ++changes; });
  EXPECT_TRUE(watch.polling());
  RunLoop::advance(5);
  EXPECT_FALSE(watch.trusted());
  granted = true;
  RunLoop::advance(2.5);
  EXPECT_TRUE(watch.trusted());
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(watch.polling());
  // Taken after the grant, so a single further question would show as a difference.
  const int after = asked;
  granted = false;  // withdrawn: not noticed
  RunLoop::advance(10);
  EXPECT_EQ(asked, after);
  EXPECT_TRUE(watch.trusted());
}
