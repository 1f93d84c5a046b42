/*
 * Lays aurora skies over bands of several sizes and checks the layers that result: curtains,
 * flare, pointer patch, stars and night gradient. A lay reads the choices from the store and takes
 * the band, then a faint and a still flag, so the tests set the store first and lay again after a
 * change. Positions inside a sky are its own, with y growing upward from its bottom edge. The
 * option numbers are checked by themselves first; opacities and durations further down are
 * products of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "sky/AuroraOptions.h"
#include "sky/AuroraSky.h"

namespace bk {
namespace {

TEST(AuroraOptionsTest, EveryCaseHasItsNumbers) {
  EXPECT_EQ(brightnessFactor(AuroraBrightness::soft), 0.45);
  EXPECT_EQ(brightnessFactor(AuroraBrightness::medium), 0.72);
  EXPECT_EQ(brightnessFactor(AuroraBrightness::bright), 1.0);
  EXPECT_EQ(reachFactor(AuroraReach::low), 0.4);
  EXPECT_EQ(reachFactor(AuroraReach::half), 0.6);
  EXPECT_EQ(reachFactor(AuroraReach::high), 0.85);
  EXPECT_EQ(paceFactor(AuroraPace::calm), 1.0);
  EXPECT_EQ(paceFactor(AuroraPace::lively), 0.4);
  EXPECT_EQ(flareGapFactor(AuroraPace::calm), 1.0);
  // The lively gap between flares runs from about 94.9 to 208.7 s.
  EXPECT_NEAR(150 * flareGapFactor(AuroraPace::lively), 94.87, 0.01);
  // The gap shrinks by the square root of the pace factor, not by the factor itself: the root of
  // 0.4 is about 0.6325, and 330 times that is 208.71.
  EXPECT_NEAR(330 * flareGapFactor(AuroraPace::lively), 208.71, 0.01);
  // Names must match to the letter: a capital, a trailing space or an empty text gives no option
  // rather than a default.
  for (const char* text : {"Green", "green ", "", "SPECTRUM"})
    EXPECT_FALSE(optionFrom<AuroraColours>(std::string_view(text)));
  EXPECT_EQ(optionFrom<AuroraPace>(std::string_view("lively")), AuroraPace::lively);
}

TEST(AuroraOptionsTest, CurtainColoursPerPalette) {
  const auto green = curtains(AuroraColours::green);
  EXPECT_EQ(green[0], (std::vector<QColor>{QColor(90, 255, 190), QColor(150, 90, 255)}));
  EXPECT_EQ(curtains(AuroraColours::violet)[2], (std::vector<QColor>{QColor(150, 170, 255), QColor(230, 110, 240)}));
  EXPECT_EQ(curtains(AuroraColours::rose)[1], (std::vector<QColor>{QColor(120, 255, 170), QColor(255, 110, 170)}));
  for (AuroraColours c : {AuroraColours::green, AuroraColours::violet, AuroraColours::rose})
    for (const auto& set : curtains(c)) EXPECT_EQ(set.size(), 2u);
  // Spectrum: rotations of the rainbow by 4, 0 and 2, each ending on its own first colour.
  const auto ring = curtains(AuroraColours::spectrum);
  const std::vector<QColor> cycle{QColor(255, 95, 130),  QColor(255, 170, 80), QColor(250, 235, 110),
                                  QColor(90, 255, 150),  QColor(70, 220, 240), QColor(110, 130, 255),
                                  QColor(190, 100, 255), QColor(255, 95, 130)};
  EXPECT_EQ(ring[1], cycle);
  EXPECT_EQ(ring[0].front(), QColor(70, 220, 240));
  // The ring has seven colours, so a rotation by 4 puts entry (4 + 3) mod 7 = 0 of the cycle at
  // index 3.
  EXPECT_EQ(ring[0][3], QColor(255, 95, 130));
  EXPECT_EQ(ring[2].front(), QColor(250, 235, 110));
  for (const auto& set : ring) {
    ASSERT_EQ(set.size(), 8u);
    EXPECT_EQ(set.front(), set.back());
    // The first seven must differ, leaving the closing repeat as the sole duplicate. They go in as
    // QRgb because a std::set needs an order, which QColor does not define.
    EXPECT_EQ(std::set<QRgb>(
                  {set[0].rgb(), set[1].rgb(), set[2].rgb(), set[3].rgb(), set[4].rgb(), set[5].rgb(), set[6].rgb()})
                  .size(),
              7u);
  }
}

class AuroraSkyTest : public test::StoreTest {
 protected:
  struct Star {
    QPointF at;
    double size, opacity;
    bool twinkles;
    bool operator==(const Star&) const = default;
  };
  // Reads the stars back from their layers in sublayer order, the order the tests index them by.
  // Records compare with no tolerance, so a repeated lay must give the very same doubles.
  static std::vector<Star> starsOf(const AuroraSky& sky) {
    std::vector<Star> out;
    for (const auto& s : sky.stars->sublayers())
      out.push_back({s->position(), s->bounds().width(), s->opacity(), s->animationForKey("twinkle") != nullptr});
    return out;
  }
};

TEST_F(AuroraSkyTest, TheSameStarsOnEveryLayAndForEverySkyOfEqualSize) {
  AuroraSky a(WindowLevel::floating), b(WindowLevel::floating);
  a.lay(*store, QRectF(0, 360, 1440, 540), false, false);
  EXPECT_EQ(a.stars->sublayers().size(), 86u);
  const auto first = starsOf(a);
  // Stars crowd towards the top and stay within the sky.
  int upper = 0;
  for (const Star& s : first) {
    EXPECT_TRUE(QRectF(0, 0, 1440, 540).contains(s.at));
    EXPECT_GE(s.size, 1.2);
    EXPECT_LT(s.size, 3.6);
    EXPECT_GE(s.opacity, 0.35);
    // Above 270 is the upper half, as y grows upward; at least 52 of the 86 must lie there.
    upper += s.at.y() > 270;
  }
  EXPECT_GT(upper, 86 * 0.6);
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const Star& s) { return s.twinkles; }), 57);
  a.lay(*store, QRectF(0, 360, 1440, 540), false, false);
  EXPECT_EQ(starsOf(a), first);
  b.lay(*store, QRectF(1440, 0, 1440, 540), false, false);
  EXPECT_EQ(starsOf(b), first);
  // The first draws of the generator seeded 20261219 place the first star.
  StarDraws draw;
  // The height takes two draws: 1 minus their product, as a share of the sky's 540 points. The
  // number of draws a star takes matters to those after it, as one more or one fewer shifts the
  // rest of the sequence.
  double v = draw.next();
  v = 1 - v * draw.next();
  EXPECT_DOUBLE_EQ(first[0].at.y(), v * 540);
  // A still sky draws no twinkles, so its stars after the second lie elsewhere.
  b.lay(*store, QRectF(1440, 0, 1440, 540), false, true);
  const auto still = starsOf(b);
  EXPECT_EQ(still[0].at, first[0].at);
  EXPECT_NE(still[2].at, first[2].at);
  EXPECT_TRUE(std::none_of(still.begin(), still.end(), [](const Star& s) { return s.twinkles; }));

  // About 16 times the area of the first sky gives not quite twice its stars, 170 against 86, and
  // a tiny sky gets none.
  b.lay(*store, QRectF(0, 0, 5120, 2440), false, false);
  EXPECT_EQ(b.stars->sublayers().size(), 170u);
  b.lay(*store, QRectF(0, 0, 100, 80), false, false);
  EXPECT_TRUE(b.stars->sublayers().empty());
  store->auroraStars.set(false);
  b.lay(*store, QRectF(0, 360, 1440, 540), false, false);
  EXPECT_TRUE(b.stars->isHidden());
  EXPECT_TRUE(b.stars->sublayers().empty());
}

TEST_F(AuroraSkyTest, CurtainsHangFromTheTopAtTheirShareAndBrightness) {
  AuroraSky sky(WindowLevel::floating);
  // The repeat, the distance after which a curtain's picture starts again: 1.25 times the width,
  // here 2000 points.
  const double R = 1.25 * 1600;
  for (auto [brightness, b] :
       {std::pair{AuroraBrightness::soft, 0.45}, {AuroraBrightness::medium, 0.72}, {AuroraBrightness::bright, 1.0}}) {
    SCOPED_TRACE(b);
    store->auroraBrightness.set(brightness);
    sky.lay(*store, QRectF(0, 400, 1600, 601), false, false);
    EXPECT_EQ(sky.panel->frame(), QRectF(0, 400, 1600, 601));
    // These come to 601, 553 and 469 points. The curtains' bottoms then lie at 0, 48 and 132, and
    // the three tops meet at the sky's upper edge.
    const double shares[3] = {601, std::round(0.92 * 601), std::round(0.78 * 601)};
    const double opacities[3] = {0.55, 1.0, 0.8};
    for (size_t i = 0; i < 3; ++i) {
      const AuroraCurtain& c = *sky.curtains[i];
      EXPECT_EQ(c.colour->frame(), QRectF(0, 601 - shares[i], 1600, shares[i]));
      EXPECT_DOUBLE_EQ(c.colour->opacity(), opacities[i] * b);
      EXPECT_EQ(c.strip->frame().width(), 2 * R);
      // The first copy is a point wider than the repeat, so it overlaps the second and leaves no
      // gap at the join.
      EXPECT_EQ(c.first->frame(), QRectF(0, 0, R + 1, shares[i]));
      EXPECT_EQ(c.second->frame(), QRectF(R, 0, R, shares[i]));
      // Its picture held at the pixels the light is drawn at, a quarter of the points.
      EXPECT_EQ(c.first->contents().size(), QSize(500, int(std::ceil(shares[i] / 4))));
      EXPECT_EQ(c.second->contents().cacheKey(), c.first->contents().cacheKey());
      EXPECT_EQ(c.shape->anchorPoint(), QPointF(0.5, 1));
      EXPECT_TRUE(c.colour->animationForKey("breathe"));
      EXPECT_TRUE(c.shape->animationForKey("sway"));
      const auto drift = std::dynamic_pointer_cast<const BasicAnimation>(c.strip->animationForKey("drift"));
      ASSERT_TRUE(drift);
      // A drift covers exactly one repeat: at -R the second copy stands where the first stood at
      // 0, so starting over shows no jump. The middle curtain goes left, the outer two right.
      EXPECT_EQ(std::get<double>(drift->fromValue), i == 1 ? 0 : -R);
      EXPECT_EQ(std::get<double>(drift->toValue), i == 1 ? -R : 0);
    }
    EXPECT_DOUBLE_EQ(sky.stir->colour->opacity(), b);
  }
  EXPECT_EQ(sky.flare->colour->opacity(), 0);
  EXPECT_EQ(sky.stirPatch->opacity(), 0);
  EXPECT_EQ(sky.stirSpot->frame(), QRectF(0, 0, 520, 601));
  EXPECT_EQ(sky.flare->strip->frame().width(), 1.6 * R);
  // The pictures' files are not kept whole beside them.
  const int read = Art::filesRead();
  // Asking for the picture now costs one more file read, which it would not if laying had left the
  // whole picture in the cache.
  Art::picture("aurora_c");
  EXPECT_EQ(Art::filesRead(), read + 1);
  // Lively: every duration times 0.4 (the middle curtain drifts over 170 s when calm).
  store->auroraPace.set(AuroraPace::lively);
  sky.lay(*store, QRectF(0, 400, 1600, 601), false, false);
  const auto drift = sky.curtains[1]->strip->animationForKey("drift");
  // That is 68 s, and starting 0.31 of the way in makes the offset 21.08 s.
  EXPECT_DOUBLE_EQ(drift->duration, 170 * 0.4);
  EXPECT_DOUBLE_EQ(drift->timeOffset, 0.31 * 170 * 0.4);
  // A narrow screen still gets a repeat of 1400 points.
  sky.lay(*store, QRectF(0, 0, 800, 300), false, false);
  // 1.25 * 800 is 1000, below the least repeat of 1400, and the strip holds two repeats.
  EXPECT_EQ(sky.curtains[0]->strip->frame().width(), 2800);
}

// The light is drawn at a quarter of the device pixels; its curtains' pictures must give
// it as many, or at 2x their steps show through the scaling up.
TEST_F(AuroraSkyTest, AtTwiceTheScaleTheCurtainsPicturesHoldTwiceThePixels) {
  const QRectF band(0, 400, 1600, 601);
  AuroraSky one(WindowLevel::floating), two(WindowLevel::floating);
  // The scale must be set before the lay, which sizes the pictures by it. The cast is unchecked
  // and relies on the fixture supplying fake panels.
  static_cast<fake::FakePanel&>(two.panel->window()).scale = 2;
  one.lay(*store, band, false, true);
  two.lay(*store, band, false, true);
  for (const auto* c : {one.curtains[0].get(), one.curtains[2].get(), one.flare.get(), one.stir.get()}) {
    const QImage& picture = c->first->contents();
    ASSERT_FALSE(picture.isNull());
    EXPECT_NEAR(picture.width(), c->second->bounds().width() * AuroraSky::kLightScale, 1);
  }
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QImage &a = one.curtains[i]->first->contents(), &b = two.curtains[i]->first->contents();
    EXPECT_NEAR(b.width(), 2 * a.width(), 1);
    // Each size is rounded by itself, so doubling may miss by one: 601 points take 151 rows at 1x,
    // but 300.5 rounded up at 2x is 301, not 302.
    EXPECT_NEAR(b.height(), 2 * a.height(), 1);
  }
  EXPECT_NEAR(two.stir->first->contents().width(), 2 * one.stir->first->contents().width(), 1);
}

TEST_F(AuroraSkyTest, SpectrumRunsAcrossAndTwoColourPalettesRunUp) {
  AuroraSky sky(WindowLevel::floating);
  for (AuroraColours c : allCases<AuroraColours>()) {
    store->auroraColours.set(c);
    sky.lay(*store, QRectF(0, 0, 1440, 540), false, false);
    const bool across = c == AuroraColours::spectrum;
    for (const GradientLayer* g : {sky.curtains[0]->colour.get(), sky.curtains[2]->colour.get(),
                                   sky.flare->colour.get(), sky.stir->colour.get()}) {
      EXPECT_EQ(g->colors().size(), across ? 8u : 2u);
      // With y upward, a two-colour palette has its first colour at the bottom and its second at
      // the top.
      EXPECT_EQ(g->startPoint(), across ? QPointF(0, 0.5) : QPointF(0.5, 0));
      EXPECT_EQ(g->endPoint(), across ? QPointF(1, 0.5) : QPointF(0.5, 1));
    }
    // The flare borrows the middle curtain's colours and the pointer's patch the third's, in each
    // palette.
    EXPECT_EQ(sky.flare->colour->colors(), curtains(c)[1]);
    EXPECT_EQ(sky.stir->colour->colors(), curtains(c)[2]);
  }
}

TEST_F(AuroraSkyTest, FaintAndStillSkies) {
  AuroraSky sky(WindowLevel::floating);
  sky.lay(*store, QRectF(0, 0, 1440, 540), true, false);
  EXPECT_TRUE(sky.night->isHidden());
  EXPECT_TRUE(sky.stars->isHidden());
  EXPECT_DOUBLE_EQ(sky.lights->opacity(), 0.3);
  // Faint is not still: the lights are dimmed as a whole but go on drifting.
  EXPECT_TRUE(sky.curtains[0]->strip->animationForKey("drift"));
  EXPECT_TRUE(sky.flare->strip->animationForKey("drift"));

  sky.lay(*store, QRectF(0, 0, 1440, 540), false, true);
  EXPECT_FALSE(sky.night->isHidden());
  EXPECT_NEAR(sky.night->colors().back().alphaF(), 0.62, 1e-4);
  EXPECT_DOUBLE_EQ(sky.lights->opacity(), 1);
  const double R = 1800;
  for (size_t i = 0; i < 3; ++i) {
    const AuroraCurtain& c = *sky.curtains[i];
    // With no drift to spread them, the curtains stand at 0, -558 and -1116, stepping by the same
    // 0.31 of a repeat that offsets the middle curtain's drift.
    EXPECT_DOUBLE_EQ(c.strip->frame().x(), -0.31 * double(i) * R);
    EXPECT_FALSE(c.strip->hasAnimations() || c.shape->hasAnimations() || c.colour->hasAnimations());
  }
  // The middle curtain's own share is 1.0, which leaves the medium brightness, the store's default
  // here.
  EXPECT_DOUBLE_EQ(sky.curtains[1]->colour->opacity(), 0.72);
  EXPECT_FALSE(sky.flare->strip->hasAnimations() || sky.stir->shape->hasAnimations());
  for (const auto& star : sky.stars->sublayers()) EXPECT_FALSE(star->hasAnimations());
  store->auroraNightSky.set(false);
  sky.lay(*store, QRectF(0, 0, 1440, 540), false, true);
  EXPECT_TRUE(sky.night->isHidden());
}

}  // namespace
}  // namespace bk
