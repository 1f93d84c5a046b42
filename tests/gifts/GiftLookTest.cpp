/*
 * Checks how a gift's identifier and place in the list decide its look: shape, paper, picture
 * name, spot under the tree, size and stacking. The functions are pure, and layout() is given
 * picture sizes through a callback, so no image files are needed. Spots are fractions of the
 * tree's width, which lets the expected values be worked out by hand.
 */
#include <gtest/gtest.h>

#include "gifts/GiftLook.h"

namespace bk::gifts {
namespace {

TEST(GiftLook, TheZeroIdentifierIsAHollyCube) {
  const QUuid zero;
  EXPECT_EQ(number(zero), 641185341089492928ull);
  EXPECT_EQ(shapeOf(zero), "cube");
  EXPECT_EQ(paperOf(zero), "holly");
  EXPECT_EQ(artOf(zero, GiftStatus::idea), "gift_plain_cube");
  // A bought gift uses the same plain picture as an idea; only wrapping brings the paper into the
  // name. The bow is a separate picture.
  EXPECT_EQ(artOf(zero, GiftStatus::bought), "gift_plain_cube");
  EXPECT_EQ(artOf(zero, GiftStatus::wrapped), "gift_holly_cube");
}

TEST(GiftLook, TheLookReadsTheUpperCaseIdentifierText) {
  // Lower-case and upper-case texts of one identifier read as the same identifier.
  const QUuid id("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}");
  // Qt writes identifiers in lower case and with braces, so idText() has to change both. The
  // number is read from this text, and another form would give gifts a different look.
  EXPECT_EQ(idText(id), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
  EXPECT_EQ(number(id), number(QUuid::fromString(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"))));
}

TEST(GiftLook, SpotsOfTheTableAndTheRowsBehind) {
  struct Case {
    int position;
    Spot spot;
  };
  // From position 20 on, the spots follow steps: each row further back is 0.02 higher and 0.04
  // smaller. Position 29 is one step behind 20, and 59 is four: 0.075 + 0.08 = 0.155 and 0.44 -
  // 0.16 = 0.28.
  for (const Case& c : {Case{0, {-0.25, 0.035, 1.0}}, Case{19, {-0.02, -0.004, 0.5}}, Case{20, {-0.72, 0.075, 0.44}},
                        Case{29, {-0.63, 0.095, 0.4}}, Case{59, {-0.18, 0.155, 0.28}}}) {
    const Spot s = spot(c.position);
    EXPECT_NEAR(s.across, c.spot.across, 1e-9) << c.position;
    EXPECT_NEAR(s.up, c.spot.up, 1e-9) << c.position;
    EXPECT_NEAR(s.size, c.spot.size, 1e-9) << c.position;
  }
}

std::vector<GiftItem> items(int n, GiftStatus status = GiftStatus::idea) {
  std::vector<GiftItem> out;
  for (int i = 0; i < n; ++i) out.push_back({QUuid::createUuid(), "P", "idea", status, QUuid::createUuid()});
  return out;
}

TEST(GiftLook, ShownGiftsStopAtTwentyOrSixtyAndSkipBlankIdeas) {
  auto list = items(70);
  list.insert(list.begin(), GiftItem{QUuid::createUuid(), "P", "  ", GiftStatus::idea, QUuid::createUuid()});
  EXPECT_EQ(shown(list, false).size(), 20u);
  EXPECT_EQ(shown(list, true).size(), 60u);
  // The blank idea at the front takes no place, so the first present shown is the list's second
  // item.
  EXPECT_EQ(shown(list, false)[0].id, list[1].id);
}

TEST(GiftLook, LayoutPlacesPresentsUnderTheTreeAndStacksByHeight) {
  // A tree 300 wide: the pile is 450 by 210.
  const auto gifts = items(21);
  const auto placed = layout(gifts, {450, 210}, GiftPileSize::medium,
                             [](const QString&) { return std::optional<QSizeF>(QSizeF(215.5, 225.5)); });
  ASSERT_EQ(placed.size(), 21u);
  // The scale makes 216 units equal to 26 % of the tree's width: 78 for a tree of 300. A width of
  // 215.5 becomes about 77.8.
  const double k = 0.26 * 300 / 216;
  EXPECT_NEAR(placed[0].size.width(), 215.5 * k, 1e-9);  // 26 % of the tree's width, near enough
  // Across is measured from the middle of the pile: -75 + 225 = 150.
  EXPECT_NEAR(placed[0].position.x(), -0.25 * 300 + 225, 1e-9);
  EXPECT_NEAR(placed[0].position.y(), 0.035 * 300 + 15 - 0.07 * placed[0].size.height(), 1e-9);
  // The 21st stands furthest back; of equal heights the later is in front.
  EXPECT_EQ(placed[20].z, 0);
  EXPECT_LT(placed[4].z, placed[5].z);
  EXPECT_GT(placed[19].z, placed[5].z);  // up -0.004 is the lowest of all

  const auto missing =
      layout(items(1), {450, 210}, GiftPileSize::large, [](const QString&) { return std::optional<QSizeF>(); });
  // With no picture size to go by, the width falls back to 216 units, and the large setting
  // multiplies it by 1.25: 78 becomes 97.5.
  EXPECT_NEAR(missing[0].size.width(), 216 * k * 1.25, 1e-9);
}

TEST(GiftLook, TheBowSitsOnTheLidsTopFace) {
  const QRectF bow = bowFrame("cube", 431);
  EXPECT_NEAR(bow.width(), 0.55 * 431, 1e-9);
  // The bow is centred on the mean of the lid's four corners, 215.5 across and 289.5 in the other
  // direction, then shifted by 12 % of its own width, about 28.4.
  EXPECT_NEAR(bow.center().x(), (52 + 288 + 379 + 143) / 4.0, 1e-9);
  EXPECT_NEAR(bow.center().y(), (260 + 260 + 319 + 319) / 4.0 + 0.12 * bow.width(), 1e-9);
}

}  // namespace
}  // namespace bk::gifts
