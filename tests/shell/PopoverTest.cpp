#include "shell/Popover.h"

#include <gtest/gtest.h>

namespace bk {
namespace {

TEST(PopoverTest, PlacementUnderTheIconAboveABottomTrayAtThePointerAndOnScreen) {
  const QRect screen(0, 28, 1920, 1052);
  const QSize size(460, 600);
  struct Case {
    QRect anchor;
    QPoint pointer;
    QPoint expected;
  } cases[] = {
      {QRect(1000, 2, 24, 24), {}, QPoint(1012 - 230, 30)},          // top tray: below the icon
      {QRect(1000, 1050, 24, 24), {}, QPoint(782, 1050 - 4 - 600)},  // bottom tray: above it
      {QRect(1900, 2, 16, 24), {}, QPoint(1920 - 460, 30)},          // kept on screen at the right
      {QRect(), QPoint(300, 400), QPoint(70, 404)},                  // no tray geometry: at the pointer
  };
  for (const auto& c : cases) EXPECT_EQ(Popover::placement(c.anchor, c.pointer, size, screen), c.expected);

  // Grown while open at the pointer, it moves up rather than run off the screen's foot.
  EXPECT_EQ(Popover::keptOn({570, 371}, {460, 748}, screen), QPoint(570, 1080 - 748));
  EXPECT_EQ(Popover::keptOn({570, 100}, {460, 748}, screen), QPoint(570, 100));
  // Taller than the screen: its head stays in reach.
  EXPECT_EQ(Popover::keptOn({570, 371}, {460, 1200}, screen), QPoint(570, 28));
}

}  // namespace
}  // namespace bk
