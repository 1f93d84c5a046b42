/*
 * Checks the trail of small pieces the cursor charm sheds as it swings: their shapes, colours,
 * motion, fading, number and place among the layers. Pieces are made either directly with addCrumb
 * or by moving the pointer, and virtual time then ages them. Since a crumb is known only by its
 * layer, pieceOf works back from the layer's geometry to a kind, colour and size that can be held
 * against a table. A last group of checks looks at the shape builders alone.
 */
#include <cmath>
#include <functional>
#include <set>

#include "CharmFixture.h"
#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ShapeLayer.h"

namespace bk {
namespace {

using test::CharmTest;

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }

// QColor rounds each channel to 16 bits, so exact comparison could fail. The tolerance of 0.001 is
// still well under one 8-bit step, about 0.004, so neighbouring shades stay distinct.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.redF() - b.redF()) < 1e-3 && std::abs(a.greenF() - b.greenF()) < 1e-3 &&
         std::abs(a.blueF() - b.blueF()) < 1e-3 && std::abs(a.alphaF() - b.alphaF()) < 1e-3;
}
bool oneOf(const QColor& c, const std::vector<QColor>& list) {
  return std::any_of(list.begin(), list.end(), [&](const QColor& l) { return near(c, l); });
}

// What a crumb's layer is: a dot, a rod, a star of n points or a flake, with its colour
// and size.
struct Piece {
  std::string kind;
  QColor colour;
  double size = 0;  // dot diameter, rod length, star or flake radius
};
// The order of the tests matters: a flake is a shape with strokes and no fill, so it has to be
// picked out before the vertices are counted as a star's.
Piece pieceOf(const Layer& layer) {
  if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) {
    const double r = shape->bounds().width() / 2;
    if (shape->fillColor().alpha() == 0) return {"flake", shape->strokeColor(), r};
    // A star has an outer and an inner vertex for each point. Eleven path elements give 10
    // vertices and "star5"; nine give 8 and "star4".
    const int vertices = shape->path().elementCount() - 1;  // closed: the first point again
    return {"star" + std::to_string(vertices / 2), shape->fillColor(), r};
  }
  const QRectF b = layer.bounds();
  // A square whose corner radius is half its width is a circle. Other plain layers count as rods,
  // measured along their width.
  if (b.width() == b.height() && layer.cornerRadius() == b.width() / 2)
    return {"dot", layer.backgroundColor(), b.width()};
  return {"rod", layer.backgroundColor(), b.width()};
}

TEST_F(CharmTest, EachCharmShedsItsOwnPiecesColoursAndMotion) {
  const auto crumb = std::vector<QColor>{rgb(0.725, 0.478, 0.271), rgb(0.541, 0.322, 0.157), rgb(0.831, 0.604, 0.361)};
  const auto sprinkle =
      std::vector<QColor>{rgb(0.761, 0.227, 0.196), rgb(0.18, 0.49, 0.357), rgb(0.949, 0.722, 0.294), Qt::white};
  const auto needle = std::vector<QColor>{rgb(0.16, 0.43, 0.24), rgb(0.24, 0.55, 0.3), rgb(0.12, 0.35, 0.2)};
  const QColor snow = rgb(0.93, 0.96, 1), gold = rgb(0.97, 0.8, 0.4), pale = rgb(1, 0.92, 0.7);
  struct Kind {
    std::string kind;
    std::vector<QColor> colours;
    double low, high;  // size range
    double fall;
  };
  struct Case {
    CursorStyle style;
    double shortest, longest;  // life
    std::vector<Kind> kinds;
  };
  // Each kind reads as name, allowed colours, smallest and largest size, and fall. The man's rods,
  // for example, are exactly 4 long, while his dots may be 1.6 to 3.0 across. Sizes follow the
  // measure given at Piece, so a star's figure is a radius and a dot's is a diameter.
  const std::vector<Case> cases{
      {CursorStyle::man, 0.6, 0.95, {{"rod", sprinkle, 4, 4, 1}, {"dot", crumb, 1.6, 3.0, 1}}},
      {CursorStyle::cane,
       0.6,
       0.95,
       {{"star4", {Qt::white}, 2.2, 3.6, 0.45}, {"dot", {rgb(0.84, 0.16, 0.18), Qt::white}, 1.8, 3.0, 1}}},
      {CursorStyle::snowman, 0.9, 1.3, {{"flake", {snow}, 2.4, 3.8, 0.22}, {"dot", {snow}, 1.6, 2.6, 0.22}}},
      {CursorStyle::stocking, 0.8, 1.1, {{"star5", {gold, pale}, 2.4, 3.8, 0.4}}},
      {CursorStyle::bell, 0.7, 1.0, {{"star4", {gold}, 2.4, 4.2, 0.35}, {"dot", {pale}, 1.2, 2.0, 0.35}}},
      {CursorStyle::wreath, 0.6, 0.95, {{"dot", {rgb(0.78, 0.12, 0.16)}, 2.6, 2.6, 1}, {"rod", needle, 4, 6, 1}}},
  };
  CursorController& c = shown();
  for (const Case& k : cases) {
    SCOPED_TRACE(rawText(k.style).toStdString());
    store->cursorStyle.set(k.style);
    std::set<std::string> seen;
    // At most 50 crumbs live at once, so eight emptied and refilled rounds give up to 400 samples,
    // enough for the rarer kinds to turn up.
    for (int round = 0; round < 8; ++round) {
      for (int i = 0; i < 50; ++i) c.addCrumb({300, 300}, {1, 0});
      for (const auto& cr : c.crumbs()) {
        const Piece p = pieceOf(*cr.shape);
        auto kind = std::find_if(k.kinds.begin(), k.kinds.end(), [&](const Kind& x) { return x.kind == p.kind; });
        // Stops here on an unlisted kind, because the iterator is dereferenced just below.
        ASSERT_NE(kind, k.kinds.end()) << p.kind;
        seen.insert(p.kind);
        EXPECT_TRUE(oneOf(p.colour, kind->colours)) << p.kind << " " << p.colour.name().toStdString();
        EXPECT_GE(p.size, kind->low - 1e-9);
        EXPECT_LE(p.size, kind->high + 1e-9);
        EXPECT_EQ(cr.fall, kind->fall);
        EXPECT_GE(cr.total, k.shortest);
        EXPECT_LE(cr.total, k.longest);
        // Drifting back along `back` (12 to 35 points a second) give or take 6 sideways.
        EXPECT_GE(cr.velocity.x(), 12 - 6);
        EXPECT_LE(cr.velocity.x(), 35 + 6);
      }
      store->hidden.set({Day::cursor});  // stopping clears the trail
      c.refresh();
      store->hidden.set({});
      c.refresh();
    }
    // Each kind in the set was found in the table, so equal counts mean that no listed kind failed
    // to appear.
    EXPECT_EQ(seen.size(), k.kinds.size());
  }
}

TEST_F(CharmTest, SnowflakesSinkFarSlowerThanCrumbsAndOutliveThem) {
  CursorController& c = shown();
  c.addCrumb({300, 500}, {1, 0});
  store->cursorStyle.set(CursorStyle::snowman);
  c.addCrumb({300, 500}, {1, 0});
  // These are copies, so they keep the starting velocities while the controller's own crumbs move
  // on.
  const auto crumb = c.crumbs()[0], flake = c.crumbs()[1];
  RunLoop::advance(0.5);
  // Half a second is shorter than the shortest life in the table, 0.6 s, so both must still be
  // there and in the same order.
  ASSERT_EQ(c.crumbs().size(), 2u);
  const double crumbDrop = crumb.velocity.y() - c.crumbs()[0].velocity.y();
  const double flakeDrop = flake.velocity.y() - c.crumbs()[1].velocity.y();
  // Gravity scales with fall, so the ratio of the two speed changes gives the flake's 0.22 without
  // depending on the random starting speeds.
  EXPECT_NEAR(flakeDrop / crumbDrop, 0.22, 0.02);
  EXPECT_NEAR(crumbDrop, 520 * 0.5, 520 * 0.05);
  // Sideways they slow by 3 % a step.
  EXPECT_LT(std::abs(c.crumbs()[0].velocity.x()), std::abs(crumb.velocity.x()) * std::pow(0.97, 25));
  RunLoop::advance(0.5);  // a crumb lives at most 0.95 s
  // A flake's life starts at 0.9 s, so the flake may be gone as well; the loop then has nothing to
  // check.
  for (const auto& left : c.crumbs()) EXPECT_EQ(left.fall, 0.22);
}

TEST_F(CharmTest, CrumbsStayOpaqueUntilFiveEighthsOfTheirLifeThenFadeAndGo) {
  CursorController& c = shown();
  c.addCrumb({300, 500}, {1, 0});
  // Holding the layer separately lets the test ask about it after its crumb has been removed.
  const auto layer = c.crumbs()[0].layer;
  const double total = c.crumbs()[0].total;
  double lastOpacity = 1;
  while (!c.crumbs().empty()) {
    RunLoop::advance(1.0 / 60);
    if (c.crumbs().empty()) break;
    const double left = c.crumbs()[0].life / total;
    if (left >= 0.625)
      EXPECT_EQ(layer->opacity(), 1);
    else
      EXPECT_LT(layer->opacity(), lastOpacity);
    // 1.6 times 0.625 is exactly 1, which is where the fade starts. With half the life left the
    // opacity is 0.8.
    EXPECT_NEAR(layer->opacity(), std::min(1.0, 1.6 * left), 1e-9);
    lastOpacity = layer->opacity();
  }
  EXPECT_FALSE(layer->superlayer());
  // One frame is at most 1/36 of a 0.6 s life, about 0.044 of opacity, so the last value seen
  // before removal must be close to zero.
  EXPECT_LT(lastOpacity, 0.1);
}

TEST_F(CharmTest, SlowSwingsShedNothingFastOnesShedBehindTheCharmBelowIt) {
  CursorController& c = shown();
  for (int i = 0; i < 120; ++i) moveBy({0.6, 0.2});
  EXPECT_TRUE(c.crumbs().empty());
  // Slow movement must not save up a budget that a later fast swing could spend in one burst.
  EXPECT_EQ(c.crumbBudget(), 0);
  zigzag(60, 160);
  ASSERT_FALSE(c.crumbs().empty());
  // Below the thread and the charm.
  const auto& layers = c.root()->sublayers();
  EXPECT_EQ(layers.back(), c.group());
  // One layer for each crumb plus the charm's group, so no layer may outlive its crumb.
  EXPECT_EQ(layers.size(), c.crumbs().size() + 1);
}

// A fast swing shedding its trail, drawn frame by frame as the panel does, repainting only
// about what moved: every frame is what a fresh drawing makes.
TEST_F(CharmTest, ASwingsFramesRepaintedAboutWhatMovedAreWhatAFreshDrawingMakes) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    for (const CursorStyle style : {CursorStyle::man, CursorStyle::snowman}) {
      store->cursorStyle.set(style);
      CursorController& c = shown();
      LayerHost host(c.panel()->frame().size(), scale);
      host.setRootLayer(c.root());
      zigzag(16, 160);
      host.update();
      for (int frame = 0; frame < 24; ++frame) {
        // The sideways direction turns every six frames and the vertical one every four, so the 24
        // frames cover all four diagonals.
        moveBy({(frame / 6) % 2 == 0 ? 24.0 : -24.0, (frame / 4) % 2 == 0 ? 4.0 : -4.0});
        host.update();
        // The fresh drawing includes animations at the current media time, so both pictures show
        // the same moment.
        const QImage fresh = renderImage(*c.root(), scale, {.modelOnly = false, .mediaTime = Clock::media()});
        // At 2x the charm's turn may land a shade apart; a crumb left behind is far more.
        ASSERT_LE(test::largestDifference(host.image(), fresh), scale == 1 ? 0 : 2) << frame;
      }
      // Without a real trail the comparisons above would prove little.
      EXPECT_GT(c.crumbs().size(), 10u);
    }
  }
}

TEST_F(CharmTest, NeverMoreThanFiftyCrumbs) {
  CursorController& c = shown();
  // No time passes between these calls, so none expire and the limit alone holds the count down.
  for (int i = 0; i < 80; ++i) c.addCrumb({300, 300}, {0, 1});
  EXPECT_EQ(c.crumbs().size(), 50u);
  // A long fast swing keeps to the limit too.
  zigzag(240, 400);
  EXPECT_LE(c.crumbs().size(), 50u);
}

TEST_F(CharmTest, TurningTheTrailOffLetsLiveCrumbsFinish) {
  CursorController& c = shown();
  zigzag(40, 160);
  const size_t live = c.crumbs().size();
  ASSERT_GT(live, 0u);
  store->cursorTrail.set(false);
  c.refresh();
  size_t last = live;
  for (int i = 0; i < 90; ++i) {
    zigzag(1, 160);
    // The pointer keeps swinging fast, so a newly shed crumb would show up as a rise in the count.
    EXPECT_LE(c.crumbs().size(), last);
    last = c.crumbs().size();
  }
  EXPECT_TRUE(c.crumbs().empty());
}

TEST_F(CharmTest, TrailShapes) {
  const auto star = CursorController::sparkle(3, 5, Qt::yellow);
  EXPECT_EQ(star->bounds(), QRectF(0, 0, 6, 6));
  ASSERT_EQ(star->path().elementCount(), 11);  // ten vertices, closed
  for (int i = 0; i < 10; ++i) {
    const QPointF v = star->path().elementAt(i);
    // Even vertices lie on the full radius of 3 and odd ones on the inner radius, 1.35 here. A
    // four-pointed star is cut deeper, at 0.28 of its radius.
    EXPECT_NEAR(std::hypot(v.x() - 3, v.y() - 3), i % 2 ? 0.45 * 3 : 3, 1e-9);
  }
  const auto four = CursorController::sparkle(2, 4, Qt::white);
  EXPECT_NEAR(std::hypot(four->path().elementAt(1).x - 2, four->path().elementAt(1).y - 2), 0.28 * 2, 1e-9);
  const auto flake = CursorController::flake(3);
  // Each stroke is a move and a line, two elements, so three strokes make six.
  EXPECT_EQ(flake->path().elementCount(), 6);  // three separate strokes through the centre
  EXPECT_EQ(flake->lineWidth(), 0.9);
  EXPECT_EQ(flake->lineCap(), LineCap::Round);
  const auto rod = CursorController::rod(5, 1.3, std::nullopt);
  EXPECT_EQ(rod->bounds(), QRectF(0, 0, 5, 1.3));
  EXPECT_EQ(rod->cornerRadius(), 0.65);
  // Without a colour the rod's background stays fully transparent.
  EXPECT_EQ(rod->backgroundColor().alpha(), 0);
}

}  // namespace
}  // namespace bk
