/*
 * Exercises which screens Displays picks for decorations, how it finds the Dock's screen, and how
 * it moves panels onto a screen. The fixture sets up three fake screens side by side and an
 * in-memory settings store. Tests then change the stored choice, the Dock window or the screen
 * list, and read the outcome back through the static calls of Displays.
 */
#include "runtime/Displays.h"

#include "RuntimeFixture.h"
#include "platform/Defaults.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

class DisplaysTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Displays gets a raw pointer to the fixture's store, so TearDown has to clear it before the
    // store is destroyed.
    Displays::useDefaults(defaults.get());
    // Left screen without the Dock, the Dock's screen in the middle, one more on the right.
    screens.set({screen("DP-1", {0, 0, 1512, 982}), screen("HDMI-1", {1512, 0, 1920, 1080}, 70),
                 screen("DP-2", {3432, 0, 1280, 1024})});
  }
  void TearDown() override {
    Displays::useDefaults(nullptr);
    RuntimeTest::TearDown();
  }
  void choose(const char* c) { defaults->set("decorationDisplay", std::string(c)); }
  static std::vector<QString> names(const std::vector<Screen>& list) {
    std::vector<QString> out;
    for (const auto& s : list) out.push_back(s.name);
    return out;
  }
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
};

TEST_F(DisplaysTest, ChoiceDecidesTheDesktopDisplayAndTheList) {
  EXPECT_EQ(names(Displays::all()), std::vector<QString>{"HDMI-1"});
  choose("every");
  // The desktop's screen comes first and the others follow in screen order, so indexes into this
  // list differ from those into screens.screens.
  EXPECT_EQ(names(Displays::all()), (std::vector<QString>{"HDMI-1", "DP-1", "DP-2"}));
  choose("DP-2");
  EXPECT_EQ(names(Displays::all()), std::vector<QString>{"DP-2"});
  choose("VGA-9");  // disconnected: back to the Dock's screen
  EXPECT_EQ(Displays::desktop()->name, "HDMI-1");
  screens.set({screen("DP-1", {0, 0, 1512, 982})});
  choose("every");
  EXPECT_EQ(names(Displays::all()), std::vector<QString>{"DP-1"});
}

TEST_F(DisplaysTest, DockScreenFromTheDockWindowThenTheReservedBandThenTheFirst) {
  // The window spans x 3800 to 4200, inside DP-2 (3432 to 4712), and outweighs the band reserved
  // on HDMI-1.
  dock.info = DockInfo{QRectF(3800, 0, 400, 60)};
  EXPECT_EQ(Displays::dock()->name, "DP-2");
  dock.info.reset();
  RunLoop::advance(0.1);
  EXPECT_EQ(Displays::dock()->name, "HDMI-1");
  screens.set({screen("DP-1", {0, 0, 1512, 982}), screen("DP-2", {1512, 0, 1920, 1080})});
  EXPECT_EQ(Displays::dock()->name, "DP-1");
}

TEST_F(DisplaysTest, ArrangementText) {
  screens.set({screen("DP-1", {0, 0, 1512, 982}, 70), screen("HDMI-1", {1512, -20.5, 1920, 1080})});
  // The stored choice leads, then each screen's frame, then DP-1, which reserves the 70-point band
  // here.
  EXPECT_EQ(Displays::arrangement(), "dock|DP-1=(0.0, 0.0, 1512.0, 982.0);HDMI-1=(1512.0, -20.5, 1920.0, 1080.0)|DP-1");
  choose("every");
  EXPECT_EQ(Displays::arrangement().substr(0, 6), "every|");
}

TEST_F(DisplaysTest, BringOntoKeepsRelativePlaceOrUsesTheBottomRightCorner) {
  const QRectF t = screens.screens[1].visibleFrame;  // (1512, 70, 1920, 986)
  auto lost = DecorationPanel::make(QRectF(-5000, -5000, 300, 200), true, 0);
  Displays::bringOnto(*lost);
  // With y growing upwards, top() is the lower edge: 3432 - 300 - 60 = 3072 across and 70 + 20 =
  // 90 up.
  EXPECT_EQ(lost->frame().topLeft(), QPointF(t.right() - 300 - 60, t.top() + 20));

  // Aligned with the left edge of its own screen and as wide as it: lands at T.minX.
  auto wide = DecorationPanel::make(QRectF(0, 0, 1512, 200), true, 0);
  Displays::bringOnto(*wide);
  EXPECT_EQ(wide->frame().left(), t.left());

  // The centre is at x = 1500 + 150 = 1650, past HDMI-1's left edge at 1512, so the panel stays
  // although it starts on DP-1.
  auto home = DecorationPanel::make(QRectF(1500, 10, 300, 200), true, 0);  // centre on HDMI-1
  Displays::bringOnto(*home);
  EXPECT_EQ(home->frame().topLeft(), QPointF(1500, 10));
}

TEST_F(DisplaysTest, CopiesMirrorTheirSourceOnTheirOwnScreen) {
  choose("every");
  const QRectF s = screens.screens[1].visibleFrame;
  auto source = DecorationPanel::make(QRectF(s.right() - 400, s.top(), 400, 300), true, 0);
  source->mirrorKey = "tree";
  auto copy = DecorationPanel::make(QRectF(0, 0, 200, 150), false, 0);
  // Counts in the order of Displays::all(): 0 is HDMI-1, 1 is DP-1, 2 is DP-2.
  copy->displayIndex = 1;  // DP-1
  copy->mirrorKey = "tree";
  copy->setIgnoresMouseEvents(false);
  EXPECT_TRUE(copy->ignoresMouseEvents());
  auto huge = DecorationPanel::make(QRectF(0, 0, 3000, 150), true, 0);
  huge->displayIndex = 2;  // DP-2
  huge->mirrorKey = "tree";
  Displays::placeCopies();
  const QRectF t = screens.screens[0].visibleFrame;
  // The source touches the right edge of its screen, so the narrower copy does too: 1512 - 200 =
  // 1312.
  EXPECT_EQ(copy->frame().topLeft(), QPointF(t.right() - 200, t.top()));
  // Larger than its screen: at most half of it outside.
  EXPECT_GE(huge->frame().left(), 3432 - 1500);
  auto& fake = fake::FakePanel::of(copy->window());
  // Placing again with nothing changed must not set the window's frame a second time.
  const int moves = fake.frameCalls;
  Displays::placeCopies();
  EXPECT_EQ(fake.frameCalls, moves);
}

}  // namespace
}  // namespace bk
