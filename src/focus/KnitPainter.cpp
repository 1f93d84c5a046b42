#include "focus/KnitPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// A region's shading as per-pixel factors over one tile, packed like pixels: the
// multiply layer as mul = 255 - alpha + colour (premultiplied), so the stitch colour D
// becomes m = D * mul / 255, and the screen layer at alpha 0.6 as add, which lifts it to
// m + add - add * m / 255. A missing picture leaves its factors at no change.
struct Shading {
  std::vector<QRgb> mul = std::vector<QRgb>(kTilePixels, qRgb(255, 255, 255));
  std::vector<QRgb> add = std::vector<QRgb>(kTilePixels, qRgb(0, 0, 0));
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
        const int clear = 255 - qAlpha(p);
        s.mul[std::size_t(y * kTileW + x)] = qRgb(clear + qRed(p), clear + qGreen(p), clear + qBlue(p));
      }
    }
  }
  if (const QImage sheen = tile(sheenName); !sheen.isNull()) {
    for (int y = 0; y < kTileH; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(sheen.constScanLine(y));
      for (int x = 0; x < kTileW; ++x) {
        const QRgb p = line[x];
        s.add[std::size_t(y * kTileW + x)] =
            qRgb(int(std::lround(qRed(p) * 0.6)), int(std::lround(qGreen(p) * 0.6)), int(std::lround(qBlue(p) * 0.6)));
      }
    }
  }
  return s;
}

inline int div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline int shadeChannel(int d, int mul, int add) {
  const int m = div255(d * mul);
  return m + add - div255(add * m);
}

inline QRgb shade(QRgb d, QRgb mul, QRgb add) {
  return qRgb(shadeChannel(qRed(d), qRed(mul), qRed(add)), shadeChannel(qGreen(d), qGreen(mul), qGreen(add)),
              shadeChannel(qBlue(d), qBlue(mul), qBlue(add)));
}

// The ten pixels of one stitch row: the same arithmetic as shade(), two pixels to a
// register where the processor has SSE2.
inline void shadeStitch(QRgb d, const QRgb* mul, const QRgb* add, QRgb* px) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const auto div255 = [half](__m128i v) {
    v = _mm_add_epi16(v, half);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
  };
  const __m128i dv = _mm_unpacklo_epi8(_mm_set1_epi32(int(d)), zero);
  const auto two = [&](int i) {
    const __m128i mv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mul + i)), zero);
    const __m128i av = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + i)), zero);
    const __m128i m = div255(_mm_mullo_epi16(dv, mv));
    return _mm_sub_epi16(_mm_add_epi16(m, av), div255(_mm_mullo_epi16(av, m)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_packus_epi16(two(0), two(2)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 4), _mm_packus_epi16(two(4), two(6)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(px + 8), _mm_packus_epi16(two(8), zero));
#else
  for (int i = 0; i < 10; ++i) px[i] = shade(d, mul[i], add[i]);
#endif
}

// a towards b by w / 256, channel by channel.
inline QRgb mix(QRgb a, QRgb b, int w) {
  const auto one = [w](int x, int y) { return (x * (256 - w) + y * w + 128) >> 8; };
  return qRgb(one(qRed(a), qRed(b)), one(qGreen(a), qGreen(b)), one(qBlue(a), qBlue(b)));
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

// At full size every stitch is 10 pixels of one tile row: a two-stitch border of rib.
void paintFull(QImage& out, const std::vector<QRgb>& stitches, int cols, const Shading& inner, const Shading& rib) {
  const int rows = out.height() / 9;
  for (int y = 0; y < out.height(); ++y) {
    const int r = y / 9;
    const bool innerRow = r >= 2 && r < rows - 2;
    const std::size_t tileRow = std::size_t((y % kTileH) * kTileW);
    const QRgb* stitchRow = &stitches[std::size_t(r) * std::size_t(cols)];
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int c = 0; c < cols; ++c) {
      const Shading& s = innerRow && c >= 2 && c < cols - 2 ? inner : rib;
      const std::size_t at = tileRow + std::size_t((c % 16) * 10);
      const QRgb* mul = &s.mul[at];
      const QRgb* add = &s.add[at];
      shadeStitch(stitchRow[c], mul, add, line + c * 10);
    }
  }
}

// Scaled down, each pixel samples its stitch and the tiles smoothly at its centre.
void paintScaled(QImage& out, double k, const std::vector<QRgb>& stitches, int cols, int rows, const Shading& inner,
                 const Shading& rib) {
  const std::vector<Sample> xs = axis(out.width(), k, cols, 10, kTileW, 20);
  const std::vector<Sample> ys = axis(out.height(), k, rows, 9, kTileH, 18);
  // The tiles' rows at this pixel row's height, for the inner region and the rib.
  std::array<std::vector<QRgb>, 2> rowMul{std::vector<QRgb>(kTileW), std::vector<QRgb>(kTileW)};
  std::array<std::vector<QRgb>, 2> rowAdd = rowMul;
  for (int y = 0; y < out.height(); ++y) {
    const Sample& sy = ys[std::size_t(y)];
    for (int region = 0; region < 2; ++region) {
      const Shading& s = region == 0 ? inner : rib;
      for (int tx = 0; tx < kTileW; ++tx) {
        const std::size_t a = std::size_t(sy.t0 * kTileW + tx), b = std::size_t(sy.t1 * kTileW + tx);
        rowMul[std::size_t(region)][std::size_t(tx)] = mix(s.mul[a], s.mul[b], sy.weight);
        rowAdd[std::size_t(region)][std::size_t(tx)] = mix(s.add[a], s.add[b], sy.weight);
      }
    }
    const QRgb* stitchRow = &stitches[std::size_t(sy.stitch) * std::size_t(cols)];
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const Sample& sx = xs[std::size_t(x)];
      const std::size_t region = sx.inner && sy.inner ? 0 : 1;
      const QRgb mul = mix(rowMul[region][std::size_t(sx.t0)], rowMul[region][std::size_t(sx.t1)], sx.weight);
      const QRgb add = mix(rowAdd[region][std::size_t(sx.t0)], rowAdd[region][std::size_t(sx.t1)], sx.weight);
      line[x] = shade(stitchRow[sx.stitch], mul, add);
    }
  }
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
  if (k == 1.0)
    paintFull(out, stitches, cols, inner, rib);
  else
    paintScaled(out, k, stitches, cols, rows, inner, rib);
  return out;
}

}  // namespace bk::KnitPainter
