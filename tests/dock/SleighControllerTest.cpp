#include "dock/SleighController.h"

#include <set>

#include "DockFixture.h"
#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"

namespace bk {
namespace {

class SleighTest : public test::DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    store->opened.set({Day::sleighs});
    bottomDock(QRectF(400, 0, 800, 70));
    events.pointerAt = {5, 900};
  }
  std::unique_ptr<SleighController> shown() {
    auto sleighs = std::make_unique<SleighController>(*store);
    sleighs->refresh();
    return sleighs;
  }
  // Runs until the train waits at an end, at most `limit` seconds.
  static bool rideToEnd(SleighController& sleighs, double limit) {
    for (double t = 0; t < limit && sleighs.pause() <= 0; t += 0.05) RunLoop::advance(0.05);
    return sleighs.pause() > 0;
  }
};

TEST_F(SleighTest, FirstShowStartsAtTheLeftEndAtRestAboveThePlate) {
  auto sleighs = shown();
  const double u = 97;
  ASSERT_TRUE(DockGeometry::listFrame());
  const QRectF exact = *DockGeometry::listFrame();
  const QRectF frame = sleighs->panel()->frame();
  EXPECT_DOUBLE_EQ(sleighs->trackY(), 0.08 * u);
  // The runner line stands 3 points above the Dock's plate from the first show.
  EXPECT_DOUBLE_EQ(frame.y() + sleighs->trackY(), exact.bottom() + 3);
  EXPECT_DOUBLE_EQ(frame.x(), exact.x() - u);
  EXPECT_EQ(sleighs->panel()->level(), WindowLevel::dock + 4);
  EXPECT_NEAR(sleighs->sleighs().back().at.x(), sleighs->dockLeft(), 0.5);  // at whole pixels
  EXPECT_EQ(sleighs->heading(), 1);
  EXPECT_EQ(sleighs->speed(), 0);
  for (const auto& s : sleighs->sleighs()) EXPECT_EQ(s.facing, 1);
  EXPECT_TRUE(sleighs->isTicking());
  store->hidden.set({Day::sleighs});
  sleighs->refresh();
  EXPECT_FALSE(sleighs->isTicking());
  EXPECT_FALSE(sleighs->panel()->isVisible());
}

TEST_F(SleighTest, RidesToAnEndWaitsTurnsOneByOneAndRidesBack) {
  auto sleighs = shown();
  const auto front = sleighs->sleighs().front().layer, last = sleighs->sleighs().back().layer;
  ASSERT_TRUE(rideToEnd(*sleighs, 30));
  const double u = 97;
  // Stopped within a point of the right end; the former last sleigh now leads.
  EXPECT_NEAR(sleighs->sleighs().back().at.x(), sleighs->dockRight(), 1.5);
  EXPECT_EQ(sleighs->sleighs().front().layer, last);
  EXPECT_EQ(sleighs->sleighs().back().layer, front);
  EXPECT_NEAR(sleighs->leadX(), sleighs->dockRight() - 2 * 0.86 * u, 1e-9);
  RunLoop::advance(0.4);  // the new front one has begun turning, the others wait
  EXPECT_LT(sleighs->sleighs()[0].facing, 1);
  EXPECT_EQ(sleighs->sleighs()[2].facing, 1);
  EXPECT_EQ(sleighs->heading(), 1);
  RunLoop::advance(1.4);
  EXPECT_EQ(sleighs->heading(), -1);
  for (const auto& s : sleighs->sleighs()) EXPECT_EQ(s.facing, -1);
  RunLoop::advance(1);
  EXPECT_GT(sleighs->speed(), 0);
  EXPECT_LT(sleighs->leadX(), sleighs->dockRight() - 2 * 0.86 * u);
}

// Waiting at an end, the train steps only when a sleigh starts to turn or the wait ends:
// the steps between would show the same frame. A pointer coming near steps it at once.
TEST_F(SleighTest, AWaitingTrainStepsOnlyWhenItsLookCanChange) {
  auto sleighs = shown();
  ASSERT_TRUE(rideToEnd(*sleighs, 30));
  ASSERT_GT(sleighs->pause(), 1.6 - 0.06);  // arrived within the last 50 ms
  RunLoop::advance(1.2 / 60);
  EXPECT_EQ(sleighs->speed(), 0);  // the next step shows it stopped, upright
  // Steps seen in `seconds` (each one counts the wait down).
  const auto steps = [&](double seconds) {
    std::set<double> waits;
    for (double t = 0; t < seconds; t += 0.001) {
      RunLoop::advance(0.001);
      waits.insert(sleighs->pause());
    }
    return int(waits.size());
  };
  EXPECT_LE(steps(0.15), 3);  // before the first turn
  // Each turn starts on time and is shown step by step.
  while (sleighs->sleighs()[0].facing == 1) RunLoop::advance(0.001);
  EXPECT_LT(1.6 - sleighs->pause(), 0.25 + 2.0 / 60);
  EXPECT_GE(steps(0.5), 28);
  RunLoop::advance(0.7);  // every sleigh turned round
  ASSERT_EQ(sleighs->sleighs()[2].facing, sleighs->sleighs()[2].turnTarget);
  EXPECT_LE(steps(0.08), 2);

  ASSERT_TRUE(rideToEnd(*sleighs, 30));
  RunLoop::advance(0.02);
  const double before = sleighs->pause();
  events.pointerAt = sleighs->panel()->frame().center();
  events.pointerMoved.send(events.pointerAt);
  RunLoop::advance(0.02);
  EXPECT_LT(sleighs->pause(), before);
}

// A brisk train shows every step: 60 a second, 30 while power is saved, each one drawn.
TEST_F(SleighTest, EachStepIsDrawnAtSixtyASecondOrThirtyWhilePowerIsSaved) {
  store->sleighSpeed.set(SleighSpeed::brisk);
  for (auto [saving, rate] : {std::pair{false, 60}, std::pair{true, 30}}) {
    Workspace::shared().reportPower(false, saving);
    auto sleighs = shown();
    RunLoop::advance(3);  // under way
    ASSERT_GT(sleighs->speed(), 50) << saving;
    auto& window = fake::FakePanel::of(sleighs->panel()->window());
    const int drawn = window.displays;
    std::set<double> places;
    for (int i = 0; i < 500; ++i) {
      RunLoop::advance(0.001);
      places.insert(sleighs->leadX());
    }
    EXPECT_NEAR(double(places.size()), rate / 2.0, 2) << saving;
    EXPECT_GE(window.displays - drawn, int(places.size()) - 1) << saving;  // every step shows
  }
}

// A sleigh drawn as it shows, and drawn from its picture mirrored and leant as the train
// rides, alike within a little resampling (and, while it turns, `turnStep` of its width).
void expectLooksLeantAndMirrored(const SleighController& sleighs, double turnStep = 0) {
  const auto& sleigh = sleighs.sleighs().front();
  // Its box's middle at the frame's.
  const auto drawn = [](const QImage& contents, QSizeF size, const QTransform& turn, QPointF anchor, QPointF from) {
    auto frame = Layer::make();
    frame->setBounds(QRectF(0, 0, 120, 120));
    auto layer = Layer::make();
    layer->setContents(contents);
    layer->setContentsGravity(ContentsGravity::Resize);
    layer->setBounds(QRectF(QPointF(0, 0), size));
    layer->setAnchorPoint(anchor);
    layer->setPosition(QPointF(60, 60) + from);
    layer->setAffineTransform(turn);
    frame->addSublayer(layer);
    return renderImage(*frame, 1);
  };
  const Layer& layer = *sleigh.layer;
  const QImage shown = drawn(layer.contents(), layer.bounds().size(), layer.affineTransform(), layer.anchorPoint(),
                             layer.position() - sleigh.at);
  const double u = 97;
  const QImage wanted =
      drawn(sleigh.picture, QSizeF(u, u), QTransform().scale(sleigh.facing, 1).rotateRadians(-0.0002 * sleighs.speed()),
            {0.5, 0.5}, {});
  double diff = 0, ink = 0, leftInk = 0, wantedLeftInk = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      const int a = qAlpha(shown.pixel(x, y)), b = qAlpha(wanted.pixel(x, y));
      diff += std::abs(a - b);
      ink += b;
      if (x < 60) leftInk += a, wantedLeftInk += b;
    }
  EXPECT_LT(diff / ink, 0.12 + 2 * turnStep);
  EXPECT_NEAR(leftInk / ink, wantedLeftInk / ink, 0.01 + turnStep / 2);
}

TEST_F(SleighTest, ARidingSleighLooksAsItsPictureMirroredAndLeant) {
  auto sleighs = shown();
  RunLoop::advance(3);
  ASSERT_GT(sleighs->speed(), 20);
  ASSERT_EQ(sleighs->sleighs().front().facing, 1);
  expectLooksLeantAndMirrored(*sleighs);
  ASSERT_TRUE(rideToEnd(*sleighs, 30));
  RunLoop::advance(3);
  ASSERT_EQ(sleighs->sleighs().front().facing, -1);
  ASSERT_GT(sleighs->speed(), 5);
  expectLooksLeantAndMirrored(*sleighs);
}

TEST_F(SleighTest, RidingBackAfterTwoTurnsShowsTheBitmapsAlreadyDrawn) {
  auto sleighs = shown();
  const auto layer = sleighs->sleighs().front().layer;
  std::set<qint64> first;
  for (double t = 0; t < 30 && sleighs->pause() <= 0; t += 0.05) {
    RunLoop::advance(0.05);
    first.insert(layer->contents().cacheKey());
  }
  RunLoop::advance(3);
  ASSERT_TRUE(rideToEnd(*sleighs, 30));  // back at the left end, turning to ride right again
  RunLoop::advance(3);
  ASSERT_EQ(layer->affineTransform(), QTransform());  // riding straight on a bitmap
  EXPECT_TRUE(first.contains(layer->contents().cacheKey()));
}

// A turning sleigh shows bitmaps of its picture narrowed and mirrored, from a few steps of
// the turn each drawn once: later turns at that end show mostly bitmaps already drawn.
TEST_F(SleighTest, TurnsShowAFewBitmapsOfThePictureTurnedDrawnOnce) {
  auto sleighs = shown();
  const auto layer = sleighs->sleighs().back().layer;  // the first to turn at the right end
  std::set<qint64> drawn;
  int shown = 0, again = 0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(rideToEnd(*sleighs, 30));
    ASSERT_EQ(sleighs->sleighs().front().layer, layer);
    const std::set<qint64> before = drawn;
    for (int i = 0; i < 40; ++i) {
      RunLoop::advance(0.05);
      const auto& sleigh = sleighs->sleighs().front();
      if (std::abs(sleigh.facing) == 1) continue;
      SCOPED_TRACE(sleigh.facing);
      EXPECT_EQ(layer->affineTransform(), QTransform());
      // Cut to the turned sleigh, which spans three quarters of its box, within a step of the turn.
      EXPECT_NEAR(layer->bounds().width(), 0.75 * 97 * std::abs(sleigh.facing), 0.05 * 97 + 3);
      if (std::abs(sleigh.facing) > 0.5) expectLooksLeantAndMirrored(*sleighs, 0.05);
      drawn.insert(layer->contents().cacheKey());
      if (round > 0) ++shown, again += before.contains(layer->contents().cacheKey());
    }
    ASSERT_TRUE(rideToEnd(*sleighs, 30));  // back at the left end
    RunLoop::advance(3);
  }
  EXPECT_LE(drawn.size(), 33u);
  EXPECT_GE(again, shown / 2);
}

TEST_F(SleighTest, TheRopesHangBetweenTheSleighsAndMoveOnlyWithThem) {
  auto sleighs = shown();
  const auto& layers = sleighs->root()->sublayers();
  const std::vector<std::shared_ptr<Layer>> ropes(layers.begin(), layers.begin() + 2);
  RunLoop::advance(3);
  const auto places = [&] {
    std::vector<QPointF> at;
    for (const auto& s : sleighs->sleighs()) at.push_back(s.at);
    return at;
  };
  const auto shapes = [&] {
    std::vector<std::pair<qint64, QPointF>> out;
    for (const auto& r : ropes) out.emplace_back(r->contents().cacheKey(), r->position());
    return out;
  };
  // Riding, each rope spans the gap between its two sleighs, and a few bitmaps serve.
  std::set<qint64> bitmaps;
  for (int i = 0; i < 40; ++i) {
    RunLoop::advance(0.05);
    for (std::size_t k = 0; k < ropes.size(); ++k) {
      const double x0 = ropes[k]->frame().left(), x1 = ropes[k]->frame().right();
      const double a = sleighs->sleighs()[k].at.x(), b = sleighs->sleighs()[k + 1].at.x();
      EXPECT_GT(x0, std::min(a, b));
      EXPECT_LT(x1, std::max(a, b));
      EXPECT_GT(x1 - x0, 0.15 * 97);
      bitmaps.insert(ropes[k]->contents().cacheKey());
    }
  }
  EXPECT_LE(bitmaps.size(), 12u);
  // Held under the pointer the train slows to a stop, at the last under a pixel a frame:
  // frames where no sleigh moved leave the ropes as they were, so nothing is drawn.
  const QRectF frame = sleighs->panel()->frame();
  const auto& middle = sleighs->sleighs()[1];
  int still = 0;
  for (int i = 0; i < 60; ++i) {
    events.pointerAt = frame.topLeft() + QPointF(middle.at.x(), sleighs->trackY() + 20);
    const auto before = places();
    const auto shown = shapes();
    RunLoop::advance(0.05);
    if (places() != before) continue;
    ++still;
    EXPECT_EQ(shapes(), shown);
  }
  EXPECT_GT(still, 10);
}

TEST_F(SleighTest, APointerOnASleighStopsTheTrain) {
  auto sleighs = shown();
  RunLoop::advance(3);
  ASSERT_GT(sleighs->speed(), 20);
  const QRectF frame = sleighs->panel()->frame();
  const auto& middle = sleighs->sleighs()[1];
  events.pointerAt = frame.topLeft() + QPointF(middle.at.x(), sleighs->trackY() + 20);
  for (int i = 0; i < 40; ++i) {
    events.pointerAt = frame.topLeft() + QPointF(middle.at.x(), sleighs->trackY() + 20);
    RunLoop::advance(0.05);
  }
  EXPECT_LT(sleighs->speed(), 1);
  events.pointerAt = {5, 900};
  RunLoop::advance(2);
  EXPECT_GT(sleighs->speed(), 20);
}

TEST_F(SleighTest, TrackWithoutAnExactFrameAndTooShortATrack) {
  const double u = 97;
  bottomDock(QRectF(700, 0, 240, 70));  // a track of 228 points: no room to ride
  auto shortOne = shown();
  const double start = shortOne->leadX();
  ASSERT_TRUE(rideToEnd(*shortOne, 1));
  RunLoop::advance(5);
  EXPECT_NEAR(shortOne->leadX(), start, 2 * 0.86 * u + 1);
  EXPECT_LT(shortOne->speed(), 10);

  hidingDock();
  auto sleighs = shown();
  // A hiding Dock: the middle 60 % of the screen, 2 points above its bottom edge.
  EXPECT_DOUBLE_EQ(sleighs->panel()->frame().x(), 320 - u);
  EXPECT_DOUBLE_EQ(sleighs->panel()->frame().width(), 960 + 2 * u);
  EXPECT_DOUBLE_EQ(sleighs->panel()->frame().y() + sleighs->trackY(), 2);
}

}  // namespace
}  // namespace bk
