#include <QPainter>
#include <random>

#include "LayerTestSupport.h"
#include "platform/layers/BlendOver.h"

namespace bk::test {
namespace {

// Premultiplied pixels of every kind: clear, whole, and soft ones of any strength, in runs
// so that steps of eight meet all-clear and all-whole groups as well as mixed ones.
QImage mixedPicture(int w, int h, std::mt19937& random) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
  for (int y = 0; y < h; ++y) {
    int run = kind(random);
    for (int x = 0; x < w; ++x) {
      if (x % 8 == 0) run = kind(random);
      const int a = run == 0 ? 0 : run == 1 ? 255 : byte(random);
      img.setPixel(x, y, qPremultiply(qRgba(byte(random), byte(random), byte(random), a)));
    }
  }
  return img;
}

// A bitmap of `source`'s size laid at `at` within `clip`, at `opacity`.
struct Case {
  const char* what;
  QSize source;
  QPoint at;
  QRect clip;
  double opacity;
};

void expectSamePixels(const QImage& ours, const QImage& expected) {
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) ASSERT_EQ(ours.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

TEST(BlendOver, LaysEveryPixelAsThePainterDoes) {
  std::mt19937 random(7);
  const Case cases[] = {
      {"narrower than a step", {5, 4}, {3, 2}, {0, 0, 64, 48}, 1},
      {"a step and a few more", {11, 6}, {9, 5}, {0, 0, 64, 48}, 1},
      {"whole steps", {32, 8}, {1, 1}, {0, 0, 64, 48}, 1},
      {"faded", {27, 9}, {4, 7}, {0, 0, 64, 48}, 0.37},
      {"almost gone", {19, 5}, {0, 0}, {0, 0, 64, 48}, 0.003},
      {"all but whole", {23, 3}, {2, 30}, {0, 0, 64, 48}, 0.999},
      {"cut by the clip", {40, 30}, {10, 10}, {17, 13, 23, 11}, 0.8},
      {"past the device's edges", {30, 20}, {-7, 40}, {0, 0, 64, 48}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage source = mixedPicture(c.source.width(), c.source.height(), random);
    const QImage under = mixedPicture(64, 48, random);
    QImage painted = under.copy(), ours = under.copy();
    {
      QPainter p(&painted);
      p.setClipRect(c.clip);
      p.setOpacity(c.opacity);
      p.drawImage(c.at, source);
    }
    blendOver(ours, c.at, source, c.clip, c.opacity);
    expectSamePixels(ours, painted);
  }
}

// A bitmap laid first on an area copies in: the area as if cleared and blended over, to the
// bit, whatever the area held before.
TEST(BlendOver, ACopyLaysWhatABlendOverAClearedAreaLays) {
  std::mt19937 random(11);
  const Case cases[] = {
      {"covering the area", {40, 30}, {5, 5}, {10, 10, 20, 12}, 1},
      {"inside the area", {12, 7}, {20, 15}, {8, 6, 40, 30}, 1},
      {"across one corner", {30, 20}, {-6, 30}, {0, 24, 20, 20}, 1},
      {"beside the area", {10, 10}, {50, 2}, {0, 0, 30, 30}, 1},
      {"faded", {27, 9}, {4, 7}, {0, 0, 64, 48}, 0.37},
      {"faded, narrower than a step", {5, 4}, {3, 2}, {2, 1, 20, 20}, 0.6},
      {"all but whole", {23, 3}, {2, 30}, {0, 0, 64, 48}, 0.999},
      {"too faint to show", {19, 5}, {0, 0}, {0, 0, 64, 48}, 0.003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage source = mixedPicture(c.source.width(), c.source.height(), random);
    const QImage under = mixedPicture(64, 48, random);
    QImage blended = under.copy(), copied = under.copy();
    {
      QPainter p(&blended);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(c.clip, Qt::transparent);
    }
    blendOver(blended, c.at, source, c.clip, c.opacity);
    copyOver(copied, c.at, source, c.clip, c.opacity);
    expectSamePixels(copied, blended);
  }
}

}  // namespace
}  // namespace bk::test
