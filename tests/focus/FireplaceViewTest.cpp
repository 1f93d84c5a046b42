#include "focus/FireplaceView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "FocusFixture.h"
#include "focus/FlameLoop.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"

namespace bk {
namespace {

class FireplaceViewTest : public test::FocusTest {
 protected:
  void SetUp() override {
    FocusTest::SetUp();
    view = std::make_unique<FireplaceView>(*store);
    view->setSize({240, 240});
  }
  void TearDown() override {
    view.reset();
    FocusTest::TearDown();
  }
  static double scaleX(const Layer& l) { return std::get<double>(l.value("transform.scale.x")); }
  static double scaleY(const Layer& l) { return std::get<double>(l.value("transform.scale.y")); }
  static int changedPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }
  std::unique_ptr<FireplaceView> view;
};

// What the hearth shows for the fuel left on a 25-minute timer.
TEST_F(FireplaceViewTest, BurnsDownOverTheFocusTime) {
  struct Case {
    double elapsed, fuel, fireOpacity, fireWide, fireTall, charOpacity, logsTall, embers, innerGlow, spill, sparks;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 1, 0, 1, 0, 0.8, 0.65, 4},
      {750, 0.5, 1, 0.75, 0.5, 0.31, 0.95, 0, 0.4, 0.325, 2.5},
      {900, 0.4, 1, 0.7, 0.4, 0.372, 0.94, 0, 0.32, 0.26, 2.2},
      {1200, 0.2, 1, 0.6, 0.2, 0.496, 0.92, 1, 0.16, 0.13, 1.6},
      {1260, 0.16, 0.96, 0.58, 0.16, 0.5208, 0.916, 0.8, 0.128, 0.104, 1.48},
      {1380, 0.08, 0.48, 0.54, 0.08, 0.5704, 0.908, 0.4, 0.064, 0.052, 1.24},
      {1400, 1.0 / 15, 0.4, 0.5 + 1.0 / 30, 1.0 / 15, 0.62 * 14 / 15, 0.9 + 1.0 / 150, 1.0 / 3, 0.8 / 15, 0.65 / 15, 0},
      {1500, 0, 0, 0.5, 0.01, 0.62, 0.9, 0, 0, 0, 0},
      {9000, 0, 0, 0.5, 0.01, 0.62, 0.9, 0, 0, 0, 0},
  };
  store->focusMinutes.set(25);
  store->startFocus();
  double at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    RunLoop::advance(c.elapsed - at);
    at = c.elapsed;
    view->burn();
    EXPECT_NEAR(FireplaceView::fuel(*store), c.fuel, 1e-9);
    EXPECT_NEAR(view->fire()->opacity(), c.fireOpacity, 1e-9);
    EXPECT_NEAR(scaleX(*view->fire()), c.fireWide, 1e-9);
    EXPECT_NEAR(scaleY(*view->fire()), c.fireTall, 1e-9);
    EXPECT_NEAR(view->charLayer()->opacity(), c.charOpacity, 1e-9);
    EXPECT_NEAR(scaleY(*view->logs()), c.logsTall, 1e-9);
    EXPECT_NEAR(view->embers()->opacity(), c.embers, 1e-9);
    EXPECT_NEAR(view->innerGlow()->opacity(), c.innerGlow, 1e-9);
    EXPECT_NEAR(view->spill()->opacity(), c.spill, 1e-9);
    EXPECT_NEAR(view->sparks()->birthRate(), c.sparks, 1e-9);
  }
}

TEST_F(FireplaceViewTest, FuelFollowsTheEndDateAndTheMinuteSetting) {
  EXPECT_EQ(FireplaceView::fuel(*store), 1);  // no timer: a full fire
  store->focusMinutes.set(0);
  store->focusEnd.set(Clock::now() + 30);
  EXPECT_DOUBLE_EQ(FireplaceView::fuel(*store), 0.5);  // no limit: a minute is the whole
  store->focusMinutes.set(15);
  store->focusEnd.set(Clock::now() + 25 * 60);
  EXPECT_EQ(FireplaceView::fuel(*store), 1);  // more left than the setting: still full
  store->focusEnd.set(Date{std::nan("")});
  EXPECT_EQ(FireplaceView::fuel(*store), 0);
}

TEST_F(FireplaceViewTest, EachStepGlidesOverASecond) {
  store->focusMinutes.set(25);
  store->startFocus();
  RunLoop::advance(750);
  view->burn();
  const auto keys = view->charLayer()->animationKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_DOUBLE_EQ(view->charLayer()->animationForKey(keys.front())->duration, 1);
  // A step too small to see is set at once: nothing keeps drawing between ticks.
  RunLoop::advance(2);
  view->burn();
  EXPECT_FALSE(view->charLayer()->hasAnimations());
  EXPECT_FALSE(view->fire()->animationForKey("transform"));
}

TEST_F(FireplaceViewTest, FlamesFlickerOnALoopAndStandStillWithReducedMotion) {
  const auto& flames = *view->flames();
  const double frame = 1 / FlameLoop::kRate;
  ASSERT_TRUE(flames.isRunning());
  // The embers breathe only while they glow, late in the timer.
  EXPECT_FALSE(view->embers()->animationForKey("breathe"));
  store->focusMinutes.set(25);
  store->startFocus();
  RunLoop::advance(1200);
  view->burn();
  ASSERT_TRUE(view->embers()->animationForKey("breathe"));
  const QImage first = flames.frameAt(0, 1);
  EXPECT_FALSE(first.isNull());
  EXPECT_NE(first, flames.frameAt(3 * frame, 1));  // the flames move
  EXPECT_NE(flames.frameAt(3 * frame, 1), flames.frameAt(6 * frame, 1));
  // The loop comes round without a jump: its last frame is close to its first.
  EXPECT_EQ(flames.frameAt(FlameLoop::kLoop + 0.5 * frame, 1), first);
  EXPECT_EQ(flames.frameAt(-FlameLoop::kLoop + 0.5 * frame, 1), first);
  EXPECT_LT(changedPixels(flames.frameAt(FlameLoop::kLoop - 0.5 * frame, 1), first),
            changedPixels(flames.frameAt(1.1, 1), first));
  // At twice the pixels, the same drawing.
  EXPECT_EQ(flames.frameAt(3 * frame, 2).size(), first.size() * 2);

  reduceMotion(true);
  view->burn();
  EXPECT_FALSE(flames.isRunning());
  EXPECT_EQ(flames.frameAt(1.1, 1), first);  // standing as at rest
  EXPECT_FALSE(view->embers()->animationForKey("breathe"));
  EXPECT_EQ(view->sparks()->birthRate(), 0);

  reduceMotion(false);
  view->burn();
  EXPECT_TRUE(flames.isRunning());
  EXPECT_TRUE(view->embers()->animationForKey("breathe"));
  EXPECT_NEAR(view->sparks()->birthRate(), 1.6, 1e-9);
}

// Flames shrunk to a sixth of their height still rise well clear of the logs' top (150 of
// the 700-unit pictures, whose fire base 87.5 sits at 96 on the 400-point hearth).
TEST_F(FireplaceViewTest, FlamesShowOverTheLogsUntilTheLastSixth) {
  view->setSize({400, 400});
  store->focusMinutes.set(25);
  store->startFocus();
  RunLoop::advance(25 * 60 * (1 - 1.0 / 6) - 1);
  view->burn();
  const double pivot = view->fire()->position().y();
  const double tip = 96 + (380 - 87.5);  // the flames' picture top at full height
  const double logsTop = 96 + (150 - 87.5);
  EXPECT_DOUBLE_EQ(view->fire()->opacity(), 1);
  EXPECT_GT(pivot + (tip - pivot) * scaleY(*view->fire()), logsTop + 30);
}

// The logs are held cut to their drawn part, and their charring with them: the hearth burnt
// low looks as it does drawn from the whole picture laid back over its 700 units.
TEST_F(FireplaceViewTest, LogsCutToTheirPartLookAsTheWholePicture) {
  store->focusMinutes.set(25);
  store->startFocus();
  RunLoop::advance(25 * 60 * 0.7);
  view->burn();
  RunLoop::advance(2);
  ASSERT_GT(view->charLayer()->opacity(), 0.3);
  Layer& logs = *view->logs();
  Layer& shape = *view->charLayer()->mask();
  const double k = 240.0 / 400;
  // The part held, in the picture's 700 units: its size, and the fire's base point within it.
  const QRectF bounds = logs.bounds();
  const QPointF anchor = logs.anchorPoint();
  const QSizeF size = bounds.size() / k;
  const QPointF corner(350 - anchor.x() * size.width(), 87.5 - anchor.y() * size.height());
  const QImage held = logs.contents();
  ASSERT_NEAR(held.width(), bounds.width(), 1);  // held at the size drawn
  QImage whole(QSize{int(std::ceil(700 * k)), int(std::ceil(700 * k))}, QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  QPainter(&whole).drawImage(QPointF(corner.x() * k, (700 - corner.y() - size.height()) * k), held);
  for (const double scale : {1.0, 2.0}) {
    const QImage cut = renderImage(*view->layer(), scale);
    for (Layer* l : {&logs, &shape}) l->setContents(whole);
    logs.setBounds(QRectF(0, 0, 700 * k, 700 * k));
    logs.setAnchorPoint({0.5, 0.125});
    view->charLayer()->setFrame(logs.bounds());
    shape.setFrame(logs.bounds());
    const QImage drawnWhole = renderImage(*view->layer(), scale);
    for (Layer* l : {&logs, &shape}) l->setContents(held);
    logs.setBounds(bounds);
    logs.setAnchorPoint(anchor);
    view->charLayer()->setFrame(bounds);
    shape.setFrame(bounds);
    ASSERT_EQ(cut.size(), drawnWhole.size());
    EXPECT_LE(test::largestDifference(cut, drawnWhole), 2) << "at " << scale;  // a rounding step
  }
}

TEST_F(FireplaceViewTest, LayoutScalesWithTheSide) {
  for (double side : {130.0, 180.0, 240.0}) {
    SCOPED_TRACE(side);
    view->setSize({side, side});
    const double k = side / 400;
    // The logs' drawn part of their 700 units, held at the size it is drawn.
    EXPECT_NEAR(view->logs()->bounds().width(), view->logs()->contents().width(), 1);
    EXPECT_NEAR(view->logs()->bounds().height(), view->logs()->contents().height(), 1);
    EXPECT_EQ(view->logs()->position(), QPointF(200 * k, 96 * k));
    EXPECT_EQ(view->charLayer()->bounds(), view->logs()->bounds());
    // The flames pivot at the same spot of the hearth at every size.
    EXPECT_DOUBLE_EQ(view->fire()->anchorPoint().y() * side, view->fire()->position().y());
    EXPECT_EQ(view->innerGlow()->frame(), QRectF(4 * k, -16 * k, 392 * k, 392 * k));
    EXPECT_EQ(view->spill()->frame(), QRectF(0, 30 * k, 400 * k, 130 * k));
    EXPECT_EQ(view->sparks()->emitterPosition(), QPointF(200 * k, 130 * k));
    EXPECT_DOUBLE_EQ(view->sparks()->emitterCells().front()->velocity, 150 * k);
  }
}

}  // namespace
}  // namespace bk
