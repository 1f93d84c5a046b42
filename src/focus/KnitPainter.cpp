#include "focus/KnitPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "focus/BlanketDesign.h"
#include "runtime/Art.h"

namespace bk::KnitPainter {
namespace {

// One tile covers 16 stitches by 16 rows of 10 x 9 pixels.
constexpr int kTileW = 160;
constexpr int kTileH = 144;
constexpr int kTilePixels = kTileW * kTileH;
constexpr double kLongestSide = 3200;
// A grid beyond this many stitches cannot be shown: at the capped size its stitches
// would be far smaller than a pixel.
constexpr long long kMostStitches = 1ll << 22;

// A region's shading as per-pixel factors over one tile, three channels each: the
// multiply layer as mul = 255 - alpha + colour (premultiplied), so the stitch colour D
// becomes D * mul / 255, and the screen layer at alpha 0.6 as add, which lifts it to
// m + add * (255 - m) / 255.
struct Shading {
  std::vector<std::uint8_t> mul = std::vector<std::uint8_t>(kTilePixels * 3, 255);
  std::vector<std::uint8_t> add = std::vector<std::uint8_t>(kTilePixels * 3, 0);
};

// The tile at exactly one pixel per knit pixel; a 2x picture is averaged down.
QImage tile(const QString& name) {
  const Art::Image art = Art::picture(name);
  if (!art || art->isNull()) return {};
  QImage image = *art;
  if (image.width() != kTileW || image.height() != kTileH)
    image = image.scaled(kTileW, kTileH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Shading shading(const QString& shadeName, const QString& sheenName) {
  Shading s;
  if (const QImage shade = tile(shadeName); !shade.isNull()) {
    for (int y = 0; y < kTileH; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shade.constScanLine(y));
      for (int x = 0; x < kTileW; ++x) {
        const QRgb p = line[x];
        std::uint8_t* m = &s.mul[std::size_t(y * kTileW + x) * 3];
        m[0] = std::uint8_t(255 - qAlpha(p) + qRed(p));
        m[1] = std::uint8_t(255 - qAlpha(p) + qGreen(p));
        m[2] = std::uint8_t(255 - qAlpha(p) + qBlue(p));
      }
    }
  }
  if (const QImage sheen = tile(sheenName); !sheen.isNull()) {
    for (int y = 0; y < kTileH; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(sheen.constScanLine(y));
      for (int x = 0; x < kTileW; ++x) {
        const QRgb p = line[x];
        std::uint8_t* a = &s.add[std::size_t(y * kTileW + x) * 3];
        a[0] = std::uint8_t(std::lround(qRed(p) * 0.6));
        a[1] = std::uint8_t(std::lround(qGreen(p) * 0.6));
        a[2] = std::uint8_t(std::lround(qBlue(p) * 0.6));
      }
    }
  }
  return s;
}

inline int div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline int shadeChannel(int d, int mul, int add) {
  const int m = div255(d * mul);
  return m + div255(add * (255 - m));
}

// Where one output pixel's centre falls along one axis of the unscaled picture: its
// stitch, and the two tile pixels with the weight (0..256) of the second.
struct Sample {
  int stitch;
  int t0, t1, weight;
  bool inner;
};

std::vector<Sample> axis(int pixels, double k, int stitches, int stitchSize, int tileSize, int border) {
  const double length = double(stitches) * stitchSize;
  std::vector<Sample> out(static_cast<std::size_t>(pixels));
  for (int i = 0; i < pixels; ++i) {
    const double b = (i + 0.5) / k;
    Sample& s = out[std::size_t(i)];
    s.stitch = std::min(int(b / stitchSize), stitches - 1);
    s.inner = b >= border && b < length - border;
    const double t = std::fmod(b, double(tileSize)) - 0.5;
    const double f = std::floor(t);
    s.t0 = (int(f) + tileSize) % tileSize;
    s.t1 = (s.t0 + 1) % tileSize;
    s.weight = int(std::lround((t - f) * 256));
    if (s.weight == 256) {
      s.t0 = s.t1;
      s.weight = 0;
    }
  }
  return out;
}

std::uint64_t seedOf(const QString& pattern) {
  std::uint64_t seed = 17;
  for (const char32_t s : pattern.toUcs4()) seed = seed * 31 + s;
  return seed;
}

}  // namespace

QImage picture(const QString& pattern, QSizeF size) {
  // NaN or a negative size falls to the smallest grid.
  const auto count = [](double length, double step) {
    const double n = std::ceil(length / step);
    return n >= 8 ? n : 8.0;
  };
  const double colsWanted = count(size.width(), 5);
  const double rowsWanted = count(size.height(), 4.5);
  if (colsWanted * rowsWanted > double(kMostStitches)) return {};
  const int cols = int(colsWanted);
  const int rows = int(rowsWanted);

  // The stitch grid, top row first, each stitch's brightness within +-6 %.
  const BlanketDesign design{cols, rows};
  BlanketDesign::Random random{seedOf(pattern) + 0x9E3779B97F4A7C15ull};
  std::vector<QRgb> stitches(std::size_t(cols) * std::size_t(rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const BlanketDesign::Yarn yarn = design.colour(pattern, c, r);
      const double f = 1 + 0.12 * random.next() - 0.06;
      const auto channel = [f](std::uint8_t v) { return int(std::min(v * f, 255.0)); };
      stitches[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = qRgb(channel(yarn.r), channel(yarn.g), channel(yarn.b));
    }
  }

  // Two pixels per point, the whole scaled down by k when the longer side is too long.
  const double bw = 10.0 * cols;
  const double bh = 9.0 * rows;
  const double k = std::min(kLongestSide / std::max(bw, bh), 1.0);
  QImage out(int(std::lround(bw * k)), int(std::lround(bh * k)), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};

  const Shading inner = shading(QStringLiteral("knit_shade"), QStringLiteral("knit_sheen"));
  const Shading rib = shading(QStringLiteral("knit_rib_shade"), QStringLiteral("knit_rib_sheen"));
  const std::vector<Sample> xs = axis(out.width(), k, cols, 10, kTileW, 20);
  const std::vector<Sample> ys = axis(out.height(), k, rows, 9, kTileH, 18);
  const bool exact = k == 1.0;

  for (int y = 0; y < out.height(); ++y) {
    const Sample& sy = ys[std::size_t(y)];
    const QRgb* stitchRow = &stitches[std::size_t(sy.stitch) * std::size_t(cols)];
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const Sample& sx = xs[std::size_t(x)];
      const Shading& s = sx.inner && sy.inner ? inner : rib;
      const QRgb d = stitchRow[sx.stitch];
      int mul[3], add[3];
      if (exact) {
        const std::size_t at = std::size_t(sy.t0 * kTileW + sx.t0) * 3;
        for (int ch = 0; ch < 3; ++ch) {
          mul[ch] = s.mul[at + std::size_t(ch)];
          add[ch] = s.add[at + std::size_t(ch)];
        }
      } else {
        // Smooth sampling of the tiles where the picture is scaled down.
        const std::size_t a = std::size_t(sy.t0 * kTileW + sx.t0) * 3, b = std::size_t(sy.t0 * kTileW + sx.t1) * 3,
                          c = std::size_t(sy.t1 * kTileW + sx.t0) * 3, e = std::size_t(sy.t1 * kTileW + sx.t1) * 3;
        const int wx = sx.weight, wy = sy.weight;
        const auto mix = [&](const std::vector<std::uint8_t>& v, int ch) {
          const int top = v[a + std::size_t(ch)] * (256 - wx) + v[b + std::size_t(ch)] * wx;
          const int bottom = v[c + std::size_t(ch)] * (256 - wx) + v[e + std::size_t(ch)] * wx;
          return (top * (256 - wy) + bottom * wy + (1 << 15)) >> 16;
        };
        for (int ch = 0; ch < 3; ++ch) {
          mul[ch] = mix(s.mul, ch);
          add[ch] = mix(s.add, ch);
        }
      }
      line[x] = qRgb(shadeChannel(qRed(d), mul[0], add[0]), shadeChannel(qGreen(d), mul[1], add[1]),
                     shadeChannel(qBlue(d), mul[2], add[2]));
    }
  }
  return out;
}

}  // namespace bk::KnitPainter
