/*
 * Checks the snowman as plain data, and the layout that places his yard in a panel, with no
 * controller or clock. Snowman::built() supplies nearly all the samples; since its positions vary,
 * tests compare with ranges or with a copy taken before a change. Balls are linked by restsOn and
 * pieces by on, and stacking, shifting and centring all follow those links. The JSON tests start
 * from a good snowman and spoil one thing at a time.
 */
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <set>

#include "snow/SnowmanLayout.h"
#include "store/Snowman.h"

namespace bk {
namespace {

// Index 0 is the bottom ball and 2 the head; y grows upward from the ground line at 50.
const SnowBall& ball(const Snowman& s, int i) { return s.balls[std::size_t(i)]; }

TEST(SnowmanModel, BuiltSnowmanStandsOnTheGroundWithEveryPieceOnOneOfHisBalls) {
  std::set<QUuid> ids;
  // The snowman varies from build to build, so one sample would prove little. The id set is kept
  // across the runs, so an id repeated in a later snowman fails too.
  for (int run = 0; run < 40; ++run) {
    const Snowman s = Snowman::built();
    ASSERT_EQ(s.balls.size(), 3u);
    ASSERT_EQ(s.pieces.size(), 11u);
    EXPECT_TRUE(s.isFinished());
    EXPECT_NEAR(ball(s, 0).y - ball(s, 0).radius, 50, 1e-9);
    EXPECT_GE(ball(s, 2).y, 341.92);
    EXPECT_LE(ball(s, 2).y, 361.18);
    EXPECT_GE(s.pieces[10].y, 415.92);
    EXPECT_LE(s.pieces[10].y, 438.18);
    // A new yard has 1 unit of snow left; building him uses up nearly all of it, but never more
    // than there is.
    EXPECT_GE(s.snowLeft(), 0.006);
    EXPECT_LE(s.snowLeft(), 0.125);
    for (const auto& p : s.pieces) {
      ASSERT_TRUE(p.on);
      EXPECT_TRUE(std::any_of(s.balls.begin(), s.balls.end(), [&](const SnowBall& b) { return b.id == *p.on; }));
      const auto [w, h] = SnowPiece::size(p.kind);
      // Every picture lies across the yard; the hat's crown may reach into the strip above it.
      EXPECT_GE(p.x - w / 2, 0) << p.kind.toStdString();
      EXPECT_LE(p.x + w / 2, 520) << p.kind.toStdString();
      EXPECT_LE(p.y, 470) << p.kind.toStdString();
      EXPECT_LE(p.y + h / 2, 470 + 60) << p.kind.toStdString();
      EXPECT_TRUE(ids.insert(p.id).second);
    }
    for (const auto& b : s.balls) EXPECT_TRUE(ids.insert(b.id).second);
  }
}

TEST(SnowmanModel, JsonIsCompactWithUpperCaseIdsAndOnlyTheKeysItHas) {
  const Snowman s = Snowman::built();
  const QByteArray text = *s.encoded();
  EXPECT_FALSE(text.contains('\n'));
  EXPECT_FALSE(text.contains(' '));
  const QRegularExpression uuid("\"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\"");
  // Three ball ids, eleven piece ids, two restsOn (the bottom ball has none) and eleven on make
  // 27.
  EXPECT_EQ(QString::fromUtf8(text).count(uuid), 3 + 11 + 2 + 11);  // ids, restsOn, on
  EXPECT_EQ(Snowman::decoded(text), s);
  const QJsonObject o = QJsonDocument::fromJson(text).object();
  // QJsonObject returns its keys sorted, so these lists say nothing about the order of writing.
  EXPECT_EQ(o.keys(), (QStringList{"balls", "pieces", "shape"}));
  // Ball 0 stands on the ground, so its empty restsOn is left out instead of being written as
  // null.
  EXPECT_EQ(o["balls"].toArray()[0].toObject().keys(), (QStringList{"id", "radius", "turn", "x", "y"}));
  EXPECT_EQ(o["pieces"].toArray()[0].toObject().keys(),
            (QStringList{"flipped", "id", "kind", "on", "placed", "x", "y"}));

  // A yard without a shape also leaves that key out, and must still come back equal after a round
  // trip.
  const Snowman fresh;
  EXPECT_EQ(fresh.snowLeft(), 1);
  EXPECT_FALSE(fresh.toJson().contains("shape"));
  EXPECT_FALSE(fresh.isFinished());
  EXPECT_EQ(Snowman::decoded(*fresh.encoded()), fresh);
}

TEST(SnowmanModel, EveryUnreadableFormIsRefused) {
  const QJsonObject good = Snowman::built().toJson();
  // Works on a copy of the good object, so one change can't affect the next check.
  const auto spoilt = [&](auto change) {
    QJsonObject o = good;
    change(o);
    return Snowman::fromJson(o);
  };
  // Builds an edit of the bottom ball: a value replaces the key, while Undefined removes it.
  const auto inBall = [](const char* key, QJsonValue v) {
    return [=](QJsonObject& o) {
      QJsonArray balls = o["balls"].toArray();
      QJsonObject b = balls[0].toObject();
      if (v.isUndefined())
        b.remove(key);
      else
        b[key] = v;
      // toArray() and toObject() return separate values, so the ball has to be put back into the
      // array and the array into the object; otherwise the edit would be lost.
      balls[0] = b;
      o["balls"] = balls;
    };
  };
  const auto inPiece = [](const char* key, QJsonValue v) {
    return [=](QJsonObject& o) {
      QJsonArray pieces = o["pieces"].toArray();
      QJsonObject p = pieces[4].toObject();
      if (v.isUndefined())
        p.remove(key);
      else
        p[key] = v;
      pieces[4] = p;
      o["pieces"] = pieces;
    };
  };
  EXPECT_FALSE(spoilt([](QJsonObject& o) { o.remove("balls"); }));
  EXPECT_FALSE(spoilt([](QJsonObject& o) { o["pieces"] = "none"; }));
  EXPECT_FALSE(spoilt([](QJsonObject& o) { o["shape"] = "2"; }));
  EXPECT_FALSE(spoilt(inBall("turn", QJsonValue::Undefined)));
  EXPECT_FALSE(spoilt(inBall("radius", "big")));
  EXPECT_FALSE(spoilt(inBall("id", "not-a-uuid")));
  // An optional key may be missing, but when present it must have the right type.
  EXPECT_FALSE(spoilt(inBall("restsOn", 7)));
  // The number 1 is not accepted in place of a boolean.
  EXPECT_FALSE(spoilt(inPiece("flipped", 1)));
  EXPECT_FALSE(spoilt(inPiece("placed", QJsonValue::Undefined)));
  EXPECT_FALSE(spoilt(inPiece("kind", 3)));
  // The first text lacks its closing brace; the second is valid JSON but has an array at the top
  // where an object is needed.
  EXPECT_FALSE(Snowman::decoded("{\"balls\":[],\"pieces\":[]"));
  EXPECT_FALSE(Snowman::decoded("[]"));
  // Optional keys may be absent and unknown keys are ignored.
  const auto grounded = spoilt(inBall("restsOn", QJsonValue::Undefined));
  ASSERT_TRUE(grounded);
  EXPECT_FALSE(grounded->balls[0].restsOn);
  EXPECT_TRUE(spoilt([](QJsonObject& o) { o["colour"] = "blue"; }));

  Snowman wild = Snowman::built();
  // JSON has no infinity, so encoding yields nothing instead of text that could not be read back.
  wild.balls[1].x = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(wild.encoded());
}

TEST(SnowmanModel, StacksMoveTogether) {
  Snowman s = Snowman::built();
  const Snowman before = s;
  // Ball 2 rests on ball 1, not on ball 0, so the result must follow the links upward through more
  // than one step.
  EXPECT_EQ(s.stacked(ball(s, 0).id), (std::set<QUuid>{ball(s, 1).id, ball(s, 2).id}));
  EXPECT_TRUE(s.stacked(ball(s, 2).id).empty());

  // Moving the bottom ball takes along the balls above it and the pieces on all three.
  s.shift(ball(s, 0).id, 10, -4);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(s.balls[i].x, before.balls[i].x + 10);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(s.pieces[i].y, before.pieces[i].y - 4);

  s = before;
  s.shift(ball(s, 2).id, 5, 0);
  int moved = 0;
  for (std::size_t i = 0; i < 11; ++i) moved += s.pieces[i].x != before.pieces[i].x;
  EXPECT_EQ(moved, 5);  // two eyes, smile, carrot, hat
  EXPECT_EQ(s.balls[1], before.balls[1]);

  // A loop of restsOn ends.
  s.balls[0].restsOn = ball(s, 2).id;
  // The links now run 0 to 2 to 1 to 0. Each ball is gathered once, and the starting ball is
  // reached again, so it is in its own stack: three, not two.
  EXPECT_EQ(s.stacked(ball(s, 0).id).size(), 3u);
}

TEST(SnowmanModel, CentringMovesOnlyCarryingGroundBallsThatStrayedMoreThanHalfAUnit) {
  Snowman s = Snowman::built();
  // An offset of 0.4 is under the half unit allowed, so nothing moves. The 0.6 added below makes
  // it 1.0, and centring then shifts the whole stack back by 1, the head included.
  s.shift(ball(s, 0).id, 0.4, 0);
  const Snowman nearly = s;
  EXPECT_FALSE(s.centre());
  EXPECT_EQ(s, nearly);
  s.shift(ball(s, 0).id, 0.6, 0);
  const double head = ball(s, 2).x;
  EXPECT_TRUE(s.centre());
  EXPECT_DOUBLE_EQ(ball(s, 0).x, 260);
  EXPECT_DOUBLE_EQ(ball(s, 2).x, head - 1);

  Snowman loose = Snowman::built();
  loose.balls[1].restsOn.reset();
  loose.balls[2].restsOn.reset();
  // Being 40 units off is far beyond the limit, but with no ball resting on it, the ball stays
  // where it is.
  loose.shift(loose.balls[0].id, 40, 0);  // carries nothing now
  EXPECT_FALSE(loose.centre());
}

TEST(SnowmanModel, SnowLeftNeverGoesBelowNothing) {
  Snowman s;
  // A ball this large would use more snow than the yard has, so the result stops at 0. A radius
  // that is not a number must also give 0 and not spread.
  s.balls.push_back(SnowBall{QUuid::createUuid(), 260, 300, 400, std::nullopt, 0});
  EXPECT_EQ(s.snowLeft(), 0);
  s.balls[0].radius = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(s.snowLeft(), 0);
}

TEST(SnowmanLayout, ScaleGivesPanelYardAndTray) {
  struct Case {
    double asked, scale, width, height, yardLeft;
    QRectF tray;
  };
  // Scales are held between 0.25 and 0.62. The yard is 520 by 470 units and the tray 440 by 60,
  // but the tray never shrinks below its size at 0.42. At 0.25 the yard is only 130 points wide,
  // so the 184.8-point tray plus 6 on either side sets the width, 196.8, and the yard starts at
  // (196.8 - 130) / 2 = 33.4. The tray begins 6 points above the yard, at 117.5 + 6 = 123.5, with
  // 4 points left over it.
  for (const Case& c :
       {Case{0.1, 0.25, 196.8, 152.7, 33.4, {6, 123.5, 184.8, 25.2}},
        Case{0.42, 0.42, 218.4, 232.6, 0, {16.8, 203.4, 184.8, 25.2}}, Case{0.5, 0.5, 260, 275, 0, {20, 241, 220, 30}},
        Case{0.9, 0.62, 322.4, 338.6, 0, {24.8, 297.4, 272.8, 37.2}}}) {
    const SnowmanLayout L(c.asked);
    EXPECT_DOUBLE_EQ(L.scale, c.scale) << c.asked;
    EXPECT_NEAR(L.size.width(), c.width, 1e-9) << c.asked;
    EXPECT_NEAR(L.size.height(), c.height, 1e-9) << c.asked;
    EXPECT_NEAR(L.yardLeft, c.yardLeft, 1e-9) << c.asked;
    EXPECT_NEAR(L.tray.x(), c.tray.x(), 1e-9) << c.asked;
    EXPECT_NEAR(L.tray.y(), c.tray.y(), 1e-9) << c.asked;
    EXPECT_NEAR(L.tray.width(), c.tray.width(), 1e-9) << c.asked;
    EXPECT_NEAR(L.tray.height(), c.tray.height(), 1e-9) << c.asked;
    // The way there and back must cancel out, including the yardLeft offset that is not zero at
    // the smallest scale.
    EXPECT_NEAR(L.toYard(L.toView({260, 50})).x(), 260, 1e-9);
  }
  // A scale that is not a number falls to the lower limit, so the sizes stay finite.
  EXPECT_EQ(SnowmanLayout(std::numeric_limits<double>::quiet_NaN()).scale, 0.25);
}

}  // namespace
}  // namespace bk
