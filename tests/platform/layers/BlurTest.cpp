#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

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

}  // namespace
}  // namespace bk::test
