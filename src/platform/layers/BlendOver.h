#pragma once
// A premultiplied bitmap laid source-over onto a premultiplied bitmap at a whole-pixel
// place, at an opacity, to the bit as Qt's painter blends it. The painter hands each row
// of a small bitmap to a blend whose ends go through masked loads and stores, slow on
// some processors, and sets up its state for every bitmap: a frame composites a hundred
// small kept bitmaps (a tree's lights), each a few dozen pixels wide.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace bk {

// Each byte of `x` times `a` (0..255) over 255, rounded as the painter rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// One premultiplied pixel `s` over `d`; `alpha` 0..255, or 256 for the source as it is.
inline void overPixel(std::uint32_t& d, std::uint32_t s, int alpha) {
  if (s == 0) return;
  if (alpha < 256)
    s = byteMul(s, std::uint32_t(alpha));
  else if (s >= 0xff000000u)
    return void(d = s);
  d = s + byteMul(d, 255 - (s >> 24));
}

// `source` at `at` over `device` within `clip`, its strength `opacity`. Both are
// Format_ARGB32_Premultiplied.
void blendOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity);

// What blendOver() lays onto `clip` cleared, to the bit, for the memory traffic of a copy:
// `source` copied in at `opacity`, the rest of `clip` cleared.
void copyOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity);

}  // namespace bk
