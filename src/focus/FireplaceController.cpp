#include "focus/FireplaceController.h"

#include "focus/FlameLoop.h"
#include "platform/Clock.h"
#include "platform/WindowLevel.h"
#include "runtime/DecorationPanel.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
double FireplaceController::side(FireSize size) {
  switch (size) {
    case FireSize::small: return 130;
    case FireSize::large: return 240;
    case FireSize::medium: break;
  }
  return 180;
}

FireplaceController::FireplaceController(AdventStore& store, int displayIndex)
    : store_(store), hearth_(std::make_unique<FireplaceView>(store)), displayIndex_(displayIndex) {
  const double s = side(store_.fireSize());
  panel = MovablePiece::makePanel(QSizeF(s, s), WindowLevel::normal, displayIndex_, "fire");
  piece_.emplace(*panel, displayIndex_, store_.defaults(), "fire");
  hearth_->setSize(QSizeF(s, s));
  // The flames' loop has 15 frames a second; the sparks look the same at that pace.
  panel->setContentLayer(hearth_->layer(), 1.0 / FlameLoop::kRate, 1.0 / FlameLoop::kRate);
  mouse_ = panel->window().mouse.connect([this](const Panel::MouseEvent& e) { piece_->follow(e); });
}

FireplaceController::~FireplaceController() = default;

std::optional<QRectF> FireplaceController::warmth() const {
  if (!store_.isShowing(Day::fireplace)) return std::nullopt;
  if (const auto end = store_.focusEnd(); end && *end <= Clock::now()) return std::nullopt;
  return panel->frame();
}

void FireplaceController::place() {
  const double s = side(store_.fireSize());
  // y up: the corner is the bottom-left one
  const QRectF frame = piece_->stand(
      QSizeF(s, s), [s](const QRectF& visible) { return QPointF(visible.center().x() - s / 2, visible.top() + 24); });
  hearth_->setSize(frame.size());
  // Clicks are taken over the glow, which fills the panel: a region of its own spares the
  // panel from working out, every frame, where the flicker has drawn.
  panel->window().setInputRegion(std::vector<QRect>{QRect(0, 0, int(s), int(s))});
  panel->lift(store_.fireOnTop() || store_.isLifted(Day::fireplace), WindowLevel::normal);
}

void FireplaceController::refresh() {
  if (store_.isShowing(Day::fireplace) && displayPresent) {
    place();
    hearth_->sync();
    panel->orderFront();
    ticker_.run();
    return;
  }
  ticker_.stop();
  panel->orderOut();
}

void FireplaceController::tick() { hearth_->burn(); }

void FireplaceController::windowMoved() {
  if (piece_->isPlaced()) piece_->save();
}

}  // namespace bk
