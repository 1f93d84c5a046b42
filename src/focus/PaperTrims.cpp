// The band of paper along the inside edge of every window left unwrapped: four strips of
// tiled paper mitred at the corners, faded out while the window is moved by the system.
#include <unistd.h>
#include <QPainterPath>
#include <cmath>

#include "focus/WrapController.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/WindowSource.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "store/AdventStore.h"

namespace bk {

namespace {

constexpr double kBand = 12, kTile = 96;

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath p;
  p.addPolygon(QPolygonF(QList<QPointF>(points)));
  p.closeSubpath();
  return p;
}

}  // namespace

// Each side is a replicator that repeats one tile and is cut to a slanted strip by its own mask;
// `band` then cuts all four to the ring. The two hairlines hang on the root, outside that mask.
// The root starts invisible, and `readTrims` raises its opacity.
WrapController::Trim::Trim()
    : root(Layer::make()),
      paper(Layer::make()),
      band(ShapeLayer::make()),
      inner(ShapeLayer::make()),
      outer(ShapeLayer::make()),
      window(),
      movedAt(Clock::media()) {
  Transaction::withoutActions([&] {
    panel = DecorationPanel::make(QRectF(0, 0, 40, 40), true, WindowLevel::normal);
    panel->followsWindows = true;
    panel->staysWherePut = true;
    panel->setContentLayer(root);
    root->setOpacity(0);
    paper->setMask(band);
    root->addSublayer(paper);
    for (int i = 0; i < 4; ++i) {
      edges.push_back(ReplicatorLayer::make());
      tiles.push_back(Layer::make());
      mitres.push_back(ShapeLayer::make());
      tiles.back()->setContentsGravity(ContentsGravity::Resize);
      edges.back()->addSublayer(tiles.back());
      edges.back()->setMask(mitres.back());
      paper->addSublayer(edges.back());
    }
    band->setFillRule(FillRule::EvenOdd);
    for (auto [line, colour] :
         {std::pair{inner, QColor::fromRgbF(0, 0, 0, 0.22f)}, std::pair{outer, QColor::fromRgbF(1, 1, 1, 0.28f)}}) {
      line->setFillColor(Qt::transparent);
      line->setStrokeColor(colour);
      line->setLineWidth(1);
      root->addSublayer(line);
    }
  });
}

void WrapController::layoutTrim(Trim& trim, const QRectF& rect, BowStyle style) {
  trim.window = rect;
  if (trim.panel->frame() != rect) trim.panel->setFrame(rect);
  const double w = rect.width(), h = rect.height();
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, w, h), 14, 14);
  // The outer radius of 14 less the band of 12 leaves 2, so the band keeps its width round the
  // corners. Even-odd filling keeps the space between the two outlines and leaves the middle open.
  outline.addRoundedRect(QRectF(kBand, kBand, w - 2 * kBand, h - 2 * kBand), 2, 2);
  outline.setFillRule(Qt::OddEvenFill);
  Transaction::withoutActions([&] {
    const QRectF all(0, 0, w, h);
    trim.root->setFrame(all);
    trim.paper->setFrame(all);
    const auto across = Art::picture(QStringLiteral("trim_") + rawText(style));
    const auto side = Art::picture(QStringLiteral("trim_") + rawText(style) + QStringLiteral("_side"));
    // Top, bottom, left, right, the same order as `tiles` below. The slanted ends run from the
    // window's corner to the band's inner corner, so neighbouring strips meet at 45 degrees
    // without overlapping.
    const QPainterPath mitres[4] = {
        polygon({{0, h}, {w, h}, {w - kBand, h - kBand}, {kBand, h - kBand}}),
        polygon({{0, 0}, {w, 0}, {w - kBand, kBand}, {kBand, kBand}}),
        polygon({{0, 0}, {kBand, kBand}, {kBand, h - kBand}, {0, h}}),
        polygon({{w, 0}, {w, h}, {w - kBand, h - kBand}, {w - kBand, kBand}}),
    };
    const QRectF tiles[4] = {
        {0, h - kBand, kTile, kBand}, {0, 0, kTile, kBand}, {0, 0, kBand, kTile}, {w - kBand, 0, kBand, kTile}};
    for (size_t i = 0; i < 4; ++i) {
      const bool horizontal = i < 2;
      const auto& image = horizontal ? across : side;
      trim.edges[i]->setFrame(all);
      if (image)
        trim.tiles[i]->setContents(*image);
      else
        trim.tiles[i]->setContents(QImage());
      trim.tiles[i]->setFrame(tiles[i]);
      // Rounded up so that the far end is covered: a width of 500 takes 6 tiles, 576 points, and
      // the mitre mask cuts off the surplus.
      trim.edges[i]->setInstanceCount(std::max(1, static_cast<int>(std::ceil((horizontal ? w : h) / kTile))));
      trim.edges[i]->setInstanceTransform(horizontal ? Transform3D::translation(kTile, 0)
                                                     : Transform3D::translation(0, kTile));
      trim.mitres[i]->setFrame(all);
      trim.mitres[i]->setPath(mitres[i]);
    }
    trim.band->setFrame(all);
    trim.band->setPath(outline);
    QPainterPath in, out;
    // The half points keep both strokes within the band: the inner line is centred at 11.5 and
    // covers 11 to 12, the outer one covers 0 to 1.
    in.addRoundedRect(QRectF(kBand - 0.5, kBand - 0.5, w - 2 * kBand + 1, h - 2 * kBand + 1), 2, 2);
    out.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 14, 14);
    trim.inner->setPath(in);
    trim.outer->setPath(out);
  });
}

// Gives a trim to qualifying windows that aren't in `wrapped`, up to the limit. With the setting
// off the loop is skipped and no slot is taken, so the sweep at the end removes the trims still
// there.
void WrapController::readTrims(const std::set<std::uint32_t>& wrapped) {
  trimSlots_.begin();
  const double mainHeight = Screens::shared().primaryHeight();
  if (store_.wrapTrim() && mainHeight > 0) {
    const auto self = static_cast<std::int64_t>(getpid());
    const double media = Clock::media();
    const bool buttonDown = Events::shared().pressedButtons() != 0;
    const std::vector<WindowInfo> list = WindowList::onScreen();
    std::map<std::uint32_t, int> place;
    std::vector<bool> ours;
    for (size_t k = 0; k < list.size(); ++k) {
      place[list[k].number] = static_cast<int>(k);
      ours.push_back(list[k].ours || (list[k].pid != 0 && list[k].pid == self));
    }
    const int limit = WindowSlots::limit();
    for (const WindowInfo& w : list) {
      if (trimSlots_.full(limit)) break;
      if (!qualifies(w, self)) continue;
      if (wrapped.count(w.number)) {
        trimSlots_.pass();
        continue;
      }
      trimSlots_.take(w.number);
      auto& slot = trims_[w.number];
      const bool fresh = !slot;
      if (fresh) slot = std::make_shared<Trim>();
      Trim& trim = *slot;
      // The window list measures down from the top of the primary screen, panels up from its
      // bottom. On a screen 900 high, a window at y 100 and 300 high gets a panel at y 500.
      const QRectF rect(w.bounds.x(), mainHeight - w.bounds.bottom(), w.bounds.width(), w.bounds.height());
      const BowStyle paper = style(w.number);
      if (rect != trim.window || trim.look != rawText(paper)) {
        // Worked out before either branch below overwrites `trim.window`. Resizing counts as well
        // as moving, but while a button is held the band stays visible and follows.
        const bool moved = !fresh && !buttonDown && rect != trim.window;
        if (trim.look == rawText(paper) && rect.size() == trim.window.size()) {
          trim.window = rect;  // only moved: the drawn band follows as it is
          trim.panel->setFrame(rect);
        } else {
          trim.look = rawText(paper);
          layoutTrim(trim, rect, paper);
        }
        if (moved) {
          trim.movedAt = media;
          if (!trim.hidden) {
            trim.hidden = true;
            // A fade still running would override the opacity set next, so it is removed first and
            // the band vanishes at once.
            trim.root->removeAnimationForKey("opacity");
            Transaction::withoutActions([&] { trim.root->setOpacity(0); });
          }
        }
      }
      // Further moves renew `movedAt`, so the band returns only after more than 0.15 seconds of
      // rest. The opacity itself becomes 1 at once; the animation just plays the way there.
      if (trim.hidden && media - trim.movedAt > 0.15) {
        trim.hidden = false;
        Transaction::withoutActions([&] { trim.root->setOpacity(1); });
        auto fade = BasicAnimation::make("opacity");
        fade->fromValue = 0.0;
        fade->toValue = 1.0;
        fade->beginTime = trim.root->localTime();
        fade->duration = 0.2;
        fade->timingFunction = MediaTimingFunction::easeInEaseOut();
        fade->fillMode = FillMode::Backwards;
        trim.root->addAnimation(fade, "opacity");
      }
      // A new panel is stacked without a test, because `place` was read before it existed. An
      // older one is left alone while a button is held.
      if (fresh || (!buttonDown && place.count(w.number) && isOutOfPlace(*trim.panel, w.number, place, ours) &&
                    WindowDressing::mayRestack(*trim.panel)))
        stackAbove(*trim.panel, w.number);
    }
  }
  trimSlots_.sweep(trims_, [](std::uint32_t, const std::shared_ptr<Trim>& trim) { trim->panel->orderOut(); });
  // The register is rebuilt from the trims that survived the sweep, so it keeps no entry for a
  // panel that has been taken down.
  WindowDressing::takeOffAll(WindowDressing::Dress::trim);
  for (const auto& [w, trim] : trims_) WindowDressing::put(WindowDressing::Dress::trim, w, trim->panel->windowNumber());
}

}  // namespace bk
