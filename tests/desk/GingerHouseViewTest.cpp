/*
 * Checks how the house is drawn and how it moves: its pictures, plaque, window light and smoke,
 * and the visits that follow a knock. The view reads its settings when it is made and again in
 * sync(), so a change made between the two shows after that call. A visit starts in knock() and is
 * ended by a later call on the run loop, which the tests move on with RunLoop::advance(). Places
 * and sizes follow from the side of the square, with y running upwards.
 */
#include "desk/GingerHouseView.h"

#include <QPainter>

#include "DeskFixture.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"

namespace bk {
namespace {

class GingerHouseViewTest : public test::DeskTest {
 protected:
  void makeView(double side = 360) {
    view = std::make_unique<GingerHouseView>(*store);
    view->setSize({side, side});
  }
  // The view was made on the store, so it goes first, before the base class takes the fixture
  // down.
  void TearDown() override {
    view.reset();
    DeskTest::TearDown();
  }
  std::unique_ptr<GingerHouseView> view;
};

// The still pictures are held only where they draw, the glow window by window: laid back
// whole over their squares, the house looks the same, at every size and scale.
TEST_F(GingerHouseViewTest, PicturesHeldWhereTheyDrawLookLikeTheWholeOnes) {
  for (const double side : {300.0, 430.0}) {
    makeView(side);
    ASSERT_FALSE(view->lit()->isHidden());
    struct Piece {
      std::shared_ptr<Layer> layer;
      QRectF square;  // where the whole picture lies
    };
    std::vector<Piece> pieces;
    // Picks the visible still pictures that belong over the whole square. Hidden, empty and fully
    // clear layers add nothing to the image, and the left cane has a place of its own.
    for (const auto& l : view->layer()->sublayers())
      if (!l->contents().isNull() && !l->isHidden() && l->opacity() > 0 && l != view->leftCane())
        pieces.push_back({l, QRectF(0, 0, side, side)});
    // The door's whole picture starts left of and below the origin its frame is measured from: at
    // a side of 300, at (-135.42, -65.01).
    pieces.push_back({view->door(), QRectF(-0.4514 * side, -0.2167 * side, side, side)});
    EXPECT_GE(pieces.size(), 10u);  // the wall, the glow's three windows, roof, door and trimmings
    for (const double scale : {1.0, 2.0}) {
      const QImage cut = renderImage(*view->layer(), scale);
      std::vector<std::pair<QImage, QRectF>> undo;
      for (const Piece& p : pieces) {
        Layer& l = *p.layer;
        // The picture must have exactly its frame's size, because it is copied below without
        // scaling.
        ASSERT_EQ(l.contents().size(), l.frame().size().toSize());  // held at the size drawn
        QImage whole(QSize{int(side), int(side)}, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        // Turns a frame measured upwards into an image position measured downwards. In a square of
        // 300 at the origin, a frame at (30, 40) and 50 high ends at 90, so its picture is drawn
        // at (30, 210).
        const QPointF at(l.frame().x() - p.square.x(), side - (l.frame().bottom() - p.square.y()));
        // The unnamed painter is gone at the end of this statement, so the image is finished
        // before it is handed to the layer.
        QPainter(&whole).drawImage(at, l.contents());
        undo.push_back({l.contents(), l.frame()});
        l.setContents(whole);
        l.setFrame(p.square);
      }
      const QImage whole = renderImage(*view->layer(), scale);
      // Puts the cut pictures back before the next scale; otherwise the second round would compare
      // whole pictures with themselves. `undo` has the same order as `pieces`.
      for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].layer->setContents(undo[i].first);
        pieces[i].layer->setFrame(undo[i].second);
      }
      ASSERT_EQ(cut.size(), whole.size());
      EXPECT_LE(test::largestDifference(cut, whole), 2) << side << " at " << scale;  // a rounding step
    }
  }
}

TEST_F(GingerHouseViewTest, PlaqueNameIsTrimmedAndCut) {
  struct Case {
    QString stored, shown;
  };
  // Spaces go before the cut: cutting first would leave "The Ging" of the second name. Each tree
  // takes two UTF-16 units but counts as one letter, so "Café " and five trees make ten, and the x
  // is dropped. Tags are kept as plain text.
  for (const Case& c : {Case{"Home", "Home"}, Case{"  The Gingerbreads  ", "The Ginger"}, Case{"   ", ""},
                        Case{"\tSnug\t", "Snug"}, Case{"<b>Hi</b>", "<b>Hi</b>"},
                        Case{QString::fromUtf8("Caf\u00e9 \U0001F384\U0001F384\U0001F384\U0001F384\U0001F384x"),
                             QString::fromUtf8("Caf\u00e9 \U0001F384\U0001F384\U0001F384\U0001F384\U0001F384")}}) {
    EXPECT_EQ(GingerHouseView::plaqueName(c.stored), c.shown) << c.stored.toStdString();
  }
}

TEST_F(GingerHouseViewTest, ThePlaqueShowsTheNameAndShrinksALongOne) {
  store->houseName.set("Hi");
  makeView();
  EXPECT_FALSE(view->sign()->isHidden());
  EXPECT_EQ(view->sign()->string(), "Hi");
  EXPECT_NEAR(view->sign()->fontSize(), 0.057 * 360, 1e-9);  // a short name keeps the full size
  EXPECT_NEAR(view->sign()->frame().center().x(), 180, 1e-9);
  EXPECT_NEAR(view->sign()->frame().center().y(), 0.555 * 360, 1e-9);
  // Ten of the widest letters, the most a plaque can show, do not fit at the full 20.52 points.
  store->houseName.set("WWWWWWWWWW");
  view->sync();
  EXPECT_LT(view->sign()->fontSize(), 0.057 * 360);
  store->houseName.set("   ");
  view->sync();
  EXPECT_TRUE(view->sign()->isHidden());
  // A real name again, so that the switched-off plaque is the one reason left for the sign to be
  // hidden.
  store->houseName.set("Home");
  store->housePlaque.set(false);
  view->sync();
  EXPECT_TRUE(view->sign()->isHidden());
}

TEST_F(GingerHouseViewTest, APartyBlinksOnceThenTheWindowsFlicker) {
  makeView();
  EXPECT_TRUE(view->lit()->animationForKey("flicker"));
  store->morningParty.set(true);
  view->sync();
  auto blink = view->lit()->animationForKey("party");
  ASSERT_TRUE(blink);
  EXPECT_DOUBLE_EQ(blink->duration, 0.42);
  EXPECT_DOUBLE_EQ(blink->repeatCount, 14);
  // Removing the blink by hand stands for its having run out. The party is still on at the next
  // sync(), so the view must remember that it has already blinked.
  view->lit()->removeAnimationForKey("party");
  view->sync();
  EXPECT_FALSE(view->lit()->animationForKey("party"));  // once per start of a party
}

TEST_F(GingerHouseViewTest, ReducedMotionStopsFlickerAndSmoke) {
  makeView();
  EXPECT_EQ(view->smoke()->birthRate(), 1);
  EXPECT_EQ(view->smoke()->emitterPosition(), QPointF(0.628 * 360, 0.775 * 360));
  reduceMotion(true);
  view->sync();
  EXPECT_EQ(view->smoke()->birthRate(), 0);
  EXPECT_FALSE(view->lit()->animationForKey("flicker"));
  reduceMotion(false);
  view->sync();
  EXPECT_EQ(view->smoke()->birthRate(), 1);
  EXPECT_TRUE(view->lit()->animationForKey("flicker"));
}

TEST_F(GingerHouseViewTest, KnockSpotAndPicturesFollowTheSize) {
  // The spot is the hinge's size plus 10 points each way, which keeps the door easy to hit on a
  // small house: at 300 the hinge is 30 by 45 and the spot 40 by 55.
  const std::pair<double, QSizeF> sizes[] = {{300, {40, 55}}, {360, {46, 64}}, {430, {53, 74.5}}};
  for (const auto& [side, spot] : sizes) {
    makeView(side);
    EXPECT_NEAR(view->knockSpot().width(), spot.width(), 1e-9);
    EXPECT_NEAR(view->knockSpot().height(), spot.height(), 1e-9);
    EXPECT_NEAR(view->knockSpot().center().x(), 0.5014 * side, 1e-9);
    EXPECT_EQ(view->hinge()->bounds().size(), QSizeF(0.1 * side, 0.15 * side));
    EXPECT_NEAR(view->leftCane()->position().x(), 74.2 * side / 400, 1e-9);
  }
}

// The visits come in the order errand (or family), family, snow family, and end on time.
TEST_F(GingerHouseViewTest, KnocksBringVisitsInTurn) {
  struct Case {
    HouseSize size;
    bool canes, still;
    std::vector<std::pair<GingerHouseView::Visit, double>> visits;
    QString snowDad;
  };
  using V = GingerHouseView::Visit;
  // Without canes there is no errand, so the family comes twice before the snow family. With
  // reduced motion each visit has the same short form. The large house uses the plain snow dad,
  // the other two the bold one.
  const Case cases[] = {
      {HouseSize::medium,
       true,
       false,
       {{V::caneErrand, 14}, {V::family, 6}, {V::snowFamily, 6}, {V::caneErrand, 14}},
       "snow_dad_bold"},
      {HouseSize::large, false, false, {{V::family, 6}, {V::family, 6}, {V::snowFamily, 6}}, "snow_dad"},
      {HouseSize::small, true, true, {{V::reduced, 2.6}, {V::reduced, 2.6}, {V::reduced, 2.6}}, "snow_dad_bold"},
  };
  for (const Case& c : cases) {
    store->houseSize.set(c.size);
    store->houseCanes.set(c.canes);
    reduceMotion(c.still);
    // A new view starts the turns from the beginning, so one case does not shift the visits of the
    // next.
    makeView();
    for (std::size_t i = 0; i < c.visits.size(); ++i) {
      SCOPED_TRACE(i);
      const auto [kind, length] = c.visits[i];
      view->knock();
      EXPECT_EQ(view->lastVisit(), kind);
      // The third knock brings the snow family, and its picture is used in the reduced form too,
      // although the kind of visit does not tell.
      if (i == 2) {
        EXPECT_EQ(view->dadPicture(), c.snowDad);
      }
      EXPECT_FALSE(view->room()->isHidden());
      // This knock must neither start the visit over nor use up a turn: the first would make it
      // end late, the second would put the next kind out of order.
      view->knock();  // ignored while it plays
      // The visit still runs at its stated length and is over 0.06 seconds later, which pins its
      // end from both sides.
      RunLoop::advance(length);
      EXPECT_TRUE(view->isVisiting());
      RunLoop::advance(0.06);
      EXPECT_FALSE(view->isVisiting());
      EXPECT_TRUE(view->room()->isHidden());
      EXPECT_FALSE(view->dad()->hasAnimations());
    }
  }
}

TEST_F(GingerHouseViewTest, AResizeEndsAVisitAndItsStaleEndDoesNothing) {
  makeView();
  view->knock();
  RunLoop::advance(2);
  // The resize comes 2 seconds into a 14-second errand. It has to take the cane's animation away
  // as well, and put the cane at its resting place for the new side, x = 79.765.
  view->setSize({430, 430});
  EXPECT_FALSE(view->isVisiting());
  EXPECT_FALSE(view->leftCane()->animationForKey("visit"));
  EXPECT_NEAR(view->leftCane()->position().x(), 74.2 * 430 / 400, 1e-9);
  // Brings the time to 10 seconds, so the second visit runs from 10 to 16 and the first one's old
  // end, at 14, falls inside it.
  RunLoop::advance(8);
  view->knock();          // the next visit, ending at 16 s
  RunLoop::advance(4.1);  // past the first visit's end at 14 s: its stale call must not end this one
  EXPECT_TRUE(view->isVisiting());
}

}  // namespace
}  // namespace bk
