// Snow on a window top is drawn in a drift: a small click-through panel laid over the
// window's top edge and stacked just above the window and its decorations, so windows in
// front cover it and it rides along when the window moves.
#include <QCoreApplication>
#include <QPainter>
#include <algorithm>

#include "platform/OneThreadPaint.h"
#include "platform/WindowLevel.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/WindowDressing.h"
#include "snow/PileImage.h"
#include "snow/SnowCanvas.h"
#include "snow/SnowController.h"

namespace bk {
namespace {
// Joins every workspace, transient, out of the window cycle, no full-screen role.
constexpr unsigned kDriftBehavior = 585;
}  // namespace

SnowController::Drift::Drift() : piles(std::make_unique<PileImage>()) {
  panel = DecorationPanel::make(QRectF(0, 0, 40, 40), true, WindowLevel::normal);
  panel->followsWindows = true;
  panel->window().setCollectionBehavior(kDriftBehavior);
  panel->staysWherePut = true;
  panel->leftOffCard = true;
  PileImage* image = piles.get();
  panel->window().setPainter([image](QPainter& g, const QRect& dirty) {
    g.setCompositionMode(QPainter::CompositionMode_Source);
    LayerHost::drawBacking(g, dirty, image->image(), image->scale());
  });
}

std::shared_ptr<DecorationPanel> SnowController::driftPanel(std::uint32_t window) const {
  auto it = drifts_.find(window);
  return it == drifts_.end() ? nullptr : it->second->panel;
}

void SnowController::drawDrifts() {
  struct Due {
    Drift* drift;
    std::vector<const Surface*> surfaces;
    std::vector<QRect> changed;
  };
  std::vector<Due> due;
  for (const auto& [key, s] : surfaces_) {
    if (key < 0) continue;
    auto& drift = drifts_[std::uint32_t(key)];
    if (!drift) drift = std::make_unique<Drift>();
    // Room for the overhang below the edge on garlanded windows, and for the piles above.
    const QRectF R(s.left - 8, s.top - 16, (s.right - s.left) + 16, s.cap + 30);
    Panel& panel = drift->panel->window();
    const QRectF frame = R.translated(screenFrame_.topLeft());
    if (frame != drift->panel->frame()) drift->panel->setFrame(frame);
    if (drift->piles->setArea(R, panel.backingScale())) panel.setNeedsDisplay();
    Due d{drift.get(), {&s}, {}};
    d.changed = drift->piles->changes(d.surfaces);
    if (!d.changed.empty()) due.push_back(std::move(d));
  }
  int spans = 0;
  for (const Due& d : due) spans = std::max(spans, PileImage::spans(d.changed));
  if (spans > 0)  // every window top's redraw in one hand-off, as the piles along the bottom
    paintInOneThread(spans, [&] {
      for (const Due& d : due) d.drift->piles->draw(d.surfaces, d.changed);
    });
  for (const Due& d : due)
    for (const QRect& r : d.changed)
      d.drift->panel->window().setNeedsDisplay(LayerHost::pointsCovering(r, d.drift->piles->scale()));
}

void SnowController::arrangeDrifts() {
  for (auto it = drifts_.begin(); it != drifts_.end();) {
    if (surfaces_.count(it->first)) {
      ++it;
      continue;
    }
    it->second->panel->orderOut();
    WindowDressing::takeOff(WindowDressing::Dress::drift, it->first);
    it = drifts_.erase(it);
  }
  const std::int64_t own = QCoreApplication::applicationPid();
  std::map<std::uint32_t, std::size_t> place;
  for (std::size_t i = 0; i < lastList_.size(); ++i) place[lastList_[i].number] = i;
  auto isOurs = [&](std::size_t i) { return lastList_[i].ours || lastList_[i].pid == own; };

  for (const auto& [window, drift] : drifts_) {
    const auto& P = drift->panel;
    const std::uint32_t number = P->windowNumber();
    if (number < 1)
      WindowDressing::takeOff(WindowDressing::Dress::drift, window);
    else
      WindowDressing::put(WindowDressing::Dress::drift, window, number);
    WindowGlide::show({P}, !glidingWindows_.count(window));

    const std::uint32_t target = WindowDressing::below(WindowDressing::Layer::drift, window);
    const auto t = place.find(target);
    if (t == place.end()) continue;  // on another workspace, say: leave it be
    if (const auto p = place.find(number); p != place.end() && p->second < t->second) {
      bool onlyOurs = true;
      for (std::size_t k = p->second + 1; k < t->second && onlyOurs; ++k) onlyOurs = isOurs(k);
      if (onlyOurs) continue;
    }
    if (WindowDressing::mayRestack(*P)) P->order(Panel::Ordering::above, target);
  }
}

// Here, where a drift is a complete type.
SnowController::~SnowController() {
  if (ticker_) ticker_->stop();
  takeDownDrifts();
}

void SnowController::takeDownDrifts() {
  for (const auto& [window, drift] : drifts_) {
    drift->panel->orderOut();
    WindowDressing::takeOff(WindowDressing::Dress::drift, window);
  }
  drifts_.clear();
}

}  // namespace bk
