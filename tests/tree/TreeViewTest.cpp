#include "tree/TreeView.h"

#include <QFontMetricsF>
#include <random>

#include "TreeFixture.h"
#include "platform/Clock.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "runtime/Fonts.h"
#include "runtime/Pacer.h"
#include "tree/TreeGeometry.h"

namespace bk {
namespace {

class TreeViewTest : public test::TreeViewTestBase {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    makeView();
  }
};

TEST_F(TreeViewTest, OrnamentsHangFromTheirRecordsAndLeaveWithThem) {
  auto red = ornament("o_red", 0.5, 0.5);
  auto named = ornament("o_red", 0.4, 0.3, QStringLiteral("Mia"));
  store->ornaments.set({red, named});
  view->sync();
  auto l = view->ornamentLayer(red.id);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->bounds(), QRectF(0, 0, 45, 45));
  EXPECT_EQ(l->anchorPoint(), QPointF(0.5, 1));
  EXPECT_EQ(l->position(), QPointF(150, 210 + 22.5));  // top centre half a side above the stored centre
  auto n = view->ornamentLayer(named.id);
  ASSERT_TRUE(n);
  EXPECT_DOUBLE_EQ(n->bounds().width(), 67.5);
  EXPECT_FALSE(view->nameLayer(red.id));
  auto label = view->nameLayer(named.id);
  ASSERT_TRUE(label);
  ASSERT_EQ(label->sublayers().size(), 1u);
  EXPECT_EQ(label->sublayers()[0]->name(), "name");
  EXPECT_EQ(label->position(), n->position());
  EXPECT_EQ(label->bounds(), n->bounds());

  store->ornaments.set({named});
  view->sync();
  EXPECT_FALSE(view->ornamentLayer(red.id));
  EXPECT_EQ(l->superlayer(), nullptr);

  named.name = QString();
  store->ornaments.set({named});
  view->sync();
  EXPECT_FALSE(view->nameLayer(named.id));  // an emptied name takes its text away
  EXPECT_EQ(label->superlayer(), nullptr);
}

TEST_F(TreeViewTest, NamesStayReadableUnderOtherOrnamentsAndFollowTheirOwn) {
  auto named = ornament("o_keepsake", 0.5, 0.5, QStringLiteral("Mia"));
  auto over = ornament("o_red", 0.5, 0.56);  // hung later, so drawn over the name ornament
  store->opened.set({Day::tree, Day::treeTop});
  store->treeStar.set(true);
  store->ornaments.set({named, over});
  view->sync();
  auto label = view->nameLayer(named.id);
  ASSERT_TRUE(label);
  EXPECT_GT(label->zPosition(), view->ornamentLayer(over.id)->zPosition());
  // Like its ornament, a name lies under the star and all of its light.
  view->crownTree(false);
  for (const Layer* star : std::initializer_list<const Layer*>{view->starLayer().get(), view->starGlow().get(),
                                                               view->starHalo().get(), view->starGlint().get(),
                                                               static_cast<const Layer*>(view->starSparks().get())}) {
    ASSERT_TRUE(star->superlayer());
    EXPECT_LT(label->zPosition(), star->zPosition());
  }

  // It swings and is held with its ornament.
  ASSERT_TRUE(view->mouseDown({150, 195}));
  view->mouseDragged({20, 410}, -20);  // above the tip: off the tree
  EXPECT_EQ(label->position(), view->ornamentLayer(named.id)->position());
  EXPECT_EQ(label->transform(), view->ornamentLayer(named.id)->transform());
  EXPECT_GT(label->zPosition(), view->ornamentLayer(named.id)->zPosition());
  EXPECT_DOUBLE_EQ(label->opacity(), 0.45);
  view->mouseUp();  // dropped off the tree: the name goes with it
  EXPECT_FALSE(view->nameLayer(named.id));
}

TEST_F(TreeViewTest, NamesAreDrawnAtTheWindowsBackingScale) {
  auto named = ornament("o_keepsake", 0.5, 0.5, QStringLiteral("Jo"));
  store->ornaments.set({named});
  view->sync();
  auto text = view->nameLayer(named.id)->sublayers().at(0);
  EXPECT_DOUBLE_EQ(text->contentsScale(), 2);  // no window yet
  view->setBackingScale(1);
  EXPECT_DOUBLE_EQ(text->contentsScale(), 1);
  view->sync();
  EXPECT_DOUBLE_EQ(text->contentsScale(), 1);
}

// The box each name's letters fill in the view, from its text layer: the line hangs from
// the frame's top and is centred across it.
std::vector<std::pair<QString, QRectF>> namesWritten(const AdventStore& store, const TreeView& view) {
  std::vector<std::pair<QString, QRectF>> written;
  for (const auto& o : store.ornaments()) {
    if (!o.name) continue;
    const auto label = view.nameLayer(o.id);
    if (!label) continue;
    const auto text = std::dynamic_pointer_cast<TextLayer>(label->sublayers().at(0));
    QFont face = text->font();
    face.setPointSizeF(text->fontSize());
    const QFontMetricsF m = Fonts::layerMetrics(face);
    const QRectF frame = text->frame().translated(label->frame().topLeft());
    const double wide = m.horizontalAdvance(*o.name), high = std::min(m.height(), frame.height());
    written.push_back({*o.name, QRectF(frame.center().x() - wide / 2, frame.bottom() - high, wide, high)});
  }
  return written;
}

TEST_F(TreeViewTest, NoNameHidesAnotherOrLeavesTheTree) {
  const std::vector<const char*> doors{"o_red",       "o_bell",     "o_candy",    "o_pinecone", "o_robin",
                                       "o_snowman",   "o_mitten",   "o_heart",    "o_house",    "o_blue",
                                       "o_mint",      "o_plaid",    "o_icicle",   "o_moon",     "o_drop",
                                       "o_gingerman", "o_cocoa",    "o_present",  "o_stocking", "o_felttree",
                                       "o_orange",    "o_woodstar", "o_santahat", "o_reindeer", "o_pearl"};
  const std::vector<QString> typed{"Grandma", "Maximilian", "Oskar", "Mia", "Benjamin", "Sam"};
  std::mt19937 pick(87);
  const auto someNames = [&](int count) {
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
      QString n;
      const int letters = 3 + int(pick() % 10);  // 3 to 12: a stored file may hold longer names than the page types
      for (int k = 0; k < letters; ++k) n += QChar((k ? 'a' : 'A') + int(pick() % 26));
      names.push_back(n);
    }
    return names;
  };
  for (const double W : {220.0, 300.0, 380.0})
    for (int hung = 0; hung <= 25; ++hung)
      for (const auto& names : {hung == 20 ? typed : someNames(1 + hung % 6), someNames(6 - hung % 6)}) {
        view->setSize({W, 1.4 * W});
        store->ornaments.set({});
        for (int k = 0; k < hung; ++k) store->hang(doors[size_t(k)]);
        for (const auto& n : names) {
          store->hangName(n);
          store->ornaments.edit([&](Ornaments& l) { l.back().name = n; });
        }
        view->sync();
        const auto written = namesWritten(*store, *view);
        ASSERT_EQ(written.size(), names.size());
        for (size_t i = 0; i < written.size(); ++i) {
          const QRectF& r = written[i].second;
          for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_TRUE(tree::insideOutline(c, view->size()))
                << written[i].first.toStdString() << " leaves the tree at " << W << " with " << hung;
          for (size_t j = i + 1; j < written.size(); ++j)
            EXPECT_FALSE(written[i].second.intersects(written[j].second))
                << written[i].first.toStdString() << " runs into " << written[j].first.toStdString() << " at " << W
                << " with " << hung;
        }
        if (::testing::Test::HasFailure()) return;
      }
}

TEST_F(TreeViewTest, NamesOnOneSpotAreMovedApartAndKeptWhole) {
  // A stored tree may hang every name on one spot: each name still reads whole, alone.
  Ornaments list;
  for (const char* n : {"Maximilian", "Konstantin", "Elisabeth", "Grandma", "Benjamin", "Christopher"})
    list.push_back(ornament("o_keepsake", 0.5, 0.4, QString::fromLatin1(n)));
  store->ornaments.set(list);
  view->setSize({220, 308});
  view->sync();
  const auto written = namesWritten(*store, *view);
  ASSERT_EQ(written.size(), 6u);
  EXPECT_NEAR(written[5].second.center().x(), 0.5 * 220 + 0.01 * 49.5, 1e-9);  // the topmost keeps its place
  for (size_t i = 0; i < written.size(); ++i)
    for (size_t j = i + 1; j < written.size(); ++j) EXPECT_FALSE(written[i].second.intersects(written[j].second));
}

TEST_F(TreeViewTest, TheTopmostNameKeepsItsPlaceAndANameUnderItKeepsOffIt) {
  // Hung later, Sam's ornament covers most of Benjamin's: "Benjamin" written where it hangs
  // would run across Sam's ornament and push "Sam" off it.
  store->ornaments.set({ornament("o_keepsake", 0.5, 0.6, QStringLiteral("Benjamin")),
                        ornament("o_keepsake", 0.64, 0.6, QStringLiteral("Sam"))});
  view->sync();
  const auto written = namesWritten(*store, *view);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NEAR(written[1].second.center().x(), 0.64 * 300 + 0.01 * 67.5, 1e-9);
  const QRectF sam(0.64 * 300 - 0.35 * 67.5, 0.6 * 420 - 0.35 * 67.5, 0.7 * 67.5, 0.7 * 67.5);
  EXPECT_FALSE(written[0].second.intersects(sam)) << "Benjamin is written over Sam's ornament";
  EXPECT_FALSE(written[0].second.intersects(written[1].second));
}

TEST_F(TreeViewTest, LongNamesShrinkButStayReadableAndWhole) {
  auto shortName = ornament("o_keepsake", 0.3, 0.5, QStringLiteral("Jo"));
  auto longName = ornament("o_keepsake", 0.7, 0.5, QStringLiteral("Konstantin"));
  store->ornaments.set({shortName, longName});
  view->sync();
  const auto textOf = [&](const PlacedOrnament& o) {
    return std::dynamic_pointer_cast<TextLayer>(view->nameLayer(o.id)->sublayers().at(0));
  };
  ASSERT_TRUE(textOf(shortName) && textOf(longName));
  EXPECT_DOUBLE_EQ(textOf(shortName)->fontSize(), 0.22 * 67.5);
  auto text = textOf(longName);
  EXPECT_LT(text->fontSize(), 0.22 * 67.5);
  EXPECT_GE(text->fontSize(), 10.5);  // letters a person can read at 1x
  const double width = QFontMetricsF(text->font()).horizontalAdvance(QStringLiteral("Konstantin"));
  EXPECT_GE(text->frame().width(), width);  // never cut off
  EXPECT_NEAR(text->frame().center().x(), 0.51 * 67.5, 1e-9);
}

TEST_F(TreeViewTest, ANewSizeMovesEverythingInProportion) {
  auto red = ornament("o_red", 0.5, 0.5);
  store->ornaments.set({red});
  view->sync();
  // Each ornament's picture is held at the pixels it hangs at, not its file's 112.
  EXPECT_EQ(view->ornamentLayer(red.id)->contents().size(), QSize(45, 45));
  view->setSize({380, 532});
  EXPECT_EQ(view->ornamentLayer(red.id)->contents().size(), QSize(57, 57));
  EXPECT_EQ(view->layer()->frame(), QRectF(0, 0, 380, 532));  // fills its panel from the corner
  EXPECT_EQ(view->ornamentLayer(red.id)->position(), QPointF(190, 266 + 0.15 * 380 / 2));
  EXPECT_EQ(view->potLayer()->frame(), tree::fromReference(tree::kPotRef, {380, 532}));
  const auto& s = Sprig::all()[0];
  EXPECT_EQ(view->sprigLayers()[0]->position(), QPointF(s.x * 380, s.y * 532));
  EXPECT_NEAR(view->sprigLayers()[0]->bounds().width(), s.length * 380 * 240 / 150, 1e-9);
}

TEST_F(TreeViewTest, RibbonStarAndBowFollowTheStore) {
  EXPECT_TRUE(view->ribbonLayer()->isHidden());
  EXPECT_TRUE(view->starLayer()->isHidden());
  store->opened.set({Day::tree, Day::treeLights, Day::treeTop});
  store->treeStar.set(true);
  view->sync();
  EXPECT_FALSE(view->ribbonLayer()->isHidden());
  EXPECT_FALSE(view->starLayer()->isHidden());
  EXPECT_FALSE(view->starBackLayer()->isHidden());
  store->hidden.set({Day::treeLights});
  store->treeRibbon.set(true);
  view->sync();
  EXPECT_TRUE(view->ribbonLayer()->isHidden());

  const int loads = view->pictureLoads();
  view->sync();
  EXPECT_EQ(view->pictureLoads(), loads);  // nothing changed, no picture reassigned
  store->potRibbon.set(PotRibbon::plain);
  view->sync();
  EXPECT_EQ(view->pictureLoads(), loads + 1);  // the pot again; a plain bow has no picture
  EXPECT_TRUE(view->potBowLayer()->isHidden());
  store->treeStarColour.set(StarColour::silver);
  view->sync();
  EXPECT_EQ(view->pictureLoads(), loads + 3);  // front and back once
}

TEST_F(TreeViewTest, DroppingOnTheTreeMovesAndOffItTakesDown) {
  auto a = ornament("o_red", 0.5, 0.5), b = ornament("o_bell", 0.5, 0.5);
  store->ornaments.set({a, b});
  view->sync();
  // Both overlap: the later one is on top and picked.
  ASSERT_TRUE(view->mouseDown({150, 210}));
  EXPECT_EQ(view->ornamentLayer(b.id)->zPosition(), 10);
  view->mouseDragged({150, 150}, 0);
  view->mouseUp();
  EXPECT_EQ(view->ornamentLayer(b.id)->zPosition(), 0);
  ASSERT_EQ(store->ornaments().size(), 2u);
  EXPECT_NEAR(store->ornaments()[1].y, 150.0 / 420, 1e-9);

  ASSERT_TRUE(view->mouseDown({150, 210}));  // now `a`
  view->mouseDragged({10, 210}, -140);       // beside the tree
  EXPECT_DOUBLE_EQ(view->ornamentLayer(a.id)->opacity(), 0.45);
  view->mouseUp();
  ASSERT_EQ(store->ornaments().size(), 1u);
  EXPECT_EQ(store->ornaments()[0].id, b.id);
  EXPECT_FALSE(view->ornamentLayer(a.id));

  EXPECT_FALSE(view->mouseDown({10, 400}));  // nothing there: the window drags
}

TEST_F(TreeViewTest, ANameOrnamentIsPickedAndBrushedOverItsWholePicture) {
  // Mia hangs over a peppermint; a press 24 points left of her centre is on her picture
  // (67.5 points across), outside a plain ornament's 45.
  auto mint = ornament("o_mint", 0.42, 0.5), mia = ornament("o_keepsake", 0.5, 0.5, QStringLiteral("Mia"));
  store->ornaments.set({mint, mia});
  view->sync();
  const double miaWas = view->swing(mia.id)->speed, mintWas = view->swing(mint.id)->speed;
  view->mouseMoved({126, 210}, {10, 0});
  EXPECT_NEAR(view->swing(mia.id)->speed, miaWas + 0.9, 1e-9);  // brushed
  EXPECT_EQ(view->swing(mint.id)->speed, mintWas);
  ASSERT_TRUE(view->mouseDown({126, 210}));
  EXPECT_EQ(view->ornamentLayer(mia.id)->zPosition(), 10);
  EXPECT_EQ(view->ornamentLayer(mint.id)->zPosition(), 0);
  view->mouseUp();
}

TEST_F(TreeViewTest, ATakenDownOrnamentFadesOutOrGoesAtOnceWithReduceMotion) {
  auto a = ornament("o_red", 0.5, 0.5), b = ornament("o_bell", 0.4, 0.4);
  store->ornaments.set({a, b});
  view->sync();
  auto la = view->ornamentLayer(a.id), lb = view->ornamentLayer(b.id);
  view->fadeAway(a.id);
  EXPECT_EQ(store->ornaments().size(), 1u);
  EXPECT_TRUE(la->animationForKey("fade"));
  EXPECT_DOUBLE_EQ(la->opacity(), 0);
  EXPECT_NE(la->superlayer(), nullptr);  // still fading
  RunLoop::advance(0.6);
  EXPECT_EQ(la->superlayer(), nullptr);

  Workspace::shared().reportAppearance(true, false);
  view->fadeAway(b.id);
  EXPECT_EQ(lb->superlayer(), nullptr);
  EXPECT_TRUE(store->ornaments().empty());
}

TEST_F(TreeViewTest, SwingsComeToRestAndStopTheTimer) {
  auto a = ornament("o_red", 0.5, 0.5);
  store->ornaments.set({a});
  view->sync();
  EXPECT_TRUE(view->isMoving());  // a newly hung ornament swings in
  RunLoop::advance(30);
  EXPECT_FALSE(view->isMoving());
  view->nudge(0.5);
  EXPECT_FALSE(view->isMoving());
  view->nudge(30);  // a move right swings them clockwise
  ASSERT_TRUE(view->isMoving());
  const double speed = view->swing(a.id)->speed;
  EXPECT_LE(speed, -0.72 * 0.7 + 1e-9);
  EXPECT_GE(speed, -0.72 * 1.3 - 1e-9);
  RunLoop::advance(30);
  EXPECT_FALSE(view->isMoving());
  EXPECT_TRUE(view->swing(a.id)->atRest());
}

// A swing and a bend are drawn anew only when they move some point of their layer a quarter
// of a device pixel, and drawn exactly at rest when they end: the ornament (45 points, hung
// by its top middle, so no point of it lies over 50.3 points from its pivot) and the branch.
TEST_F(TreeViewTest, SwingsAndBendsRedrawOnlyTurnsThatShowAndEndExactlyAtRest) {
  auto a = ornament("o_red", 0.5, 0.5);
  store->ornaments.set({a});
  view->sync();
  RunLoop::advance(30);
  view->setBackingScale(1);
  const auto& s = Sprig::all()[0];
  const double L = s.length * 300, c = std::cos(s.rest), sn = std::sin(s.rest);
  const QPointF pivot(s.x * 300, s.y * 420), halfway = pivot + QPointF(c * L / 2, sn * L / 2);
  view->mouseMoved(halfway, {0, 10});
  view->nudge(30);
  ASSERT_TRUE(view->isMoving());
  auto hung = view->ornamentLayer(a.id);
  Layer& branch = *view->sprigLayers()[0];
  const auto turn = [](const Layer& l) { return std::atan2(l.transform().m12, l.transform().m11); };
  const QRectF b = branch.bounds();
  const double branchReach = std::hypot(0.875 * b.width(), 0.5 * b.height()), hungReach = std::hypot(22.5, 45.0);
  int ticks = 0, turned = 0;
  double before = turn(*hung);
  while (view->isMoving() && ticks < 2000) {
    RunLoop::advance(1.0 / 30);
    ++ticks;
    turned += turn(*hung) != before;
    before = turn(*hung);
    if (!view->isMoving()) break;
    EXPECT_LT(std::abs(turn(*hung) - view->swing(a.id)->angle) * hungReach, 0.25);
    EXPECT_LT(std::abs(turn(branch) - s.rest - view->bends()[0].angle) * branchReach, 0.25);
  }
  EXPECT_FALSE(view->isMoving());
  EXPECT_GT(ticks, 60);
  EXPECT_LT(turned, ticks * 3 / 4);  // the swing's long quiet end draws nothing
  EXPECT_EQ(hung->transform(), Transform3D::rotation(0, 0, 0, 1));
  EXPECT_EQ(branch.transform(), Transform3D::rotation(s.rest, 0, 0, 1));
}

// The branches move on the shared frame clock's ticks, so with the panel's frames at thirty a
// second (a pacer here, begun at another moment) each step is drawn in the tick that made
// it: one wake a frame, not a motion tick and a frame tick apart.
TEST_F(TreeViewTest, BrushedBranchesStepOnThePanelsFrameTicks) {
  std::vector<double> frames;
  RunLoop::advance(0.013);
  Pacer panelFrames([&](Timer&) { frames.push_back(Clock::media()); }, 1.0 / 30, 1.0 / 30, 0.25);
  panelFrames.start();
  RunLoop::advance(0.05);
  const auto& s = Sprig::all()[0];
  const double L = s.length * 300, c = std::cos(s.rest), sn = std::sin(s.rest);
  view->mouseMoved(QPointF(s.x * 300, s.y * 420) + QPointF(c * L / 2, sn * L / 2), {0, 10});
  ASSERT_TRUE(view->isMoving());
  Layer& branch = *view->sprigLayers()[0];
  Transform3D before = branch.transform();
  int turns = 0;
  for (int ms = 0; ms < 1500; ++ms) {
    RunLoop::advance(0.001);
    if (branch.transform() == before) continue;
    before = branch.transform();
    ++turns;
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(Clock::media() - frames.back(), 0.001) << "turned at " << ms << " ms, between frames";
  }
  EXPECT_GT(turns, 5);
}

// A bend ends once what is left of it cannot move the branch a quarter of a device pixel:
// sooner at 1x than at 2x, and well before it dies away to nothing.
TEST_F(TreeViewTest, BendsEndOnceTheRestCannotShow) {
  const auto& s = Sprig::all()[0];
  const double L = s.length * 300, c = std::cos(s.rest), sn = std::sin(s.rest);
  const QPointF halfway = QPointF(s.x * 300, s.y * 420) + QPointF(c * L / 2, sn * L / 2);
  const auto ticksToRest = [&](double scale) {
    view->setBackingScale(scale);
    view->mouseMoved(halfway, {0, 10});
    int ticks = 0;
    TreeView::Motion last;
    for (; !view->bends()[0].atRest() && ticks < 600; ++ticks) {
      last = view->bends()[0];
      RunLoop::advance(1.0 / 30);
    }
    // Its last moving step still had more than the dust a motion used to fade to.
    EXPECT_TRUE(std::abs(last.angle) >= 0.0008 || std::abs(last.speed) >= 0.01);
    RunLoop::advance(1);
    EXPECT_EQ(view->sprigLayers()[0]->transform(), Transform3D::rotation(s.rest, 0, 0, 1));
    return ticks;
  };
  const int at1 = ticksToRest(1), at2 = ticksToRest(2);
  EXPECT_GT(at1, 5);
  EXPECT_LT(at1, at2);
}

TEST_F(TreeViewTest, TheTreeAtLaunchHangsStill) {
  store->ornaments.set({ornament("o_red", 0.5, 0.5)});
  TreeView fresh(*store);
  fresh.setSize({300, 420});
  EXPECT_FALSE(fresh.isMoving());
}

TEST_F(TreeViewTest, ReduceMotionStillsEverything) {
  Workspace::shared().reportAppearance(true, false);
  auto a = ornament("o_red", 0.5, 0.5);
  store->ornaments.set({a});
  view->sync();
  store->ornaments.set({a, ornament("o_bell", 0.4, 0.4)});
  view->sync();
  view->nudge(30);
  view->mouseMoved({150, 210}, {10, 0});
  EXPECT_FALSE(view->isMoving());
}

TEST_F(TreeViewTest, BrushingBendsTheBranchUnderThePointerBySideAndSwingsTheTopmostOrnament) {
  const auto& s = Sprig::all()[0];
  const double L = s.length * 300, c = std::cos(s.rest), sn = std::sin(s.rest);
  const QPointF pivot(s.x * 300, s.y * 420);
  const auto along = [&](double a, double across) { return pivot + QPointF(c * a - sn * across, sn * a + c * across); };

  // Beside the branch by more than 13 points, or too near its pivot: untouched.
  view->mouseMoved(along(L / 2, 14), {0, 10});
  view->mouseMoved(along(L * 0.1, 0), {0, 10});
  EXPECT_EQ(view->bends()[0].speed, 0);

  // Halfway along, an upward stroke pushes the down-left branch clockwise by
  // (cos * dy - sin * dx) x 0.04 x along / length; a far branch stays still.
  view->mouseMoved(along(L / 2, 0), {0, 10});
  EXPECT_NEAR(view->bends()[0].speed, c * 10 * 0.04 * 0.5, 1e-9);
  EXPECT_EQ(view->bends()[7].speed, 0);
  EXPECT_TRUE(view->isMoving());
  // A stroke the other way undoes it; a sideways one pushes by the sine instead.
  view->mouseMoved(along(L / 2, 0), {0, -10});
  EXPECT_NEAR(view->bends()[0].speed, 0, 1e-9);
  view->mouseMoved(along(L, 0), {8, 0});
  EXPECT_NEAR(view->bends()[0].speed, -sn * 8 * 0.04, 1e-9);

  // Of two ornaments under the pointer only the one drawn on top swings, by 0.09 of dx.
  auto under = ornament("o_red", 0.5, 0.5), over = ornament("o_blue", 0.52, 0.5);
  store->ornaments.set({under, over});
  view->sync();  // (they swing in as they arrive)
  const double overBefore = view->swing(over.id)->speed, underBefore = view->swing(under.id)->speed;
  view->mouseMoved({153, 210}, {10, 0});
  EXPECT_NEAR(view->swing(over.id)->speed - overBefore, 0.9, 1e-9);
  EXPECT_EQ(view->swing(under.id)->speed, underBefore);
  view->mouseMoved({153, 210}, {0.1, 0.1});  // too small a move to count
  EXPECT_NEAR(view->swing(over.id)->speed - overBefore, 0.9, 1e-9);
}

TEST_F(TreeViewTest, SnowFollowsTheAmountsHandedIn) {
  const size_t n = view->perchLayers().size();
  ASSERT_EQ(n, 129u);
  std::vector<double> amounts(n, 0);
  const size_t branch = 0, pot = 52, dab = 60;
  amounts[branch] = 0.04;
  amounts[pot] = 1;
  amounts[dab] = 0.039;
  view->setSnow(amounts);
  EXPECT_FALSE(view->perchLayers()[branch]->isHidden());
  EXPECT_NEAR(view->perchLayers()[branch]->opacity(), 0.06, 1e-12);
  EXPECT_DOUBLE_EQ(view->perchLayers()[pot]->opacity(), 1);
  EXPECT_NEAR(view->perchLayers()[pot]->bounds().width(), 0.115 * 300, 1e-9);
  EXPECT_TRUE(view->perchLayers()[dab]->isHidden());
  EXPECT_EQ(view->perchLayers()[branch]->superlayer(), view->sprigLayers()[0].get());

  view->setSnow(std::vector<double>(n - 1, 0));  // wrong length: ignored
  EXPECT_DOUBLE_EQ(view->perchAmounts()[pot], 1);
}

TEST_F(TreeViewTest, HitMaskSeesOnlyDrawnPixels) {
  // With the pictures in place the pot is drawn and the top corners are empty.
  if (view->potLayer()->contents().isNull()) GTEST_SKIP() << "pot picture not drawn yet";
  EXPECT_TRUE(view->isDrawn({150, 40}));
  EXPECT_FALSE(view->isDrawn({4, 410}));
  EXPECT_FALSE(view->isDrawn({-10, 40}));
  EXPECT_FALSE(view->isDrawn({150, 500}));
}

TEST_F(TreeViewTest, HitMaskFollowsTheOrnaments) {
  // An ornament hung in the empty top corner takes clicks there once the mask is drawn anew,
  // about a second after the change, and gives them back when it goes.
  const QPointF corner(12, 405);
  RunLoop::advance(5);
  ASSERT_FALSE(view->isDrawn(corner));
  const auto corner0 = ornament("o_red", 0.04, 0.96);
  store->ornaments.set({corner0});
  view->sync();
  RunLoop::advance(1.1);
  EXPECT_TRUE(view->isDrawn(corner));
  store->ornaments.set({});
  view->sync();
  RunLoop::advance(1.2);
  EXPECT_FALSE(view->isDrawn(corner));
}

}  // namespace
}  // namespace bk
