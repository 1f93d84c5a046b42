/*
 * Feeds text listings of a dock's settings to parsePlankSettings and checks the fields that come
 * back, with no dock running. The second argument is a count of launcher files, used when the
 * listing names no dock items, and the third, where given, divides pixel sizes into points. A
 * missing key or an unknown value leaves its field absent, but a position of 'top' comes back as
 * "bottom".
 */
#include <gtest/gtest.h>

#include "platform/x11/PlankSettings.h"

namespace bk {
namespace {

using x11::parsePlankSettings;

TEST(PlankSettings, ReadsTheKeysTheDockGeometryNeeds) {
  const QString listing =
      "net.launchpad.plank.dock.settings dock-items ['a.dockitem', 'b.dockitem', 'c.dockitem']\n"
      "net.launchpad.plank.dock.settings hide-mode 'none'\n"
      "net.launchpad.plank.dock.settings icon-size 64\n"
      "net.launchpad.plank.dock.settings position 'left'\n"
      "net.launchpad.plank.dock.settings zoom-enabled true\n"
      "net.launchpad.plank.dock.settings zoom-percent 200\n";
  const auto p = parsePlankSettings(listing, 7);
  EXPECT_EQ(p.tileSize, 64);
  // The pitch is five quarters of the icon size: 64 * 5 / 4 = 80, and 30 for the 24-point icons in
  // the next test.
  EXPECT_EQ(p.iconPitch, 80);
  // The icon size times the zoom percentage: 64 * 200 / 100 = 128.
  EXPECT_EQ(p.largeSize, 128);
  EXPECT_EQ(p.magnification, true);
  EXPECT_EQ(p.autohide, false);
  EXPECT_EQ(p.orientation, QString("left"));
  EXPECT_EQ(p.persistentApps, 3);  // the list wins over the files
  EXPECT_EQ(p.persistentOthers, 0);
  EXPECT_EQ(p.recentApps, 0);
}

TEST(PlankSettings, SizesInTheScreensPixelsBecomePoints) {
  // A dock of 48-pixel icons beside us at twice the pixels to a point: 24-point icons.
  const QString listing =
      "net.launchpad.plank.dock.settings icon-size 48\n"
      "net.launchpad.plank.dock.settings zoom-percent 150\n";
  const auto p = parsePlankSettings(listing, 2, 2);
  EXPECT_EQ(p.tileSize, 24);
  EXPECT_EQ(p.iconPitch, 30);
  EXPECT_EQ(p.largeSize, 36);
}

TEST(PlankSettings, EmptyListFallsBackToLauncherFilesAndOddValuesAreAbsent) {
  const QString listing =
      "net.launchpad.plank.dock.settings dock-items @as []\n"
      "net.launchpad.plank.dock.settings hide-mode 'intelligent'\n"
      "net.launchpad.plank.dock.settings icon-size 48\n"
      "net.launchpad.plank.dock.settings position 'top'\n"
      "net.launchpad.plank.dock.settings zoom-enabled maybe\n";
  const auto p = parsePlankSettings(listing, 4);
  EXPECT_EQ(p.tileSize, 48);
  // The listing has no zoom-percent line, so there is nothing to work a large size out from.
  EXPECT_FALSE(p.largeSize);
  EXPECT_FALSE(p.magnification);
  EXPECT_EQ(p.orientation, QString("bottom"));
  EXPECT_EQ(p.persistentApps, 4);
}

TEST(PlankSettings, OnlyTheAutoHideModeHidesTheDockAwayFromThePointer) {
  // The single quotes belong to the value, as in the listings above.
  const std::pair<const char*, bool> modes[] = {{"'auto'", true},          {"'none'", false},
                                                {"'intelligent'", false},  {"'dodge-maximized'", false},
                                                {"'window-dodge'", false}, {"'dodge-active'", false}};
  for (const auto& [mode, hides] : modes)
    EXPECT_EQ(parsePlankSettings(QString("net.launchpad.plank.dock.settings hide-mode ") + mode, -1).autohide, hides)
        << mode;
}

TEST(PlankSettings, NothingReadMeansEveryFieldAbsent) {
  const auto p = parsePlankSettings("", -1);
  // Orientation is tested for presence here, so even an empty text in it would fail the test.
  EXPECT_FALSE(p.tileSize || p.largeSize || p.magnification || p.autohide || p.orientation || p.persistentApps);
  EXPECT_EQ(x11::firstPlankDock("['dock1', 'dock2']"), "dock1");
  EXPECT_EQ(x11::firstPlankDock("@as []"), "");
}

}  // namespace
}  // namespace bk
