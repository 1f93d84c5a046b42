#include <gtest/gtest.h>
#include <QPainter>

#include "UiTest.h"

using namespace bk::ui;
using bk::RunLoop;

namespace {

class MotionTest : public bk::test::UiTest {
 protected:
  QColor at(int x, int y) {
    stage.layout({100, 40});
    QImage img(100, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, 1, false);
    p.end();
    return img.pixelColor(x, y);
  }
  Stage stage;
};

TEST_F(MotionTest, ChangesInsideWithAnimationFollowTheCurve) {
  double opacity = 1;
  stage.setRoot([&] { return Fill(Color::black()).opacity(opacity); });
  stage.rebuild();
  withAnimation(Animation::linear(1), [&] {
    opacity = 0;
    stage.invalidate();
  });
  stage.rebuild();
  EXPECT_NEAR(at(50, 20).alphaF(), 1, 0.01);
  RunLoop::advance(0.25);
  EXPECT_NEAR(at(50, 20).alphaF(), 0.75, 0.02);
  EXPECT_TRUE(stage.animating());
  RunLoop::advance(1);
  EXPECT_EQ(at(50, 20).alpha(), 0);
  EXPECT_FALSE(stage.animating());

  // Without an animation the change jumps.
  opacity = 1;
  stage.invalidate();
  stage.rebuild();
  EXPECT_EQ(at(50, 20).alpha(), 255);
  // Ease-in-out is slow at both ends; a delay holds the start.
  const Animation e = Animation::easeInOut(1);
  EXPECT_LT(e.progress(0.1), 0.1);
  EXPECT_NEAR(e.progress(0.5), 0.5, 1e-3);
  EXPECT_EQ(e.delayed(0.5).progress(0.4), 0);
  bool done = false;
  Animation::linear(0.5).repeatForever(true).progress(0.75, &done);
  EXPECT_FALSE(done);
  EXPECT_NEAR(Animation::linear(0.5).repeatForever(true).progress(0.75), 0.5, 1e-9);  // on its way back
}

TEST_F(MotionTest, RemovedViewsPlayTheirTransitionOut) {
  int page = 0;
  stage.setRoot([&] {
    const Color c = page == 0 ? Color(1, 0, 0) : Color(0, 0, 1);
    const Transition in = Transition::moveFrom(Edge::trailing).combined(Transition::fade());
    const Transition out = Transition::moveFrom(Edge::leading).combined(Transition::fade());
    return ZStack({Fill(c).transition(Transition::asymmetric(in, out)).id(page)});
  });
  stage.rebuild();
  EXPECT_EQ(at(50, 20), QColor(255, 0, 0));
  withAnimation(Animation::linear(1), [&] {
    page = 1;
    stage.invalidate();
  });
  stage.rebuild();
  RunLoop::advance(0.5);
  // Halfway: the old page has slid half out to the left, the new one half in
  // from the right, both half faded.
  QColor left = at(25, 20), right = at(75, 20);
  EXPECT_NEAR(left.alphaF(), 0.5, 0.02);
  EXPECT_EQ(left.blue(), 0);
  EXPECT_NEAR(right.alphaF(), 0.5, 0.02);
  EXPECT_EQ(right.red(), 0);
  RunLoop::advance(0.6);
  EXPECT_EQ(at(25, 20), QColor(0, 0, 255));

  // Under reduce motion only the fade remains: both pages cover the whole width.
  Environment calm;
  calm.reduceMotion = true;
  stage.setEnvironment(calm);
  stage.rebuild();
  EXPECT_EQ(at(50, 20), QColor(0, 0, 255));  // laid out, as the host does after each rebuild
  withAnimation(Animation::linear(1), [&] {
    page = 0;
    stage.invalidate();
  });
  stage.rebuild();
  RunLoop::advance(0.5);
  for (int x : {10, 90}) {
    const QColor mid = at(x, 20);
    EXPECT_GT(mid.red(), 60);
    EXPECT_GT(mid.blue(), 60);
  }
}

TEST_F(MotionTest, StateIsKeptByIdentityAcrossRebuilds) {
  bool swapped = false;
  std::vector<State<int>> seen;
  auto counter = [&](int tag) {
    return Component([&, tag](Ctx& c) {
             auto n = c.state(tag * 10);
             seen.push_back(n);
             return Text(QString::number(n.get()));
           })
        .id(tag);
  };
  stage.setRoot([&] { return swapped ? VStack({counter(2), counter(1)}) : VStack({counter(1), counter(2)}); });
  stage.rebuild();
  seen[0].set(11);  // the first counter's state
  RunLoop::drain();
  stage.rebuild();
  seen.clear();
  swapped = true;
  stage.invalidate();
  stage.rebuild();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].get(), 20);  // counter 2, now first, kept its own value
  EXPECT_EQ(seen[1].get(), 11);
}

}  // namespace
