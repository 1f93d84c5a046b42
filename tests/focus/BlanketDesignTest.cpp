/*
 * Pins down the knitted patterns stitch by stitch: a design is given its columns and rows, and
 * asked for the yarn of a pattern at a column and row. Most tests compare a few telling stitches
 * through a shared helper and count a yarn along a whole row to prove how many figures stand
 * there. The expected places follow from centring: a row of figures is as wide as it can be and
 * the rest is split between the sides, rounded down on the left. Borders are two stitches wide and
 * win over the figures beneath.
 */
#include "focus/BlanketDesign.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace bk {
namespace {

using Y = BlanketDesign::Yarns;
using Yarn = BlanketDesign::Yarn;

// Yarns are compared as text, so that a failed check prints its red, green and blue numbers.
std::string show(Yarn y) { return std::to_string(y.r) + "," + std::to_string(y.g) + "," + std::to_string(y.b); }

struct Stitch {
  const char16_t* pattern;
  int c, r;
  Yarn yarn;
};

void expectStitches(const BlanketDesign& design, const std::vector<Stitch>& stitches) {
  for (const Stitch& s : stitches)
    EXPECT_EQ(show(design.colour(s.pattern, s.c, s.r)), show(s.yarn))
        << QString::fromUtf16(s.pattern).toStdString() << " at " << s.c << "," << s.r;
}

// How many stitches of one row take the yarn.
int countInRow(const BlanketDesign& design, QStringView pattern, int r, Yarn yarn) {
  // The border's stitches are counted too, so an expected number has to include them where the
  // yarn is the same.
  int n = 0;
  for (int c = 0; c < design.cols; ++c) n += design.colour(pattern, c, r) == yarn;
  return n;
}

// Bands are nine stitches wide and a check's yarn depends on whether its column and row bands are
// odd. In C++ -1 % 2 is -1, so a test for a remainder of 1 would miss the odd bands left of and
// above the centre.
TEST(BlanketDesignTest, PlaidChecksAreCentredAndBorderedAndNegativeBandsKeepTheirParity) {
  // On 27 columns the central column band is 9..17; 0..8 is band -1, which is odd.
  expectStitches({27, 9}, {
                              {u"plaid", 13, 4, Y::berryRed},
                              {u"plaid", 4, 4, {122, 35, 38}},
                              {u"plaid", 22, 4, {122, 35, 38}},
                              {u"plaid", 13, 1, Y::charcoal},  // the one band covers rows 0..8, the border wins
                              {u"plaid", 13, 7, Y::charcoal},
                              {u"pineplaid", 13, 4, Y::pine},
                              {u"pineplaid", 4, 4, {35, 82, 60}},
                              {u"creamplaid", 13, 4, Y::cream},
                              {u"creamplaid", 22, 4, {210, 122, 110}},
                              {u"creamplaid", 1, 4, Y::berryRed},
                          });
  // Now there are three row bands as well, so both bands can be odd at once: 4,4 lies in -1 and
  // -1, and 22,22 in 1 and 1. The middle stitch 13,13 lies in band 0 both ways.
  expectStitches({27, 27}, {
                               {u"plaid", 4, 4, {42, 37, 32}},  // bands -1 and -1
                               {u"pineplaid", 4, 4, Y::charcoal},
                               {u"creamplaid", 22, 22, Y::berryRed},
                               {u"creamplaid", 13, 13, Y::cream},
                           });
}

TEST(BlanketDesignTest, CableHasRedStripesNearTopAndBottomAndCentredRopes) {
  // 40 x 40: a rope panel starts at column 16, the next one to the left at 2.
  const BlanketDesign design{40, 40};
  // The bottom stripes mirror the top ones through 39 - r: rows 5..8 become 34..31, and rows 11
  // and 12 become 28 and 27.
  for (int r : {5, 6, 7, 8, 11, 12, 34, 33, 32, 31, 28, 27})
    EXPECT_EQ(design.colour(u"cable", 20, r), Y::berryRed) << r;
  for (int r : {2, 3, 4, 9, 10, 13, 26, 29, 30, 35}) EXPECT_NE(design.colour(u"cable", 20, r), Y::berryRed) << r;
  // Panels repeat every 14 columns, a rope of 8 and a gap of 6, so the one at 16 covers 16..23 and
  // the gap runs over 24..29. Column 21 is place 5 of the rope, a # in row 2 and a dot in row 3.
  expectStitches(design, {
                             {u"cable", 0, 20, Y::cream},
                             {u"cable", 39, 20, Y::cream},
                             {u"cable", 20, 39, Y::cream},
                             // rope row 2, "#.#..#.#"
                             {u"cable", 16, 20, Y::cableShadow},
                             {u"cable", 17, 20, Y::cream},
                             {u"cable", 21, 20, Y::cableShadow},
                             {u"cable", 2, 20, Y::cableShadow},
                             // rope row 3, "#..##..#": the cable crosses
                             {u"cable", 19, 21, Y::cableShadow},
                             {u"cable", 21, 21, Y::cream},
                             // seed stitch between the ropes, and left of the panel
                             {u"cable", 24, 20, Y::cream},
                             {u"cable", 25, 20, Y::cableShadow},
                             {u"cable", 25, 21, Y::cream},
                             {u"cable", 27, 20, Y::cream},
                             {u"cable", 15, 20, Y::cableShadow},
                             {u"cable", 15, 21, Y::cream},
                         });
}

TEST(BlanketDesignTest, SnowflakesAreLaidOutOncePerSizeInsideTheCloth) {
  EXPECT_TRUE(BlanketDesign::flakes(8, 8).empty());

  const auto& flakes = BlanketDesign::flakes(60, 45);
  // The same address means that the stored layout is returned, not an equal one made anew, so the
  // colours below are checked against the very flakes the design uses.
  EXPECT_EQ(&BlanketDesign::flakes(60, 45), &flakes);
  EXPECT_GT(flakes.size(), 60u);
  for (int cell : flakes) {
    // A flake stitch is stored as row * columns + column: 250 on 60 columns is row 4, column 10.
    const int c = cell % 60, r = cell / 60;
    EXPECT_GE(c, 4);
    EXPECT_LE(c, 54);
    EXPECT_GE(r, 4);
    EXPECT_LE(r, 39);
  }
  const BlanketDesign design{60, 45};
  for (int r = 0; r < 45; ++r) {
    for (int c = 0; c < 60; ++c) {
      // The order counts: the border comes before the flakes, and navy is what remains.
      const Yarn want = design.edge(c, r) < 2 ? Y::cream : flakes.contains(r * 60 + c) ? Y::snowWhite : Y::navy;
      ASSERT_EQ(design.colour(u"snowfall", c, r), want) << c << "," << r;
    }
  }

  // Too narrow for the big flake: no row holds nine snow stitches side by side.
  const auto& narrow = BlanketDesign::flakes(17, 80);
  EXPECT_FALSE(narrow.empty());
  for (int r = 0; r < 80; ++r) {
    int run = 0, longest = 0;
    // The run grows by one on snow and falls back to 0 on any other stitch, while the longest is
    // kept. Three snow stitches and a gap give runs of 1, 2, 3, 0 and a longest of 3.
    for (int c = 0; c < 17; ++c) longest = std::max(longest, run = narrow.contains(r * 17 + c) ? run + 1 : 0);
    EXPECT_LT(longest, 9) << r;
  }
}

TEST(BlanketDesignTest, CandyStripesRepeatEveryEighteenRowsInsideAPineBorder) {
  const BlanketDesign design{60, 45};
  const auto yarnAt = [&](int r) { return design.colour(u"candy", 30, r); };
  // The repeat starts at row 2, just inside the border: 8 rows of pine, 4 of cream, 2 of red and 4
  // of cream make 18. So row 20 is pine again, and the red of 14 and 15 returns at 32 and 33.
  for (int r = 2; r <= 9; ++r) EXPECT_EQ(yarnAt(r), Y::pine) << r;
  for (int r : {10, 13, 16, 19}) EXPECT_EQ(yarnAt(r), Y::cream) << r;
  for (int r : {14, 15, 32, 33}) EXPECT_EQ(yarnAt(r), Y::berryRed) << r;
  EXPECT_EQ(yarnAt(20), Y::pine);
  // Row 15 is red inside, so its two outer stitches on either side show that the border wins.
  for (const auto& [c, r] : {std::pair{0, 15}, {1, 15}, {58, 15}, {59, 15}, {30, 0}, {30, 1}, {30, 43}, {30, 44}})
    EXPECT_EQ(design.colour(u"candy", c, r), Y::pine) << c << "," << r;
  EXPECT_EQ(design.colour(u"candy", 2, 14), Y::berryRed);
}

TEST(BlanketDesignTest, UglyClassicHasThreeReindeerAndThreeTreesWithTwoDotsOnSixtyColumns) {
  const BlanketDesign design{60, 70};
  const QStringView p = u"uglyclassic";
  // Four antler stitches and two eyes for each face. The eyes are 3 and 7 in from a face's start,
  // such as 7 + 3 = 10 and 41 + 7 = 48, with the nose between them at 5.
  EXPECT_EQ(countInRow(design, p, 15, Y::antler), 12);  // antler tips of 3 faces
  EXPECT_EQ(countInRow(design, p, 21, Y::coal), 6);     // their eyes
  expectStitches(design, {
                             {u"uglyclassic", 10, 21, Y::coal},  // faces start at 7, 24, 41
                             {u"uglyclassic", 48, 21, Y::coal},
                             {u"uglyclassic", 7, 15, Y::antler},
                             {u"uglyclassic", 12, 22, Y::sweaterRed},  // nose
                             {u"uglyclassic", 12, 25, Y::holly},
                             {u"uglyclassic", 0, 30, Y::sweaterRed},  // border
                             {u"uglyclassic", 9, 33, Y::holly},       // tree tops at 3 + 6, 23 + 6, 43 + 6
                             {u"uglyclassic", 50, 34, Y::holly},
                             {u"uglyclassic", 8, 33, Y::snowWhite},
                             {u"uglyclassic", 19, 38, Y::sweaterRed},  // dots between trees only
                             {u"uglyclassic", 39, 38, Y::sweaterRed},
                             {u"uglyclassic", 59 - 2, 39, Y::snowWhite},
                             {u"uglyclassic", 30, 13, Y::snowWhite},  // zigzag at the centre line
                             {u"uglyclassic", 29, 13, Y::snowWhite},
                             {u"uglyclassic", 30, 10, Y::sweaterRed},
                             {u"uglyclassic", 27, 11, Y::snowWhite},
                             {u"uglyclassic", 30, 4, Y::holly},  // checks
                             {u"uglyclassic", 30, 6, Y::sweaterRed},
                         });
  EXPECT_EQ(countInRow(design, p, 33, Y::holly), 6);
  // Each tree is 14 stitches wide here. Three of them with two gaps of 6 take 54 of the 60
  // columns, which leaves 3 on each side and puts the trees at 3, 23 and 43.
  EXPECT_EQ(countInRow(design, p, 43, Y::holly), 42);
  // Each dot is three stitches wide in this row, and the border adds two on either side.
  EXPECT_EQ(countInRow(design, p, 39, Y::sweaterRed), 6 + 4);  // two dots and the border
}

TEST(BlanketDesignTest, TangledLightsShiftTheirBulbsAndColoursFromBandToBand) {
  const BlanketDesign design{60, 70};
  const QStringView p = u"uglylights";
  // Bulbs are 5 wide and 9 apart. Six span 5 * 9 + 5 = 50 and start at (60 - 50) / 2 = 5. Five
  // span 41 and start at 9, as the odd stitch left over goes to the right. The brass sits two in
  // from a bulb's start, at 7 and 11.
  EXPECT_EQ(countInRow(design, p, 4, Y::brass), 6);   // even band: span 50 from 5
  EXPECT_EQ(countInRow(design, p, 24, Y::brass), 5);  // odd band: span 41 from 9
  // The five colours run pink, gold, teal, orange, lime and then start over, so the sixth bulb is
  // pink again. Bands are 20 rows apart, so rows 7, 27 and 47 show the same part of a bulb in
  // three successive bands.
  expectStitches(design, {
                             {u"uglylights", 7, 4, Y::brass},
                             {u"uglylights", 52, 4, Y::brass},
                             {u"uglylights", 11, 24, Y::brass},
                             {u"uglylights", 5, 7, Y::pink},
                             {u"uglylights", 14, 7, Y::gold},
                             {u"uglylights", 23, 7, Y::teal},
                             {u"uglylights", 32, 7, Y::orange},
                             {u"uglylights", 41, 7, Y::lime},
                             {u"uglylights", 50, 7, Y::pink},
                             {u"uglylights", 9, 27, Y::teal},  // two places on
                             {u"uglylights", 18, 27, Y::orange},
                             {u"uglylights", 5, 47, Y::lime},   // four places on
                             {u"uglylights", 30, 3, Y::holly},  // the wire
                             {u"uglylights", 30, 2, Y::navy},
                             {u"uglylights", 0, 30, Y::lime},  // border
                         });
  EXPECT_GT(countInRow(design, p, 16, Y::snowWhite), 0);  // snowflakes in even bands
  EXPECT_EQ(countInRow(design, p, 16, Y::gold), 0);
  EXPECT_GT(countInRow(design, p, 36, Y::gold), 0);  // stars in odd ones
  EXPECT_EQ(countInRow(design, p, 36, Y::snowWhite), 0);
}

TEST(BlanketDesignTest, OfficePartyHasGingerbreadMenCanesAndStaggeredHats) {
  const BlanketDesign design{60, 70};
  const QStringView p = u"uglyparty";
  // Men stand 16 columns apart with heads three wide. A cane begins ten after a man, at 20 and 36,
  // but not at 52 after the last one.
  EXPECT_EQ(countInRow(design, p, 9, Y::gingerbread), 9);  // heads of 3 men at 10, 26, 42
  EXPECT_EQ(countInRow(design, p, 9, Y::sweaterRed), 4);   // tops of 2 canes
  expectStitches(design, {
                             {u"uglyparty", 12, 9, Y::gingerbread},
                             {u"uglyparty", 20, 9, Y::sweaterRed},
                             {u"uglyparty", 21, 9, Y::snowWhite},
                             {u"uglyparty", 38, 9, Y::sweaterRed},
                             {u"uglyparty", 53, 9, Y::lime},  // no cane after the last man
                             {u"uglyparty", 0, 9, Y::partyPurple},
                         });
  // The hats' brims: 4 hats from 8 in the first half, 3 from 14 in the second.
  EXPECT_EQ(countInRow(design, p, 29, Y::snowWhite), 28);
  EXPECT_EQ(design.colour(p, 8, 29), Y::snowWhite);
  EXPECT_EQ(countInRow(design, p, 60, Y::snowWhite), 21);
  EXPECT_EQ(design.colour(p, 14, 60), Y::snowWhite);
}

TEST(BlanketDesignTest, BandedBodiesRepeatAndNarrowBlanketsKeepOneCentredFigure) {
  // One full repeat plus the two border rows at top and bottom: 18 + 4 for candy and 62 + 4 for
  // the party patterns. A result of 0 is what cable gives.
  EXPECT_EQ(BlanketDesign::designRows(u"candy"), 22);
  EXPECT_EQ(BlanketDesign::designRows(u"uglyclassic"), 66);
  EXPECT_EQ(BlanketDesign::designRows(u"uglyparty"), 66);
  EXPECT_EQ(BlanketDesign::designRows(u"cable"), 0);

  // Tall enough that even the last row compared, 39 + 62 = 101, stays clear of the bottom border.
  // Rows and columns start at 2 for the same reason, since the border does not repeat.
  const BlanketDesign tall{60, 130};
  for (const auto& [pattern, period] :
       {std::pair{u"candy", 18}, {u"uglyclassic", 62}, {u"uglylights", 62}, {u"uglyparty", 62}})
    for (int r = 2; r < 40; ++r)
      for (int c = 2; c < 58; ++c)
        ASSERT_EQ(tall.colour(pattern, c, r), tall.colour(pattern, c, r + period)) << c << "," << r;

  // Only one bulb of 5 fits into 8 columns. It starts at (8 - 5) / 2 = 1, which puts its brass at
  // 3.
  const BlanketDesign narrow{8, 70};
  EXPECT_EQ(narrow.colour(u"uglylights", 3, 4), Y::brass);  // one bulb, centred
  EXPECT_EQ(countInRow(narrow, u"uglylights", 4, Y::brass), 1);
  // Just the columns inside the border. A staggered row holds one figure fewer than the full one,
  // so here it has none and shows bare ground, while the single brim of 7 starts at 0 and fills
  // all four.
  for (int c = 2; c < 6; ++c) {
    EXPECT_EQ(narrow.colour(u"uglylights", c, 27), Y::navy) << c;  // the staggered band has none
    EXPECT_EQ(narrow.colour(u"uglyparty", c, 60), Y::pink) << c;
    EXPECT_EQ(narrow.colour(u"uglyparty", c, 29), Y::snowWhite) << c;
  }
}

}  // namespace
}  // namespace bk
