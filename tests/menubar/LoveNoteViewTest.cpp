#include "menubar/LoveNoteView.h"

#include <QImage>

#include "MistletoeFixture.h"
#include "menubar/LoveNotes.h"
#include "platform/fake/FakePanel.h"

namespace bk {
namespace {

// The note panel's pixels, read at moments of an opening played on the virtual clock.
class LoveNoteViewTest : public test::MistletoeTest {
 protected:
  void SetUp() override {
    MistletoeTest::SetUp();
    grownIn();
    store->loveNoteNow.set(1);
    mistletoe->refresh();
    RunLoop::advance(1);
  }
  QColor at(QPointF p) {
    return fake::FakePanel::of(mistletoe->notePanel()->window()).render().pixelColor(p.toPoint());
  }
  // Close to a colour (the paper grain and soft edges move it a little).
  static bool near(QColor c, double r, double g, double b, double tolerance = 0.08) {
    return c.alpha() > 240 && std::abs(c.redF() - r) < tolerance && std::abs(c.greenF() - g) < tolerance &&
           std::abs(c.blueF() - b) < tolerance;
  }
  static bool seal(QColor c) { return near(c, 0.7, 0.24, 0.21); }
  static bool flap(QColor c) { return near(c, 0.92, 0.86, 0.72); }
  static bool lining(QColor c) { return near(c, 0.62, 0.18, 0.17); }
  static bool card(QColor c) { return near(c, 1, 0.992, 0.965); }

  static constexpr QPointF kSeal{133, 169};   // beside the stamp, on the sealed seal
  static constexpr QPointF kFlap{125, 130};   // the closed flap over the pocket
  static constexpr QPointF kLining{44, 102};  // just above the envelope's top edge
  static constexpr QPointF kCard{60, 40};     // where the risen card stands
  static constexpr QPointF kHeart{125, 70};   // the offered heart
};

TEST_F(LoveNoteViewTest, TheHeartOffersTheNoteAndTheEnvelopeOpensOnItsTimeline) {
  EXPECT_TRUE(near(at(kHeart), 0.8, 0.3, 0.26, 0.2)) << at(kHeart).name().toStdString();
  mistletoe->openNote();
  RunLoop::advance(0.3);
  EXPECT_TRUE(seal(at(kSeal)));
  EXPECT_TRUE(flap(at(kFlap)));
  EXPECT_FALSE(lining(at(kLining)));
  EXPECT_FALSE(card(at(kCard)));
  RunLoop::advance(0.4);  // 0.7 s
  EXPECT_FALSE(seal(at(kSeal)));
  EXPECT_FALSE(lining(at(kLining)));
  RunLoop::advance(0.4);  // 1.1 s
  EXPECT_TRUE(lining(at(kLining)));
  EXPECT_FALSE(flap(at(kFlap)));
  RunLoop::advance(2);
  EXPECT_TRUE(card(at(kCard))) << at(kCard).name().toStdString();
  EXPECT_FALSE(near(at(kHeart), 0.8, 0.3, 0.26, 0.2));
}

TEST_F(LoveNoteViewTest, ANewTextReplaysTheOpeningAndAnEarlierOpeningsStepsDoNothing) {
  mistletoe->openNote();
  RunLoop::advance(3);
  ASSERT_TRUE(card(at(kCard)));
  // A new text at once closes seal, flap and card and plays the opening again.
  mistletoe->noteModel().setMessage(mistletoe->noteModel().pickNote());
  RunLoop::advance(0.1);
  EXPECT_TRUE(seal(at(kSeal)));
  EXPECT_TRUE(flap(at(kFlap)));
  // Replaced again at 0.3 s: the step of the opening before it, due at 0.35 s, does nothing.
  RunLoop::advance(0.2);
  mistletoe->noteModel().setMessage(mistletoe->noteModel().pickNote());
  RunLoop::advance(0.3);  // 0.6 s after the second, 0.3 s after the third
  EXPECT_TRUE(seal(at(kSeal)));
  EXPECT_TRUE(flap(at(kFlap)));
  RunLoop::advance(1);
  EXPECT_FALSE(seal(at(kSeal)));
  EXPECT_TRUE(lining(at(kLining)));
}

// At a backing scale of 2 the note is drawn at its own size, the heart inside its square
// (x 97 to 153, y 40 to 96 in points), where a click opens it.
TEST_F(LoveNoteViewTest, AtTwiceTheScaleTheHeartIsDrawnWhereItTakesClicks) {
  auto& panel = fake::FakePanel::of(mistletoe->notePanel()->window());
  panel.scale = 2;
  RunLoop::advance(0.2);
  const QImage image = panel.render();
  ASSERT_EQ(image.width(), 500);
  QRect heart;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (near(image.pixelColor(x, y), 0.8, 0.3, 0.26, 0.2)) heart |= QRect(x, y, 1, 1);
  ASSERT_FALSE(heart.isEmpty());
  const QRectF square(LoveNoteLayout::heart.topLeft() * 2, LoveNoteLayout::heart.size() * 2);
  EXPECT_TRUE(square.contains(QRectF(heart)))
      << heart.x() << "," << heart.y() << " " << heart.width() << "x" << heart.height();
  EXPECT_GT(heart.width(), 40);  // the 32-point heart, not a quarter of it

  auto& window = mistletoe->notePanel()->window();
  const QPointF local(kHeart.x(), window.frame().height() - kHeart.y());
  for (auto type : {Panel::MouseEvent::Type::down, Panel::MouseEvent::Type::up})
    window.mouse.send({type, 1, local, window.frame().topLeft() + local, 1});
  RunLoop::drain();
  EXPECT_TRUE(mistletoe->noteModel().message().has_value());
}

TEST_F(LoveNoteViewTest, NothingShowsWhileTheModelIsNotVisible) {
  mistletoe->noteModel().setMessage(QStringLiteral("Hold on"));
  mistletoe->noteModel().setVisible(false);
  RunLoop::advance(1);
  const QImage image = fake::FakePanel::of(mistletoe->notePanel()->window()).render();
  for (int y = 0; y < image.height(); y += 5)
    for (int x = 0; x < image.width(); x += 5) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST(EnvelopeOutlineTest, TheFlapPointsDownToTheMiddleAndThePocketRisesAtItsSides) {
  const QRectF r(0, 0, 170, 67);
  const QPainterPath flap = envelopeFlap(r);
  EXPECT_TRUE(flap.contains(QPointF(85, 60)));
  EXPECT_FALSE(flap.contains(QPointF(10, 60)));
  EXPECT_EQ(flap.boundingRect().bottom(), 67);
  const QPainterPath pocket = envelopePocket(QRectF(0, 0, 170, 108));
  EXPECT_TRUE(pocket.contains(QPointF(5, 40)));
  EXPECT_FALSE(pocket.contains(QPointF(85, 70)));
  EXPECT_TRUE(pocket.contains(QPointF(85, 76)));
}

}  // namespace
}  // namespace bk
