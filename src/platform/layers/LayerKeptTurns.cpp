#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/SmoothTurn.h"

namespace bk {

using namespace detail;

namespace {
// Turned rasters kept between frames; one frame paints at a time.
struct KeptTurn {
  std::uint64_t serial = 0, rasterKey = 0;
  long step = 0;       // the angle, in the layer's finest steps
  QImage image;        // the raster turned, trimmed to what it paints
  QPointF fromCentre;  // the image's top left from the turned raster's centre, in pixels
  double used = 0;     // media time
};
std::vector<KeptTurn>& keptTurns() {
  static std::vector<KeptTurn> kept;
  return kept;
}
// What the kept turns may hold: ten stockings brushed at 1x keep about thirty turns each,
// 15 MiB in all.
constexpr qsizetype kKeptTurnBytes = 32 << 20;

KeptTurn make(const QImage& raster, std::uint64_t rasterKey, std::uint64_t serial, long step, double fine) {
  const double a = double(step) * fine;
  const QTransform turn(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
  const QPointF centre(raster.width() / 2.0, raster.height() / 2.0);
  const QSizeF turned = turn.mapRect(QRectF(raster.rect())).size();
  const QSize size(int(std::ceil(turned.width())) + 2, int(std::ceil(turned.height())) + 2);
  const QPointF middle(size.width() / 2.0, size.height() / 2.0);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  smoothTurnOver(
      image, image.rect(), raster, raster.rect(),
      QTransform::fromTranslate(-centre.x(), -centre.y()) * turn * QTransform::fromTranslate(middle.x(), middle.y()),
      1);
  const QRect painted = LayerRenderer::paintedBounds(image);
  KeptTurn k{
      serial, rasterKey, step, painted.isEmpty() ? QImage() : image.copy(painted), QPointF(painted.topLeft()) - middle,
      {}};
  return k;
}
}  // namespace

// A swing back and forth passes the same angles again and again: a turn is made once and laid
// on whole pixels after that. Each frame's angle is taken to a step of its own size, finer the
// less the layer turned since the last frame (down to half a pixel at the raster's rim), so a
// fast swing goes through a few coarse steps and a slow one stays on fine ones for several
// frames; a step off by a pixel or two at the rim of a stocking moving ten a frame is not seen.
bool LayerRenderer::drawKeptTurn(QPainter& q, const Layer& l, Layer::Cache& cache, const QTransform& m,
                                 double opacity) {
  const QImage& raster = cache.raster;
  const double c = m.m11(), s = m.m12();
  if (std::abs(m.m22() - c) > 1e-6 || std::abs(m.m21() + s) > 1e-6 || std::abs(std::hypot(c, s) - 1) > 1e-3)
    return false;
  const double angle = std::atan2(s, c);
  const double fine = 2 / std::hypot(raster.width(), raster.height());
  // The same turn drawn again (another area of the frame, or a redraw) shows as before; the
  // turn it was first drawn at (its rest) is drawn exactly.
  if (cache.turnKey != cache.rasterKey) {
    cache.turnKey = cache.rasterKey;
    cache.turnRest = cache.turnAngle = angle;
    cache.turnStep.reset();
  } else if (cache.turnAngle != angle) {
    const double moved = std::abs(angle - cache.turnAngle);
    cache.turnAngle = angle;
    long unit = 1;
    while (unit < 64 && fine * double(2 * unit) <= moved / 2) unit *= 2;
    if (angle == cache.turnRest)
      cache.turnStep.reset();
    else
      cache.turnStep = unit * std::lround(angle / (fine * double(unit)));
  }
  if (!cache.turnStep) return false;
  auto& kept = keptTurns();
  auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptTurn& k) {
    return k.serial == l.serial_ && k.rasterKey == cache.rasterKey && k.step == *cache.turnStep;
  });
  if (it == kept.end()) {
    KeptTurn made = make(raster, cache.rasterKey, l.serial_, *cache.turnStep, fine);
    makeRoom(kept, made.image.sizeInBytes(), kKeptTurnBytes);
    kept.push_back(std::move(made));
    it = kept.end() - 1;
  }
  it->used = Clock::media();
  if (it->image.isNull()) return true;
  const QPointF centre = m.map(QPointF(raster.width() / 2.0, raster.height() / 2.0));
  const QPointF at = centre + it->fromCentre;
  blit(q, QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), it->image, opacity);
  return true;
}

qsizetype LayerRenderer::keptTurnBytes() { return keptBytes(keptTurns()); }

void detail::releaseKeptTurnsUnusedSince(double stale) {
  std::erase_if(keptTurns(), [&](const KeptTurn& k) { return k.used < stale; });
}

}  // namespace bk
