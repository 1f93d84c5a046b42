#include <gtest/gtest.h>

#include "LayerHostTestSupport.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/StillBitmap.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

class StillBitmapTest : public LayerHostTest {};

// A subtree's bitmap is made on its second redraw in one stillness, at one place and
// strength: not on another area of the frame that first drew it, nor once it moved, faded or
// stirred; a group drawn whole anyway makes it at once.
TEST(StillBitmap, IsWantedOnlyOnASecondRedrawOfTheSameDrawingInALaterFrame) {
  const Transform3D here = Transform3D::translation(10, 20), there = Transform3D::translation(11, 20);
  struct Redraw {
    std::uint64_t since;
    const Transform3D* world;
    double alpha;
    std::uint64_t frame;
    bool atOnce, wanted;
  };
  const Redraw redraws[] = {
      {5, &here, 1, 8, false, false},    // the first
      {5, &here, 1, 8, false, false},    // another area of the same frame
      {5, &here, 1, 9, false, true},     // the next frame
      {5, &there, 1, 10, false, false},  // moved: a first redraw again
      {5, &there, 0.5, 11, false, false}, {6, &there, 0.5, 12, false, false},
      {6, &there, 0.5, 12, true, true},  // drawn whole anyway
      {6, &there, 0.5, 13, false, true},
  };
  StillBitmap still;
  for (const Redraw& r : redraws)
    EXPECT_EQ(still.wanted(r.since, *r.world, r.alpha, r.frame, r.atOnce), r.wanted) << "frame " << r.frame;
  still.begin(QRect(0, 0, 4, 3), 6, there, 0.5);
  EXPECT_FALSE(still.holds(6, there, 0.5));  // not drawn yet
  still.drawnTo(3);
  EXPECT_TRUE(still.holds(6, there, 0.5));
  EXPECT_FALSE(still.holds(6, here, 0.5));
  EXPECT_FALSE(still.wanted(7, there, 0.5, 14, false));
  EXPECT_TRUE(still.image().isNull());  // let go once it no longer holds the drawing
}

// A still group fading away as one (a card put away) is drawn once and then laid at each
// frame's opacity, from the fade's first frame; a change inside it draws it again. Every
// frame is the tree drawn afresh.
TEST_F(StillBitmapTest, AStillGroupFadingAsOneIsDrawnOnceAndLaidAtEachOpacity) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto card = Layer::make();
  card->setFrame({40, 30, 200, 140});
  auto face = CountingLayer::make();
  face->setFrame({0, 0, 120, 100});
  auto corner = box({100, 60, 90, 70}, QColor(200, 40, 40));
  card->addSublayer(face);
  card->addSublayer(corner);
  root->addSublayer(card);
  host.setRootLayer(root);
  for (int frame = 0; frame < 3; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  // Drawings of the face by the host's frames (a fresh drawing to compare with draws it too).
  Transaction::animate(0.5, [&] { card->setOpacity(0); });
  EXPECT_EQ(framesDrawing(host, *root, *face, 8), 1);
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(40, 160, 60)); });
  EXPECT_GE(framesDrawing(host, *root, *face, 4), 1);
}

// A holder fading one rasterized layer (a glowing greeting) lays that layer's bitmap at each
// opacity: no bitmap of the group, offscreen or kept, is made for the fade. Either way the
// group fades as one: where its parts overlap only the upper one shows through.
TEST_F(StillBitmapTest, AHolderFadingOneRasterizedLayerLaysItsBitmapAtEachOpacity) {
  for (const bool rasterized : {true, false}) {
    SCOPED_TRACE(rasterized ? "rasterized" : "drawn as a group");
    LayerHost host({300, 200}, 2);
    auto root = canvas(300, 200);
    auto holder = canvas(300, 200);
    auto glow = Layer::make();
    glow->setFrame({40, 30, 200, 140});
    glow->setShadowOpacity(0.5);
    glow->setShadowRadius(6);
    glow->setShouldRasterize(rasterized);
    glow->setRasterizationScale(2);
    auto face = CountingLayer::make();
    face->setFrame({0, 0, 120, 100});
    glow->addSublayer(face);
    glow->addSublayer(box({60, 40, 100, 80}, Qt::red));
    holder->addSublayer(glow);
    root->addSublayer(holder);
    host.setRootLayer(root);
    framesDrawing(host, *root, *face, 3);
    KeptBitmaps::shared().clear();

    Transaction::animate(0.5, [&] { holder->setOpacity(0.2); });
    int drawn = 0;
    long long stillBytes = 0;  // the most kept in a frame of the fade
    for (int frame = 0; frame < 20; ++frame) {
      drawn += framesDrawing(host, *root, *face, 1);
      stillBytes = std::max(stillBytes, host.stillBitmapBytes());
    }
    if (rasterized) {
      EXPECT_EQ(drawn, 0);
      EXPECT_EQ(stillBytes, 0);
      EXPECT_TRUE(KeptBitmaps::shared().scratch.empty());
    }
    const QColor overlap = at(host.image(), 40 + 90, 30 + 70, 2);  // premultiplied: the red at 0.2
    EXPECT_NEAR(overlap.alpha(), 51, 2);
    EXPECT_NEAR(overlap.red(), 51, 2);
    EXPECT_LT(overlap.blue(), 3);
  }
}

// That bitmap made ahead while the group rests, a band of rows a call: the fade's first
// frame draws nothing of it, and every frame is the tree drawn afresh, a door turned in depth
// across the bands' edges too. A change between the bands starts the bitmap over; one after
// it is whole has the fade draw the group again.
TEST_F(StillBitmapTest, AFadeBitmapMadeAheadInBandsIsLaidFromTheFadesFirstFrame) {
  LayerHost host({1200, 900}, 1);
  auto root = canvas(1200, 900);
  auto card = Layer::make();
  card->setFrame({100, 50, 1000, 800});
  card->setSublayerTransform(Transform3D::perspective(-1.0 / 2000));
  auto face = CountingLayer::make();
  face->setFrame({0, 0, 500, 700});
  auto corner = box({600, 500, 300, 250}, QColor(200, 40, 40));
  auto door = picture({520, 40, 400, 700});
  door->setTransform(Transform3D::rotation(0.7, 0, 1, 0));
  for (const auto& l : {std::shared_ptr<Layer>(face), corner, door}) card->addSublayer(l);
  root->addSublayer(card);
  host.setRootLayer(root);
  framesDrawing(host, *root, *face, 3);
  ASSERT_FALSE(card->keepBitmapAhead());  // one band of several
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(40, 160, 60)); });
  EXPECT_FALSE(card->keepBitmapAhead());  // not painted yet
  framesDrawing(host, *root, *face, 1);
  int calls = 1;
  while (!card->keepBitmapAhead()) ASSERT_LT(++calls, 20);
  EXPECT_GE(calls, 3);
  EXPECT_TRUE(card->keepBitmapAhead());  // kept whole

  Transaction::animate(0.5, [&] { card->setOpacity(0.2); });
  EXPECT_EQ(framesDrawing(host, *root, *face, 8), 0);

  framesDrawing(host, *root, *face, 8);  // to the fade's end
  Transaction::withoutActions([&] { card->setOpacity(1); });
  framesDrawing(host, *root, *face, 3);
  calls = 1;
  while (!card->keepBitmapAhead()) ASSERT_LT(++calls, 20);
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(200, 160, 40)); });
  Transaction::animate(0.5, [&] { card->setOpacity(0.2); });
  EXPECT_GE(framesDrawing(host, *root, *face, 8), 1);
}

TEST_F(StillBitmapTest, AStillSubtreeIsDrawnOnceMoreAndThenComposited) {
  LayerHost host({300, 200}, 2);
  auto root = canvas(300, 200);
  auto group = canvas(300, 200);
  auto still = CountingLayer::make();
  still->setFrame({50, 50, 200, 100});
  group->addSublayer(still);
  group->addSublayer(picture({40, 40, 100, 100}));
  root->addSublayer(group);
  auto dot = box({140, 90, 20, 20}, Qt::red);  // over the still drawing
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  // Frames in which it was drawn (a frame painted in bands draws it once a band).
  int framesDrawn = 0;
  auto frame = [&] {
    const int before = still->draws;
    host.update();
    framesDrawn += still->draws > before;
  };
  frame();
  for (int k = 0; k < 30; ++k) {
    RunLoop::advance(1.0 / 30);
    frame();
  }
  // The first paint, one while it might still change, one drawn as it is, one into its bitmap.
  EXPECT_LE(framesDrawn, 4);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);

  // A move of the still part draws it again where it now is, then it settles into a bitmap anew.
  group->setPosition({160, 110});
  for (int k = 0; k < 10; ++k) {
    RunLoop::advance(1.0 / 30);
    frame();
  }
  EXPECT_LE(framesDrawn, 8);
  EXPECT_LE(worstDifference(host, *root), 2);

  // A change inside it is shown.
  still->setOpacity(0.5);
  RunLoop::advance(1.0 / 30);
  host.update();
  EXPECT_LE(worstDifference(host, *root), 2);

  // Carried by an animation of the layer holding it, it is drawn where it is carried.
  auto slide = BasicAnimation::make("position");
  slide->fromValue = QPointF(160, 110);
  slide->toValue = QPointF(120, 90);
  slide->duration = 0.5;
  group->addAnimation(slide, "slide");
  for (int frame = 0; frame < 8; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    ASSERT_LE(worstDifference(host, *root), 2) << frame;
  }
}

// A panel drawn whole again (shown anew, resized) draws its still subtrees once more; a
// bitmap of one is made only when it is drawn yet again, so one never redrawn keeps none.
TEST_F(StillBitmapTest, AStillSubtreeDrawnOnlyOnceKeepsNoBitmap) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto group = canvas(140, 140);
  group->setPosition({90, 90});
  auto still = CountingLayer::make();
  still->setFrame({10, 10, 100, 100});
  group->addSublayer(still);
  group->addSublayer(picture({20, 20, 100, 100}));
  root->addSublayer(group);
  auto dot = box({250, 90, 20, 20}, Qt::red);  // away from it
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  host.update();
  run(10);
  host.setSize({300, 200}, 1);
  run(10);
  EXPECT_EQ(still->draws, 2);
  EXPECT_EQ(host.stillBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);

  host.setSize({300, 200}, 1);
  run(10);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  const int drawn = still->draws;
  host.setSize({300, 200}, 1);
  run(1);
  EXPECT_EQ(still->draws, drawn);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A picture kept as a bitmap of its own and turned on a bare holder (a photo on its peg)
// redrawn in slivers under a twinkle: drawn straight from its bitmap until the slivers have
// covered as much as a bitmap at the host's pixels would, and the holder keeps none of the same.
TEST_F(StillBitmapTest, ATurnedPictureIsKeptAtTheHostsPixelsOnlyOnceSliversAddUpToIt) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto holder = Layer::make();
  holder->setFrame({100, 50, 100, 100});
  holder->setValue("transform.rotation.z", 0.05);
  auto body = canvas(100, 100);
  body->setShouldRasterize(true);
  body->addSublayer(picture({0, 0, 100, 100}));
  body->addSublayer(box({20, 20, 30, 30}, Qt::blue));
  holder->addSublayer(body);
  root->addSublayer(holder);
  auto dot = box({105, 135, 10, 10}, Qt::red);  // over a corner of it
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
      ASSERT_LE(worstDifference(host, *root), 2) << frame;
    }
  };
  host.update();
  run(20);  // slivers of about 14 x 14 pixels: a fifth of its area
  EXPECT_EQ(host.stillBitmapBytes(), 0);
  run(100);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LT(host.stillBitmapBytes(), 2 * 4 * 120 * 120);  // one bitmap, not the holder's as well
}

// Once a group is composited from its own bitmap, the bitmaps its layers made while a twinkle
// inside it kept it changing are let go.
TEST_F(StillBitmapTest, AGroupDrawnFromItsBitmapKeepsNoneOfItsLayers) {
  LayerHost host({200, 200}, 1);
  auto root = canvas(200, 200);
  auto group = canvas(120, 120);
  auto still = CountingLayer::make();
  still->setFrame({10, 10, 100, 100});
  group->addSublayer(still);
  auto dot = box({40, 40, 20, 20}, Qt::red);
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  group->addSublayer(dot);
  root->addSublayer(group);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  host.update();
  run(30);
  const long long layerOnly = host.stillBitmapBytes();
  EXPECT_GT(layerOnly, 0);  // the drawing under the twinkle
  dot->removeAllAnimations();
  run(3);
  for (int repaint = 0; repaint < 2; ++repaint) {
    host.setSize({200, 200}, 1);
    run(1);
  }
  // The group's bitmap alone: about as large as its drawing's.
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LE(host.stillBitmapBytes(), layerOnly * 5 / 4);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A picture of a square, mostly clear, exchanged at a high-density scale for the part it draws
// (a smaller bitmap, at an offset, carrying the screen's pixel ratio): the frames painted about
// a twinkle over it, and the still bitmap of the group holding it, show it as the whole did.
TEST_F(StillBitmapTest, APictureExchangedForItsDrawnPartLooksAsTheWholeOne) {
  QImage whole(200, 200, QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  {
    QPainter g(&whole);
    g.fillRect(QRect(60, 80, 80, 90), QColor(150, 90, 40));
    g.fillRect(QRect(70, 100, 20, 20), QColor(250, 240, 180));
  }
  whole.setDevicePixelRatio(2);
  const QRect drawn(60, 80, 80, 90);
  QImage part = whole.copy(drawn);
  part.setDevicePixelRatio(2);
  // Shares of the square from its bottom left, and the same part in the layers' points.
  const QRectF share(0.3, 0.15, 0.4, 0.45);
  const QRectF square(20, 10, 100, 100);
  const QRectF placed(square.x() + share.x() * 100, square.y() + share.y() * 100, 40, 45);

  auto scene = [&](std::shared_ptr<Layer>& wall) {
    auto root = canvas(160, 120);
    auto house = canvas(160, 120);
    wall = Layer::make();
    wall->setFrame(square);
    wall->setContents(whole);
    house->addSublayer(wall);
    house->addSublayer(box({60, 20, 30, 6}, QColor(240, 240, 250)));  // a trim on the wall
    root->addSublayer(house);
    auto glow = box({52, 32, 12, 12}, QColor(255, 200, 90));  // a window's flicker over the wall
    glow->addAnimation(twinkle(0.5, 0), "twinkle");
    root->addSublayer(glow);
    return root;
  };
  std::shared_ptr<Layer> wall, reference;
  auto root = scene(wall);
  auto expected = scene(reference);
  Transaction::withoutActions([&] {
    reference->setContentsRect(share);
    reference->setFrame(placed);
  });
  LayerHost host({160, 120}, 2);
  host.setRootLayer(root);
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  Transaction::withoutActions([&] {
    wall->setContents(part);
    wall->setFrame(placed);
  });
  for (int frame = 0; frame < 40; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    const QImage fresh = renderImage(*expected, 2, {.modelOnly = false, .mediaTime = Clock::media()});
    ASSERT_LE(largestDifference(host.image(), fresh), 2) << frame;
  }
  EXPECT_GT(host.stillBitmapBytes(), 0);  // the house composited from its bitmap
  // Drawn on its own, the part is where the square drew it too.
  EXPECT_LE(largestDifference(renderImage(*root, 2, {.modelOnly = false, .mediaTime = Clock::media()}),
                              renderImage(*expected, 2, {.modelOnly = false, .mediaTime = Clock::media()})),
            2);
}

// A lone picture laid at its own size under a twinkle is composited from its own pixels, not a
// copy of them; one drawn scaled keeps a bitmap of how it lies. Both look as drawn afresh.
TEST_F(StillBitmapTest, OnlyAPictureDrawnScaledKeepsAStillBitmap) {
  QImage art(64, 48, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter(&art).fillRect(QRect(8, 4, 40, 30), QColor(30, 120, 60));
  for (const double side : {64.0, 100.0}) {
    LayerHost host({200, 150}, 1);
    auto root = canvas(200, 150);
    auto picture = Layer::make();
    picture->setFrame({20, 30, side, side * 0.75});
    picture->setContents(art);
    root->addSublayer(picture);
    auto dot = box({40, 50, 12, 12}, QColor(255, 210, 80));
    dot->addAnimation(twinkle(0.6, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    for (int frame = 0; frame < 30; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
    EXPECT_EQ(host.stillBitmapBytes() > 0, side != 64) << side;
    EXPECT_LE(worstDifference(host, *root), 2) << side;
  }
}

}  // namespace
}  // namespace bk::test
