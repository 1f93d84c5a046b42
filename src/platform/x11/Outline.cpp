/*
 * Keeps two maps of one byte a tile: what is drawn, and what the window's shape holds. Painting
 * updates the first through note, mark and clearWithin; grow and trim bring the second into line
 * with it, and rects turns that into rectangles. reset comes first, as it sizes both maps. Tiles
 * at the right and bottom edges may be cut short, so they are clipped to the window before being
 * compared or returned.
 */
#include "platform/x11/Outline.h"

#include <algorithm>
#include <cstring>

namespace bk::x11 {

void Outline::reset(QSize pixels) {
  size_ = pixels;
  drawn_.assign(std::size_t(std::max(0, columns() * rows())), 0);
  shaped_ = drawn_;
}

// Both corners are inclusive: pixels 60 to 130 across give tiles 0 to 2. An area empty or outside
// the window gives a rectangle whose bottom is above its top, so the callers' loops do not run.
QRect Outline::tiles(const QRect& area) const {
  const QRect a = area & QRect(QPoint(0, 0), size_);
  if (a.isEmpty()) return {};
  return QRect(QPoint(a.left() / kTile, a.top() / kTile), QPoint(a.right() / kTile, a.bottom() / kTile));
}

namespace {
// Whether any pixel of `area` is not clear: whole 64-bit words first, each row from where
// it is aligned to them.
bool anyDrawn(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + area.x();
    int n = area.width();
    // A 32-bit pixel at an address not divisible by 8 is tested alone, so the 64-bit reads after
    // it are aligned.
    if (n > 0 && reinterpret_cast<std::uintptr_t>(p) % 8) {
      if (*p++) return true;
      --n;
    }
    const auto* w = reinterpret_cast<const std::uint64_t*>(p);
    std::uint64_t any = 0;
    for (int k = 0; k < n / 2; ++k) any |= w[k];
    if (any || (n % 2 && p[n - 1])) return true;
  }
  return false;
}
}  // namespace

void Outline::note(const QImage& image, const QRect& area, QPoint at) {
  const QRect window(QPoint(0, 0), size_);
  const QRect shown = QRect(at, area.size()) & window;
  const QRect t = tiles(shown);
  for (int ty = t.top(); ty <= t.bottom(); ++ty)
    for (int tx = t.left(); tx <= t.right(); ++tx) {
      const QRect tile = QRect(tx * kTile, ty * kTile, kTile, kTile) & window;
      const QRect piece = tile & shown;
      std::uint8_t& state = drawn_[std::size_t(ty) * columns() + tx];
      // A clear tile has nothing drawn outside the piece, so the piece decides for the whole tile.
      // It is in window coordinates and is moved to the image's before reading.
      if (piece == tile || state == kClear)
        state = anyDrawn(image, piece.translated(area.topLeft() - at)) ? kDrawn : kClear;
      else
        state = kUnsure;
    }
}

void Outline::mark(const QRect& area) {
  const QRect t = tiles(area);
  for (int ty = t.top(); ty <= t.bottom(); ++ty)
    std::memset(drawn_.data() + std::size_t(ty) * columns() + t.left(), kDrawn, std::size_t(t.width()));
}

void Outline::clearWithin(const QRegion& area) {
  const QRect window(QPoint(0, 0), size_);
  const QRect t = tiles(area.boundingRect());
  for (int ty = t.top(); ty <= t.bottom(); ++ty)
    for (int tx = t.left(); tx <= t.right(); ++tx)
      if (QRegion(QRect(tx * kTile, ty * kTile, kTile, kTile) & window).subtracted(area).isEmpty())
        drawn_[std::size_t(ty) * columns() + tx] = kClear;
}

std::vector<QRect> Outline::grow() {
  const int w = columns(), h = rows();
  std::vector<QRect> added;
  bool any = false;
  for (std::size_t i = 0; i < drawn_.size() && !any; ++i) any = drawn_[i] && !shaped_[i];
  if (!any) return added;
  const QRect window(QPoint(0, 0), size_);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      const std::size_t i = std::size_t(ty) * w + tx;
      // The ring of tiles newly drawn in.
      bool near = false;
      // Up to nine tiles are looked at, fewer at the edges: one new tile in the middle of an empty
      // shape brings in 9, one in a corner 4. An unsure tile counts as drawn.
      for (int y = std::max(0, ty - 1); y <= std::min(h - 1, ty + 1) && !near; ++y)
        for (int x = std::max(0, tx - 1); x <= std::min(w - 1, tx + 1) && !near; ++x) {
          const std::size_t j = std::size_t(y) * w + x;
          near = drawn_[j] && !shaped_[j];
        }
      if (!near || shaped_[i]) continue;
      const QRect tile = QRect(tx * kTile, ty * kTile, kTile, kTile) & window;
      if (!added.empty() && added.back().top() == tile.top() && added.back().right() + 1 == tile.left())
        added.back().setRight(tile.right());
      else
        added.push_back(tile);
    }
  }
  // Marked only after the scan: a tile put in the shape during it would no longer count as new,
  // and its later neighbours would miss the ring. Each rectangle is one tile high, so its top row
  // is enough.
  for (const QRect& r : added) {
    const QRect t = tiles(r);
    for (int tx = t.left(); tx <= t.right(); ++tx) shaped_[std::size_t(t.top()) * w + tx] = 1;
  }
  return added;
}

bool Outline::slack() const {
  for (std::size_t i = 0; i < shaped_.size(); ++i)
    if (shaped_[i] && drawn_[i] != kDrawn) return true;
  return false;
}

std::vector<QRect> Outline::unsure() const {
  const int w = columns(), h = rows();
  const QRect window(QPoint(0, 0), size_);
  std::vector<QRect> out;
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      if (drawn_[std::size_t(ty) * w + tx] != kUnsure) continue;
      const QRect tile = QRect(tx * kTile, ty * kTile, kTile, kTile) & window;
      if (!out.empty() && out.back().top() == tile.top() && out.back().right() + 1 == tile.left())
        out.back().setRight(tile.right());
      else
        out.push_back(tile);
    }
  return out;
}

bool Outline::trim() {
  bool changed = false;
  for (std::size_t i = 0; i < shaped_.size(); ++i) {
    // Reduced to 0 or 1, as shaped_ holds, so that an unsure tile already in the shape is no
    // change.
    const std::uint8_t in = drawn_[i] != kClear;
    changed = changed || in != shaped_[i];
    shaped_[i] = in;
  }
  return changed;
}

std::vector<QRect> Outline::rects() const {
  const int w = columns(), h = rows();
  std::vector<QRect> out;
  std::size_t band = 0;
  for (int ty = 0; ty < h; ++ty) {
    const std::uint8_t* row = shaped_.data() + std::size_t(ty) * w;
    const int top = ty * kTile, height = std::min(kTile, size_.height() - top);
    // A row equal to the one above makes its band taller instead of adding rectangles: in a window
    // 100 high, two equal rows give 64 + 36 = 100.
    if (ty > 0 && out.size() > band && std::equal(row, row + w, row - w)) {
      for (std::size_t i = band; i < out.size(); ++i) out[i].setHeight(out[i].height() + height);
      continue;
    }
    band = out.size();
    for (int tx = 0; tx < w;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < w && row[end]) ++end;
      out.push_back(QRect(tx * kTile, top, std::min(end * kTile, size_.width()) - tx * kTile, height));
      tx = end;
    }
  }
  return out;
}

}  // namespace bk::x11
