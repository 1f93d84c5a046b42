/*
 * Covers when Santa flies, how a flight looks and ends, and what his banner says. The schedule is
 * worked out from absolute time and looked at by a ticking controller, while a raised flight count
 * in the store asks for a flight at once; both lead to the same crossing. Because the controller
 * learns of store changes in refresh, tests set values first and call it afterwards. Many use the
 * second display, where nothing is dropped, to look at the flight alone. The clock is virtual, so
 * hours pass at once and flight lengths can be checked to a fraction of a second.
 */
#include <QTime>

#include "SantaFixture.h"
#include "components/ClockText.h"
#include "platform/Defaults.h"
#include "platform/WindowLevel.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/ShapeLayer.h"
#include "sky/ReindeerTeam.h"
#include "sky/SantaBanner.h"
#include "sky/SantaPage.h"

namespace bk {
namespace {

using test::SantaTest;

Date utc(const char* text) {
  // Dividing as a double keeps fractions of a second, which the 10:59:59.500 case needs.
  return Date{double(QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch()) / 1000};
}

// The answer is strictly later than the given time: at exactly 11:00 the hourly flight is due at
// 12:00. Counting from the epoch puts two-hourly flights on even UTC hours, so 11:00 gives 12:00
// and 12:00 gives 14:00.
TEST(SantaSchedule, DueTimesAreWholeMultiplesOfTheIntervalFromTheEpoch) {
  struct Case {
    SantaEvery every;
    const char* at;
    const char* due;
  } cases[] = {
      {SantaEvery::hour, "2025-12-01T10:59:59.500Z", "2025-12-01T11:00:00Z"},
      {SantaEvery::hour, "2025-12-01T11:00:00Z", "2025-12-01T12:00:00Z"},
      {SantaEvery::quarter, "2025-12-01T11:07:10Z", "2025-12-01T11:15:00Z"},
      {SantaEvery::quarter, "2025-12-01T11:45:00Z", "2025-12-01T12:00:00Z"},
      {SantaEvery::half, "2025-12-01T11:29:59Z", "2025-12-01T11:30:00Z"},
      {SantaEvery::twoHours, "2025-12-01T11:00:00Z", "2025-12-01T12:00:00Z"},
      {SantaEvery::twoHours, "2025-12-01T12:00:00Z", "2025-12-01T14:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(SantaController::nextDue(utc(c.at), c.every), utc(c.due)) << c.at;
}

TEST_F(SantaTest, FliesOnceAtEachDueTimeAndOnceForDueTimesMissedWhileHidden) {
  startAt("2025-12-01T10:59:58", "UTC");
  auto s = santa();
  s->refresh();
  EXPECT_TRUE(s->isTicking());
  EXPECT_EQ(s->nextFlight(), utc("2025-12-01T11:00:00Z"));
  // This reaches 10:59:59.5, still before the hour; the next second passes 11:00 and a tick sees
  // it.
  RunLoop::advance(1.5);
  EXPECT_FALSE(s->flying());
  RunLoop::advance(1);
  EXPECT_TRUE(s->flying());
  EXPECT_TRUE(store->santaFlying());
  EXPECT_EQ(s->nextFlight(), utc("2025-12-01T12:00:00Z"));

  // Hidden for two due times: one flight at the first tick after showing again.
  store->hidden.set({Day::santa});
  s->refresh();
  EXPECT_FALSE(s->flying());
  EXPECT_FALSE(s->isTicking());
  EXPECT_FALSE(store->santaFlying());
  // The time is now about 13:30, so the flights due at 12:00 and 13:00 have both been missed.
  RunLoop::advance(2.5 * 3600);
  store->hidden.set({});
  s->refresh();
  // Showing him again only restarts the ticking. The overdue flight waits for the first tick.
  EXPECT_FALSE(s->flying());
  RunLoop::advance(1.1);
  EXPECT_TRUE(s->flying());
  EXPECT_EQ(s->nextFlight(), utc("2025-12-01T14:00:00Z"));
  RunLoop::advance(15);
  // Fifteen seconds is longer than one flight, so a second flight for the other missed time would
  // still be in the air here.
  EXPECT_FALSE(s->flying());
}

TEST_F(SantaTest, AClockSetBackKeepsTheScheduleWithinOneInterval) {
  startAt("2025-12-01T10:30:00", "UTC");
  auto s = santa();
  s->refresh();
  Clock::stepVirtualWall(-5 * 3600);
  RunLoop::advance(1.1);
  // The clock now reads 05:30. Keeping the old due time of 11:00 would mean a wait of five and a
  // half hours, so the schedule is worked out again from the new time.
  EXPECT_EQ(s->nextFlight(), utc("2025-12-01T06:00:00Z"));
  EXPECT_FALSE(s->flying());
}

TEST_F(SantaTest, ChangingTheIntervalReschedulesWithoutFlyingAndThePageNamesTheSameTime) {
  startAt("2025-12-01T11:07:00", "UTC");
  auto s = santa();
  s->refresh();
  store->santaEvery.set(SantaEvery::quarter);
  s->refresh();
  // A new interval must not count as a flight that has come due.
  EXPECT_FALSE(s->flying());
  EXPECT_EQ(s->nextFlight(), utc("2025-12-01T11:15:00Z"));
  EXPECT_EQ(nextFlightLine(store->santaEvery(), Clock::now()), "Next flight at " + hoursAndMinutes(QTime(11, 15)));
  // A half-hour zone shows half past the local hour for "Hourly".
  startAt("2025-12-01T11:07:00", "Asia/Kolkata");
  // In this zone 11:07 is 05:37 UTC. The next whole UTC hour, 06:00, is 11:30 on the local clock.
  EXPECT_EQ(nextFlightLine(SantaEvery::hour, Clock::now()), "Next flight at " + hoursAndMinutes(QTime(11, 30)));
}

TEST_F(SantaTest, FlightLevelFollowsThePageTheShowAndInFront) {
  struct Case {
    bool editing = false, morning = false, inFront = false;
    int level;
  } cases[] = {
      {.editing = true, .inFront = true, .level = SantaController::overPopover},
      {.morning = true, .level = SantaController::overPopover},
      {.inFront = true, .level = WindowLevel::floating},
      {.level = WindowLevel::desktopIcon + 1},
  };
  // The first case sets both editing and in front, and shows that the open page wins.
  for (const auto& c : cases) {
    store->editingDay.set(c.editing ? DayId(Day::santa) : std::nullopt);
    store->morningPlaying.set(c.morning);
    store->santaInFront.set(c.inFront);
    twoScreens();
    auto s = santa(1);  // no drops
    s->refresh();
    if (!c.editing) fly(*s);  // a page open as he shows sends him at once
    ASSERT_TRUE(s->flying());
    EXPECT_EQ(s->panel()->level(), c.level);
    EXPECT_TRUE(s->panel()->isVisible());
    // Lets this flight end before the next case makes a new controller on the same store.
    RunLoop::advance(12.1);
  }
}

TEST_F(SantaTest, FlyingLastsTheCrossingAndThreeSecondsAndASecondRequestIsOnlySeen) {
  auto s = santa();
  s->refresh();
  fly(*s);
  EXPECT_TRUE(store->santaFlying());
  EXPECT_GT(s->trail()->birthRate(), 0);
  EXPECT_FALSE(s->team().deer[0]->animationKeys().empty());
  RunLoop::advance(5);
  fly(*s);  // seen, not queued
  // The total is now 11.9 s, just short of the 12 s a flight lasts: a 9 s crossing and 3 s more.
  RunLoop::advance(6.9);
  EXPECT_TRUE(s->flying());
  RunLoop::advance(0.2);
  EXPECT_FALSE(s->flying());
  EXPECT_FALSE(store->santaFlying());
  EXPECT_FALSE(s->panel()->isVisible());
  RunLoop::advance(30);
  // Neither does the request made in mid-flight start a flight once the first one has landed.
  EXPECT_FALSE(s->flying());
}

TEST_F(SantaTest, ANewFlightsTrailStartsFromNothing) {
  twoScreens();
  auto s = santa(1);
  s->refresh();
  fly(*s);
  RunLoop::advance(12.1);
  // A long pause makes the fault easy to see: sparkles counted for this time would number in the
  // thousands.
  RunLoop::advance(100);
  fly(*s);
  RunLoop::advance(0.8);
  // Sparkles of the 0.8 s since take-off at 34 a second (waiting at the start), none
  // counted back into the time the panel was away.
  EXPECT_LE(s->trail()->particleCount(), 34u);
}

TEST_F(SantaTest, ReduceMotionCrossesSlowerWithoutTrailGallopOrRipple) {
  reduceMotion(true);
  twoScreens();
  auto s = santa(1);
  s->refresh();
  fly(*s);
  EXPECT_EQ(s->trail()->birthRate(), 0);
  for (const auto& d : s->team().deer) EXPECT_TRUE(d->animationKeys().empty());
  EXPECT_TRUE(s->team().traces->animationKeys().empty());
  EXPECT_TRUE(s->banner().ribbon->animationKeys().empty());
  EXPECT_TRUE(s->banner().banner->animationKeys().empty());
  // With motion the words are cut into at least ten slices that can ripple; here they stay in one
  // piece.
  EXPECT_EQ(s->banner().words->sublayers().size(), 1u);
  // The slower crossing takes 12.6 s instead of 9, followed by the same 3 s.
  RunLoop::advance(3 + 12.6 - 0.05);
  EXPECT_TRUE(s->flying());
  RunLoop::advance(0.1);
  EXPECT_FALSE(s->flying());
}

TEST_F(SantaTest, TheTeamFollowsTheCurveAndThePanelCoversOnlyItsBand) {
  twoScreens();
  auto s = santa(1);
  s->refresh();
  fly(*s);
  const QRectF band = s->panel()->frame();
  EXPECT_EQ(band.width(), 1280);
  EXPECT_EQ(band.x(), 1600);
  EXPECT_GT(band.y(), 0);  // nothing falls on a further display: the ground is not covered
  EXPECT_LT(band.height(), 800);
  const double start = Clock::media();
  std::vector<double> heights;
  for (double t : {1.0, 4.5, 8.0}) {
    // Waits until a time counted from the start, so small errors in earlier steps do not add up.
    RunLoop::advance(start + t - Clock::media());
    // The presentation layer gives the position at this moment of the animation; the model layer
    // would not show the movement.
    const auto p = s->team().team->presentation()->position();
    // The team's centre stays inside the band (root coordinates are the screen's).
    EXPECT_GT(p.y(), band.y());
    EXPECT_LT(p.y(), band.bottom());
    // Shifting the root down by the band's offset lets everything inside keep using whole-screen
    // coordinates.
    EXPECT_EQ(s->root()->frame().y(), -band.y());
    heights.push_back(p.y());
  }
  EXPECT_LT(heights.front(), heights.back());  // the curve rises
}

// Traces scale with the size: small is 0.75 and large 1.35 times medium. Reins do the same when
// large, 1.1 x 1.35 = 1.485, but small would come to 0.825 and is held at 1.0.
TEST(SantaTeam, LineWidthsAtEachSize) {
  struct Case {
    SantaSize size;
    double traces, reins;
  } cases[] = {{SantaSize::small, 1.8, 1.0}, {SantaSize::medium, 2.4, 1.1}, {SantaSize::large, 3.24, 1.485}};
  for (const auto& c : cases) {
    const double u = SantaController::unit(c.size);
    EXPECT_DOUBLE_EQ(ReindeerTeam::traceWidth(u), c.traces);
    EXPECT_DOUBLE_EQ(ReindeerTeam::reinWidth(u), c.reins);
  }
}

TEST_F(SantaTest, HarnessAndClothKeyFramesLoopWithTheGallopAndTheRipple) {
  twoScreens();
  auto s = santa(1);
  s->refresh();
  fly(*s);
  // A missing animation, or one of another type, gives a count and duration of zero, so the
  // comparison fails without a null pointer being used.
  auto frames = [](const Layer& l, const char* key) {
    auto a = std::dynamic_pointer_cast<const KeyframeAnimation>(l.animationForKey(key));
    return a ? std::pair(a->values.size(), a->duration) : std::pair(size_t(0), 0.0);
  };
  for (const auto& line : {s->team().traces, s->team().traceShine, s->team().reins})
    EXPECT_EQ(frames(*line, "follow"), std::pair(size_t(25), 0.46));
  EXPECT_EQ(frames(*s->banner().ribbon, "flow"), std::pair(size_t(15), 1.1));
  EXPECT_EQ(frames(*s->banner().ribbonEdges, "flow"), std::pair(size_t(15), 1.1));
  EXPECT_GE(s->banner().words->sublayers().size(), 10u);
  // The harness's first and last frames meet, so the loop has no jump; the traces stay
  // on the reindeer as they bound.
  auto traces = std::dynamic_pointer_cast<const KeyframeAnimation>(s->team().traces->animationForKey("follow"));
  // Equal element counts let the two paths be matched point for point where the loop starts again.
  EXPECT_EQ(std::get<QPainterPath>(traces->values.front()).elementCount(),
            std::get<QPainterPath>(traces->values.back()).elementCount());
  // 0.23 is half of the 0.46 s gallop loop.
  const auto mid = ReindeerTeam::harnessPaths(ReindeerTeam::middles(1), 1, 0.23).first;
  // Element 0 is the starting move, and a cubic curve takes up the next three, so its end point is
  // element 3.
  const QPointF rear0 = mid.elementAt(3);  // end of the first curve: reindeer 0's rear
  // The drawing point (-24, -55) is turned by 0.06 radians, scaled by 97/400 and raised by the 4
  // point bound. That puts it about 5.0 left of the reindeer's middle and 9.7 below it.
  const QPointF expected =
      ReindeerTeam::middles(1)[0] + QPointF(97.0 / 400 * (-24 * std::cos(0.06) + 55 * std::sin(0.06)),
                                            97.0 / 400 * (-24 * std::sin(0.06) - 55 * std::cos(0.06)) + 4);
  EXPECT_NEAR(rear0.x(), expected.x(), 1e-6);
  EXPECT_NEAR(rear0.y(), expected.y(), 1e-6);
}

TEST_F(SantaTest, HidingDuringAFlightEndsItButAMorningShowFlightGoesOn) {
  auto s = santa();
  s->refresh();
  fly(*s);
  store->hidden.set({Day::santa});
  s->refresh();
  EXPECT_FALSE(s->flying());
  // Presents still in the air go with the flight.
  EXPECT_EQ(s->fallingDrops(), 0u);

  store->morningPlaying.set(true);
  // During the morning show a request flies even though he is still hidden.
  store->santaFlights.set(store->santaFlights() + 1);
  s->refresh();
  EXPECT_TRUE(s->flying());
  EXPECT_EQ(s->panel()->level(), SantaController::overPopover);
  s->refresh();  // a show flight keeps going while hidden
  EXPECT_TRUE(s->flying());
  // A bump while hidden outside the show is consumed and never flies later.
  RunLoop::advance(14.7);
  EXPECT_FALSE(s->flying());
  store->morningPlaying.set(false);
  store->santaFlights.set(store->santaFlights() + 1);
  // This refresh has to come while he is hidden, since it marks the request as seen. Showing him
  // first would let the same request start a flight.
  s->refresh();
  store->hidden.set({});
  s->refresh();
  EXPECT_FALSE(s->flying());
}

// The countdown goes by calendar days in local time, not by hours: 23:00 on 23 December is still 2
// days. It starts on 1 October at 30 + 30 + 25 = 85 days and leaves the household's name out.
// Before October and after Christmas Day the general greeting is used.
TEST(SantaBannerLine, DatesAndNames) {
  struct Case {
    const char* date;
    const char* name;
    const char* line;
  } cases[] = {
      {"2025-12-24T12:00:00", "", "Merry Christmas Eve"},
      {"2025-12-25T00:00:00", "", "Merry Christmas"},
      {"2025-07-01T12:00:00", "", "Happy holidays"},
      {"2025-12-24T12:00:00", "Fox", "Merry Christmas Eve, The Foxes"},
      {"2025-12-25T23:59:00", "Fox", "Merry Christmas, The Foxes"},
      {"2025-07-01T12:00:00", "Fox", "Happy holidays, The Foxes"},
      {"2025-12-20T12:00:00", "Fox", "5 days till Christmas"},
      {"2025-12-22T08:00:00", "", "3 days till Christmas"},
      {"2025-12-23T23:00:00", "", "2 days till Christmas"},
      {"2025-10-01T00:30:00", "", "85 days till Christmas"},
      {"2025-09-30T23:30:00", "", "Happy holidays"},
      {"2025-12-26T12:00:00", "Smith", "Happy holidays, The Smiths"},
  };
  for (const auto& c : cases) {
    const QDateTime local = QDateTime::fromString(c.date, Qt::ISODate);
    // The text carries no zone, so its date and time are set in Chicago explicitly and the result
    // does not depend on the machine's own zone.
    Clock::useVirtual(
        Date{double(QDateTime(local.date(), local.time(), QTimeZone("America/Chicago")).toMSecsSinceEpoch()) / 1000},
        "America/Chicago");
    EXPECT_EQ(SantaBanner::bannerLine(Clock::now(), AdventStore::household(c.name)), c.line) << c.date;
  }
  // This test has no fixture to put the clock back, and a virtual one would carry over into later
  // tests.
  Clock::useReal();
  // Spaces around the name are trimmed, and a name of spaces alone counts as none.
  EXPECT_EQ(SantaBanner::merryChristmas("  The Foxes "), "Merry Christmas, The Foxes");
  EXPECT_EQ(SantaBanner::merryChristmas(" "), "Merry Christmas");
}

TEST_F(SantaTest, TheMorningShowBannerIsTheChristmasGreetingAndLongNamesAreCutShort) {
  store->lastName.set("Fox");
  store->morningPlaying.set(true);
  // No date is set here, so the greeting has to come from the show and not from the calendar.
  EXPECT_EQ(SantaBanner::line(*store), "Merry Christmas, The Foxes");
  store->morningPlaying.set(false);
  SantaBanner banner;
  const double reach = banner.layout(QString(400, 'W'), 1, 1, true, false, 300);
  // The limit is 300 + 92 + 1 = 393, far less than 400 wide letters would need if they were not
  // cut.
  EXPECT_LT(reach, 300 + 2 * 40 * 1.15 + 1);
  // The name is drawn as it stands: markup is text.
  EXPECT_TRUE(SantaBanner::picture("<b>Fox</b>", QFont(), Qt::red, 2).has_value());
  // Empty text gives no picture at all, so a caller has to check the result before using it.
  EXPECT_FALSE(SantaBanner::picture("", QFont(), Qt::red, 2).has_value());
}

}  // namespace
}  // namespace bk
