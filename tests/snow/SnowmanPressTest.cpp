#include <gtest/gtest.h>

#include "SnowmanFixture.h"
#include "platform/Clock.h"
#include "snow/SnowmanFight.h"
#include "snow/SnowmanLayout.h"

namespace bk::test {
namespace {

using Mouse = Panel::MouseEvent;

// A snowman of two balls and three pieces placed where the tests want them.
Snowman smallSnowman() {
  Snowman s;
  SnowBall bottom{QUuid::createUuid(), 260, 140, 90, std::nullopt, 0};
  SnowBall top{QUuid::createUuid(), 260, 260, 60, bottom.id, 0};
  s.balls = {bottom, top};
  for (auto& p : s.pieces) p.placed = true, p.on = bottom.id, p.x = 260, p.y = 140;
  s.shape = 2;
  return s;
}

class SnowmanPresses : public SnowmanTest {
 protected:
  SnowmanView& yard() {
    if (controllers.empty()) {
      make();
      finishBuilding();
    }
    return controllers.back()->yard();
  }
  DecorationPanel& panel() { return *controllers.back()->panel(); }
  QPointF onScreen(QPointF yardPoint) {
    return panel().frame().topLeft() + SnowmanLayout(store->snowmanScale()).toView(yardPoint);
  }
  void send(Mouse::Type type, QPointF global) {
    panel().window().mouse.send(Mouse{type, 1, global - panel().frame().topLeft(), global, 1});
  }
  // Press at a yard point, move the pointer by `move` points, hold for `held` seconds, let go.
  void pressAndRelease(QPointF yardPoint, QPointF move, double held) {
    const QPointF at = onScreen(yardPoint);
    events.buttons = Events::leftButton;
    send(Mouse::Type::down, at);
    if (!move.isNull()) send(Mouse::Type::dragged, at + move);
    live(held);
    events.buttons = 0;
    send(Mouse::Type::up, at + move);
    live(0.5);  // the life tick finds the press over; a snowball lands 0.32 s after a click
  }
};

TEST_F(SnowmanPresses, HitTestsFollowPiecesBallsHisRingAndTheMound) {
  SnowmanView& v = yard();
  Snowman s = smallSnowman();
  // The tray pieces: a hat and a scarf stay unplaced.
  s.pieces[0].placed = false;
  s.pieces[1].placed = false;
  // Two overlapping placed pieces: the later one is hit.
  s.pieces[2].x = 400, s.pieces[2].y = 400;  // carrot
  s.pieces[3].x = 410, s.pieces[3].y = 400;  // smile
  v.setModel(s);
  const double u = SnowmanLayout(store->snowmanScale()).scale;

  ASSERT_NE(v.pieceUnder({405, 400}), nullptr);
  EXPECT_EQ(v.pieceUnder({405, 400})->kind, "smile");
  EXPECT_EQ(v.pieceUnder({365, 400})->kind, "carrot");  // only the carrot reaches this far left
  EXPECT_EQ(v.pieceUnder({310, 140})->kind, "arm");     // not the hat or scarf in the tray
  // The coal's box is 12 by 12 units, not half its picture.
  s.pieces = {s.pieces[6]};
  s.pieces[0].x = 100, s.pieces[0].y = 400;
  v.setModel(s);
  EXPECT_TRUE(v.pieceUnder({111.5, 411.5}));
  EXPECT_FALSE(v.pieceUnder({112.5, 400}));

  // Where the balls overlap the higher one is hit; the ring reaches 12 points beyond.
  EXPECT_EQ(v.ballUnder({260, 205})->id, s.balls[1].id);
  EXPECT_EQ(v.ballUnder({260, 60})->id, s.balls[0].id);
  EXPECT_FALSE(v.ballUnder({260 + 90 + 1, 140}));
  EXPECT_TRUE(v.nearHim({260 + 90 + 11 / u, 140}));
  EXPECT_FALSE(v.nearHim({260 + 90 + 13 / u, 140}));

  struct Case {
    QPointF at;
    std::optional<bool> under;
  };
  for (const Case& c : {Case{{260, 140}, true}, Case{{260 + 90 + 11 / u, 140}, true}, Case{{60, 5}, false},
                        Case{{10, 5}, std::nullopt}, Case{{260, -1}, std::nullopt}, Case{{450, 300}, std::nullopt}})
    EXPECT_EQ(v.under(c.at), c.under) << c.at.x() << "," << c.at.y();

  // A small mound setting tests as 0.35: 79.5 units either side of the middle.
  store->snowmanSnow.set(0.2);
  EXPECT_TRUE(v.onMound({260 - 79, 1}));
  EXPECT_FALSE(v.onMound({260 - 80, 1}));
  // With the mound off, a press there is nothing.
  store->snowmanMound.set(false);
  EXPECT_EQ(v.under({60, 5}), std::nullopt);
}

TEST_F(SnowmanPresses, AShortStillPressIsAClickALongerOrFartherOneDragsThePanel) {
  SnowmanView& v = yard();
  const SnowBall body = v.model().balls[0];
  const QPointF origin = panel().frame().topLeft();

  // Put down 1 point away within half a second: a click, a snowball thrown at him.
  pressAndRelease({body.x, body.y}, {1, 0}, 0.4);
  EXPECT_FALSE(v.press());
  EXPECT_EQ(v.fight().hits(), 1);
  EXPECT_EQ(panel().frame().topLeft(), origin + QPointF(1, 0));

  struct Case {
    QPointF move;
    double held;
  };
  for (const Case& c : {Case{{0, 0}, 0.85}, Case{{2, 0}, 0.1}, Case{{60, -30}, 0.3}}) {
    const QPointF before = panel().frame().topLeft();
    pressAndRelease({body.x, body.y}, c.move, c.held);
    EXPECT_EQ(v.fight().hits(), 1) << c.move.x() << " " << c.held;
    EXPECT_EQ(panel().frame().topLeft(), before + c.move);
  }
  // A drag on the first display's desktop is saved as his place.
  EXPECT_EQ(defaults->number("snowmanOriginX"), panel().frame().x());
  EXPECT_EQ(defaults->number("snowmanOriginY"), panel().frame().y());
}

TEST_F(SnowmanPresses, ATrayPieceAloneTakesNothingAndABuildLetsEveryPressThrough) {
  SnowmanView& v = yard();
  const QPointF origin = panel().frame().topLeft();
  // Over the tray, far above him, a tray piece waits unseen: nothing to press.
  Snowman s = v.model();
  s.pieces[0].placed = false;
  s.pieces[0].x = v.traySlot(s.pieces[0].kind).x(), s.pieces[0].y = v.traySlot(s.pieces[0].kind).y();
  v.setModel(s);
  const QPointF slot = v.traySlot(s.pieces[0].kind);
  EXPECT_FALSE(v.mouseDown(SnowmanLayout(store->snowmanScale()).toView(slot)));
  pressAndRelease(slot, {40, 0}, 0.2);
  EXPECT_EQ(panel().frame().topLeft(), origin);

  // During a build: nothing is pressed or dragged, and the panel takes no clicks.
  store->snowmanBuilds.set(store->snowmanBuilds() + 1);
  controllers.back()->refresh();
  live(5);
  ASSERT_TRUE(v.building());
  events.pointerAt = onScreen({v.model().balls[0].x, v.model().balls[0].y});
  events.pointerMoved.send(events.pointerAt);
  live(0.3);
  EXPECT_TRUE(panel().ignoresMouseEvents());
  EXPECT_FALSE(v.mouseDown(SnowmanLayout(store->snowmanScale()).toView({v.model().balls[0].x, v.model().balls[0].y})));
  pressAndRelease({v.model().balls[0].x, v.model().balls[0].y}, {40, 0}, 0.2);
  EXPECT_EQ(panel().frame().topLeft(), origin);
  EXPECT_EQ(v.fight().hits(), 0);
}

TEST_F(SnowmanPresses, PiecesLetGoInTheirOrder) {
  SnowmanView& v = yard();
  std::map<QString, std::vector<double>> levels;
  for (const auto& p : v.model().pieces) levels[p.kind + (p.flipped ? "~" : "")].push_back(v.letsGo(p));
  EXPECT_EQ(levels["arm~"], std::vector<double>{0.22});
  EXPECT_EQ(levels["arm"], std::vector<double>{0.3});
  EXPECT_EQ(levels["carrot"], std::vector<double>{0.37});
  EXPECT_EQ(levels["smile"], std::vector<double>{0.48});
  EXPECT_EQ(levels["scarf"], std::vector<double>{0.62});
  EXPECT_EQ(levels["hat"], std::vector<double>{0.7});
  // Three buttons on his body, two eyes on his head, each in model order.
  const std::vector<double> coals = levels["coal"];
  ASSERT_EQ(coals.size(), 5u);
  EXPECT_DOUBLE_EQ(coals[0], 0.52);
  EXPECT_DOUBLE_EQ(coals[1], 0.545);
  EXPECT_DOUBLE_EQ(coals[2], 0.57);
  EXPECT_DOUBLE_EQ(coals[3], 0.42);
  EXPECT_DOUBLE_EQ(coals[4], 0.45);
  // A coal on no ball is a button; one not placed at all lets go at 0.52.
  Snowman s = v.model();
  s.pieces[3].on.reset();
  s.pieces[5].placed = false;
  v.setModel(s);
  EXPECT_DOUBLE_EQ(v.letsGo(s.pieces[3]), 0.52);
  EXPECT_DOUBLE_EQ(v.letsGo(s.pieces[4]), 0.545);
  EXPECT_DOUBLE_EQ(v.letsGo(s.pieces[5]), 0.52);
}

TEST_F(SnowmanPresses, ThePanelsInputShapeCoversOnlyHimAndAShownMound) {
  SnowmanView& v = yard();
  v.setModel(smallSnowman());
  v.draw(false);
  const auto& region = panel().window().inputRegion();
  ASSERT_TRUE(region);
  const SnowmanLayout L(store->snowmanScale());
  const double height = panel().frame().height();
  const auto takes = [&](QPointF yardPoint) {
    const QPointF p = L.toView(yardPoint);
    const QPoint down(int(p.x()), int(height - p.y()));
    return std::any_of(region->begin(), region->end(), [&](const QRect& r) { return r.contains(down); });
  };
  const double u = L.scale;
  EXPECT_TRUE(takes({260, 140}));
  EXPECT_TRUE(takes({260 + 90 + 10 / u, 140}));   // inside the ring
  EXPECT_FALSE(takes({260 + 90 + 15 / u, 140}));  // a little beyond it
  EXPECT_TRUE(takes({60, 5}));                    // the mound
  EXPECT_FALSE(takes({10, 5}));
  EXPECT_FALSE(takes({480, 400}));

  store->snowmanMound.set(false);
  controllers.back()->refresh();
  EXPECT_FALSE(takes({60, 5}));
  EXPECT_TRUE(takes({260, 140}));
}

}  // namespace
}  // namespace bk::test
