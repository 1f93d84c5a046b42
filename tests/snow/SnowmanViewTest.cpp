/*
 * Tests how the snowman's view looks and behaves as he melts, refreezes, gathers snow and follows
 * the pointer. The fixture stores a snowman of known radii, so expected sizes can be worked out in
 * yard units and multiplied by the 0.42 scale to compare with layers. Some tests set the melt by
 * hand, then read the computed shapes or call pose() to lay out the layers; others place a fire
 * through warmth and let time run with live().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SnowmanFixture.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

// A built snowman with the round radii 90, 66 and 52, stacked as built() stacks them.
Snowman roundSnowman() {
  // The centres come out at y = 140, then 140 + 0.78 × 156 = 261.68, then 261.68 + 0.78 × 118 =
  // 353.72. Each shift is the difference from where the ball stands at its turn, read through the
  // reference, so the target is met wherever it started.
  Snowman s = Snowman::built();
  const double radii[] = {90, 66, 52};
  double y = 50 + 90;
  for (std::size_t i = 0; i < 3; ++i) {
    SnowBall& b = s.balls[i];
    if (i > 0) y += 0.78 * (radii[i - 1] + radii[i]);
    s.shift(b.id, 260 - b.x, y - b.y);
    b.radius = radii[i];
  }
  return s;
}

class SnowmanYard : public SnowmanTest {
 protected:
  void SetUp() override { SnowmanTest::SetUp(); }
  // Display 0's yard showing the stored snowman as it stands.
  SnowmanView& yard() {
    // Only the first call builds him; later calls return the same view, so a test can call this
    // freely without undoing its own changes.
    if (controllers.empty()) {
      make();  // asks for a new snowman, which he shows
      finishBuilding();
      store->snowman.set(roundSnowman());
      controllers.back()->refresh();
    }
    return controllers.back()->yard();
  }
  // Finds the nth piece of a kind, counted from 0 in model order; nth drops only on a matching
  // kind, so coal 3 is the fourth coal, his first eye. The reference points into the view's model,
  // so don't keep it across setModel().
  const SnowPiece& piece(const QString& kind, int nth = 0) {
    for (const auto& p : yard().model().pieces)
      if (p.kind == kind && nth-- == 0) return p;
    throw std::logic_error("no such piece");
  }
  // The head's centre on the screen.
  QPointF headOnScreen() {
    const SnowmanLayout L(store->snowmanScale());
    const SnowBall& h = *yard().head();
    return controllers.back()->panel()->frame().topLeft() + L.toView({h.x, h.y});
  }
};

TEST_F(SnowmanYard, DrawsHisMoundBallsAndPlacedPieces) {
  SnowmanView& v = yard();
  EXPECT_EQ(v.ballLayers().size(), 3u);
  EXPECT_EQ(v.pieceLayers().size(), 11u);
  const double s = 0.42;
  const auto& bottom = v.ballLayers().at(v.model().balls[0].id);
  EXPECT_NEAR(bottom->bounds().width(), 180 * s, 1e-9);
  EXPECT_NEAR(bottom->position().y(), 140 * s, 1e-9);
  // snowLeft 0.0525 with the mound at its full size.
  EXPECT_NEAR(v.moundLayer()->bounds().width(), 500 * s, 1e-9);
  // The factor is 0.62 + 0.38 × 0.0525 = 0.63995, so the height is 105 × 0.63995 × 0.42, about
  // 28.2 points.
  EXPECT_NEAR(v.moundLayer()->bounds().height(), 105 * (0.62 + 0.38 * 0.0525) * s, 1e-9);
  EXPECT_TRUE(v.shadowLayer()->isHidden());

  // A small mound setting counts as 0.35; without the mound, a shadow under his bottom ball.
  store->snowmanSnow.set(0.2);
  store->snowmanMound.set(false);
  controllers.back()->refresh();
  // The mound is still laid out while hidden, so its width can be checked: 500 × 0.35 × 0.42 =
  // 73.5.
  EXPECT_NEAR(v.moundLayer()->bounds().width(), 500 * 0.35 * s, 1e-9);
  EXPECT_TRUE(v.moundLayer()->isHidden());
  EXPECT_FALSE(v.shadowLayer()->isHidden());
  EXPECT_NEAR(v.shadowLayer()->bounds().width(), 1.7 * 90 * s, 1e-9);

  // The scarf and hat pictures follow the settings without a rebuild.
  const auto& hat = v.pieceLayers().at(piece("hat").id);
  // The cache key identifies a picture's contents, so a new key on this layer shows that the
  // picture was changed.
  const qint64 before = hat->contents().cacheKey();
  store->snowmanHat.set(SnowmanHat::santa);
  controllers.back()->refresh();
  EXPECT_NE(hat->contents().cacheKey(), before);
  EXPECT_FALSE(hat->contents().isNull());
}

TEST_F(SnowmanYard, EyesTurnTowardThePointer) {
  SnowmanView& v = yard();
  const QPointF head = headOnScreen();
  struct Case {
    double dx, gaze;
  };
  // The gaze is full, 6.5, at 160 points and stays there at 320; at 80 points it is 80 / 160 × 6.5
  // = 3.25.
  for (const Case& c : {Case{320, 6.5}, Case{80, 3.25}, Case{-160, -6.5}}) {
    events.pointerAt = head + QPointF(c.dx, 0);
    events.pointerMoved.send(events.pointerAt);
    live(0.1);
    EXPECT_NEAR(v.gaze().x(), c.gaze, 1e-9) << c.dx;
    EXPECT_NEAR(v.gaze().y(), 0, 1e-9);
  }
  // A move changing the gaze by 0.08 or less changes nothing.
  events.pointerAt = head + QPointF(-160, 1.5);
  // 1.5 points of height would turn the gaze by about 6.5 × 1.5 / 160 = 0.06, which is under the
  // 0.08 limit.
  live(0.1);
  EXPECT_NEAR(v.gaze().y(), 0, 1e-9);

  // The eyes follow fully, the nose by half, the smile a little.
  const SnowmanLayout L(0.42);
  const auto at = [&](const SnowPiece& p) { return L.toYard(v.pieceLayers().at(p.id)->position()); };
  // The gaze is still -6.5 from the last case. The carrot moves by 0.5 × 6.5 = 3.25 and the smile
  // by 0.35 × 6.5 = 2.275, in yard units.
  EXPECT_NEAR(at(piece("coal", 3)).x(), piece("coal", 3).x - 6.5, 1e-6);
  EXPECT_NEAR(at(piece("carrot")).x(), piece("carrot").x - 3.25, 1e-6);
  EXPECT_NEAR(at(piece("smile")).x(), piece("smile").x - 2.275, 1e-6);
  EXPECT_NEAR(at(piece("coal", 0)).x(), piece("coal", 0).x, 1e-6);  // a button stays
}

TEST_F(SnowmanYard, SagShrinksAndLowersEveryBall) {
  SnowmanView& v = yard();
  v.setMelt(0.0009);
  // With next to no melt the table is empty rather than filled with ones, so look a ball up only
  // after checking for that.
  EXPECT_TRUE(v.sag().empty());
  v.setMelt(0.5);
  const auto table = v.sag();
  // The centres sink to 83.75, 139.88 and 182.14: the higher a ball, the farther it drops, but the
  // order of the stack holds.
  const double drops[] = {56.25, 121.8, 171.58};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& g = table.at(v.model().balls[i].id);
    // 1 - 0.95 × 0.5 = 0.525, the same for all three balls while he melts.
    EXPECT_NEAR(g.wide, 0.525, 1e-9);
    EXPECT_NEAR(g.tall, 0.525, 1e-9);
    EXPECT_NEAR(g.drop, drops[i], 1e-9);
  }
  // setMelt() and sag() give only the numbers; the layers are checked after pose() has applied
  // them.
  v.pose();
  const auto& head = v.ballLayers().at(v.model().balls[2].id);
  EXPECT_NEAR(head->position().y(), (v.model().balls[2].y - 171.58) * 0.42, 1e-9);
  EXPECT_NEAR(head->affineTransform().m11(), 0.525, 1e-9);

  // Refreezing, the upper balls stay melted longer.
  v.setMelt(0.5, true);
  // The smaller the power, the longer a ball stays small: at 0.5 the middle ball is about 0.351
  // wide and the head 0.255, against 0.525 while melting.
  const auto regrowing = v.sag();
  EXPECT_NEAR(regrowing.at(v.model().balls[1].id).wide, 1 - 0.95 * std::pow(0.5, 0.55), 1e-9);
  EXPECT_NEAR(regrowing.at(v.model().balls[2].id).wide, 1 - 0.95 * std::pow(0.5, 0.35), 1e-9);
}

TEST_F(SnowmanYard, BallsFadeAtTheirMeltLevels) {
  SnowmanView& v = yard();
  const auto& balls = v.model().balls;
  struct Case {
    double melt, bottom, others;
  };
  // The bottom ball fades 0.1 of melt ahead of the others: it has 0.714 left at 0.7, they have
  // that at 0.8.
  for (const Case& c : {Case{0.7, 0.714, 1}, Case{0.8, 0, 0.714}, Case{0.9, 0, 0}}) {
    v.setMelt(c.melt);
    EXPECT_NEAR(v.remains(balls[0]), c.bottom, 1e-3) << c.melt;
    EXPECT_NEAR(v.remains(balls[2]), c.others, 1e-3) << c.melt;
  }
}

TEST_F(SnowmanYard, WornPiecesDroopAndTurn) {
  SnowmanView& v = yard();
  v.setMelt(0.4);
  // The table belongs to the melt it was made at, so it is taken after setMelt() and made again
  // for each later level.
  const auto T = v.sag();
  EXPECT_NEAR(v.worn(piece("arm", 0), v.head(), T).turn, -0.3, 1e-9);
  EXPECT_NEAR(v.worn(piece("arm", 1), v.head(), T).turn, -0.85, 1e-9);
  v.setMelt(0.625);
  EXPECT_NEAR(v.worn(piece("hat"), v.head(), v.sag()).turn, -0.25, 1e-9);
  v.setMelt(1);
  // worn() answers even for a piece that has let go: the carrot does so at 0.37.
  EXPECT_NEAR(v.worn(piece("carrot"), v.head(), v.sag()).turn, -0.25, 1e-9);
}

TEST_F(SnowmanYard, FallenPiecesLieOnTheHeap) {
  SnowmanView& v = yard();
  // The mound would raise the foot of the heap, and the heights of 48 + 7 and 48 + 11 below hold
  // only without it.
  store->snowmanMound.set(false);
  struct Case {
    QString kind;
    int nth;
    double x;
  };
  // Offsets from the middle at 260 are shares of 153, which is 1.7 × 90: the scarf lies 0.44 × 153
  // = 67.32 to the right, coal 0 lies 0.6 × 153 = 91.8 to the left. The arms lie 1.9 × 90 = 171 to
  // either side.
  for (const Case& c : {Case{"scarf", 0, 327.32}, Case{"hat", 0, 177.38}, Case{"arm", 0, 431}, Case{"arm", 1, 89},
                        Case{"coal", 0, 260 - 91.8}, Case{"coal", 1, 260 + 94.86}, Case{"coal", 2, 260 - 18.36},
                        Case{"coal", 3, 260 + 24.48}, Case{"coal", 4, 260 - 128.52}}) {
    const auto p = v.fallen(piece(c.kind, c.nth));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->at.x(), c.x, 1e-9) << c.kind.toStdString() << c.nth;
    if (c.kind == "coal") {
      EXPECT_NEAR(p->at.y(), c.nth % 2 ? 48 + 11 : 48 + 7, 1e-9);
    }
  }

  v.setMelt(0.5);
  const SnowBall& bottom = v.model().balls[0];
  // At half melt the heap is 238.5 wide, and its peak sits 0.03 of that, about 7.2 units, right of
  // the middle.
  EXPECT_NEAR(v.heapTop(bottom.x + 0.03 * 238.5, bottom) - v.heapFoot(bottom), 55.92, 0.01);

  // On the mound the heap's foot rises with it.
  Snowman thin = v.model();
  thin.balls[1].radius = 60;
  thin.balls[2].radius = std::sqrt(2700.0);
  v.setModel(thin);
  store->snowmanMound.set(true);
  // The ball is read again because setModel() has replaced the model that bottom was taken from.
  EXPECT_NEAR(v.heapFoot(v.model().balls[0]), 52.31, 0.01);

  // With no balls nothing lies anywhere.
  v.setModel(Snowman{});
  // The result is empty without a ball to lie by, so a caller has to test it before use.
  EXPECT_FALSE(v.fallen(Snowman::kit()[0]));
}

TEST_F(SnowmanYard, MeltsByTheFireDropsHisPiecesAndFreezesBackInOrder) {
  SnowmanView& v = yard();
  const QRectF panel = controllers.back()->panel()->frame();
  warmth = QRectF(panel.center() - QPointF(120, 120), QSizeF(240, 240));
  events.pointerAt = panel.center();  // near him: the yard ticks fast
  live(10);
  // Melting takes 20 s in all, so 10 s gives 0.5. The next level after the smile's 0.48 is the
  // first button's 0.52, which leaves room for the tolerance of 0.01.
  EXPECT_NEAR(v.melt(), 0.5, 0.01);
  // Let-go levels up to 0.5: both arms, the carrot, both eyes and the smile.
  EXPECT_EQ(v.down().size(), 6u);
  EXPECT_TRUE(v.down().contains(piece("carrot").id));
  EXPECT_FALSE(v.down().contains(piece("coal", 0).id));
  EXPECT_TRUE(v.pieceLayers().at(piece("smile").id)->animationForKey("fall"));  // it drops at 0.48
  live(11);
  EXPECT_EQ(v.melt(), 1);
  EXPECT_EQ(v.down().size(), 11u);

  warmth.reset();
  std::vector<QString> back;
  std::vector<double> when;
  double thawed = -1;
  // The limit of 24 s leaves time to spare: 15 s to refreeze, then ten gaps of 0.35 s between the
  // eleven pieces, 18.5 s or so.
  for (int i = 0; i < 30 * 24 && back.size() < 11; ++i) {
    // This must be a copy: it is compared with the set as it stands after the step.
    const auto before = v.down();
    live(1.0 / 30);
    if (v.melt() == 0 && thawed < 0) thawed = Clock::media();
    for (const auto& p : v.model().pieces)
      if (before.contains(p.id) && !v.down().contains(p.id)) {
        back.push_back(p.kind);
        when.push_back(Clock::media());
      }
  }
  EXPECT_GE(thawed, 0);
  // The order of return is not the falling order reversed: the scarf comes first, though it lets
  // go next to last.
  EXPECT_EQ(back, (std::vector<QString>{"scarf", "arm", "arm", "coal", "coal", "coal", "coal", "coal", "carrot",
                                        "smile", "hat"}));
  // A return is noticed only at the end of a step, so a gap can be off by one step of 1/30 s.
  for (std::size_t i = 1; i < when.size(); ++i) EXPECT_NEAR(when[i] - when[i - 1], 0.35, 1.0 / 30 + 1e-6);
  EXPECT_GE(when.front(), thawed);
}

TEST_F(SnowmanYard, WithReducedMotionPiecesGlideWithoutBouncing) {
  Workspace::shared().reportAppearance(true, false);
  SnowmanView& v = yard();
  v.setMelt(0.3);
  // Marks the arm as fallen by hand; no time runs in this test, so what follows is the work of
  // pose() alone.
  v.setDown({piece("arm", 1).id});
  v.pose();
  EXPECT_FALSE(v.pieceLayers().at(piece("arm", 1).id)->animationForKey("fall"));
  const auto lying = v.fallen(piece("arm", 1));
  EXPECT_NEAR(SnowmanLayout(0.42).toYard(v.pieceLayers().at(piece("arm", 1).id)->position()).x(), lying->at.x(), 1e-9);
}

TEST_F(SnowmanYard, SnowGathersOnHimWhileItSnowsAndMeltsOffByTheFire) {
  SnowmanView& v = yard();
  store->opened.set({Day::snow, Day::snowman});
  store->snowDepth.set(SnowDepth::dusting);
  controllers.back()->refresh();
  live(60);
  // A dusting stops at 0.4 however long it snows; a minute is ample to get there.
  EXPECT_NEAR(v.snowOn(), 0.4, 1e-9);
  store->hidden.set({Day::snow});
  live(9);
  // Without snowfall he loses about 0.1 in 9 s; by the fire below, the remaining 0.3 is gone
  // within 2 s.
  EXPECT_NEAR(v.snowOn(), 0.3, 0.01);
  const QRectF panel = controllers.back()->panel()->frame();
  warmth = panel;
  live(2);
  EXPECT_EQ(v.snowOn(), 0);
}

TEST_F(SnowmanYard, TheFireWarmsOnlyCloseToHisBody) {
  SnowmanView& v = yard();
  const QRectF panel = controllers.back()->panel()->frame();  // 218.4 x 232.6
  const QRectF body = panel.adjusted(0.28 * 218.4, 0.06 * 232.6, -0.28 * 218.4, -0.06 * 232.6);
  // A 240-point fire's warm core starts 48 points in from its left edge, less 16.
  const QRectF near(body.right() - 33, panel.y(), 240, 240);
  // Measured from the body's right edge, the near fire's reach starts at -33 + 48 - 16 = -1, a
  // point inside him, and the far one's at -31 + 48 - 16 = 1, a point outside.
  const QRectF far(body.right() - 31, panel.y(), 240, 240);
  warmth = near;
  EXPECT_TRUE(v.isWarm(panel));
  warmth = far;
  EXPECT_FALSE(v.isWarm(panel));
  warmth.reset();
  EXPECT_FALSE(v.isWarm(panel));
}

TEST_F(SnowmanYard, PuddleSlushAndDripsFollowTheMelt) {
  SnowmanView& v = yard();
  const double u = 0.42;
  struct Case {
    double melt, puddleWidth, puddleHeight, puddleOpacity, slushWidth, slushHeight, slushOpacity, dripRate;
  };
  // The puddle is 190 + 368 × melt wide and 22 + 48 × melt high up to 420 by 52, reached at 0.625;
  // its opacity is 4 × melt, at most 1. The slush is 171 + 135 × melt wide, with opacity 2.5 ×
  // melt, at most 1. The melts 0.06 and 0.9 are the edges of the dripping range, and neither
  // drips.
  for (const Case& c :
       {Case{0.5, 374, 46, 1, 238.5, 55.92, 1, 0.65}, Case{0.05, 208.4, 24.4, 0.2, 177.75, 28.44, 0.125, 0},
        Case{0.06, 212.08, 24.88, 0.24, 179.1, 28.95, 0.15, 0}, Case{0.9, 420, 52, 1, 292.5, 87.95, 1, 0}}) {
    v.setMelt(c.melt);
    v.pose();
    EXPECT_NEAR(v.puddleLayer()->bounds().width(), c.puddleWidth * u, 1e-6) << c.melt;
    EXPECT_NEAR(v.puddleLayer()->bounds().height(), c.puddleHeight * u, 1e-6) << c.melt;
    EXPECT_NEAR(v.puddleLayer()->opacity(), c.puddleOpacity, 1e-9) << c.melt;
    EXPECT_NEAR(v.slushLayer()->bounds().width(), c.slushWidth * u, 0.01) << c.melt;
    EXPECT_NEAR(v.slushLayer()->bounds().height(), c.slushHeight * u, 0.01) << c.melt;
    EXPECT_NEAR(v.slushLayer()->opacity(), c.slushOpacity, 1e-9) << c.melt;
    EXPECT_NEAR(v.dripsLayer()->birthRate(), c.dripRate, 1e-9) << c.melt;
  }
  Workspace::shared().reportAppearance(true, false);
  // The same melt dripped at 0.65 in the first case, so the zero here comes from reduced motion.
  v.setMelt(0.5);
  v.pose();
  EXPECT_EQ(v.dripsLayer()->birthRate(), 0);
}

}  // namespace
}  // namespace bk::test
