#include "SantaFixture.h"
#include "platform/layers/EmitterLayer.h"
#include "runtime/Art.h"
#include "sky/SantaPresent.h"

namespace bk {
namespace {

class SantaPresentTest : public test::SantaTest {
 protected:
  // A present at side 40 placed with its panel's origin at (100, 100), counting its ends.
  std::shared_ptr<SantaPresent> present(const char* paper = "holly") {
    auto p = SantaPresent::make(paper, 40, SantaController::dockLevel());
    p->panel->setFrameOrigin({100, 100});
    p->panel->orderFront();
    p->onGone = [this](SantaPresent&) { ++gone; };
    return p;
  }
  bool clickableAt(SantaPresent& p, QPointF at) {
    events.pointerAt = at;
    SantaPresent::pointerMoved();
    return !p.panel->ignoresMouseEvents();
  }
  int gone = 0;
};

TEST_F(SantaPresentTest, SizesAtSide40) {
  auto p = present();
  EXPECT_EQ(p->panel->frame().size(), QSizeF(96, 112));
  EXPECT_NEAR(p->box->frame().width(), 42.25, 0.01);
  EXPECT_NEAR(p->box->frame().height(), 44.21, 0.01);
  EXPECT_EQ(p->box->frame().y(), 6);
  EXPECT_EQ(p->lid->frame(), p->box->frame());
  EXPECT_NEAR(p->giftRect.width(), 0.88 * 42.25, 0.01);
}

// The papers' files are ten times a landed present's size: each present holds its pictures
// at the size they show, so the next one of its paper reads no file.
TEST_F(SantaPresentTest, HoldsItsPicturesAtTheSizeTheyShow) {
  for (const char* paper : {"holly", "coal"}) {
    auto first = present(paper);
    const int read = Art::filesRead();
    auto again = present(paper);
    EXPECT_EQ(Art::filesRead(), read) << paper;
    for (const auto& layer : {again->box, again->lid}) {
      if (layer->contents().isNull()) continue;  // coal has no lid
      EXPECT_LE(layer->contents().width(), std::ceil(layer->bounds().width())) << paper;
      EXPECT_LE(layer->contents().height(), std::ceil(layer->bounds().height())) << paper;
    }
    EXPECT_FALSE(again->box->contents().isNull()) << paper;
  }
}

TEST_F(SantaPresentTest, TakesClicksOnlyOverTheLowerMiddleOfTheBox) {
  auto p = present();
  const QRectF box = p->box->frame().translated(100, 100);
  EXPECT_TRUE(SantaPresent::watching());
  struct Case {
    QPointF at;
    bool clickable;
  } cases[] = {
      {box.center() - QPointF(0, 0.2 * box.height()), true},
      {QPointF(box.center().x(), box.bottom() - 0.05 * box.height()), false},  // the top 12 %
      {QPointF(box.left() + 0.03 * box.width(), box.center().y()), false},     // the outer 6 %
      {QPointF(box.right() - 0.03 * box.width(), box.center().y()), false},
      {QPointF(105, 105), false},                    // elsewhere in the panel
      {QPointF(box.center().x(), box.top()), true},  // the bottom edge counts
  };
  for (const auto& c : cases) EXPECT_EQ(clickableAt(*p, c.at), c.clickable) << c.at.x() << "," << c.at.y();
  // A click opens it; a present that is going turns click-through at the next pointer event.
  ASSERT_TRUE(clickableAt(*p, box.center()));
  Panel::MouseEvent down{Panel::MouseEvent::Type::down};
  p->panel->window().mouse.send(down);
  EXPECT_TRUE(p->going);
  EXPECT_FALSE(clickableAt(*p, box.center()));
}

TEST_F(SantaPresentTest, OpeningDustingOffAndFadingEachEndAtTheirTimes) {
  struct Case {
    const char* paper;
    bool open;
    double gone;
  } cases[] = {{"plum", true, 1.52}, {"plum", false, 1.4}, {"coal", true, 0.9}, {"coal", false, 0.9}};
  for (const auto& c : cases) {
    gone = 0;
    auto p = present(c.paper);
    c.open ? p->open() : p->fadeAway();
    EXPECT_TRUE(p->going);
    EXPECT_EQ(p->lid->animationForKey("pop") != nullptr, c.open && QString(c.paper) != "coal") << c.paper;
    EXPECT_EQ(p->box->animationForKey("shake") != nullptr, QString(c.paper) == "coal");
    p->open();  // nothing more
    p->fadeAway();
    RunLoop::advance(c.gone - 0.03);
    EXPECT_EQ(gone, 0) << c.paper << c.open;
    RunLoop::advance(0.06);
    EXPECT_EQ(gone, 1) << c.paper << c.open;
    EXPECT_FALSE(p->panel->isVisible());
    p->remove();  // a second removal ends nothing
    EXPECT_EQ(gone, 1);
  }
}

TEST_F(SantaPresentTest, BurstPulsesAndDelayedStepsFindAGonePresentGone) {
  auto p = present();
  p->popOpen(6);
  p->fadeAway(60);
  p->open();
  EXPECT_EQ(std::get<double>(p->sparkles->value("emitterCells.burst.birthRate")), 110);
  RunLoop::advance(0.25);
  EXPECT_EQ(std::get<double>(p->sparkles->value("emitterCells.burst.birthRate")), 0);
  std::weak_ptr<SantaPresent> weak = p;
  RunLoop::advance(1.4);
  EXPECT_EQ(gone, 1);
  p.reset();
  EXPECT_TRUE(weak.expired());
  RunLoop::advance(60);  // the pending open and fade find nothing
  EXPECT_EQ(gone, 1);
  // The watch goes with the next pointer event after the last present.
  EXPECT_TRUE(SantaPresent::watching());
  SantaPresent::pointerMoved();
  EXPECT_FALSE(SantaPresent::watching());
}

TEST_F(SantaPresentTest, ReduceMotionKeepsTheLidAndCoalStillButNotTheTimes) {
  reduceMotion(true);
  auto gift = present("frost"), coal = present("coal");
  gift->open();
  coal->open();
  EXPECT_EQ(gift->lid->animationForKey("pop"), nullptr);
  EXPECT_EQ(coal->box->animationForKey("shake"), nullptr);
  EXPECT_NE(gift->lid->animationForKey("fade"), nullptr);
  RunLoop::advance(1.6);
  EXPECT_EQ(gone, 2);
}

}  // namespace
}  // namespace bk
