#include "snow/SnowCanvas.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/Panel.h"

namespace bk {
namespace {
// Sprites are kept by quarter points of size and stretch and by 6-degree turns; a
// blizzard's gusts make a few hundred of them at most.
constexpr std::size_t kMaxSprites = 4096;
constexpr int kTile = 32;  // device pixels
}  // namespace

const QColor SnowCanvas::hazeColor = QColor::fromRgbF(0.93f, 0.96f, 1.0f);

SnowCanvas::SnowCanvas(Panel& panel, std::vector<Flake>& flakes) : panel_(panel), flakes_(flakes) {
  size_ = panel.frame().size();
  scale_ = panel.backingScale() > 0 ? panel.backingScale() : 1;
  columns_ = int(std::ceil(size_.width() * scale_ / kTile));
  rows_ = int(std::ceil(size_.height() * scale_ / kTile));
  tiles_.assign(std::size_t(columns_ * rows_), 0);
  rowFlakes_.assign(std::size_t(rows_), {});
  panel_.setPainter([this](QPainter& g, const QRect& dirty) { paint(g, dirty); });
}

void SnowCanvas::setSize(QSizeF size, double scale) {
  if (size == size_ && scale == scale_) return;
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  sprites_.clear();
  for (Flake& f : flakes_) f.drawn = QRect();
  columns_ = int(std::ceil(size.width() * scale_ / kTile));
  rows_ = int(std::ceil(size.height() * scale_ / kTile));
  tiles_.assign(std::size_t(columns_ * rows_), 0);
  rowFlakes_.assign(std::size_t(rows_), {});
  indexed_ = std::size_t(-1);
  panel_.setNeedsDisplay();
}

void SnowCanvas::mark(const QRect& r) {
  const QRect clipped = r.intersected(QRect(0, 0, columns_ * kTile, rows_ * kTile));
  if (clipped.isEmpty()) return;
  for (int y = clipped.top() / kTile; y <= clipped.bottom() / kTile; ++y)
    for (int x = clipped.left() / kTile; x <= clipped.right() / kTile; ++x) tiles_[std::size_t(y * columns_ + x)] = 1;
}

// Hands the marked tiles to the panel as runs along each row of tiles, joined with the
// same runs of the rows below, top to bottom: few, regular rectangles keep the window
// system's region work small, at the price of a few more pixels.
void SnowCanvas::flushMarks() {
  struct Run {
    int x, width, y, height;
  };
  std::vector<Run> open, done;
  for (int y = 0; y < rows_; ++y) {
    std::vector<Run> row;
    for (int x = 0; x < columns_;) {
      if (!tiles_[std::size_t(y * columns_ + x)]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < columns_ && tiles_[std::size_t(y * columns_ + x)]) ++x;
      row.push_back({start, x - start, y, 1});
    }
    std::vector<Run> next;
    for (Run& r : row) {
      auto same = std::find_if(open.begin(), open.end(), [&](const Run& o) { return o.x == r.x && o.width == r.width; });
      if (same != open.end()) {
        same->height += 1;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back(r);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  std::sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
  for (const Run& r : done) {
    const QRect rect(r.x * kTile, r.y * kTile, r.width * kTile, r.height * kTile);
    damagedPixels_ += qint64(rect.width()) * rect.height();
    panel_.setNeedsDisplay(rect);
  }
  std::fill(tiles_.begin(), tiles_.end(), 0);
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
  updatePiles(bottom_, bottom, band);
  updatePiles(dock_, dock, band);
}

void SnowCanvas::updatePiles(PileImage& image, const Surface* surface, double bandHeight) {
  if (image.setArea(QRectF(0, 0, size_.width(), bandHeight), scale_)) mark(QRect(bandOrigin(), image.image().size()));
  std::vector<const Surface*> surfaces;
  if (surface) surfaces.push_back(surface);
  for (const QRect& r : image.update(surfaces)) mark(r.translated(bandOrigin()));
}

void SnowCanvas::update(std::vector<Flake>& flakes, std::vector<QRect>& vacated, const Surface* bottom,
                        const Surface* dock, double dockOpacity, bool piles) {
  damagedPixels_ = 0;
  if (piles) updateBand(bottom, dock);
  if (dockOpacity != dockOpacity_) {
    dockOpacity_ = dockOpacity;
    mark(QRect(bandOrigin(), dock_.image().size()));
  }
  for (const QRect& r : vacated) mark(r);
  vacated.clear();
  if (sprites_.size() > kMaxSprites) sprites_.clear();
  for (auto& row : rowFlakes_) row.clear();
  for (std::size_t i = 0; i < flakes.size(); ++i) {
    Flake& f = flakes[i];
    const std::uint32_t key = spriteKey(f);
    const QRect now = placeOf(f, sprite(key));
    f.sprite = key;
    if (now != f.drawn) {
      mark(f.drawn.isEmpty() ? now : now.united(f.drawn));
      f.drawn = now;
    }
    const int first = std::max(0, now.top() / kTile), last = std::min(rows_ - 1, now.bottom() / kTile);
    for (int row = first; row <= last; ++row) rowFlakes_[std::size_t(row)].push_back(std::uint32_t(i));
  }
  indexed_ = flakes.size();
  flushMarks();
}

void SnowCanvas::paint(QPainter& g, const QRect& dirty) {
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.fillRect(dirty, Qt::transparent);
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QPoint origin = bandOrigin();
  const QRect band = QRect(origin, bottom_.image().size()).intersected(dirty);
  if (!band.isEmpty()) {
    g.drawImage(band, bottom_.image(), band.translated(-origin));
    if (dockOpacity_ > 0) {
      g.setOpacity(dockOpacity_);
      g.drawImage(band, dock_.image(), band.translated(-origin));
    }
  }
  // The flakes on the tile rows the area crosses, in their order, each once.
  std::vector<std::uint32_t>& near = nearby_;
  near.clear();
  if (indexed_ == flakes_.size()) {
    const int first = std::max(0, dirty.top() / kTile), last = std::min(rows_ - 1, dirty.bottom() / kTile);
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
  for (std::uint32_t i : near) {
    const Flake& f = flakes_[i];
    if (!f.drawn.intersects(dirty)) continue;
    g.setOpacity(f.opacity);
    g.drawImage(f.drawn.topLeft(), sprite(f.sprite));
  }
  g.setOpacity(1);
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
const QImage& SnowCanvas::sprite(std::uint32_t key) {
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;
  const double size = (key & 0xff) / 4.0 * scale_;
  const std::uint32_t stretchQ = (key >> 8) & 0xff;
  const double stretch = stretchQ ? stretchQ / 4.0 : 1;
  const double angle = stretchQ ? (double(key >> 16) - 15) * 6 : 0;
  const double r = size / 2 + 0.6 * scale_;  // the soft edge reaches a little beyond the size
  // Just the box round the turned ellipse: a steep streak is far narrower than it is long,
  // and every pixel of the sprite is blended and repainted as it falls.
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
  return sprites_.emplace(key, std::move(img)).first->second;
}

QRect SnowCanvas::placeOf(const Flake& f, const QImage& sprite) const {
  const double cx = f.x * scale_, cy = (size_.height() - f.y) * scale_;
  return QRect(int(std::lround(cx - sprite.width() / 2.0)), int(std::lround(cy - sprite.height() / 2.0)),
               sprite.width(), sprite.height());
}

}  // namespace bk
