#include "platform/layers/LayerRenderer.h"

#include <algorithm>

#include "platform/OneThreadPaint.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/HashMix.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerRendererDetail.h"
#include "platform/layers/RunBitmap.h"

namespace bk {

using namespace detail;

// Painted frames a run lasts before its bitmap is made, and its bitmap serves before its
// layers' own bitmaps are let go.
constexpr std::uint64_t kRunProves = 10;
constexpr std::uint64_t kRunSettles = 30;

// Whether a sublayer may be drawn from a bitmap of its run: still for about a second (a light
// that twinkled a moment ago soon twinkles again), and nothing in it blending with what lies
// under the run.
bool LayerRenderer::joinsRun(const Layer& l) const { return frame_ >= l.stillSince_ + 20 && !l.blendsBelow_; }

// A frame draws a layer's sublayers under each changed area in turn: how they fall into runs
// and single layers is worked out once for all of them.
const LayerRenderer::Plan& LayerRenderer::planFor(const Layer& l, const Layer& p, const Transform3D& cw,
                                                  double opacity) {
  for (size_t i = 0; i < plansUsed_; ++i) {
    const Plan& plan = plans_[i];
    if (plan.parent == &l && plan.world == cw && plan.opacity == opacity) return plan;
  }
  Plan& plan = plansUsed_ < plans_.size() ? plans_[plansUsed_] : plans_.emplace_back();
  ++plansUsed_;
  plan.parent = &l;
  plan.world = cw;
  plan.opacity = opacity;
  plan.pieces.clear();
  sortSublayers(l, p, plan.order);
  std::uint64_t placed =
      hashMix(hashMix(hashMix(std::uint64_t(1469598103934665603ULL), opacity), std::uint64_t(frontSign_ + 2)),
              hashMix(std::uint64_t(hostRect_.width()), std::uint64_t(hostRect_.height())));
  for (int k = 0; k < 16; ++k) placed = hashMix(placed, (&cw.m11)[k]);
  const auto member = [&](std::uint64_t key, size_t k) {
    const Layer& m = *plan.order[k];
    return hashMix(hashMix(hashMix(key, m.serial_), m.stillSince_), m.subtreeVersion_);
  };
  const size_t n = plan.order.size();
  for (size_t i = 0; i < n;) {
    size_t end = i;
    while (end < n && joinsRun(*plan.order[end])) ++end;
    if (end - i < 2) {
      plan.pieces.push_back({i, i + 1, -1});
      ++i;
      continue;
    }
    std::uint64_t key = hashMix(placed, l.serial_);
    for (size_t k = i; k < end; ++k) key = member(key, k);
    auto it = std::find_if(runs_->begin(), runs_->end(), [&](const RunBitmap& b) { return b.key == key; });
    if (it == runs_->end()) {
      QRectF covered;
      for (size_t k = i; k < end; ++k) covered = covered.united(plan.order[k]->lastDeviceRect_);
      const QRect rect = covered.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(hostRect_);
      runs_->push_back({key, l.serial_, rect, {}, 0, paintedFrame_});
      it = runs_->end() - 1;
    }
    it->used = paintedFrame_;
    plan.pieces.push_back({i, end, int(it - runs_->begin())});
    i = end;
  }
  // A run new this frame may hold runs of the arrangement before whole (a sibling that split
  // a run joins it again): their bitmaps, each the longest that starts where the last ends,
  // are taken along to lay its own from at once.
  for (const Piece& piece : plan.pieces) {
    if (piece.run < 0) continue;
    RunBitmap& run = (*runs_)[size_t(piece.run)];
    if (paintedFrame_ >= run.first + kRunProves) run.parts.clear();  // not drawn meanwhile: made as any
    if (!run.image.isNull() || run.first != paintedFrame_) continue;
    for (size_t from = piece.from; from < piece.to;) {
      std::uint64_t key = member(hashMix(placed, l.serial_), from);
      const RunBitmap* longest = nullptr;
      size_t to = from + 1;
      for (size_t k = from + 1; k < piece.to; ++k) {
        key = member(key, k);
        for (const RunBitmap& other : *runs_)
          if (other.key == key && other.parent == l.serial_ && !other.image.isNull()) {
            longest = &other;
            to = k + 1;
            break;
          }
      }
      if (longest) run.parts.push_back({from - piece.from, to - piece.from, longest->image, longest->rect});
      from = to;
    }
  }
  // Bitmaps made for an earlier arrangement of these sublayers are let go.
  for (RunBitmap& other : *runs_)
    if (other.parent == l.serial_ && other.used != paintedFrame_) other.image = QImage();
  // A run's layers keep their own bitmaps until it has served a while: one that breaks up
  // soon (the pointer brushing one branch after another) would have them all made again.
  for (const Piece& piece : plan.pieces) {
    if (piece.run < 0) continue;
    RunBitmap& run = (*runs_)[size_t(piece.run)];
    if (run.image.isNull() || run.membersReleased || paintedFrame_ < run.made + kRunSettles) continue;
    for (size_t i = piece.from; i < piece.to; ++i)
      if (plan.order[i]->cache_) plan.order[i]->cache_->still.drop();
    run.membersReleased = true;
  }
  return plan;
}

void LayerRenderer::drawRun(QPainter& q, const Plan& plan, const Piece& piece, double t) {
  RunBitmap& run = (*runs_)[size_t(piece.run)];
  if (run.rect.isEmpty() || !area_.intersects(run.rect)) return;
  if (run.image.isNull()) {
    // Made only once drawing the sublayers one by one has cost what making it costs, and
    // not in the first frames of the run: a run that soon breaks up (branches brushed one
    // after another) or is carried by a moving layer (a swinging ornament) is seldom made.
    constexpr double kPerLayer = 256;  // walking, measuring and compositing one layer, in pixels
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0.0 : double(r.width()) * r.height(); };
    const QRect here = run.rect.intersected(clip_);
    // What making it costs stays as long as the run does (its layers still, where they were).
    const bool measured = run.making >= 0;
    double oneByOne = 0, making = 0;
    const QRectF near = QRectF(here).adjusted(-1, -1, 1, 1);
    for (size_t i = piece.from; i < piece.to; ++i) {
      const QRectF& drawn = plan.order[i]->lastDeviceRect_;
      if (measured && drawn.isValid() && !drawn.intersects(near)) continue;  // only those under this area
      const QRect r = drawn.toAlignedRect().intersected(run.rect);
      making += area(r) + kPerLayer;
      if (r.intersects(here)) oneByOne += area(r.intersected(here)) + kPerLayer;
    }
    if (!measured) run.making = making;
    run.spent += oneByOne - area(here);
    if (run.parts.empty() && (run.spent < run.making || paintedFrame_ < run.first + kRunProves)) {
      for (size_t i = piece.from; i < piece.to; ++i)
        drawLayer(q, *plan.order[i], &plan.world, nullptr, t, plan.opacity);
      return;
    }
    run.image = QImage(run.rect.size(), QImage::Format_ARGB32_Premultiplied);
    run.image.fill(Qt::transparent);
    paintInOneThread(run.rect.height(), [&] {
      QPainter g(&run.image);
      g.setRenderHint(QPainter::Antialiasing);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      const Indirect indirect(direct_);
      const QRect savedClip = clip_;
      clip_ = QRect(QPoint(0, 0), run.rect.size());
      const Transform3D shifted = plan.world * Transform3D::translation(-run.rect.x(), -run.rect.y());
      const QRect whole(QPoint(0, 0), run.rect.size());
      for (size_t i = piece.from; i < piece.to;) {
        const auto part = std::find_if(run.parts.begin(), run.parts.end(),
                                       [&](const RunBitmap::Part& p) { return piece.from + p.from == i; });
        if (part != run.parts.end()) {
          blendOver(run.image, part->rect.topLeft() - run.rect.topLeft(), part->image, whole, 1);
          i = piece.from + part->to;
          continue;
        }
        if (!drawKeptIntoRun(run.image, run.rect.topLeft(), *plan.order[i], plan.world, t, plan.opacity))
          drawLayer(g, *plan.order[i], &shifted, nullptr, t, plan.opacity);
        ++i;
      }
      clip_ = savedClip;
    });
    run.parts.clear();
    run.made = paintedFrame_;
    // Only what the layers drew is kept (faded-out or empty layers reach far beyond it).
    const QRect drawn = paintedBounds(run.image);
    if (double(drawn.width()) * drawn.height() < 0.8 * run.rect.width() * run.rect.height()) {
      run.image = drawn.isEmpty() ? QImage(1, 1, QImage::Format_ARGB32_Premultiplied) : run.image.copy(drawn);
      if (drawn.isEmpty()) run.image.fill(Qt::transparent);
      run.rect = drawn.isEmpty() ? QRect(run.rect.topLeft(), QSize(1, 1)) : drawn.translated(run.rect.topLeft());
    }
  }
  blit(q, run.rect.topLeft(), run.image, 1);
}

}  // namespace bk
