#include <gtest/gtest.h>

#include "LayerHostTestSupport.h"
#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

class RunBitmapTest : public LayerHostTest {};

// Still pictures under, between and over twinkling dots: once they have stayed still a while
// they are composited from one bitmap per run and not drawn again, and what shows is what a
// fresh drawing makes, also after one of them changes.
TEST_F(RunBitmapTest, StillLayersAmongTwinklesAreDrawnAsOneAndLookTheSame) {
  LayerHost host({320, 240}, 2);
  auto root = canvas(320, 240);
  root->addSublayer(picture({0, 0, 320, 240}));
  auto counted = CountingLayer::make();
  counted->setFrame({60, 60, 120, 80});
  root->addSublayer(counted);
  std::vector<std::shared_ptr<Layer>> boughs;
  for (int i = 0; i < 12; ++i) {
    boughs.push_back(picture({10.0 + 24 * i, 40.0 + 10 * (i % 4), 60, 60}));
    root->addSublayer(boughs.back());
    if (i % 4 == 3) {  // twinkles among them
      auto dot = box({20.0 + 24 * i, 80, 14, 14}, QColor(255, 210, 80));
      dot->setCornerRadius(7);
      dot->addAnimation(twinkle(0.7 + 0.1 * i, 0.05 * i), "twinkle");
      root->addSublayer(dot);
    }
  }
  auto top = box({100, 100, 80, 40}, QColor(200, 30, 40, 180));  // over the dots
  root->addSublayer(top);
  host.setRootLayer(root);
  auto frames = [&](int n) {
    for (int frame = 0; frame < n; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  frames(120);
  EXPECT_GT(host.runBitmapBytes(), 0);
  const int draws = counted->draws;
  frames(20);
  EXPECT_EQ(counted->draws, draws);  // composited, not drawn
  EXPECT_LE(worstDifference(host, *root), 2);

  boughs[5]->setBackgroundColor(QColor(30, 60, 200));
  for (int frame = 0; frame < 80; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    if (frame % 3 == 0) {
      ASSERT_LE(worstDifference(host, *root), 2) << frame;
    }
  }
  EXPECT_GT(host.runBitmapBytes(), 0);

  // At rest the bitmaps are let go.
  for (auto& l : root->sublayers()) l->removeAllAnimations();
  RunLoop::advance(1.0 / 30);
  host.update();
  EXPECT_EQ(host.runBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// Frames until the still layers are joined into run bitmaps (a few seconds at the most).
bool untilRunsForm(LayerHost& host) {
  for (int frame = 0; frame < 200 && host.runBitmapBytes() == 0; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  return host.runBitmapBytes() > 0;
}

// A run whose bitmap was just made and then breaks up (a sibling in it changes, as branches
// brushed one after another do) leaves its layers their own bitmaps: nothing in it is drawn
// again, and what shows is still a fresh drawing.
TEST_F(RunBitmapTest, ARunBrokenSoonAfterItsBitmapIsMadeDrawsNothingAgain) {
  LayerHost host({320, 240}, 1);
  auto root = canvas(320, 240);
  root->addSublayer(picture({0, 0, 320, 240}));
  auto counted = CountingLayer::make();
  counted->setFrame({60, 60, 120, 80});
  root->addSublayer(counted);
  auto bough = picture({100, 70, 60, 60});  // over the counted layer
  root->addSublayer(bough);
  root->addSublayer(picture({200, 40, 60, 60}));
  auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
  dot->addAnimation(twinkle(0.7, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  ASSERT_TRUE(untilRunsForm(host));
  const int draws = counted->draws;
  bough->setBackgroundColor(QColor(30, 60, 200, 120));
  for (int i = 0; i < 20; ++i) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_EQ(counted->draws, draws);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A sibling changing in the midst of a run, again and again (snow settling on one branch, then
// another), splits it and joins it up anew: the new runs' bitmaps are laid from their layers'
// own, drawing nothing again, and what shows is still a fresh drawing.
TEST_F(RunBitmapTest, RunsMadeAnewAsASiblingChangesDrawNothingAgain) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LayerHost host({320, 240}, scale);
    auto root = canvas(320, 240);
    root->addSublayer(picture({90, 60, 80, 70}));
    auto counted = CountingLayer::make();
    counted->setFrame({60, 60, 120, 80});
    counted->setTransform(Transform3D::rotation(0.15, 0, 0, 1));
    root->addSublayer(counted);
    auto perch = box({110, 80, 30, 12}, QColor(250, 250, 255, 200));
    root->addSublayer(perch);
    auto bough = picture({100, 70, 60, 60});
    bough->setTransform(Transform3D::rotation(-0.2, 0, 0, 1));
    root->addSublayer(bough);
    auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
    dot->addAnimation(twinkle(0.7, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    ASSERT_TRUE(untilRunsForm(host));
    int draws = counted->draws;
    for (int change = 0; change < 4; ++change) {
      Transaction::withoutActions([&] { perch->setOpacity(change % 2 ? 1.0 : 0.6); });
      for (int i = 0; i < 60; ++i) {
        RunLoop::advance(1.0 / 30);
        host.update();
        if (i % 5 == 4) {
          const int before = counted->draws;  // the fresh drawing draws it too
          ASSERT_LE(worstDifference(host, *root), 2) << change << " " << i;
          draws += counted->draws - before;
        }
      }
    }
    EXPECT_EQ(counted->draws, draws);
  }
}

// A run split by a sibling that changes a while (snow settling on a branch) is drawn as its
// halves; once the sibling holds still the run joins up again, laid from the halves' bitmaps
// at once, drawing nothing of them again, and what shows is still a fresh drawing.
TEST_F(RunBitmapTest, ARunJoinedAgainIsLaidFromItsHalvesBitmaps) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LayerHost host({320, 240}, scale);
    auto root = canvas(320, 240);
    root->addSublayer(picture({40, 50, 90, 80}));
    auto counted = CountingLayer::make();  // in the lower half
    counted->setFrame({60, 60, 120, 80});
    root->addSublayer(counted);
    auto perch = box({110, 80, 30, 12}, QColor(250, 250, 255, 200));
    root->addSublayer(perch);
    root->addSublayer(picture({100, 70, 60, 60}));  // the upper half
    root->addSublayer(picture({150, 60, 70, 50}));
    auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
    dot->addAnimation(twinkle(0.7, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        RunLoop::advance(1.0 / 30);
        host.update();
      }
    };
    ASSERT_TRUE(untilRunsForm(host));
    perch->addAnimation(twinkle(0.5, 0), "settling");
    frames(90);  // the halves' bitmaps are made
    perch->removeAnimationForKey("settling");
    const int draws = counted->draws;
    for (int i = 0; i < 40; ++i) {
      frames(1);
      if (i % 4 == 3) {
        const int before = counted->draws;  // the fresh drawing draws it too
        ASSERT_LE(worstDifference(host, *root), 2) << i;
        counted->draws = before;
      }
    }
    EXPECT_EQ(counted->draws, draws);
  }
}

}  // namespace
}  // namespace bk::test
