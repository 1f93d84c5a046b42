/*
 * Checks iconFromItems against hand-built icon properties: runs of 32-bit items in which each
 * picture is its width, its height and then its ARGB pixels, one picture after another. The helper
 * property fills each picture with one colour, so the colour of a result tells which picture was
 * chosen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/WindowIcon.h"

namespace bk::x11 {
namespace {

// A property with one square picture of each given side, every pixel `colour`.
std::vector<std::uint32_t> property(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> sizes) {
  std::vector<std::uint32_t> items;
  for (auto [side, colour] : sizes) {
    items.push_back(side);
    items.push_back(side);
    // Widened before multiplying, so the pixel count is not worked out in 32 bits.
    items.insert(items.end(), std::size_t(side) * side, colour);
  }
  return items;
}

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

TEST(WindowIcon, PicksTheSizeNearestWhatIsDrawn) {
  const auto items = property({{16, kRed}, {32, kGreen}, {48, kBlue}});
  struct Case {
    int pixels, width;
    std::uint32_t colour;
  };
  // A tie goes to the larger picture: 24 is 8 away from both 16 and 32 and gets 32, while 20 is
  // nearer to 16. Above the largest size, 64 gets the 48 picture at its own size, not scaled up.
  for (const Case& c : {Case{16, 16, kRed}, Case{20, 16, kRed}, Case{24, 32, kGreen}, Case{32, 32, kGreen},
                        Case{40, 48, kBlue}, Case{64, 48, kBlue}}) {
    SCOPED_TRACE(c.pixels);
    const auto icon = iconFromItems(items.data(), items.size(), c.pixels);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, c.width);
    EXPECT_EQ(icon->pixels.size(), std::size_t(c.width) * c.width);
    EXPECT_EQ(icon->pixels[icon->pixels.size() / 2], c.colour);
  }
}

TEST(WindowIcon, PremultipliesAndKeepsTheRowsAsSent) {
  const std::vector<std::uint32_t> items{2, 2, 0x80ff0000, 0x00ffffff, kGreen, kBlue};
  const auto icon = iconFromItems(items.data(), items.size(), 2);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->height, 2);
  // Alpha 0x80 takes red from 0xff to 0x80, and fully transparent white becomes 0. Opaque pixels
  // stay as they are.
  EXPECT_EQ(icon->pixels, (std::vector<std::uint32_t>{0x80800000, 0, kGreen, kBlue}));
}

TEST(WindowIcon, MissingOrMalformedPropertiesGiveNoIconOrOnlyTheWholeSizes) {
  EXPECT_FALSE(iconFromItems(nullptr, 0, 32));
  const std::vector<std::uint32_t> noPixels{32, 32};
  EXPECT_FALSE(iconFromItems(noPixels.data(), noPixels.size(), 32));
  const std::vector<std::uint32_t> lone{7};
  EXPECT_FALSE(iconFromItems(lone.data(), lone.size(), 32));
  const std::vector<std::uint32_t> empty{0, 0, 0, 0};
  EXPECT_FALSE(iconFromItems(empty.data(), empty.size(), 32));
  // Sides whose product overflows or that no icon has, with a few items after them.
  for (std::uint32_t side : {0xffffffffu, 0x10000u, 5000u}) {
    // In 32 bits, 0x10000 squared wraps to 0 and 0xffffffff squared to 1, which would pass for
    // pictures that fit in the four items left. 5000 does not wrap, but needs 25 million items.
    const std::vector<std::uint32_t> huge{side, side, kRed, kRed, kRed, kRed};
    EXPECT_FALSE(iconFromItems(huge.data(), huge.size(), 32)) << side;
  }

  // A second size cut short: the first, whole one is used, whatever the size asked.
  auto items = property({{16, kRed}, {48, kBlue}});
  // The second picture is left with 2204 of its 48 * 48 = 2304 pixels, while the first keeps all
  // its 258 items.
  items.resize(items.size() - 100);
  const auto icon = iconFromItems(items.data(), items.size(), 48);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 16);
  EXPECT_EQ(icon->pixels.back(), kRed);
}

}  // namespace
}  // namespace bk::x11
