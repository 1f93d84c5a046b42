#include "snow/SnowCanvas.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "platform/Panel.h"

namespace bk {
namespace {
// Sprites are kept by quarter points of size and stretch and by 6-degree turns; a
// blizzard's gusts make a few hundred of them at most.
constexpr std::size_t kMaxSprites = 4096;
}  // namespace

const QColor SnowCanvas::hazeColor = QColor::fromRgbF(0.93f, 0.96f, 1.0f);

SnowCanvas::SnowCanvas(Panel& panel, std::shared_ptr<Layer> root, std::vector<Flake>& flakes)
    : panel_(panel), host_(panel.frame().size(), panel.backingScale()), flakes_(flakes) {
  host_.setRootLayer(std::move(root));
  size_ = panel.frame().size();
  scale_ = host_.scale();
  panel_.setPainter([this](QPainter& g, const QRect& dirty) { paint(g, dirty); });
}

void SnowCanvas::setSize(QSizeF size, double scale) {
  if (size == size_ && scale == scale_) return;
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
  host_.setSize(size, scale_);
  sprites_.clear();
  for (Flake& f : flakes_) f.drawn = QRect();
  panel_.setNeedsDisplay();
}

void SnowCanvas::mark(const QRect& r) {
  if (r.isEmpty()) return;
  damagedPixels_ += qint64(r.width()) * r.height();
  panel_.setNeedsDisplay(r);
}

void SnowCanvas::update(std::vector<Flake>& flakes, std::vector<QRect>& vacated, double haze) {
  damagedPixels_ = 0;
  const QRegion layers = host_.update();
  const bool hazeChanged = haze != haze_;
  haze_ = haze;
  if (hazeChanged) {
    damagedPixels_ = qint64(host_.image().width()) * host_.image().height();
    panel_.setNeedsDisplay();
  } else {
    for (const QRect& r : layers) mark(r);
    for (const QRect& r : vacated) mark(r);
  }
  vacated.clear();
  if (sprites_.size() > kMaxSprites) sprites_.clear();
  for (Flake& f : flakes) {
    const std::uint32_t key = spriteKey(f);
    const QRect now = placeOf(f, sprite(key));
    f.sprite = key;
    if (now == f.drawn) continue;
    if (!hazeChanged) mark(f.drawn.isEmpty() ? now : now.united(f.drawn));
    f.drawn = now;
  }
}

void SnowCanvas::paint(QPainter& g, const QRect& dirty) {
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.drawImage(dirty, host_.image(), dirty);
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const Flake& f : flakes_) {
    if (!f.drawn.intersects(dirty)) continue;
    g.setOpacity(f.opacity);
    g.drawImage(f.drawn.topLeft(), sprite(f.sprite));
  }
  if (haze_ > 0) {
    g.setOpacity(haze_);
    g.fillRect(dirty, hazeColor);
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
  const double reach = r * stretch;
  const int side = int(std::ceil(2 * reach)) + 2;
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(side / 2.0, side / 2.0);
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
