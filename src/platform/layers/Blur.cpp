#include "platform/layers/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bk {

namespace {

// One box pass along a line of `n` pixels (4 channels), `stride` words apart.
void boxLine(std::uint32_t* p, int n, int stride, int r, std::vector<std::uint32_t>& tmp) {
  if (r <= 0 || n <= 1) return;
  tmp.resize(size_t(n));
  for (int i = 0; i < n; ++i) tmp[size_t(i)] = p[i * stride];
  const int w = 2 * r + 1;
  std::uint32_t s[4] = {0, 0, 0, 0};
  auto px = [&](int i) -> std::uint32_t { return (i < 0 || i >= n) ? 0u : tmp[size_t(i)]; };
  for (int i = -r; i <= r; ++i) {
    const std::uint32_t v = px(i);
    s[0] += v & 0xff, s[1] += (v >> 8) & 0xff, s[2] += (v >> 16) & 0xff, s[3] += v >> 24;
  }
  for (int i = 0; i < n; ++i) {
    p[i * stride] = (s[0] / w) | ((s[1] / w) << 8) | ((s[2] / w) << 16) | ((s[3] / w) << 24);
    const std::uint32_t in = px(i + r + 1), out = px(i - r);
    s[0] += (in & 0xff) - (out & 0xff);
    s[1] += ((in >> 8) & 0xff) - ((out >> 8) & 0xff);
    s[2] += ((in >> 16) & 0xff) - ((out >> 16) & 0xff);
    s[3] += (in >> 24) - (out >> 24);
  }
}

}  // namespace

void blurImage(QImage& image, QSize area, double sigma) {
  if (sigma <= 0.2 || image.isNull()) return;
  const int w = std::min(area.width(), image.width()), h = std::min(area.height(), image.height());
  // Three boxes of width sqrt(12 sigma^2 / 3 + 1) give a close Gaussian.
  const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  static thread_local std::vector<std::uint32_t> tmp;
  auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
  const int stride = int(image.bytesPerLine() / 4);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) boxLine(bits + y * stride, w, 1, r, tmp);
    for (int x = 0; x < w; ++x) boxLine(bits + x, h, stride, r, tmp);
  }
}

}  // namespace bk
