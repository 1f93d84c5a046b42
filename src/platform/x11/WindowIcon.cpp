/*
 * Walks the width, height and pixels records of an icon property, remembers where the best size
 * starts, and converts only that one to premultiplied pixels.
 */
#include "platform/x11/WindowIcon.h"

#include <cstdlib>

namespace bk::x11 {
namespace {
constexpr std::uint32_t kLargest = 1024;  // wider or taller is no icon

std::uint32_t premultiplied(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  // Adding 127 rounds to nearest: a channel of 255 at alpha 128 gives (32640 + 127) / 255 = 128.
  // No channel can exceed alpha.
  const auto scaled = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (scaled((argb >> 16) & 0xff) << 16) | (scaled((argb >> 8) & 0xff) << 8) | scaled(argb & 0xff);
}
}  // namespace

std::optional<WindowIcon> iconFromItems(const std::uint32_t* items, std::size_t count, int pixels) {
  if (!items) return std::nullopt;
  std::size_t best = 0;
  std::uint32_t bestWidth = 0, bestHeight = 0;
  const auto distance = [pixels](std::uint32_t width) { return std::abs(int(width) - pixels); };
  // `at` never passes `count`, so the unsigned subtraction cannot wrap.
  for (std::size_t at = 0; count - at >= 2;) {
    const std::uint32_t w = items[at], h = items[at + 1];
    if (w == 0 || h == 0 || w > kLargest || h > kLargest) break;
    const std::size_t n = std::size_t(w) * h;
    if (n > count - at - 2) break;  // cut short
    // For 40 pixels, widths 32 and 48 are both 8 away and 48 wins; height plays no part.
    if (bestWidth == 0 || distance(w) < distance(bestWidth) || (distance(w) == distance(bestWidth) && w > bestWidth)) {
      best = at + 2;
      bestWidth = w;
      bestHeight = h;
    }
    at += 2 + n;
  }
  if (bestWidth == 0) return std::nullopt;
  WindowIcon icon{int(bestWidth), int(bestHeight), {}};
  icon.pixels.reserve(std::size_t(bestWidth) * bestHeight);
  for (std::size_t i = 0; i < std::size_t(bestWidth) * bestHeight; ++i)
    icon.pixels.push_back(premultiplied(items[best + i]));
  return icon;
}

}  // namespace bk::x11
