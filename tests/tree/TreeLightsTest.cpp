#include "TreeFixture.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/Art.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

class TreeLightsTest : public test::TreeViewTestBase {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    store->opened.set({Day::tree, Day::treeLights});
    makeView();
  }
};

TEST_F(TreeLightsTest, StrandsByAmount) {
  struct Case {
    int strands;
    std::vector<int> bulbs;
  };
  const Case cases[] = {{5, {3, 5, 7, 9, 11}}, {7, {3, 4, 5, 7, 8, 10, 11}}, {9, {3, 3, 5, 6, 7, 8, 9, 10, 11}}};
  for (const auto& c : cases) {
    std::vector<int> got;
    for (const auto& s : TreeView::lightStrands(c.strands)) got.push_back(s.bulbs);
    EXPECT_EQ(got, c.bulbs) << c.strands;
  }
  const auto first = TreeView::lightStrands(5).front();
  EXPECT_NEAR(first.from.x(), 450 - 68.85, 1e-9);  // the tree's half-width at depth 315
  EXPECT_NEAR(TreeView::lightStrands(9).back().from.y(), 960, 1e-9);
  EXPECT_DOUBLE_EQ(first.to.y() - first.from.y(), 26);
}

TEST_F(TreeLightsTest, BulbsFollowAmountAndShowingState) {
  EXPECT_FALSE(view->lightsLayer()->isHidden());
  EXPECT_EQ(view->bulbSpots().size(), 48u);
  store->treeLightAmount.set(TreeLightAmount::lots);
  view->sync();
  EXPECT_EQ(view->bulbSpots().size(), 62u);
  store->hidden.set({Day::treeLights});
  view->sync();
  EXPECT_TRUE(view->lightsLayer()->isHidden());
}

TEST_F(TreeLightsTest, ColoursRunOnAcrossStrandEnds) {
  struct Case {
    TreeLightColours colours;
    std::vector<QString> palette;
  } cases[] = {{TreeLightColours::festive, {"red", "green"}},
               {TreeLightColours::colourful, {"red", "green", "blue", "gold", "orange"}},
               {TreeLightColours::warm, {"white"}}};
  for (const Case& k : cases) {
    store->treeLightColours.set(k.colours);
    view->sync();
    ASSERT_EQ(view->bulbSpots().size(), 48u);
    // Strands of 3, 4, 5, ... bulbs: the count goes on from one strand to the next.
    for (size_t a = 0; a < view->bulbSpots().size(); ++a) {
      const QString c = k.palette[a % k.palette.size()];
      const auto& parts = view->bulbSpots()[a]->sublayers();
      ASSERT_EQ(parts.size(), 2u);
      EXPECT_EQ(parts[0]->contents().cacheKey(), Art::picture("glow_" + c)->cacheKey()) << a;
      EXPECT_EQ(parts[1]->contents().cacheKey(), Art::picture("bulb_" + c)->cacheKey()) << a;
    }
  }
}

TEST_F(TreeLightsTest, ThePartyChasesFastAndReduceMotionHoldsThemSteady) {
  store->morningParty.set(true);
  view->sync();
  auto chase = view->bulbSpots().front()->animationForKey("shine");
  ASSERT_TRUE(chase);
  EXPECT_DOUBLE_EQ(chase->duration, 0.45);
  Workspace::shared().reportAppearance(true, false);
  view->sync();
  EXPECT_FALSE(view->bulbSpots().front()->animationForKey("shine"));
  EXPECT_DOUBLE_EQ(view->bulbSpots().front()->opacity(), 1);
}

// The strands' ends, and the wire's round caps beyond them, lie on the tree's
// foliage at every size and amount, so no wire sticks out beside the tree.
TEST_F(TreeLightsTest, TheFoliageCoversEveryStrandEnd) {
  store->opened.set({Day::tree});  // the tree alone, without the lights drawn over it
  for (TreeSize size : allCases<TreeSize>()) {
    const QSizeF view = tree::panelSize(size);
    TreeView tree(*store);
    tree.setSize(view);
    const QImage picture = renderImage(*tree.layer(), 1.0);
    const double cap = std::max(0.004 * view.width(), 1.0) / 2 + 1;
    for (int n : {5, 7, 9}) {
      for (const auto& s : TreeView::lightStrands(n)) {
        for (const auto& [end, outward] : {std::pair{s.from, -cap}, std::pair{s.to, cap}}) {
          const double x = end.x() / 900 * view.width() + outward, y = end.y() / 1260 * view.height();
          EXPECT_GT(qAlpha(picture.pixel(int(x), int(y))), 200)
              << rawValue(size) << " strand at depth " << end.y() << (outward < 0 ? " left" : " right");
        }
      }
    }
  }
}

// The dressed tree on its panel, lights twinkling and the star's halo breathing: frame after
// frame the panel, drawn from the bitmaps its host keeps of the still parts, shows what a
// fresh drawing of the whole tree shows.
TEST_F(TreeLightsTest, TwinklingOnItsPanelTheTreeLooksAsDrawnAfresh) {
  store->opened.set({Day::tree, Day::treeLights, Day::treeTop});
  store->treeStar.set(true);
  store->treeLightAmount.set(TreeLightAmount::lots);
  store->treeLightSpeed.set(TreeLightSpeed::fast);
  for (const char* art : {"o_red", "o_bell", "o_candy", "o_robin", "o_mitten", "o_heart"})
    store->hang(QString::fromLatin1(art));
  view->sync();
  LayerHost host(view->size(), 1);
  host.setRootLayer(view->layer());
  auto worst = [&] {
    const QImage fresh = renderImage(*view->layer(), 1, {.modelOnly = false, .mediaTime = Clock::media()});
    int w = 0;
    for (int y = 0; y < fresh.height(); ++y)
      for (int x = 0; x < fresh.width(); ++x) {
        const QRgb a = host.image().pixel(x, y), b = fresh.pixel(x, y);
        w = std::max({w, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                      std::abs(qAlpha(a) - qAlpha(b))});
      }
    return w;
  };
  for (int frame = 0; frame < 100; ++frame) {  // the star arrives, flares and settles
    RunLoop::advance(1.0 / 20);
    host.update();
  }
  for (int frame = 0; frame < 60; ++frame) {
    RunLoop::advance(1.0 / 20);
    host.update();
    if (frame % 10 == 9) {
      // Three levels: a bulb held between steps may be composited through one more bitmap.
      ASSERT_LE(worst(), 3) << frame;
    }
  }
  EXPECT_GT(host.runBitmapBytes(), 0);
}

// Between the steps of its loops the dressed tree, twinkling and breathing, gives a frame
// nothing to paint, even at the pointer's faster frames, while the glint waits between its
// flashes; the next step paints again.
TEST_F(TreeLightsTest, BetweenStepsAFramePaintsNothing) {
  store->treeStar.set(true);
  store->treeLightAmount.set(TreeLightAmount::lots);
  store->treeLightSpeed.set(TreeLightSpeed::fast);
  const double start = Clock::media();
  store->opened.set({Day::tree, Day::treeLights, Day::treeTop});
  view->sync();
  LayerHost host(view->size(), 1);
  host.setRootLayer(view->layer());
  // Past the star's arrival, to a moment the glint waits (it flashes in the first 0.9 s of
  // every 3.8), just after a step.
  RunLoop::advance(3 * 3.8 + 1.5 - (Clock::media() - start));
  const double t = view->layer()->convertTime(Clock::media(), nullptr);
  RunLoop::advance(TreeView::loopStep - std::fmod(t, TreeView::loopStep) + 0.01);
  host.update();
  for (int frame = 0; frame < 2; ++frame) {
    RunLoop::advance(TreeView::loopStep / 3);
    host.update();
    EXPECT_EQ(host.lastPaintedArea(), 0) << frame;
  }
  RunLoop::advance(TreeView::loopStep / 3);
  host.update();
  EXPECT_GT(host.lastPaintedArea(), 0);
}

}  // namespace
}  // namespace bk
