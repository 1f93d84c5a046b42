#include "snow/SnowCanvas.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/OneThreadPaint.h"
#include "platform/Panel.h"
#include "platform/layers/BlendOver.h"

namespace bk {
namespace {
// Sprites are kept by quarter points of size and stretch and by 6-degree turns; a
// blizzard's gusts make a few hundred of them at most.
constexpr std::size_t kMaxSprites = 4096;
constexpr int kTile = 32;  // device pixels
// Two marked areas are drawn as one box round both when it is at most this many pixels
// larger than the two: about what a piece of its own costs to draw and put on screen.
constexpr qint64 kPieceCost = 400;
constexpr int kJoinReach = 4;            // how far below a box a mark may start and still join it
constexpr std::size_t kBatch = 1 << 16;  // pixels composed before they are put on screen
constexpr int kShelf = 256;              // the least width of the picture the marked areas are composed into

qint64 area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The box round two boxes that are not empty; Qt's own is a call away and checks more.
QRect around(const QRect& a, const QRect& b) {
  return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
               QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

#ifdef __SSE2__
// byteMul of the eight 16-bit channels in `x` by those in `a`, rounded alike.
inline __m128i byteMul8(__m128i x, __m128i a) {
  const __m128i t = _mm_mullo_epi16(x, a);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Four pixels of the loop below at once, to the same values: a clear source pixel and an
// opaque one come out of the arithmetic unchanged without being singled out.
inline void blend4(const std::uint32_t* s, std::uint32_t* d, std::uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i lo = _mm_unpacklo_epi8(src, zero), hi = _mm_unpackhi_epi8(src, zero);
  if (alpha != 255) {
    const __m128i a = _mm_set1_epi16(std::int16_t(alpha));
    lo = byteMul8(lo, a);
    hi = byteMul8(hi, a);
  }
  // 255 minus each pixel's alpha, in all four of its channels.
  const __m128i full = _mm_set1_epi16(255);
  const __m128i loA = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff));
  const __m128i hiA = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff));
  const __m128i under =
      _mm_packus_epi16(byteMul8(_mm_unpacklo_epi8(dst, zero), loA), byteMul8(_mm_unpackhi_epi8(dst, zero), hiA));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi8(_mm_packus_epi16(lo, hi), under));
}
#endif

using Spans = std::vector<std::pair<std::int16_t, std::int16_t>>;

bool overlap(const QRect& a, const QRect& b) {
  return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// `from` of the premultiplied `src` at `alpha` (of 255) into clear pixels of `dst` from
// `to`: what blending it there gives, without reading what is under it. Only each row's
// coloured run is written; the rest of a clear row stays clear.
void fade(QImage& dst, QPoint to, const QImage& src, const QRect& from, std::uint32_t alpha, const Spans& rows) {
  const qsizetype srcLine = src.bytesPerLine(), dstLine = dst.bytesPerLine();
  const uchar* srcRow = src.constBits() + from.top() * srcLine + from.left() * 4;
  uchar* dstRow = dst.bits() + to.y() * dstLine + to.x() * 4;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), a = _mm_set1_epi16(std::int16_t(alpha));
#endif
  for (int y = 0; y < from.height(); ++y, srcRow += srcLine, dstRow += dstLine) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(srcRow);
    auto* d = reinterpret_cast<std::uint32_t*>(dstRow);
    const auto& [first, last] = rows[std::size_t(from.top() + y)];
    const int begin = std::max(0, first - from.left()), end = std::min(from.width(), last - from.left());
    if (begin >= end) continue;
    if (alpha == 255) {
      std::memcpy(d + begin, s + begin, std::size_t(end - begin) * 4);
      continue;
    }
    int x = begin;
#ifdef __SSE2__
    for (; x + 4 <= end; x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      const __m128i lo = byteMul8(_mm_unpacklo_epi8(v, zero), a), hi = byteMul8(_mm_unpackhi_epi8(v, zero), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < end; ++x) d[x] = byteMul(s[x], alpha);
  }
}

// The premultiplied `over` across `size` of `dst` from `to`: the haze over what is drawn.
void cover(QImage& dst, QPoint to, QSize size, std::uint32_t over) {
  const std::uint32_t under = 255 - (over >> 24);
  const qsizetype line = dst.bytesPerLine();
  uchar* row = dst.bits() + to.y() * line + to.x() * 4;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), a = _mm_set1_epi16(std::int16_t(under));
  const __m128i top = _mm_set1_epi32(std::int32_t(over));
#endif
  for (int y = 0; y < size.height(); ++y, row += line) {
    auto* d = reinterpret_cast<std::uint32_t*>(row);
    int x = 0;
#ifdef __SSE2__
    for (; x + 4 <= size.width(); x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      const __m128i lo = byteMul8(_mm_unpacklo_epi8(v, zero), a), hi = byteMul8(_mm_unpackhi_epi8(v, zero), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi8(_mm_packus_epi16(lo, hi), top));
    }
#endif
    for (; x < size.width(); ++x) d[x] = over + byteMul(d[x], under);
  }
}

std::uint32_t alphaOf(double opacity) { return std::uint32_t(std::clamp(std::lround(opacity * 255), 0L, 255L)); }

// `from` of the premultiplied `src` at `alpha` (of 255) over `dst` from `to`. `rows`, when
// given, holds where each row of `src` has colour, so the clear ends of a row are skipped.
void blend(QImage& dst, QPoint to, const QImage& src, const QRect& from, std::uint32_t alpha,
           const Spans* rows = nullptr) {
  if (alpha == 0) return;
  const qsizetype srcLine = src.bytesPerLine(), dstLine = dst.bytesPerLine();
  const uchar* srcRow = src.constBits() + from.top() * srcLine + from.left() * 4;
  uchar* dstRow = dst.bits() + to.y() * dstLine + to.x() * 4;
  for (int y = 0; y < from.height(); ++y, srcRow += srcLine, dstRow += dstLine) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(srcRow);
    auto* d = reinterpret_cast<std::uint32_t*>(dstRow);
    int first = 0, end = from.width();
    if (rows) {
      const auto& [a, b] = (*rows)[std::size_t(from.top() + y)];
      first = std::max(first, a - from.left());
      end = std::min(end, b - from.left());
    }
    int x = first;
#ifdef __SSE2__
    for (; x + 4 <= end; x += 4) blend4(s + x, d + x, alpha);
#endif
    for (; x < end; ++x) {
      if (s[x] == 0) continue;
      const std::uint32_t p = alpha == 255 ? s[x] : byteMul(s[x], alpha);
      d[x] = p >= 0xff000000 ? p : p + byteMul(d[x], 255 - (p >> 24));
    }
  }
}
}  // namespace

const QColor SnowCanvas::hazeColor = QColor::fromRgbF(0.93f, 0.96f, 1.0f);

SnowCanvas::SnowCanvas(Panel& panel, std::vector<Flake>& flakes) : panel_(panel), flakes_(flakes) {
  size_ = panel.frame().size();
  scale_ = panel.backingScale() > 0 ? panel.backingScale() : 1;
  rows_ = int(std::ceil(size_.height() * scale_ / kTile));
  rowFlakes_.assign(std::size_t(rows_), {});
  panel_.setPainter([this](QPainter& g, const QRect& dirty) { paint(g, dirty); });
}

void SnowCanvas::setSize(QSizeF size, double scale) {
  if (size == size_ && scale == scale_) return;
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  sprites_.clear();
  for (Flake& f : flakes_) f.drawn = QRect();
  rows_ = int(std::ceil(size.height() * scale_ / kTile));
  rowFlakes_.assign(std::size_t(rows_), {});
  indexed_ = std::size_t(-1);
  marks_.clear();
  panel_.setNeedsDisplay();
}

void SnowCanvas::setHaze(double opacity) {
  const std::uint32_t a = alphaOf(opacity);
  const std::uint32_t haze = a == 0 ? 0 : qPremultiply((hazeColor.rgb() & 0xffffff) | a << 24);
  if (haze == haze_) return;
  haze_ = haze;
  mark(QRect(0, 0, int(std::ceil(size_.width() * scale_)), int(std::ceil(size_.height() * scale_))));
}

void SnowCanvas::mark(const QRect& r) {
  const QRect clipped =
      r & QRect(0, 0, int(std::ceil(size_.width() * scale_)), int(std::ceil(size_.height() * scale_)));
  if (!clipped.isEmpty()) marks_.push_back(clipped);
}

// Joins marked areas where one box round both costs no more than the two apart and the
// work of a piece of its own: neighbouring flakes go as one piece, far ones stay apart.
void SnowCanvas::mergeMarks() {
  std::sort(marks_.begin(), marks_.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
  std::vector<QRect>& merged = merged_;
  std::vector<std::size_t>& open = open_;  // merged boxes that may still reach the next mark
  merged.clear();
  open.clear();
  for (QRect r : marks_) {
    std::erase_if(open, [&](std::size_t i) { return merged[i].bottom() + kJoinReach < r.top(); });
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t k = 0; k < open.size(); ++k) {
        QRect& m = merged[open[k]];
        const QRect both = around(m, r);
        if (area(both) > area(m) + area(r) + kPieceCost) continue;
        r = both;
        m = QRect();  // taken into r
        open.erase(open.begin() + std::ptrdiff_t(k));
        joined = true;
        break;
      }
    }
    open.push_back(merged.size());
    merged.push_back(r);
  }
  std::erase_if(merged, [](const QRect& r) { return r.isEmpty(); });
  std::swap(marks_, merged);  // both keep their room for the next frame
}

void SnowCanvas::flushMarks() {
  mergeMarks();
  if (!marks_.empty() && !presentMarks())
    for (const QRect& r : marks_) panel_.setNeedsDisplay(r);
  marks_.clear();
}

// Composes the marked areas side by side into one picture, in shelves of areas of about one
// height, and hands them to the panel as pieces cut from it, a batch of at most a quarter of
// a mebibyte at a time: the window system takes each piece from its place in the one
// picture, so the picture is copied once, not piece by piece.
bool SnowCanvas::presentMarks() {
  if (!panel_.present(std::vector<Panel::Piece>{})) return false;
  int width = kShelf;
  for (const QRect& mark : marks_) width = std::max(width, mark.width());
  const int most = int(kBatch / std::size_t(width));  // rows the picture holds
  std::vector<QRect>& bands = bands_;
  bands.clear();
  for (const QRect& mark : marks_)
    for (int top = mark.top(); top <= mark.bottom(); top += most)  // a tall area in bands
      bands.emplace_back(mark.left(), top, mark.width(), std::min(most, mark.bottom() + 1 - top));
  std::sort(bands.begin(), bands.end(), [](const QRect& a, const QRect& b) { return a.height() > b.height(); });
  QImage picture = scratch(QSize(width, most));
  std::vector<Panel::Piece>& placed = placed_;
  placed.clear();
  QPoint at;      // where the next area goes in the picture
  int shelf = 0;  // the height of the shelf being filled: its first area's
  for (const QRect& band : bands) {
    if (at.x() + band.width() > width) at = QPoint(0, at.y() + shelf);
    if (at.x() == 0) shelf = band.height();
    if (at.y() + band.height() > most) {  // the picture is full
      if (!panel_.present(placed)) return false;
      placed.clear();
      at = QPoint(0, 0);
      shelf = band.height();
    }
    compose(picture, at, band);
    placed.push_back({&picture, band.topLeft(), QRect(at, band.size())});
    at.rx() += band.width();
  }
  return placed.empty() || panel_.present(placed);
}

// A picture of `size` on the buffer, its rows one after another.
QImage SnowCanvas::scratch(QSize size) {
  if (!batch_) batch_ = std::make_unique_for_overwrite<std::uint32_t[]>(kBatch);  // pages used as needed
  return QImage(reinterpret_cast<uchar*>(batch_.get()), size.width(), size.height(), size.width() * 4,
                QImage::Format_ARGB32_Premultiplied);
}

// The piles live in a band along the bottom of the panel, as high as the deepest can grow.
QPoint SnowCanvas::bandOrigin() const {
  return QPoint(0, int(std::lround((size_.height() - bottom_.area().height()) * scale_)));
}

void SnowCanvas::updateBand(const Surface* bottom, const Surface* dock) {
  double band = 1;
  for (const Surface* s : {bottom, dock})
    if (s) band = std::max(band, std::ceil(s->top + s->cap + 24));
  band = std::max(band, bottom_.area().height());  // grows only, so a deep pile never moves
  const QRectF area(0, 0, size_.width(), band);
  for (PileImage* image : {&bottom_, &dock_})
    if (image->setArea(area, scale_)) mark(QRect(bandOrigin(), image->image().size()));
  std::vector<const Surface*> low, onDock;
  if (bottom) low.push_back(bottom);
  if (dock) onDock.push_back(dock);
  const std::vector<QRect> lowChanged = bottom_.changes(low), dockChanged = dock_.changes(onDock);
  if (lowChanged.empty() && dockChanged.empty()) return;
  // Both piles drawn on one painting thread: one hand-off, not one for each slice of a fill.
  paintInOneThread(std::max(PileImage::spans(lowChanged), PileImage::spans(dockChanged)), [&] {
    bottom_.draw(low, lowChanged);
    dock_.draw(onDock, dockChanged);
  });
  for (const auto* changed : {&lowChanged, &dockChanged})
    for (const QRect& r : *changed) mark(r.translated(bandOrigin()));
}

void SnowCanvas::update(std::vector<Flake>& flakes, std::vector<QRect>& vacated, const Surface* bottom,
                        const Surface* dock, double dockOpacity, bool piles) {
  if (piles) updateBand(bottom, dock);
  if (dockOpacity != dockOpacity_) {
    dockOpacity_ = dockOpacity;
    mark(QRect(bandOrigin(), dock_.image().size()));
  }
  for (const QRect& r : vacated) mark(r);
  vacated.clear();
  if (sprites_.size() > kMaxSprites) sprites_.clear();
  for (auto& row : rowFlakes_) row.clear();
  looks_.resize(flakes.size());
  for (std::size_t i = 0; i < flakes.size(); ++i) {
    Flake& f = flakes[i];
    const std::uint32_t key = spriteKey(f);
    const Sprite& look = sprite(key);
    looks_[i] = {&look, alphaOf(f.opacity)};
    const QRect now = placeOf(f, look);
    f.sprite = key;
    if (now != f.drawn) {
      // One box round both for a flake moving a pixel or two; a long streak's old and new
      // boxes apart, as one they may cover much more.
      const QRect both = f.drawn.united(now);
      if (area(both) <= area(f.drawn) + area(now) + kPieceCost) {
        mark(both);
      } else {
        mark(f.drawn);
        mark(now);
      }
      f.drawn = now;
    }
    const int first = std::max(0, now.top() / kTile), last = std::min(rows_ - 1, now.bottom() / kTile);
    for (int row = first; row <= last; ++row) rowFlakes_[std::size_t(row)].push_back(std::uint32_t(i));
  }
  indexed_ = flakes.size();
  flushMarks();
}

void SnowCanvas::paint(QPainter& g, const QRect& dirty) {
  // Composed by hand as the pieces put straight on screen are, a band of rows at a time.
  const int rows = std::max(1, int(kBatch / std::size_t(std::max(1, dirty.width()))));
  g.setCompositionMode(QPainter::CompositionMode_Source);
  for (int top = dirty.top(); top <= dirty.bottom(); top += rows) {
    const QRect part(dirty.left(), top, dirty.width(), std::min(rows, dirty.bottom() + 1 - top));
    QImage out = scratch(part.size());
    compose(out, QPoint(0, 0), part);
    g.drawImage(part.topLeft(), out, QRect(QPoint(0, 0), part.size()));
  }
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The panel's pixels in `area` into `out` from `at`: the piles, then the flakes over them
// in their order, each blended at its opacity, then the haze over all.
void SnowCanvas::compose(QImage& out, QPoint at, const QRect& area) {
  const QPoint shift = at - area.topLeft();
  const qsizetype line = out.bytesPerLine();
  uchar* const bits = out.bits();
  for (int y = 0; y < area.height(); ++y)
    std::memset(bits + (at.y() + y) * line + at.x() * 4, 0, std::size_t(area.width()) * 4);
  const QPoint origin = bandOrigin();
  const QRect band = QRect(origin, bottom_.image().size()) & area;
  std::vector<QRect>& laid = laid_;  // the flakes' parts composed into this area so far
  laid.clear();
  if (!band.isEmpty()) {
    const QRect from = band.translated(-origin);
    const QImage& piles = bottom_.image();
    for (int y = 0; y < band.height(); ++y)
      std::memcpy(bits + (band.top() + shift.y() + y) * line + (band.left() + shift.x()) * 4,
                  piles.constBits() + (from.top() + y) * piles.bytesPerLine() + from.left() * 4,
                  std::size_t(band.width()) * 4);
    if (dockOpacity_ > 0) blend(out, band.topLeft() + shift, dock_.image(), from, alphaOf(dockOpacity_));
  }
  // The flakes on the tile rows the area crosses, in their order, each once.
  std::vector<std::uint32_t>& near = nearby_;
  near.clear();
  if (indexed_ == flakes_.size()) {
    const int first = std::max(0, area.top() / kTile), last = std::min(rows_ - 1, area.bottom() / kTile);
    for (int row = first; row <= last; ++row) {
      const auto& on = rowFlakes_[std::size_t(row)];
      near.insert(near.end(), on.begin(), on.end());
    }
    if (last > first) {
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
    }
  } else {
    for (std::size_t i = 0; i < flakes_.size(); ++i) near.push_back(std::uint32_t(i));
  }
  const bool looked = indexed_ == flakes_.size();
  for (std::uint32_t i : near) {
    const Flake& f = flakes_[i];
    const QRect& d = f.drawn;
    // Most flakes on the rows lie beside the area: ruled out before taking their part.
    if (d.right() < area.left() || d.left() > area.right() || d.bottom() < area.top() || d.top() > area.bottom())
      continue;
    const QRect part(QPoint(std::max(d.left(), area.left()), std::max(d.top(), area.top())),
                     QPoint(std::min(d.right(), area.right()), std::min(d.bottom(), area.bottom())));
    if (part.isEmpty()) continue;  // a flake whose sprite colours nothing
    const Look look = looked ? looks_[i] : Look{&sprite(f.sprite), alphaOf(f.opacity)};
    // Most flakes are alone in their area and above the piles: under them it is clear.
    const bool clear = (band.isEmpty() || !overlap(part, band)) &&
                       std::none_of(laid.begin(), laid.end(), [&](const QRect& r) { return overlap(r, part); });
    if (clear)
      fade(out, part.topLeft() + shift, look.sprite->image, part.translated(-d.topLeft()), look.alpha,
           look.sprite->rows);
    else
      blend(out, part.topLeft() + shift, look.sprite->image, part.translated(-d.topLeft()), look.alpha,
            &look.sprite->rows);
    laid.push_back(part);
  }
  if (haze_) cover(out, at, area.size(), haze_);
}

std::uint32_t SnowCanvas::spriteKey(const Flake& f) const {
  const auto size = std::uint32_t(std::clamp(std::lround(f.size * 4), 1L, 255L));
  if (f.stretch <= 1.01) return size;
  const auto stretch = std::uint32_t(std::clamp(std::lround(f.stretch * 4), 4L, 255L));
  const double deg = std::remainder(f.angle * 180 / M_PI, 180.0);  // a streak looks the same both ways
  const auto turn = std::uint32_t(std::lround(deg / 6) + 15);
  return size | stretch << 8 | turn << 16;
}

// A soft round flake: an opaque core fading out through a faint blue rim, so it reads
// on white windows too. Streaks are the same disc drawn long along their path.
const SnowCanvas::Sprite& SnowCanvas::sprite(std::uint32_t key) {
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;
  const double size = (key & 0xff) / 4.0 * scale_;
  const std::uint32_t stretchQ = (key >> 8) & 0xff;
  const double stretch = stretchQ ? stretchQ / 4.0 : 1;
  const double angle = stretchQ ? (double(key >> 16) - 15) * 6 : 0;
  const double r = size / 2 + 0.6 * scale_;  // the soft edge reaches a little beyond the size
  // Room round the turned ellipse, cut below to the pixels it colours.
  const double along = r * stretch, turn = angle * M_PI / 180;
  const double halfWidth = std::hypot(along * std::cos(turn), r * std::sin(turn));
  const double halfHeight = std::hypot(along * std::sin(turn), r * std::cos(turn));
  const QSize box(int(std::ceil(2 * halfWidth)) + 2, int(std::ceil(2 * halfHeight)) + 2);
  QImage img(box, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.width() / 2.0, box.height() / 2.0);
  p.rotate(-angle);  // y down here
  p.scale(stretch, 1);
  QRadialGradient glow(QPointF(0, 0), r);
  glow.setColorAt(0, QColor(255, 255, 255, 255));
  glow.setColorAt(0.5, QColor(255, 255, 255, 240));
  glow.setColorAt(0.78, QColor(236, 243, 252, 150));
  glow.setColorAt(1, QColor(200, 218, 240, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(0, 0), r, r);
  p.end();

  // Each row's coloured run, then the box round them all.
  std::vector<std::pair<int, int>> runs(std::size_t(box.height()), {box.width(), 0});
  QRect used;
  for (int y = 0; y < box.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    auto& [first, end] = runs[std::size_t(y)];
    for (int x = 0; x < box.width(); ++x)
      if (row[x] != 0) {
        first = std::min(first, x);
        end = x + 1;
      }
    if (end > first) used |= QRect(first, y, end - first, 1);
  }
  Sprite made;
  made.box = box;
  made.offset = used.topLeft();
  if (!used.isEmpty()) made.image = img.copy(used);  // a null rectangle would copy it all
  for (int y = used.top(); y <= used.bottom(); ++y) {
    const auto [first, end] = runs[std::size_t(y)];
    made.rows.emplace_back(std::int16_t(end > first ? first - used.left() : 0),
                           std::int16_t(std::max(0, end - used.left())));
  }
  return sprites_.emplace(key, std::move(made)).first->second;
}

QRect SnowCanvas::placeOf(const Flake& f, const Sprite& sprite) const {
  const double cx = f.x * scale_, cy = (size_.height() - f.y) * scale_;
  const QPoint corner(int(std::lround(cx - sprite.box.width() / 2.0)),
                      int(std::lround(cy - sprite.box.height() / 2.0)));
  return QRect(corner + sprite.offset, sprite.image.size());
}

}  // namespace bk
