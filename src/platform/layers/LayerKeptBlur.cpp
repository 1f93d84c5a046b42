#include "platform/layers/LayerRenderer.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/layers/Blur.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerRendererDetail.h"

namespace bk {

using namespace detail;

namespace {
bool sameTransform(const QTransform& a, const QTransform& b) {
  const auto close = [](double x, double y) { return std::abs(x - y) < 1e-6; };
  return close(a.m11(), b.m11()) && close(a.m12(), b.m12()) && close(a.m21(), b.m21()) && close(a.m22(), b.m22()) &&
         close(a.dx(), b.dx()) && close(a.dy(), b.dy());
}
}  // namespace

// A blurred group whose sublayers stay still while it fades, slides or blurs further (a fog
// clearing away) is drawn and blurred again only when its blur's passes change: they come
// in steps, so most frames composite the blur made for an earlier one. A slide moves the
// blur made, since the blur of a moved drawing is the moved blur.
bool LayerRenderer::drawKeptBlur(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t,
                                 double alpha) {
  const bool drawsItself = l.drawsContent() || l.isLive() || !p.contents_.isNull() || p.backgroundColor_.alpha() > 0 ||
                           !p.pattern_.isNull() || (p.borderWidth_ > 0 && p.borderColor_.alpha() > 0) ||
                           (p.shadowOpacity_ > 0 && p.shadowColor_.alpha() > 0);
  if (drawsItself || l.sublayers_.empty() || p.shouldRasterize_) return false;
  // Model versions tell a change below whichever host draws it; animations below are not kept.
  for (const auto& c : l.sublayers_)
    if (animatingBelow(*c)) return false;
  const QTransform device = w.toQTransform();
  if (device.type() > QTransform::TxScale) return false;
  const QPoint spot(int(std::floor(device.dx())), int(std::floor(device.dy())));
  const QPointF shift(device.dx() - spot.x(), device.dy() - spot.y());
  const Transform3D placed = w * Transform3D::translation(-shift.x(), -shift.y());
  const Transform3D cw = childParentWorld(l, p, placed);
  const QTransform placing = cw.toQTransform() * QTransform::fromTranslate(-spot.x(), -spot.y());
  if (placing.type() > QTransform::TxScale) return false;
  const BlurPasses passes = blurPasses(p.filters_.front().inputRadius * deviceScale(w));
  KeptBitmaps::Blur& kept = KeptBitmaps::shared().blur;
  if (kept.image.isNull() || kept.serial != l.serial_ || kept.version != l.subtreeVersion_ ||
      !(kept.passes == passes) || !sameTransform(kept.placing, placing)) {
    QRectF drawn;
    for (const auto& c : l.sublayers_) drawn = drawn.united(extent(*c, cw, t));
    const int reach = passes.reach();
    const QRect area = drawn.toAlignedRect().adjusted(-reach, -reach, reach, reach);
    if (area.isEmpty() || double(area.width()) * area.height() > 4096.0 * 4096.0) return false;
    kept = KeptBitmaps::Blur{l.serial_, l.subtreeVersion_, placing, passes, area.translated(-spot), QImage(), {}};
    kept.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    kept.image.fill(Qt::transparent);
    paintInOneThread(area.height(), [&] {
      {
        QPainter g(&kept.image);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        const Indirect indirect(direct_);
        const QRect saved = clip_;
        clip_ = QRect(QPoint(0, 0), area.size());
        ++depth_;
        drawBody(g, l, p, placed * Transform3D::translation(-area.x(), -area.y()), t, 1, true);
        --depth_;
        clip_ = saved;
      }
      blurImage(kept.image, area.size(), passes);
    });
  }
  kept.used = Clock::media();
  // Put where the group lies now, the part of a pixel included.
  const QRect at = kept.area.translated(spot);
  const QRect shown = at.intersected(clip_.adjusted(-1, -1, 0, 0));
  if (shown.isEmpty()) return true;
  settle(q);
  q.save();
  q.setTransform(QTransform::fromTranslate(shift.x(), shift.y()));
  q.setOpacity(alpha);
  q.setCompositionMode(compositionFor(p.compositingFilter_));
  q.drawImage(shown.topLeft(), kept.image, shown.translated(-at.topLeft()));
  q.restore();
  return true;
}

}  // namespace bk
