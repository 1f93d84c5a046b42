#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "StockingsFixture.h"
#include "platform/Notifications.h"
#include "platform/WindowLevel.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"

namespace bk {
namespace {

using test::StockingsTest;

const QRectF kFrame(0, 0, 1440, 900), kVisible(0, 0, 1440, 876);

TEST(StockingRow, HomesFillTheRowFromTheRightOrBesideTheTrayIcon) {
  const auto none = std::nullopt;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> sides;
    std::vector<std::optional<double>> spots;
    std::optional<double> icon;
    std::vector<double> homes;
  } cases[] = {
      {"three medium", {110, 110, 110}, {none, none, none}, none, {1113.78, 1229.78, 1345.78}},
      {"beside the icon", {110, 110, 110}, {none, none, none}, 1200, {685.78, 801.78, 917.78}},
      {"icon too near the left: ignored", std::vector<double>(9, 132), std::vector<std::optional<double>>(9), 1200, {}},
      {"every size", {92, 110, 132}, {none, none, none}, none, {1102.616, 1207.78, 1332.536}},
      {"spot 0 and spot 1 on large", {132, 132}, {0.0, 1.0}, none, {33, 1341}},
      {"spots past both ends clamp", {92, 92}, {-3.0, 7.5}, none, {23, 1371}},
      {"automatic keep their slots", {110, 110, 110}, {none, 0.1, none}, none, {1113.78, 144, 1345.78}},
      {"no number counts as none", {110, 110}, {nan, inf}, none, {1229.78, 1345.78}},
      {"none", {}, {}, 1200, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto homes = StockingsController::homes(c.sides, c.spots, kFrame, kVisible, c.icon);
    ASSERT_EQ(homes.size(), c.sides.size());
    if (c.homes.empty() && !c.sides.empty()) {
      // 9 large: 1236 points, starting from the right edge whatever the icon says.
      EXPECT_NEAR(homes.back(), 1412 - 132 + 0.398 * 132, 1e-9);
      continue;
    }
    for (size_t i = 0; i < homes.size(); ++i) EXPECT_NEAR(homes[i], c.homes[i], 1e-9) << i;
  }
  // Each display measures the icon from its own left edge.
  const auto second =
      StockingsController::homes({110}, {none}, QRectF(1440, 0, 1440, 900), QRectF(1440, 0, 1440, 876), 1200 + 1440);
  EXPECT_NEAR(second[0], 984 - 110 + 43.78, 1e-9);
}

TEST(StockingRow, StockingsUnderThePopoverStepOutsideItFourPointsApart) {
  // A popover from 600 to 1060 (margins included: 590 to 1070).
  const std::vector<double> homes{640, 760, 900, 1000, 1300}, sides{110, 110, 110, 110, 110};
  const auto aside = StockingsController::asides(homes, sides, 590, 1070, 1440);
  // Left half: nearest the centre first, its right extent at the popover's left.
  const double a = 590 - 0.68 * 110;
  EXPECT_NEAR(760 + aside[1], a, 1e-9);
  EXPECT_NEAR(640 + aside[0], a - 0.45 * 110 - 4 - 0.68 * 110, 1e-9);
  // Right half: packed outward from its right edge.
  const double b = 1070 + 0.45 * 110;
  EXPECT_NEAR(900 + aside[2], b, 1e-9);
  EXPECT_NEAR(1000 + aside[3], b + 0.68 * 110 + 4 + 0.45 * 110, 1e-9);
  EXPECT_EQ(aside[4], 0);
  // With less than 60 points to the right, the right half goes left too, after the left half.
  const auto squeezed = StockingsController::asides(homes, sides, 590, 1070, 1100);
  for (size_t i = 0; i < 4; ++i) EXPECT_LE(homes[i] + squeezed[i] + 0.68 * 110, 590 + 1e-9) << i;
  EXPECT_NEAR(640 + squeezed[0] - 0.45 * 110 - 4, 1000 + squeezed[3] + 0.68 * 110, 1e-9);  // then the largest home
  EXPECT_NEAR(1000 + squeezed[3] - 0.45 * 110 - 4, 900 + squeezed[2] + 0.68 * 110, 1e-9);
  // A dragged stocking stays where it is.
  EXPECT_EQ(StockingsController::asides(homes, sides, 590, 1070, 1440, 1)[1], 0);
}

TEST_F(StockingsTest, AnEmptyListHangsNothingYetThePanelIsInAndLetsClicksThrough) {
  StockingsController& o = overlay();
  o.refresh();
  EXPECT_TRUE(o.rigs().empty());
  EXPECT_FALSE(o.isTicking());
  EXPECT_TRUE(o.panel()->isVisible());
  EXPECT_TRUE(o.isClickThrough());
  EXPECT_EQ(o.panel()->level(), WindowLevel::desktopIcon + 1);
  store->hideEverything.set(true);
  o.refresh();
  EXPECT_FALSE(o.panel()->isVisible());
}

TEST_F(StockingsTest, ThePanelSpansOnlyTheBandUnderTheTopPanelAndHooksHangFiveBelowIt) {
  hang(3, StockingSize::large);
  StockingsController& o = overlay();
  o.refresh();
  const QRectF band = o.panel()->frame();
  EXPECT_EQ(band.width(), 1440);
  EXPECT_LE(band.y() + band.height(), 900);
  EXPECT_GE(band.y() + band.height(), 876 + 4);  // the hooks' knobs
  EXPECT_LT(band.height(), 200);
  ASSERT_EQ(o.rigs().size(), 3u);
  EXPECT_EQ(o.rigs()[0]->hook.y(), 871);
  // The whole of the lowest stocking fits in it.
  for (const auto& rig : o.rigs()) {
    const QRectF body = o.root()->convertRect(rig->body->bounds(), rig->body.get());
    EXPECT_GE(body.y(), band.y() - 0.5);
  }
  // Hidden or behind a closed door: nothing hangs.
  store->opened.set({});
  o.refresh();
  EXPECT_TRUE(o.rigs().empty());
  EXPECT_FALSE(o.isTicking());
}

TEST_F(StockingsTest, AtRestNothingStepsAndOnlyThePointerWithinReachWakesThem) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  ASSERT_TRUE(o.isTicking());
  EXPECT_TRUE(events.reachZones().empty()) << "stepping, they follow the pointer themselves";
  run(1);
  EXPECT_TRUE(o.isFast());
  run(4);
  EXPECT_FALSE(o.isTicking());
  auto& fake = fake::FakePanel::of(o.panel()->window());
  const int drawn = fake.displays;
  run(10);
  EXPECT_EQ(fake.displays, drawn);
  EXPECT_FALSE(events.isWatchingPointer()) << "no motion anywhere is asked for";
  // Motion is asked for only around the stockings.
  const QPointF near = onBody(0, 1) + QPointF(0, -150), far = {300, 300};
  const auto within = [&](QPointF p) { return Pacer::pointerNear(p, events.reachZones(), 0); };
  EXPECT_TRUE(within(near));
  EXPECT_FALSE(within(far));
  // Motion elsewhere (told while something else watches every motion) leaves them at rest.
  events.pointerAt = far;
  events.pointerMoved.send(events.pointerAt);
  run(0.5);
  EXPECT_FALSE(o.isTicking());
  // A refresh with nothing changed leaves them at rest too.
  o.refresh();
  EXPECT_FALSE(o.isTicking());
  events.pointerAt = near;
  events.pointerMoved.send(events.pointerAt);
  run(0.5);
  EXPECT_TRUE(o.isFast());
  run(5);
  EXPECT_FALSE(o.isTicking()) << "resting there";
  // Hidden, they hold no reach.
  store->opened.set({});
  o.refresh();
  EXPECT_TRUE(events.reachZones().empty());
}

TEST_F(StockingsTest, BrushingPastSwingsAStockingThatThenSettlesExactly) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  run(0.5);
  const QUuid id = o.rigs()[1]->id;
  const QPointF centre = o.rigs()[1]->centre({}) + QPointF(0, 0);
  for (int i = -6; i <= 6; ++i) {
    events.pointerAt = centre + QPointF(8.0 * i, 0);
    RunLoop::advance(1.0 / 60);
  }
  EXPECT_GT(std::abs(o.swingStates().at(id).omega), 0.2);
  events.pointerAt = {100, 100};
  run(20);
  EXPECT_EQ(o.swingStates().at(id), Swing::State{});
  EXPECT_FALSE(o.isFast());
}

// A swing's slow ends and dying tail move the stocking by less than shows from one tick to
// the next: its layers are written only once that adds up to half a point at its farthest,
// and a stocking coming to rest shows its rest exactly.
TEST_F(StockingsTest, ASwingIsWrittenOnceItWouldShowAndComesToRestExactly) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  run(0.5);
  const StockingRig& rig = *o.rigs()[1];
  const QPointF centre = rig.centre({});
  for (int i = -6; i <= 6; ++i) {
    events.pointerAt = centre + QPointF(8.0 * i, 0);
    RunLoop::advance(1.0 / 60);
  }
  events.pointerAt = {100, 100};
  const double reach = 1.13 * rig.side;
  int stepped = 0, written = 0;
  Swing::State last = o.swingStates().at(rig.id), shown = rig.shownSwing;
  for (int k = 0; k < 60 * 30 && o.isTicking(); ++k) {
    RunLoop::advance(1.0 / 60);
    const Swing::State now = o.swingStates().at(rig.id);
    stepped += now != last;
    written += rig.shownSwing != shown;
    last = now, shown = rig.shownSwing;
    const double off =
        std::abs(now.theta - shown.theta) * (StockingRig::stringLength + reach) + std::abs(now.phi - shown.phi) * reach;
    ASSERT_LE(off, 0.5 + 1e-9) << "tick " << k;
  }
  EXPECT_FALSE(o.isTicking());
  EXPECT_LT(written, stepped * 3 / 4) << "stepped " << stepped;
  EXPECT_EQ(rig.shownSwing, Swing::State{});
  EXPECT_EQ(rig.body->affineTransform(), QTransform().rotateRadians(Swing::State{}.phi));
  EXPECT_EQ(rig.container->affineTransform(), QTransform());
}

TEST_F(StockingsTest, ClicksAreTakenOnlyOverABodyAndDuringADrag) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  events.pointerAt = onBody(0, 0);
  for (int k = 0; k < 30 && o.isClickThrough(); ++k) RunLoop::advance(1.0 / 60);
  EXPECT_FALSE(o.isClickThrough());
  EXPECT_EQ(o.panel()->window().inputRegion(), o.clickArea());
  // Set as the body turns now, the area is that body, not its box nor the whole band: two
  // points inside any edge take a press, two points beside it let it through.
  const StockingRig& rig = *o.rigs()[0];
  const auto point = [&](double u, double v, QPointF out) {
    return rig.body->convertPointTo(QPointF(u, v) * rig.side + out, o.root().get());
  };
  for (const double along : {0.2, 0.5, 0.8}) {
    const double u = 0.28 + along * 0.58, v = 0.13 + along * 0.85;
    const std::pair<QPointF, QPointF> edges[] = {{point(0.28, v, {}), {-1, 0}},
                                                 {point(0.86, v, {}), {1, 0}},
                                                 {point(u, 0.13, {}), {0, -1}},
                                                 {point(u, 0.98, {}), {0, 1}}};
    for (const auto& [edge, outward] : edges) {
      const QPointF step = point(0, 0, outward) - point(0, 0, {});
      EXPECT_TRUE(o.takesClick(edge - 2 * step)) << edge.x() << "," << edge.y();
      EXPECT_FALSE(o.takesClick(edge + 2 * step)) << edge.x() << "," << edge.y();
    }
  }
  // The string above the body lets clicks through.
  events.pointerAt = QPointF(o.rigs()[0]->hook.x(), 871 - 8);
  run(0.1);
  EXPECT_FALSE(o.takesClick(events.pointerAt));
  events.pointerAt = onBody(0, 0);
  run(0.1);
  o.beginDrag(events.pointerAt);
  events.pointerAt = {200, 300};
  o.drag(events.pointerAt);
  run(0.1);
  EXPECT_FALSE(o.isClickThrough());
  EXPECT_EQ(o.clickArea()[0].width(), 1440);
  o.endDrag();
  run(0.1);
  EXPECT_TRUE(o.isClickThrough());
  EXPECT_EQ(o.panel()->window().inputRegion(), std::vector<QRect>{});
}

// The server sends a press by the input area alone: as the pointer sweeps the row to and fro
// and the stockings swing under it, a press at the pointer reaches a stocking exactly when
// one is under it, and the area is not set again while that answer holds.
TEST_F(StockingsTest, APressReachesAStockingWhileItSwingsAndFallsThroughBesideIt) {
  hang(4, StockingSize::small);
  StockingsController& o = overlay();
  o.refresh();
  run(0.5);
  const double y = o.rigs()[0]->centre({}).y();
  const double from = o.rigs().front()->hook.x() - 80, to = o.rigs().back()->hook.x() + 80;
  int ticks = 0, over = 0, crossings = 0, reshaped = 0;
  bool wasOver = false;
  std::vector<QRect> area = o.clickArea();
  for (int pass = 0; pass < 6; ++pass) {
    for (double x = from; x <= to; x += 9) {
      events.pointerAt = {pass % 2 ? to - (x - from) : x, y + 6 * std::sin(x / 30)};
      RunLoop::advance(1.0 / 60);
      const bool under = o.stocking(events.pointerAt) != nullptr;
      ASSERT_EQ(o.takesClick(events.pointerAt), under) << "pass " << pass << " at " << events.pointerAt.x();
      ++ticks;
      over += under;
      crossings += under != wasOver;
      wasOver = under;
      reshaped += o.clickArea() != area;
      area = o.clickArea();
    }
  }
  EXPECT_GT(over, ticks / 5);
  EXPECT_GT(std::abs(o.swingStates().at(o.rigs()[1]->id).omega) + std::abs(o.swingStates().at(o.rigs()[1]->id).theta),
            0.05);
  // At most once as the pointer comes onto a body or leaves it, never as a body swings.
  EXPECT_LE(reshaped, crossings) << crossings << " crossings";
  // A pointer held on a body while it swings keeps the area as it is.
  events.pointerAt = onBody(0, 1);
  RunLoop::advance(1.0 / 60);
  ASSERT_TRUE(o.takesClick(events.pointerAt));
  area = o.clickArea();
  for (int k = 0; k < 20 && o.stocking(events.pointerAt); ++k) {
    RunLoop::advance(1.0 / 60);
    EXPECT_EQ(o.clickArea(), area) << k;
  }
  // Resting with the pointer in the clear leaves no area anywhere.
  events.pointerAt = {100, 860};
  run(30);
  EXPECT_FALSE(o.isTicking());
  EXPECT_TRUE(o.isClickThrough());
}

TEST_F(StockingsTest, ADragClampsAtBothEdgesAndTheDropSavesItsPlaceForEveryDisplay) {
  defaults->set("decorationDisplay", std::string("every"));
  screens.set({screen("main", {0, 0, 1440, 900}, 0), screen("side", {1440, 0, 1000, 700}, 0)});
  hang(2, StockingSize::large);
  overlay(0);
  overlay(1);
  refreshAll();
  ASSERT_EQ(overlay(1).rigs().size(), 2u);
  // Dragged on the second display past its left edge, then past its right edge.
  StockingsController& side = overlay(1);
  const QPointF start = onBody(1, 0);
  side.beginDrag(start);
  ASSERT_TRUE(side.isDragging());
  side.drag(start - QPointF(3000, 0));
  EXPECT_EQ(side.rigs()[0]->hook.x(), 33);
  side.drag(start + QPointF(3000, 0));
  EXPECT_EQ(side.rigs()[0]->hook.x(), 1000 - 99);
  side.drag(start + QPointF(-500, 0));
  const double x = side.rigs()[0]->hook.x();
  // A store change during the drag rebuilds nothing.
  const auto* rig = side.rigs()[0].get();
  store->stockingSize.set(StockingSize::small);
  side.refresh();
  EXPECT_EQ(side.rigs()[0].get(), rig);
  side.endDrag();
  ASSERT_TRUE(store->stockings()[0].spot);
  EXPECT_DOUBLE_EQ(*store->stockings()[0].spot, x / 1000);
  // Saved under "stockings".
  const auto saved = QJsonDocument::fromJson(QByteArray::fromStdString(defaults->data("stockings")->bytes)).array();
  EXPECT_DOUBLE_EQ(saved[0].toObject()["spot"].toDouble(), x / 1000);
  refreshAll();
  EXPECT_NEAR(overlay(0).rigs()[0]->home, x / 1000 * 1440, 1e-9);
  EXPECT_NEAR(overlay(1).rigs()[0]->home, x, 1e-9);
  // A press without moving pins a stocking where its hook is.
  StockingsController& main = overlay(0);
  const double hook = main.rigs()[1]->hook.x();
  main.beginDrag(onBody(0, 1));
  main.endDrag();
  EXPECT_DOUBLE_EQ(*store->stockings()[1].spot, hook / 1440);
}

TEST_F(StockingsTest, TheDropOfAStockingRemovedMeanwhileWritesNothing) {
  hang(2);
  StockingsController& o = overlay();
  o.refresh();
  o.beginDrag(onBody(0, 0));
  Stockings list = store->stockings();
  list.erase(list.begin());
  store->stockings.set(list);
  o.endDrag();
  EXPECT_EQ(store->stockings(), list);
  o.refresh();
  EXPECT_EQ(o.rigs().size(), 1u);
  run(0.1);
  EXPECT_EQ(o.swingStates().size(), 1u);
  EXPECT_EQ(o.hookPositions().size(), 1u);
  EXPECT_TRUE(o.swingStates().count(list[0].id));
}

TEST_F(StockingsTest, OnTheStockingsPageStockingsUnderThePopoverStepAsideAndGlideHome) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  const QRectF popover(1000, 200, 460 - 40, 676);  // over the two right-hand stockings
  std::vector<double> homes;
  for (const auto& rig : o.rigs()) homes.push_back(rig->hook.x());
  o.setPopoverFrame(popover);
  run(3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(o.rigs()[i]->hook.x(), homes[i]) << "page not shown";
  // A notification whose object is no bool shows no page.
  for (const QVariant& odd : {QVariant(), QVariant(1), QVariant(QStringLiteral("true"))}) {
    Notifications::post(kStockingsPageShown, odd);
    EXPECT_FALSE(o.stockingsPageOpen());
  }
  Notifications::post(kStockingsPageShown, QVariant(true));
  EXPECT_TRUE(o.stockingsPageOpen());
  run(3);
  // All three stood under it; with under 60 points to its right they all go left, packed
  // outward from its left edge, 4 points apart: the left half first, then the right half
  // from the far right inward.
  std::vector<const StockingRig*> order{o.rigs()[0].get(), o.rigs()[2].get(), o.rigs()[1].get()};
  double edge = popover.x() - 10;
  for (const StockingRig* rig : order) {
    EXPECT_NEAR(rig->hook.x() + 0.68 * rig->side, edge, 1e-6);
    edge = rig->hook.x() - 0.45 * rig->side - 4;
  }
  // The popover closing sends them home.
  o.setPopoverFrame(std::nullopt);
  run(3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(o.rigs()[i]->hook.x(), homes[i]);
  o.setPopoverFrame(popover);
  run(3);
  Notifications::post(kStockingsPageShown, QVariant(false));
  run(3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(o.rigs()[i]->hook.x(), homes[i]);
}

TEST_F(StockingsTest, TheRowMovesBesideTheTrayIconAtOnceWhenTheIconIsFirstKnownAndGlidesAfter) {
  hang(3);
  StockingsController& o = overlay();
  o.refresh();
  run(0.5);
  o.menuIconX = 1200;
  o.refresh();
  EXPECT_NEAR(o.rigs()[0]->hook.x(), 685.78, 1e-9);
  run(0.5);
  EXPECT_EQ(o.swingStates().at(o.rigs()[0]->id), Swing::State{});
  o.menuIconX = 1100;
  o.refresh();
  EXPECT_NEAR(o.rigs()[0]->hook.x(), 685.78, 1e-9);  // from here on, it glides
  run(0.1);
  EXPECT_LT(o.rigs()[0]->hook.x(), 685.78);
}

TEST_F(StockingsTest, ItIsLiftedWhileItsPageIsEdited) {
  hang(1);
  StockingsController& o = overlay();
  store->editingDay.set(Day::stockings);
  o.refresh();
  EXPECT_TRUE(o.panel()->isLifted());
  store->editingDay.set(std::nullopt);
  o.refresh();
  EXPECT_FALSE(o.panel()->isLifted());
  EXPECT_EQ(o.panel()->level(), WindowLevel::desktopIcon + 1);
}

}  // namespace
}  // namespace bk
