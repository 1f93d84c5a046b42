#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>
#include <vector>

#include "platform/layers/Blur.h"

namespace bk::test {
namespace {

// An opaque 16 x 16 square in the middle of a clear 121 x 121 bitmap.
QImage square() {
  QImage img(121, 121, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  for (int y = 52; y < 68; ++y)
    for (int x = 52; x < 68; ++x) img.setPixel(x, y, qRgba(200, 120, 40, 255));
  return img;
}

// The alpha of row y: its sum, its centre and its spread (variance) along x.
struct Profile {
  double sum = 0, centre = 0, spread = 0;
};
Profile profile(const QImage& img, int y) {
  Profile p;
  for (int x = 0; x < img.width(); ++x) p.sum += qAlpha(img.pixel(x, y)), p.centre += x * qAlpha(img.pixel(x, y));
  p.centre /= p.sum;
  for (int x = 0; x < img.width(); ++x) p.spread += std::pow(x - p.centre, 2) * qAlpha(img.pixel(x, y));
  p.spread /= p.sum;
  return p;
}

// Below sigma 4 the blur runs at full size, above it at half or a quarter: either way it
// stays where the picture was, keeps premultiplied colour within its alpha, and spreads
// about as the three full-size boxes do, sigma^2 + sigma px^2, a little less as the
// rounding down of each pass trims the faint tails (which also lose a little coverage).
TEST(Blur, WideOrNarrowStaysInPlaceAndSpreadsBySigma) {
  double lastSpread = 0;
  for (const double sigma : {1.5, 3.0, 4.0, 6.0, 9.0, 14.0}) {
    SCOPED_TRACE(sigma);
    QImage img = square();
    const Profile before = profile(img, 60);
    blurImage(img, img.size(), sigma);
    const Profile after = profile(img, 60);
    EXPECT_NEAR(after.centre, before.centre, 0.3);
    // Coverage spreads up and down as well, out of row 60; the column totals still hold it.
    double total = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        total += qAlpha(p);
        ASSERT_LE(qRed(p), qAlpha(p));
      }
    EXPECT_LE(total, 256.0 * 255);
    EXPECT_GE(total, 0.78 * 256 * 255);
    const double spread = sigma * sigma + sigma, grew = after.spread - before.spread;
    EXPECT_NEAR(grew, spread, 0.25 * spread + 1);
    EXPECT_GT(grew, lastSpread);
    lastSpread = grew;
  }
}

// A small blur is three box passes along the rows and then down the columns, each pixel
// the sum of the box round it (clear beyond the edges) over the box's width, rounded down,
// channel by channel. Sizes either side of the lines taken together, and odd ones.
TEST(Blur, SmallBlurIsExactlyThreeBoxPassesEachWay) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  const auto pass = [](std::vector<QRgb>& px, int w, int h, int r, bool rows) {
    const std::vector<QRgb> in = px;
    const int n = rows ? w : h, lines = rows ? h : w;
    for (int line = 0; line < lines; ++line)
      for (int i = 0; i < n; ++i) {
        int sum[4] = {};
        for (int k = std::max(0, i - r); k <= std::min(n - 1, i + r); ++k) {
          const QRgb v = in[size_t(rows ? line * w + k : k * w + line)];
          for (int c = 0; c < 4; ++c) sum[c] += int(v >> (8 * c)) & 0xff;
        }
        QRgb out = 0;
        for (int c = 0; c < 4; ++c) out |= QRgb(sum[c] / (2 * r + 1)) << (8 * c);
        px[size_t(rows ? line * w + i : i * w + line)] = out;
      }
  };
  const QSize sizes[] = {{2, 7}, {5, 3}, {16, 16}, {17, 9}, {33, 18}, {40, 31}};
  for (const QSize size : sizes) {
    for (const double sigma : {0.6, 1.5, 3.0}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " sigma " << sigma);
      QImage img(size, QImage::Format_ARGB32_Premultiplied);
      std::vector<QRgb> expected;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const QRgb v = qPremultiply(qRgba(byte(random), byte(random), byte(random), byte(random)));
          img.setPixel(x, y, v);
          expected.push_back(v);
        }
      const BlurPasses passes = blurPasses(sigma);
      ASSERT_EQ(passes.scale, 1);
      for (const int r : passes.radii) {
        pass(expected, size.width(), size.height(), r, true);
        pass(expected, size.width(), size.height(), r, false);
      }
      blurImage(img, img.size(), passes);
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
          ASSERT_EQ(img.pixel(x, y), expected[size_t(y * size.width() + x)]) << "at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace bk::test
