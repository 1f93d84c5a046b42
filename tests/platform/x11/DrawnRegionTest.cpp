#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <random>
#include <utility>
#include <vector>

#include "platform/DrawnRegion.h"
#include "platform/x11/X11Panel.h"

namespace bk {
namespace {

TEST(DrawnRegion, MergesEqualRowsAndSkipsClearPixels) {
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.fillRect(QRect(5, 2, 10, 8), QColor(255, 0, 0, 10));  // faint still counts
  g.fillRect(QRect(20, 2, 5, 8), Qt::blue);
  g.fillRect(QRect(0, 20, 40, 10), Qt::green);
  g.end();
  const auto rects = drawnRegion(img);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], QRect(5, 2, 10, 8));
  EXPECT_EQ(rects[1], QRect(20, 2, 5, 8));
  EXPECT_EQ(rects[2], QRect(0, 20, 40, 10));
}

TEST(DrawnRegion, OnlyPixelsAtLeastSoStrongWithinAnAreaCount) {
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.fillRect(QRect(5, 2, 10, 8), QColor(255, 255, 255, 100));
  g.fillRect(QRect(20, 2, 5, 8), QColor(200, 40, 0, 160));
  g.fillRect(QRect(0, 20, 40, 10), Qt::green);  // outside the area
  g.end();
  const auto rects = drawnRegion(img, QRect(0, 0, 40, 15), 128);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], QRect(20, 2, 5, 8));
}

// Without a compositor: only pixels at least half opaque show, each opaque in its own
// colour, and the window's cut changes only where that changed.
class CoverTest : public ::testing::Test {
 protected:
  CoverTest() : frame(60, 40, QImage::Format_ARGB32_Premultiplied) {
    frame.fill(Qt::transparent);
    cover.resize(frame.size());
  }
  void fill(const QRect& r, QColor c) {
    QPainter g(&frame);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.fillRect(r, c);
  }
  // Shows `area` of the frame; the pixels as they would be put.
  QImage show(const QRect& area) {
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    cover.show(frame, area, out, area.topLeft(), changes);
    return out;
  }
  QImage frame;
  x11::Cover cover;
  x11::Cover::Changes changes;
};

TEST_F(CoverTest, ShowsHalfOpaquePixelsSolidInTheirOwnColour) {
  fill(QRect(5, 2, 10, 8), QColor(255, 255, 255, 100));  // faint: not shown
  fill(QRect(20, 2, 5, 8), QColor(200, 40, 0, 160));
  fill(QRect(30, 2, 5, 8), QColor(10, 20, 30, 128));  // exactly half
  fill(QRect(40, 2, 5, 8), QColor(90, 180, 250));
  const QImage shown = show(frame.rect());
  EXPECT_EQ(shown.pixel(8, 5), 0u);
  for (auto [x, colour] : {std::pair{22, QColor(200, 40, 0)}, {32, QColor(10, 20, 30)}, {42, QColor(90, 180, 250)}}) {
    const QColor seen = shown.pixelColor(x, 5);
    EXPECT_EQ(seen.alpha(), 255) << x;
    // The colour as the premultiplied pixel keeps it (rounded down, as it always was).
    const QRgb p = frame.pixel(x, 5);
    EXPECT_EQ(seen.red(), qRed(p) * 255 / qAlpha(p)) << x;
    EXPECT_EQ(seen.green(), qGreen(p) * 255 / qAlpha(p)) << x;
    EXPECT_EQ(seen.blue(), qBlue(p) * 255 / qAlpha(p)) << x;
    EXPECT_NEAR(seen.red(), colour.red(), 2) << x;
  }
  EXPECT_TRUE(changes.shrunk.empty());
  EXPECT_EQ(changes.grown, (std::vector<QRect>{QRect(20, 2, 5, 8), QRect(30, 2, 5, 8), QRect(40, 2, 5, 8)}));
  EXPECT_EQ(cover.rects(), changes.grown);
}

TEST_F(CoverTest, TheCutChangesOnlyWhereCoverageDid) {
  fill(QRect(10, 10, 10, 10), Qt::red);
  show(frame.rect());
  changes = {};
  // Another colour, the same pixels: nothing to reshape.
  fill(QRect(10, 10, 10, 10), QColor(0, 0, 255, 200));
  show(QRect(0, 0, 60, 40));
  EXPECT_TRUE(changes.empty());
  // Moved by five: five columns leave, five come, the rest stays.
  fill(QRect(10, 10, 10, 10), Qt::transparent);
  fill(QRect(15, 10, 10, 10), Qt::red);
  show(QRect(5, 5, 30, 20));
  EXPECT_EQ(changes.shrunk, (std::vector<QRect>{QRect(10, 10, 5, 10)}));
  EXPECT_EQ(changes.grown, (std::vector<QRect>{QRect(20, 10, 5, 10)}));
  EXPECT_EQ(cover.rects(), (std::vector<QRect>{QRect(15, 10, 10, 10)}));
  // Only the area shown is looked at: a change outside it waits for its own repaint.
  changes = {};
  fill(QRect(40, 30, 5, 5), Qt::red);
  show(QRect(0, 0, 30, 30));
  EXPECT_TRUE(changes.empty());
}

// Whether `rects` keep the X server's rule for a list said to be in bands: bands top to
// bottom, not overlapping, each band's rectangles sharing its top and height and going left
// to right, not touching.
bool inBands(const std::vector<QRect>& rects) {
  int top = INT_MIN, bottom = INT_MIN, right = INT_MIN;
  for (const QRect& r : rects) {
    if (r.top() < top) return false;
    if (r.top() != top || r.bottom() != bottom) {
      if (r.top() <= bottom) return false;
      top = r.top();
      bottom = r.bottom();
      right = INT_MIN;
    }
    if (r.left() <= right + 1) return false;
    right = r.right();
  }
  return true;
}

// Any mix of clear, faint, translucent and opaque pixels, over odd widths, all of them new
// or a few among pixels shown as before: what shows is what the simple rule says, and the
// cut always equals the pixels shown, in the bands the server takes without sorting.
TEST_F(CoverTest, MatchesTheRuleOnRandomPixels) {
  std::mt19937 random(7);
  auto scatter = [&](unsigned every) {  // one pixel in `every` drawn anew
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        if (random() % every != 0) continue;
        const int kind = random() % 4;
        const int a = kind == 0 ? 0 : kind == 1 ? 255 : int(random() % 256);
        frame.setPixel(x, y, qPremultiply(qRgba(random() % 256, random() % 256, random() % 256, a)));
      }
  };
  auto region = [](const std::vector<QRect>& rects) {
    QRegion r;
    for (const QRect& x : rects) r += x;
    return r;
  };
  QRegion covered;
  const std::pair<QRect, unsigned> passes[] = {{QRect(0, 0, 60, 40), 1},  {QRect(3, 5, 37, 11), 1},
                                               {QRect(10, 0, 1, 40), 1},  {QRect(2, 1, 57, 38), 1},
                                               {QRect(0, 0, 60, 40), 40}, {QRect(1, 3, 58, 35), 40}};
  for (const auto& [area, every] : passes) {
    scatter(every);
    changes = {};
    const QImage shown = show(area);
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) {
        const QRgb p = frame.pixel(area.x() + x, area.y() + y);
        const int a = qAlpha(p);
        const QRgb expected = a < 128 ? 0 : qRgb(qRed(p) * 255 / a, qGreen(p) * 255 / a, qBlue(p) * 255 / a);
        ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
      }
    const QRegion now = covered.subtracted(area).united(region(drawnRegion(frame, area, 128)));
    EXPECT_EQ(region(changes.grown), now.subtracted(covered));
    EXPECT_EQ(region(changes.shrunk), covered.subtracted(now));
    EXPECT_EQ(region(cover.rects()), now);
    EXPECT_TRUE(inBands(cover.rects()));
    covered = now;
  }
}

TEST(Cover, EveryAlphaAndChannelValueShowsAsTheRuleSays) {
  QImage all(256, 256, QImage::Format_ARGB32_Premultiplied);  // x: channel, y: alpha
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) all.setPixel(c, a, c <= a ? qRgba(c, a - c, c / 2, a) : 0u);
  x11::Cover cover;
  cover.resize(all.size());
  x11::Cover::Changes changes;
  // Shown twice: pixels whose coverage changes, then the same pixels shown as they were.
  for (const char* pass : {"changed", "steady"}) {
    QImage shown(all.size(), QImage::Format_ARGB32_Premultiplied);
    cover.show(all, all.rect(), shown, QPoint(0, 0), changes);
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c <= a; ++c) {
        const QRgb expected = a < 128 ? 0u : qRgb(c * 255 / a, (a - c) * 255 / a, c / 2 * 255 / a);
        ASSERT_EQ(shown.pixel(c, a), expected) << pass << ": alpha " << a << ", channel " << c;
      }
  }
}

// Rows showing the same runs make one band; runs go on across the cover's 64-pixel words.
TEST(Cover, TheCutIsListedInBandsOfRowsShowingTheSame) {
  QImage frame(200, 20, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  QPainter g(&frame);
  g.fillRect(QRect(2, 2, 10, 6), Qt::red);
  g.fillRect(QRect(60, 5, 80, 6), Qt::red);
  g.end();
  x11::Cover cover;
  cover.resize(frame.size());
  x11::Cover::Changes changes;
  cover.show(frame, frame.rect(), frame, QPoint(0, 0), changes);
  EXPECT_EQ(cover.rects(),
            (std::vector<QRect>{QRect(2, 2, 10, 3), QRect(2, 5, 10, 3), QRect(60, 5, 80, 3), QRect(60, 8, 80, 3)}));
}

TEST_F(CoverTest, AResizeKeepsTheSharedPart) {
  fill(QRect(50, 30, 10, 10), Qt::red);
  fill(QRect(0, 0, 4, 4), Qt::red);
  show(frame.rect());
  cover.resize(QSize(52, 20));
  EXPECT_EQ(cover.rects(), (std::vector<QRect>{QRect(0, 0, 4, 4)}));
  cover.resize(QSize(60, 40));
  EXPECT_EQ(cover.rects(), (std::vector<QRect>{QRect(0, 0, 4, 4)}));
}

TEST(DrawnRegion, ClearImageHasNone) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  EXPECT_TRUE(drawnRegion(img).empty());
}

}  // namespace
}  // namespace bk
