#include "focus/BlanketView.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "platform/RunLoop.h"
#include "runtime/RuntimeFixture.h"

namespace bk {
namespace {

// A blanket hanging at rest over a 1000 x 600 window on a 1440 x 900 screen.
// The largest difference of a colour channel: the drop shadow, remade only once the outline
// moved two points, may lag a small stir in its alpha.
int largestColourDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most =
          std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

class BlanketViewTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    cloth = std::make_unique<BlanketController>(*store);
    cloth->window = QRectF(200, 100, 1000, 600);
    cloth->screenTop = QRectF(0, 0, 1440, 900);
    cloth->build();
    cloth->hang();
    view = std::make_unique<BlanketView>(*cloth);
    view->invalidate = [this](const QRect& r) { damage.push_back(r); };
    view->setSize({1440, 900});
    const QSizeF s = cloth->size();
    view->restWidth = s.width() / 25;
    view->restHeight = s.height() * 0.0625;
    view->setPattern("plaid", s);
    redraw();
    damage.clear();
  }
  // The view draws at most 30 frames a second: time for the next one.
  void redraw() {
    view->update(cloth->points);
    RunLoop::advance(0.05);
  }
  void TearDown() override {
    view.reset();
    cloth.reset();
    StoreTest::TearDown();
  }
  QImage render() const {
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter g(&image);
    view->paint(g, image.rect());
    return image;
  }
  BlanketController::Point& at(int row, int column) { return cloth->points[size_t(row * 26 + column)]; }
  std::unique_ptr<BlanketController> cloth;
  std::unique_ptr<BlanketView> view;
  std::vector<QRect> damage;
};

TEST_F(BlanketViewTest, ATurnedSquareShowsItsBack) {
  const QImage before = render();
  // Square (4, 10) turned over: its right corners swapped to the left of its left ones.
  std::swap(at(4, 10).x, at(4, 11).x);
  std::swap(at(5, 10).x, at(5, 11).x);
  redraw();
  EXPECT_TRUE(view->isTurned(4 * 25 + 10));
  EXPECT_FALSE(view->isTurned(4 * 25 + 12));
  const QPointF middle((at(4, 10).x + at(5, 11).x) / 2, (at(4, 10).y + at(5, 11).y) / 2);
  const QColor back = render().pixelColor(middle.toPoint());
  EXPECT_NE(back, before.pixelColor(middle.toPoint()));
  std::swap(at(4, 10).x, at(4, 11).x);
  std::swap(at(5, 10).x, at(5, 11).x);
  redraw();
  EXPECT_FALSE(view->isTurned(4 * 25 + 10));
}

TEST_F(BlanketViewTest, SquaresSqueezedDarkenAndStretchedCatchLight) {
  EXPECT_NEAR(view->shade(0), 0, 1e-9);
  // Row 8 pushed up close to row 7; below row 11 and right of column 5 the cloth is
  // pulled apart by 30 % both ways.
  for (int c = 0; c < 26; ++c) at(8, c).y = at(7, c).y + view->restHeight * 0.5;
  for (int r = 12; r <= 16; ++r)
    for (int c = 0; c < 26; ++c) at(r, c).y += view->restHeight * 0.3;
  for (int r = 0; r <= 16; ++r)
    for (int c = 6; c < 26; ++c) at(r, c).x += view->restWidth * 0.3;
  view->update(cloth->points);
  EXPECT_NEAR(view->shade(7 * 25 + 5), 0.2, 1e-9);          // capped
  EXPECT_NEAR(view->glint(11 * 25 + 5), 0.3 * 0.15, 1e-9);  // stretched by 30 %
  EXPECT_NEAR(view->shade(11 * 25 + 5), 0, 1e-9);
}

TEST_F(BlanketViewTest, TheRollShrinksAsItUnrollsAndTheKnitWaitsForIt) {
  const QSizeF s = cloth->size();
  view->startUnrolling("plaid", s, at(0, 0).x, at(0, 0).y);
  view->unroll(0, 70);
  EXPECT_DOUBLE_EQ(view->rollRadius(), 17);
  EXPECT_EQ(view->knitOpacity(), 0);
  view->unroll(0, 1);
  EXPECT_EQ(view->knitOpacity(), 1);
  view->unroll(s.height() / 2, 0);
  EXPECT_NEAR(view->rollRadius(), std::sqrt(289 - 283 / 2.0), 1e-9);
  EXPECT_DOUBLE_EQ(view->unrolledTo, at(0, 0).y + s.height() / 2);
  view->unroll(s.height(), 0);
  EXPECT_DOUBLE_EQ(view->rollRadius(), 2.5);
  EXPECT_TRUE(view->rollShown());
  view->finishUnrolling();
  EXPECT_FALSE(view->rollShown());
  EXPECT_TRUE(std::isinf(view->unrolledTo));
  EXPECT_TRUE(view->picture().isNull());  // the squares keep their bitmap
  EXPECT_NE(render().pixelColor(700, 400), QColor(Qt::white));
}

TEST_F(BlanketViewTest, TasselsCurlEveryNinthAndTakeThePatternsColour) {
  EXPECT_DOUBLE_EQ(BlanketView::tasselCurl(0), -4 * 0.9);
  EXPECT_DOUBLE_EQ(BlanketView::tasselCurl(1), 0);
  EXPECT_DOUBLE_EQ(BlanketView::tasselCurl(2), 4 * 0.9);
  for (int n = 0; n < 75; ++n) EXPECT_DOUBLE_EQ(BlanketView::tasselCurl(n + 9), BlanketView::tasselCurl(n));
  struct Case {
    const char* key;
    QColor colour;
  };
  for (const Case& c : {Case{"pineplaid", QColor::fromRgbF(0.18f, 0.48f, 0.33f)},
                        Case{"snowfall", QColor::fromRgbF(0.96f, 0.93f, 0.86f)},
                        Case{"uglyparty", QColor::fromRgbF(0.96f, 0.82f, 0.25f)},
                        Case{"tartan", QColor::fromRgbF(1.0f, 0.23f, 0.19f)}}) {
    view->setPattern(c.key, cloth->size());
    EXPECT_EQ(view->currentTasselColour(), c.colour) << c.key;
  }
  // Every even one of the 75 tassels is light (a move and a curve of three elements each),
  // and they hang 15 points below the bottom edge.
  EXPECT_EQ(view->lightTassels().elementCount(), 38 * 4);
  EXPECT_NEAR(view->lightTassels().boundingRect().bottom(), at(16, 0).y + 15, 0.5);
}

TEST_F(BlanketViewTest, OnlyWhatMovedIsDrawnAgain) {
  redraw();
  EXPECT_TRUE(damage.empty());  // a still cloth costs nothing
  at(8, 12).x += 0.4;
  redraw();
  EXPECT_TRUE(damage.empty());  // nor does a stir of less than half a point
  at(8, 12).x += 3;
  view->update(cloth->points);
  EXPECT_FALSE(damage.empty());
  damage.clear();
  at(8, 12).x += 3;
  view->update(cloth->points);
  EXPECT_TRUE(damage.empty());  // held back until a 30th of a second has passed
  RunLoop::advance(0.05);
  ASSERT_FALSE(damage.empty());
  QRect all;
  for (const QRect& r : damage) all |= r;
  EXPECT_TRUE(all.contains(QPointF(at(8, 12).x, at(8, 12).y).toPoint()));
  EXPECT_LT(all.width() * all.height(), 300 * 300);
}

TEST_F(BlanketViewTest, StirsFarApartAreDrawnApartAndMatchTheWholeCloth) {
  // Two stirs at opposite corners of the cloth draw about themselves, not the cloth between.
  for (int k = 1; k <= 4; ++k) {
    at(3, 3).x += 2, at(3, 3).y += 1;
    at(13, 22).x -= 2, at(13, 22).y -= 1.5;
    damage.clear();
    redraw();
    ASSERT_FALSE(damage.empty());
    double area = 0;
    for (const QRect& r : damage) area += double(r.width()) * r.height();
    EXPECT_LT(area, 2 * 220.0 * 200.0) << "frame " << k;
  }
  // What was drawn in pieces is what drawing the whole cloth afresh shows (a picture
  // turned and cut off at an area's edge may round a shade differently there).
  const QImage pieces = render();
  view->setPattern("plaid", cloth->size());
  RunLoop::advance(0.05);
  const QImage whole = render();
  EXPECT_LE(largestColourDifference(pieces, whole), 2);
}

TEST_F(BlanketViewTest, StirredEdgesAreDrawnAgainWithTheirHemAsTheWholeClothShowsIt) {
  // Corners and a side: the hem's stretch at the top left runs round the outline's start.
  const QImage before = render();
  for (const auto& [row, column] : {std::pair{0, 0}, std::pair{16, 25}, std::pair{8, 0}}) {
    for (int k = 1; k <= 3; ++k) {
      at(row, column).x += 3, at(row, column).y += 2;
      redraw();
    }
    const QImage pieces = render();
    view->setPattern("plaid", cloth->size());
    RunLoop::advance(0.05);
    const QImage whole = render();
    // A gap in the hem would show far more.
    EXPECT_LE(largestColourDifference(pieces, whole), 4) << row << ", " << column;
  }
  EXPECT_NE(render(), before);
}

}  // namespace
}  // namespace bk
