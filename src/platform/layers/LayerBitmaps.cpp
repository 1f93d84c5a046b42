#include "platform/layers/LayerRenderer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/layers/Backing.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/Blur.h"
#include "platform/layers/HashMix.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/SmoothTurn.h"
#include "platform/layers/SmoothUpscale.h"

namespace bk {

using namespace detail;

// Exactly the size asked for, over its slot's buffer: the buffer holds the largest area the
// slot was asked for, not the widest request by the tallest.
QImage LayerRenderer::scratch(int slot, QSize size) {
  auto& pool = KeptBitmaps::shared().scratch;
  if (pool.size() <= size_t(slot)) pool.resize(size_t(slot) + 1);
  KeptBitmaps::Scratch& b = pool[size_t(slot)];
  const size_t need = size_t(size.width()) * size_t(size.height()) * 4;
  if (b.bytes < need) {
    b.data.reset();
    b.data = std::make_unique_for_overwrite<uchar[]>(need);
    b.bytes = need;
  }
  b.used = Clock::media();
  return QImage(b.data.get(), size.width(), size.height(), size.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

// The painter's antialiased transformed path costs three to five times what sampling the
// bitmap here does, for pixels no eye tells apart. Every drawing of a tree samples scaled and
// turned bitmaps this same way, so a host's frames and a fresh drawing agree. A bitmap laid
// at its own size, a clip of a layer's own or a painter's, or a blend other than source over
// goes through the painter.
bool LayerRenderer::drawTurned(QPainter& q, const QTransform& toDevice, const QImage& image, const QRect& part) {
  const auto format = image.format();
  // The host's painter is clipped to the area drawn, clip_; any other must have no clip.
  if (clipped_ != 0 || (&q != host_ && q.hasClipping()) || toDevice.type() < QTransform::TxScale ||
      q.compositionMode() != QPainter::CompositionMode_SourceOver || q.viewTransformEnabled() ||
      q.device()->devType() != QInternal::Image ||
      (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32))
    return false;
  auto& device = *static_cast<QImage*>(q.device());
  if (device.format() != QImage::Format_ARGB32_Premultiplied || device.devicePixelRatio() != 1) return false;
  // In perspective only a turn about an upright axis (a cover, a door) is sampled here.
  if (toDevice.type() == QTransform::TxProject)
    return smoothTurnInDepthOver(device, clip_ & device.rect(), image, part, toDevice, q.opacity());
  smoothTurnOver(device, clip_ & device.rect(), image, part, toDevice, q.opacity());
  return true;
}

// A shadow is drawn small and blurred; turning it in depth costs the painter's projective
// path each frame. Under a blur this wide a shadow tapered by a few pixels and a straight one
// look alike, so one facing the viewer, or nearly, is magnified upright: a pass a row.
bool LayerRenderer::drawUpright(QPainter& q, const QTransform& toDevice, const QImage& image, double blur) {
  if (clipped_ != 0 || (&q != host_ && q.hasClipping()) ||
      q.compositionMode() != QPainter::CompositionMode_SourceOver || q.viewTransformEnabled() ||
      q.device()->devType() != QInternal::Image || image.format() != QImage::Format_ARGB32_Premultiplied ||
      image.isNull())
    return false;
  auto& device = *static_cast<QImage*>(q.device());
  if (device.format() != QImage::Format_ARGB32_Premultiplied || device.devicePixelRatio() != 1) return false;
  const double w = image.width(), h = image.height();
  const QPointF corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  QPointF at[4];
  for (int i = 0; i < 4; ++i) {
    const QPointF c = corners[i];
    if (toDevice.m13() * c.x() + toDevice.m23() * c.y() + toDevice.m33() <= 1e-9) return false;
    at[i] = toDevice.map(c);
  }
  const QRectF flat(QPointF((at[0].x() + at[2].x()) / 2, (at[0].y() + at[1].y()) / 2),
                    QPointF((at[1].x() + at[3].x()) / 2, (at[2].y() + at[3].y()) / 2));
  const double sx = flat.width() / w, sy = flat.height() / h;
  if (!(sx >= 1 && sy >= 1)) return false;  // mirrored or made smaller: the turned path draws it
  const QPointF placed[4] = {flat.topLeft(), flat.topRight(), flat.bottomLeft(), flat.bottomRight()};
  for (int i = 0; i < 4; ++i)
    if (std::abs(at[i].x() - placed[i].x()) > 0.5 * blur || std::abs(at[i].y() - placed[i].y()) > 0.5 * blur)
      return false;
  const QRect target = flat.toAlignedRect() & clip_ & device.rect();
  if (!target.isEmpty()) smoothUpscaleOver(image, flat.topLeft(), sx, sy, target, device, q.opacity());
  return true;
}

// The smallest rectangle holding every pixel of `image` that is not fully transparent.
QRect LayerRenderer::paintedBounds(const QImage& image) {
  int x0 = image.width(), x1 = -1, y0 = -1, y1 = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int first = 0, last = image.width() - 1;
    while (first <= last && qAlpha(row[first]) == 0) ++first;
    if (first > last) continue;
    while (qAlpha(row[last]) == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    if (y0 < 0) y0 = y;
    y1 = y;
  }
  return y0 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// A bitmap at the host's pixels onto the host. Every layer drawn next sets its own transform
// and opacity, so the painter's state is set back by hand, not saved and restored. Straight
// onto the host's image under the area's own clip, it is laid there without the painter.
void LayerRenderer::blit(QPainter& q, QPoint at, const QImage& image, double opacity) {
  if (direct_ && clipped_ == 0 && q.device()->devType() == QInternal::Image &&
      image.format() == QImage::Format_ARGB32_Premultiplied) {
    auto& device = *static_cast<QImage*>(q.device());
    if (device.format() == QImage::Format_ARGB32_Premultiplied) {
      // Over cleared pixels a bitmap lands as it is, at its strength.
      if (&q == uncleared_) {
        uncleared_ = nullptr;
        // The rows above and below the bitmap cleared as the host's backing is.
        const QRect rows = area_ & QRect(area_.left(), at.y(), area_.width(), image.height());
        if (rows.isEmpty()) {
          clearedMuch_ |= clearBacking(device, area_, givesPagesBack_);
          return;
        }
        clearedMuch_ |= clearBacking(
            device, QRect(QPoint(area_.left(), area_.top()), QPoint(area_.right(), rows.top() - 1)), givesPagesBack_);
        clearedMuch_ |=
            clearBacking(device, QRect(QPoint(area_.left(), rows.bottom() + 1), area_.bottomRight()), givesPagesBack_);
        return copyOver(device, at, image, rows, opacity);
      }
      settle(q);
      return blendOver(device, at, image, clip_, opacity);
    }
  }
  settle(q);
  q.resetTransform();
  // Whole pixels: without smoothing the painter blends the bitmap straight, not span by span.
  q.setRenderHint(QPainter::SmoothPixmapTransform, false);
  q.setOpacity(opacity);
  q.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Pixel for pixel: a picture carrying a screen's pixel ratio would otherwise shrink by it.
  q.drawImage(QRect(at, image.size()), image, image.rect());
  q.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Layer::Cache& LayerRenderer::cacheOf(const Layer& l) {
  return l.cache_ ? *l.cache_ : *(l.cache_ = std::make_unique<Layer::Cache>());
}

bool LayerRenderer::drawKeptTurn(QPainter& q, const Layer& l, KeptTurn& turn, const QImage& source, const QRect& part,
                                 std::uint64_t key, const QTransform& m, double opacity) {
  if (q.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  const auto laid = turn.lay(l.serial_, source, part, key, m);
  if (!laid) return false;
  if (!laid->image->isNull()) blit(q, laid->at, *laid->image, opacity);
  return true;
}

LayerRenderer::PlacedContents LayerRenderer::placeContents(const Layer& p, const Transform3D& w) {
  const QImage& img = p.contents_;
  const QRectF cr = p.contentsRect_;
  PlacedContents out;
  out.src = QRectF(cr.x() * img.width(), (1 - cr.y() - cr.height()) * img.height(), cr.width() * img.width(),
                   cr.height() * img.height());
  const QRectF& src = out.src;
  const double cs = p.contentsScale_ > 0 ? p.contentsScale_ : 1;
  const QSizeF natural(src.width() / cs, src.height() / cs);
  const QRectF b = p.bounds_;
  QRectF& r = out.rect;
  r = b;
  auto place = [&](double fx, double fy) {  // 0: min edge, 0.5: middle, 1: max edge
    r = QRectF(b.x() + (b.width() - natural.width()) * fx, b.y() + (b.height() - natural.height()) * fy,
               natural.width(), natural.height());
  };
  switch (p.contentsGravity_) {
    case ContentsGravity::Resize: break;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
      if (natural.width() <= 0 || natural.height() <= 0) return {};
      const double sx = b.width() / natural.width(), sy = b.height() / natural.height();
      const double s = p.contentsGravity_ == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      const QSizeF size = natural * s;
      r = QRectF(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2, size.width(), size.height());
      break;
    }
    case ContentsGravity::Center: place(0.5, 0.5); break;
    case ContentsGravity::Top: place(0.5, 1); break;
    case ContentsGravity::Bottom: place(0.5, 0); break;
    case ContentsGravity::Left: place(0, 0.5); break;
    case ContentsGravity::Right: place(1, 0.5); break;
    case ContentsGravity::TopLeft: place(0, 1); break;
    case ContentsGravity::TopRight: place(1, 1); break;
    case ContentsGravity::BottomLeft: place(0, 0); break;
    case ContentsGravity::BottomRight: place(1, 0); break;
  }
  out.toDevice = QTransform(1, 0, 0, -1, 0, 2 * r.y() + r.height()) * w.toQTransform();
  out.valid = true;
  if (src.width() > 0 && src.height() > 0) {
    const double kx = r.width() / src.width(), ky = r.height() / src.height();
    out.m = QTransform(kx, 0, 0, ky, r.x() - src.x() * kx, r.y() - src.y() * ky) * out.toDevice;
    // A picture drawn for the pixels it shows at, within half a pixel across, is laid as it is
    // on whole pixels, as one at exactly its own size is.
    const QTransform& m = out.m;
    out.asItIs = m.type() <= QTransform::TxScale && m.m11() > 0 && m.m22() > 0 &&
                 std::abs(m.m11() - 1) * src.width() <= 0.5 && std::abs(m.m22() - 1) * src.height() <= 0.5 &&
                 src.toAlignedRect() == img.rect();
  }
  return out;
}

void LayerRenderer::drawContents(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w) {
  const QImage& img = p.contents_;
  const PlacedContents placed = placeContents(p, w);
  if (!placed.valid) return;
  const QRectF& src = placed.src;
  if (src.width() > 0 && src.height() > 0) {
    const QTransform& m = placed.m;
    // Laid as it is: over an area nothing was drawn in yet, copied in place of clearing it.
    if (placed.asItIs && clipped_ == 0 && q.compositionMode() == QPainter::CompositionMode_SourceOver) {
      blit(q, m.map(src.topLeft()).toPoint(), img, q.opacity());
      q.setTransform(w.toQTransform());
      return;
    }
    settle(q);
    if (p.keepsSizes_ && drawKeptSize(q, m, img, src.toAlignedRect())) {
      q.setTransform(w.toQTransform());
      return;
    }
    if (p.keepsTurns_ && placed.toDevice.type() > QTransform::TxScale) {
      if (drawKeptTurn(q, l, cacheOf(l).turn, img, src.toAlignedRect(), std::uint64_t(img.cacheKey()), m,
                       q.opacity())) {
        q.setTransform(w.toQTransform());
        return;
      }
    }
    if (placed.toDevice.type() >= QTransform::TxScale && drawTurned(q, m, img, src.toAlignedRect())) return;
  }
  settle(q);
  q.setTransform(placed.toDevice);
  q.drawImage(placed.rect, img, src);
  q.setTransform(w.toQTransform());
}

void LayerRenderer::drawShadow(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                               double opacity) {
  KeyedBitmap& shadow = cacheOf(l).shadow;
  const Indirect indirect(direct_);
  const double sigma = std::max(0.0, p.shadowRadius_);
  const double s = std::ceil(deviceScale(w) * 4) / 4;
  // Soft shadows are drawn small and scaled up: the blur hides it and costs less.
  const double down = std::clamp(std::floor(sigma * s / 2.5), 1.0, 16.0);
  const double ps = s / down;
  QRectF shape;
  if (p.shadowPath_) {
    shape = p.shadowPath_->boundingRect();
  } else {
    shape = extentIn(l, p, Transform3D(), t);
  }
  const double e = 3 * sigma + 1 / ps;
  const QRectF area = shape.adjusted(-e, -e, e, e);
  if (area.isEmpty()) return;
  std::uint64_t key = 1469598103934665603ULL;
  if (p.shadowPath_) {
    key = hashMix(key, std::uint64_t(p.shadowPath_->elementCount()));
    for (int i = 0; i < p.shadowPath_->elementCount(); ++i) {
      const auto el = p.shadowPath_->elementAt(i);
      key = hashMix(hashMix(key, el.x), el.y);
    }
  } else {
    key = hashMix(key, l.subtreeVersion_);
    if (!modelOnly_ && drawingAnimates(l)) key = hashMix(key, t);  // the shape moves
  }
  key = hashMix(hashMix(hashMix(key, sigma), ps), std::uint64_t(p.shadowColor_.rgba()));
  key = hashMix(hashMix(hashMix(key, area.x()), area.y()), hashMix(hashMix(key, area.width()), area.height()));
  if (!shadow.holds(key)) {
    if (!shadow.clearFor(area, ps)) return;
    const QSize size = shadow.image().size();
    paintInOneThread(size.height(), [&] {
      {
        QPainter g(&shadow.image());
        g.setRenderHint(QPainter::Antialiasing);
        const Transform3D toImage = localToImage(area, ps);
        if (p.shadowPath_) {
          g.setTransform(toImage.toQTransform());
          g.fillPath(*p.shadowPath_, Qt::black);
        } else {
          const QRect saved = clip_;
          clip_ = QRect(QPoint(0, 0), size);
          ++depth_;
          drawBody(g, l, p, toImage, t, 1, false);
          --depth_;
          clip_ = saved;
        }
        g.end();
      }
      blurImage(shadow.image(), size, sigma * ps);
      QPainter g(&shadow.image());
      g.setCompositionMode(QPainter::CompositionMode_SourceIn);
      QColor c = p.shadowColor_;
      g.fillRect(shadow.image().rect(), c);
    });
    shadow.kept(key, area);
  }
  const QRectF a = shadow.area();
  const Transform3D imageToLocal =
      Transform3D::scale(1 / ps, -1 / ps) *
      Transform3D::translation(a.x() + p.shadowOffset_.x(), a.bottom() + p.shadowOffset_.y());
  const QTransform toDevice = (imageToLocal * w).toQTransform();
  q.setOpacity(opacity * std::min(1.0, p.shadowOpacity_));
  if (drawUpright(q, toDevice, shadow.image(), sigma * s)) return;
  noteTurned(toDevice);
  if (drawTurned(q, toDevice, shadow.image(), shadow.image().rect())) return;
  q.setTransform(toDevice);
  q.drawImage(QPointF(0, 0), shadow.image());
}

void LayerRenderer::drawRasterized(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                   double opacity) {
  Layer::Cache& cache = cacheOf(l);
  KeyedBitmap& raster = cache.raster;
  const Indirect indirect(direct_);
  const double ps = p.rasterizationScale_ > 0 ? p.rasterizationScale_ : 1;
  const QRectF area = extentIn(l, p, Transform3D(), t);
  if (area.isEmpty()) return;
  std::uint64_t key = hashMix(hashMix(l.subtreeVersion_, ps), hashMix(area.width(), area.height()));
  key = hashMix(hashMix(key, area.x()), area.y());
  if (!modelOnly_ && drawingAnimates(l)) key = hashMix(key, t);
  if (!raster.holds(key)) {
    if (!raster.clearFor(area, ps)) return;
    const QSize size = raster.image().size();
    paintInOneThread(size.height(), [&] {
      QPainter g(&raster.image());
      g.setRenderHint(QPainter::Antialiasing);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      const QRect saved = clip_;
      const int savedSign = frontSign_;
      clip_ = QRect(QPoint(0, 0), size);
      frontSign_ = -1;
      ++depth_;
      // The bitmap holds the layer at full opacity; its opacity applies when it is drawn.
      drawBody(g, l, p, localToImage(area, ps), t, 1, true);
      --depth_;
      frontSign_ = savedSign;
      clip_ = saved;
    });
    raster.kept(key, area);
  }
  const QRectF a = raster.area();
  const QImage& image = raster.image();
  const Transform3D imageToLocal = Transform3D::scale(1 / ps, -1 / ps) * Transform3D::translation(a.x(), a.bottom());
  const QTransform m = (imageToLocal * w).toQTransform();
  // Magnified upright onto whole pixels: scaled up here first, then composited unscaled.
  const bool whole = std::abs(m.dx() - std::round(m.dx())) < 1e-3 && std::abs(m.dy() - std::round(m.dy())) < 1e-3;
  if (m.type() == QTransform::TxScale && m.m11() >= 1 && m.m22() >= 1 && whole) {
    const QRect placed =
        QRectF(m.dx(), m.dy(), image.width() * m.m11(), image.height() * m.m22()).toAlignedRect().intersected(clip_);
    if (placed.isEmpty()) return;
    QImage big = scratch(depth_ * 2, placed.size());
    smoothUpscale(image, QPointF(m.dx(), m.dy()), m.m11(), m.m22(), placed, big);
    settle(q);
    q.save();
    q.resetTransform();
    q.setOpacity(opacity);
    q.setRenderHint(QPainter::SmoothPixmapTransform, false);
    q.drawImage(placed.topLeft(), big, QRect(QPoint(0, 0), placed.size()));
    q.restore();
    return;
  }
  settle(q);
  noteTurned(m);
  if (p.keepsTurns_ && drawKeptTurn(q, l, cache.turn, image, image.rect(), key, m, opacity)) return;
  q.setOpacity(opacity);
  if (drawTurned(q, m, image, image.rect())) return;
  q.setTransform(m);
  q.drawImage(QPointF(0, 0), image);
}

}  // namespace bk
