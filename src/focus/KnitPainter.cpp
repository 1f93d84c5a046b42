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
// No blanket comes near this many stitches (a cloth some 10 000 points on a side); a
// larger grid is refused rather than allocated, as at the capped size its stitches
// would shrink to a pixel or two.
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

// a towards b by w / 256, channel by channel.
inline QRgb mix(QRgb a, QRgb b, int w) {
  const auto one = [w](int x, int y) { return (x * (256 - w) + y * w + 128) >> 8; };
  return qRgb(one(qRed(a), qRed(b)), one(qGreen(a), qGreen(b)), one(qBlue(a), qBlue(b)));
}

#ifdef __SSE2__
// The same arithmetic on two pixels at once, a channel to each 16-bit lane.
inline __m128i load2(const QRgb* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i div255(__m128i v) {
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}
inline __m128i shade(__m128i d, __m128i mul, __m128i add) {
  const __m128i m = div255(_mm_mullo_epi16(d, mul));
  return _mm_sub_epi16(_mm_add_epi16(m, add), div255(_mm_mullo_epi16(add, m)));
}
inline __m128i mix(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), _mm_set1_epi16(128)), 8);
}
inline void store4(QRgb* out, __m128i first, __m128i second) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
}
#endif

// The ten pixels of one stitch's row.
inline void shadeStitch(QRgb d, const QRgb* mul, const QRgb* add, QRgb* px) {
#ifdef __SSE2__
  const __m128i dv = _mm_unpacklo_epi8(_mm_set1_epi32(int(d)), _mm_setzero_si128());
  const auto two = [&](int i) { return shade(dv, load2(mul + i), load2(add + i)); };
  store4(px, two(0), two(2));
  store4(px + 4, two(4), two(6));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(px + 8), _mm_packus_epi16(two(8), _mm_setzero_si128()));
#else
  for (int i = 0; i < 10; ++i) px[i] = shade(d, mul[i], add[i]);
#endif
}

// n pixels of stitch colours d, shaded by factors mixed between two rows by w / 256.
void shadeRow(const QRgb* d, const QRgb* mul0, const QRgb* mul1, const QRgb* add0, const QRgb* add1, int w, QRgb* out,
              int n) {
  int x = 0;
#ifdef __SSE2__
  const __m128i wb = _mm_set1_epi16(short(w)), wa = _mm_set1_epi16(short(256 - w));
  const auto two = [&](int i) {
    return shade(load2(d + i), mix(load2(mul0 + i), load2(mul1 + i), wa, wb),
                 mix(load2(add0 + i), load2(add1 + i), wa, wb));
  };
  for (; x + 4 <= n; x += 4) store4(out + x, two(x), two(x + 2));
#endif
  for (; x < n; ++x) out[x] = shade(d[x], mix(mul0[x], mul1[x], w), mix(add0[x], add1[x], w));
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

// Scaled down, each pixel takes its stitch and samples the tiles smoothly at its centre.
void paintScaled(QImage& out, double k, const std::vector<QRgb>& stitches, int cols, int rows, const Shading& inner,
                 const Shading& rib) {
  const int width = out.width();
  const std::vector<Sample> xs = axis(width, k, cols, 10, kTileW, 20);
  const std::vector<Sample> ys = axis(out.height(), k, rows, 9, kTileH, 18);
  const auto bodyFrom = std::find_if(xs.begin(), xs.end(), [](const Sample& s) { return s.inner; });
  const int bodyStart = int(bodyFrom - xs.begin());
  const int bodyEnd = int(std::find_if(bodyFrom, xs.end(), [](const Sample& s) { return !s.inner; }) - xs.begin());

  // Every tile row resampled once across the picture's width.
  struct Across {
    std::vector<QRgb> mul, add;
  };
  const auto across = [&](const Shading& s) {
    Across a{std::vector<QRgb>(std::size_t(kTileH) * std::size_t(width)),
             std::vector<QRgb>(std::size_t(kTileH) * std::size_t(width))};
    for (int ty = 0; ty < kTileH; ++ty) {
      const std::size_t tileRow = std::size_t(ty * kTileW), row = std::size_t(ty) * std::size_t(width);
      for (int x = 0; x < width; ++x) {
        const Sample& sx = xs[std::size_t(x)];
        a.mul[row + std::size_t(x)] =
            mix(s.mul[tileRow + std::size_t(sx.t0)], s.mul[tileRow + std::size_t(sx.t1)], sx.weight);
        a.add[row + std::size_t(x)] =
            mix(s.add[tileRow + std::size_t(sx.t0)], s.add[tileRow + std::size_t(sx.t1)], sx.weight);
      }
    }
    return a;
  };
  const Across body = across(inner), border = across(rib);

  std::vector<QRgb> colours(static_cast<std::size_t>(width));
  int coloursOf = -1;
  for (int y = 0; y < out.height(); ++y) {
    const Sample& sy = ys[std::size_t(y)];
    if (sy.stitch != coloursOf) {
      const QRgb* stitchRow = &stitches[std::size_t(sy.stitch) * std::size_t(cols)];
      for (int x = 0; x < width; ++x) colours[std::size_t(x)] = stitchRow[xs[std::size_t(x)].stitch];
      coloursOf = sy.stitch;
    }
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto span = [&](const Across& a, int from, int to) {
      const std::size_t r0 = std::size_t(sy.t0) * std::size_t(width) + std::size_t(from);
      const std::size_t r1 = std::size_t(sy.t1) * std::size_t(width) + std::size_t(from);
      shadeRow(&colours[std::size_t(from)], &a.mul[r0], &a.mul[r1], &a.add[r0], &a.add[r1], sy.weight, line + from,
               to - from);
    };
    if (sy.inner && bodyStart < bodyEnd) {
      span(border, 0, bodyStart);
      span(body, bodyStart, bodyEnd);
      span(border, bodyEnd, width);
    } else {
      span(border, 0, width);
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
      stitches[std::size_t(r) * std::size_t(cols) + std::size_t(c)] =
          qRgb(channel(yarn.r), channel(yarn.g), channel(yarn.b));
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
