#include "snow/PileImage.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace bk {
namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

bool sameShape(const PileImage::Surface& a, const PileImage::Surface& b) {
  return a.left == b.left && a.top == b.top && a.rough == b.rough && a.heights.size() == b.heights.size();
}

// Beyond a changed column: the curve through the column midpoints, the stroke, the
// underside of a garlanded top and three shadow radii.
constexpr double kReach = 16;
// A change smaller than this (points) would not show: it waits until it adds up.
constexpr double kUnseen = 0.25;
// Changed columns closer than this share one redrawn rectangle.
constexpr int kGap = 8;
// How far the rough underside of a garlanded top hangs below its line, at most.
constexpr double kUnderside = 10;
// Above and below a moved outline: the white coat's shadow, 2 points down and blurred
// 9 further, and a pixel for the antialiased edge.
constexpr double kRows = 12;
// The white coat's underside rises to this share of its pile (SnowController::addPiles).
constexpr double kCoatLift = 0.3;
// Columns no higher than this are not drawn (SnowController::addPiles).
constexpr double kDrawn = 0.4;

// Three box passes each way over 8-bit coverage (zero beyond the edges): a close
// Gaussian of `sigma` pixels, a quarter of the work of blurring four channels. Only rows
// `first` to `last` may hold coverage: the rest are zero and, but for the few rows each
// pass spreads into, stay so. Returns the rows that may hold coverage after it.
std::pair<int, int> blurCoverage(QImage& cover, double sigma, int first, int last) {
  const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  const int w = cover.width(), h = cover.height(), d = 2 * r + 1;
  first = std::max(first, 0);
  last = std::min(last, h - 1);
  if (first > last) return {first, last};
  const std::uint32_t scale =
      (65536 + std::uint32_t(d) - 1) / std::uint32_t(d);  // a sum times this, >> 16, is its mean
  // Kept between calls: piles are redrawn several times a second. Used through plain
  // pointers, which the byte stores below cannot be taken to change.
  static std::vector<std::uint8_t> lineRoom, copyRoom;
  static std::vector<std::uint32_t> sumsRoom;
  lineRoom.assign(std::size_t(std::max(w, h) + 2 * r + 1), 0);
  std::uint8_t* const line = lineRoom.data();
  for (int y = first; y <= last; ++y) {
    std::uint8_t* row = cover.scanLine(y);
    for (int pass = 0; pass < 3; ++pass) {
      std::copy(row, row + w, line + r);
      std::uint32_t sum = 0;
      for (int i = 0; i < d - 1; ++i) sum += line[i];
      for (int x = 0; x < w; ++x) {
        sum += line[x + d - 1];
        row[x] = std::uint8_t((sum * scale) >> 16);
        sum -= line[x];
      }
    }
  }
  // Down the columns a row at a time, with a running sum for every column; each pass
  // reaches r rows further.
  copyRoom.resize(std::size_t(w) * std::size_t(h));
  sumsRoom.resize(static_cast<std::size_t>(w));
  std::uint8_t* const copy = copyRoom.data();
  std::uint32_t* const sums = sumsRoom.data();
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = first; y <= last; ++y)
      std::copy(cover.scanLine(y), cover.scanLine(y) + w, copy + std::ptrdiff_t(y) * w);
    auto at = [&](int y) { return copy + std::ptrdiff_t(y) * w; };
    const int from = std::max(0, first - r), to = std::min(h - 1, last + r);
    std::fill(sums, sums + w, 0u);
    for (int y = std::max(first, from - r); y <= std::min(last, from + r - 1); ++y)
      for (int x = 0; x < w; ++x) sums[x] += at(y)[x];
    for (int y = from; y <= to; ++y) {
      if (y + r >= first && y + r <= last)
        for (int x = 0; x < w; ++x) sums[x] += at(y + r)[x];
      std::uint8_t* row = cover.scanLine(y);
      for (int x = 0; x < w; ++x) row[x] = std::uint8_t((sums[x] * scale) >> 16);
      if (y - r >= first && y - r <= last)
        for (int x = 0; x < w; ++x) sums[x] -= at(y - r)[x];
    }
    first = from;
    last = to;
  }
  return {first, last};
}

// A picture of `size` over memory kept for the next one of that format.
QImage scratch(QSize size, QImage::Format format) {
  static QImage coverage, colour;
  QImage& room = format == QImage::Format_Alpha8 ? coverage : colour;
  if (room.width() < size.width() || room.height() < size.height()) room = QImage(size.expandedTo(room.size()), format);
  return QImage(room.bits(), size.width(), size.height(), room.bytesPerLine(), format);
}

// The colour at `opacity`, as much of it as the coverage says.
QImage tint(const QImage& cover, const QColor& color, double opacity) {
  // Two shadows, each always of one colour: their shades are worked out once.
  struct Shades {
    QColor color;
    double opacity;
    std::array<QRgb, 256> of;
  };
  static std::vector<Shades> known;
  auto it = std::find_if(known.begin(), known.end(),
                         [&](const Shades& s) { return s.color == color && s.opacity == opacity; });
  if (it == known.end()) {
    if (known.size() >= 4) known.clear();
    Shades made{color, opacity, {}};
    for (int a = 0; a < 256; ++a) {
      QColor c = color;
      c.setAlphaF(float(a / 255.0 * opacity));
      made.of[std::size_t(a)] = qPremultiply(c.rgba());
    }
    it = known.insert(known.end(), made);
  }
  const std::array<QRgb, 256>& shades = it->of;
  QImage out = scratch(cover.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cover.height(); ++y) {
    const std::uint8_t* in = cover.constScanLine(y);
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < cover.width(); ++x) to[x] = shades[in[x]];
  }
  return out;
}

}  // namespace

bool PileImage::setArea(const QRectF& area, double scale) {
  if (area == area_ && scale == scale_ && !image_.isNull()) return false;
  area_ = area;
  scale_ = scale > 0 ? scale : 1;
  const QSize px(std::max(1, int(std::ceil(area.width() * scale_))),
                 std::max(1, int(std::ceil(area.height() * scale_))));
  if (image_.size() != px) image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  whole_ = true;
  return true;
}

QRect PileImage::toDevice(const QRectF& local) const {
  const QRectF r((local.left() - area_.left()) * scale_, (area_.bottom() - local.bottom()) * scale_,
                 local.width() * scale_, local.height() * scale_);
  return r.toAlignedRect().intersected(image_.rect());
}

std::vector<QRect> PileImage::changes(const std::vector<const Surface*>& surfaces) {
  bool whole = whole_ || surfaces.size() != drawn_.size();
  for (std::size_t i = 0; !whole && i < surfaces.size(); ++i) whole = !sameShape(*surfaces[i], drawn_[i]);
  std::vector<QRect> changed;
  if (whole) {
    changed.push_back(image_.rect());
    drawn_.clear();
    for (const Surface* s : surfaces) drawn_.push_back(*s);
  } else {
    // Clusters of changed columns, each with the reach of its curve and shadows.
    std::vector<std::pair<double, double>> ranges;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      const auto& now = surfaces[i]->heights;
      const auto& was = drawn_[i].heights;
      int first = -1, last = -1;
      auto close = [&] {
        if (first < 0) return;
        const double left = surfaces[i]->left;
        ranges.emplace_back(left + 4 * first - kReach, left + 4 * (last + 1) + kReach);
        first = -1;
      };
      for (int k = 0; k < int(now.size()); ++k) {
        if (std::abs(now[std::size_t(k)] - was[std::size_t(k)]) <= kUnseen) continue;
        if (first >= 0 && k - last > kGap) close();
        if (first < 0) first = k;
        last = k;
      }
      close();
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& r : ranges) {
      if (!merged.empty() && r.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    for (const auto& [a, b] : merged) {
      // Only the rows where the outlines moved: round the pile tops, between the lowest and
      // the tallest column near, and round the white coat's underside, which rises with its
      // pile. Between them a deep pile is the same solid white before and after, and below
      // the underside the same solid shade: a flake landing on a deep pile costs a band at
      // its surface, not its depth.
      std::vector<std::pair<double, double>> bands;  // rows in points, y up
      for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const Surface& s = *surfaces[i];
        double lowest = std::numeric_limits<double>::infinity(), tallest = 0;
        for (std::size_t k = 0; k < s.heights.size(); ++k) {
          const double x = s.left + (double(k) + 0.5) * 4;
          if (x < a - kReach || x > b + kReach) continue;
          // A column too low to draw ends its run: the outline comes down to the surface there.
          for (const double h : {s.heights[k], drawn_[i].heights[k]}) {
            const double shown = h > kDrawn ? h : 0;
            lowest = std::min(lowest, shown);
            tallest = std::max(tallest, shown);
          }
          // What is drawn now is what these columns hold.
          if (x >= a && x <= b) drawn_[i].heights[k] = s.heights[k];
        }
        if (tallest <= 0) continue;
        if (s.rough) {  // its underside hangs below the line by an amount of its own
          bands.emplace_back(s.top - kUnderside - kRows, s.top + tallest + kRows);
          continue;
        }
        bands.emplace_back(s.top + lowest - kRows, s.top + tallest + kRows);
        bands.emplace_back(s.top + kCoatLift * lowest - kRows, s.top + kCoatLift * tallest + kRows);
      }
      std::sort(bands.begin(), bands.end());
      std::vector<std::pair<double, double>> rows;
      for (const auto& [low, high] : bands) {
        if (!rows.empty() && low <= rows.back().second + 1)
          rows.back().second = std::max(rows.back().second, high);
        else
          rows.emplace_back(low, high);
      }
      for (const auto& [low, high] : rows) changed.push_back(toDevice(QRectF(a, low, b - a, high - low)));
    }
  }
  std::erase_if(changed, [](const QRect& r) { return r.isEmpty(); });
  whole_ = false;
  return changed;
}

void PileImage::draw(const std::vector<const Surface*>& surfaces, const std::vector<QRect>& changed) {
  for (const QRect& r : changed) render(surfaces, r);
}

int PileImage::spans(const std::vector<QRect>& changed) {
  int most = 0;
  for (const QRect& r : changed) most = std::max(most, r.width() + r.height());
  return most;
}

void PileImage::render(const std::vector<const Surface*>& surfaces, const QRect& device) {
  // The piles' outline (at `lift`, see addPiles) of the columns near the rectangle, out to
  // `reach` points beyond it: outlines cut off further out never show in it. A shadow's
  // blur reaches in from its margin; the piles' own stroke and fills under a pixel past
  // their outline, so theirs are shorter: the stroke is most of a redraw's cost.
  auto outline = [&](double lift, double reach) {
    QPainterPath path;
    const double from = area_.left() + device.left() / scale_ - reach;
    const double to = area_.left() + (device.right() + 1) / scale_ + reach;
    for (const Surface* s : surfaces) {
      if (s->right < from || s->left > to) continue;
      const int first = int(std::floor((from - s->left) / 4)) - 3, last = int(std::ceil((to - s->left) / 4)) + 3;
      SnowController::addPiles(*s, path, lift, first, last);
    }
    return path;
  };
  // Display-local points to device pixels of the image.
  QTransform toPixels;
  toPixels.scale(scale_, -scale_);
  toPixels.translate(-area_.left(), -area_.bottom());

  QPainter p(&image_);
  p.setClipRect(device);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(device, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);

  // A shadow is one colour: only its coverage is blurred, then tinted.
  auto shadow = [&](double lift, const QColor& color, QPointF offset, double radius, double opacity) {
    const int margin = int(std::ceil(3 * radius * scale_)) + 2;
    const QPainterPath path = outline(lift, margin / scale_);
    if (path.isEmpty()) return;
    QImage cover = scratch(device.size() + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    cover.fill(0);
    QTransform toCover = toPixels * QTransform::fromTranslate(margin - device.left(), margin - device.top());
    const QPainterPath moved = path.translated(offset);
    {
      QPainter s(&cover);
      s.setRenderHint(QPainter::Antialiasing);
      s.setTransform(toCover);
      s.fillPath(moved, Qt::black);
    }
    // The rows the outline reaches, with a pixel for its antialiased edge: a pile is far
    // lower than the area redrawn round it, and the rows above and below stay clear.
    const QRectF reach = toCover.mapRect(moved.controlPointRect());
    const auto [first, last] =
        blurCoverage(cover, radius * scale_, int(std::floor(reach.top())) - 1, int(std::ceil(reach.bottom())) + 1);
    if (first > last) return;
    const QImage rows(cover.constScanLine(first), cover.width(), last + 1 - first, cover.bytesPerLine(),
                      QImage::Format_Alpha8);
    p.drawImage(device.topLeft() + QPoint(-margin, first - margin), tint(rows, color, opacity));
  };

  const QColor shadeColor = rgb(0.8, 0.88, 0.96);
  shadow(0, rgb(0.37, 0.53, 0.69), {0, -1.5}, 1.5, 0.55);
  p.setTransform(toPixels);
  p.setPen(QPen(shadeColor, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(shadeColor);
  p.drawPath(outline(0, 0));
  p.resetTransform();
  shadow(kCoatLift, rgb(0.62, 0.76, 0.9), {0, -2}, 3, 0.9);
  p.setTransform(toPixels);
  p.fillPath(outline(kCoatLift, 0), Qt::white);
}

}  // namespace bk
