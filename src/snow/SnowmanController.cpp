#include "snow/SnowmanController.h"

#include "platform/WindowLevel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "snow/SnowmanLayout.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

SnowmanController::SnowmanController(AdventStore& store, int displayIndex)
    : store_(store), yard_(std::make_unique<SnowmanView>(store)), displayIndex_(displayIndex) {
  const SnowmanLayout layout(store_.snowmanScale());
  panel_ = DecorationPanel::make(QRectF(QPointF(0, 0), layout.size), false, WindowLevel::normal);
  panel_->displayIndex = displayIndex_;
  panel_->setIgnoresMouseEvents(true);  // the yard takes the mouse over him (display 0 only)
  panel_->mirrorKey = "snowman";
  piece_.emplace(*panel_, displayIndex_, store_.defaults(), "snowman");
  piece_->keepsPlace = [this] { return keepsPlace(); };
  yard_->setWindow(panel_);
  yard_->setSize(layout.size);
  // His moves, gestures and the fight on him draw at 30 frames a second.
  panel_->setContentLayer(yard_->layer(), 1.0 / 30);
  mouse_ = panel_->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
  placeCheck_ = Timer::make(2, true, [this](Timer&) { check(); });
  Quiet::add(placeCheck_);
}

SnowmanController::~SnowmanController() { placeCheck_->invalidate(); }

void SnowmanController::setFire(Rect fire) { yard_->fire = std::move(fire); }

void SnowmanController::refresh() {
  place();
  const bool showing = store_.isShowing(Day::snowman);
  if (showing && displayPresent)
    panel_->orderFront();
  else
    panel_->orderOut();
  yard_->setRunning(panel_->isVisible());
  const std::optional<bool> previous = wasShowing_;
  wasShowing_ = showing;
  if (!showing && previous.value_or(true)) yard_->backToSnow();
  // Every yard builds a new snowman when he newly shows; display 0 asks for it.
  if (showing && !previous.value_or(false) && displayIndex_ == 0) store_.snowmanBuilds.set(store_.snowmanBuilds() + 1);
  yard_->sync();
}

void SnowmanController::check() {
  if (store_.isShowing(Day::snowman)) place();
}

void SnowmanController::setFrame(const QRectF& frame) {
  if (panel_->frame() == frame) return;
  panel_->setFrame(frame);
  yard_->setSize(frame.size());
}

void SnowmanController::place() {
  const auto screens = Displays::all();
  if (displayIndex_ < 0 || std::size_t(displayIndex_) >= screens.size()) return;
  const Screen& screen = screens[std::size_t(displayIndex_)];
  const QRectF V = screen.visibleFrame;
  const QSizeF size = SnowmanLayout(store_.snowmanScale()).size;
  const double w = size.width();

  const auto editing = store_.editingDay();
  const bool editingHim = editing && *editing == Day::snowman;
  panel_->lift(editingHim || store_.morningPlaying() || store_.snowmanDebut(), WindowLevel::normal);
  QPointF origin = panel_->frame().topLeft();  // y up: the bottom-left corner
  if (store_.snowmanDebut() && !debutPlaced_) {
    debutPlaced_ = true;
    origin = {V.center().x() - w / 2, V.top() + std::max(0.12 * V.height(), 20.0)};
  } else if (!store_.snowmanDebut()) {
    debutPlaced_ = false;
  }
  if (!placed_) {
    // A place left on a display that is gone is not used: he never opens off-screen.
    const auto saved = piece_->savedCorner(size, MovablePiece::OffScreen::drop);
    origin = saved ? *saved
                   : piece_->defaultCorner(size, [](const QRectF& v) { return QPointF(v.left() + 60, v.top() + 20); });
  }

  std::optional<QRectF> menu;
  if (menuFrame) menu = menuFrame();
  if ((editingHim || store_.snowmanDebut()) && menu) {
    const QPointF base = shiftedFrom_.value_or(origin);
    if (QRectF(base, size).intersects(menu->adjusted(-12, -12, 12, 12))) {
      if (!shiftedFrom_) shiftedFrom_ = base;
      double x = menu->left() - w - 16;
      if (x < V.left()) x = std::min(V.right() - w, menu->right() + 16);
      origin.setX(x);
    } else if (shiftedFrom_) {
      origin = *shiftedFrom_;
      shiftedFrom_.reset();
    }
  } else if (shiftedFrom_) {
    origin = *shiftedFrom_;
    shiftedFrom_.reset();
  }
  setFrame(QRectF(origin, size));
  placed_ = true;
}

void SnowmanController::handleMouse(const Panel::MouseEvent& e) {
  using Type = Panel::MouseEvent::Type;
  if (e.type == Type::down && e.button == 1) {
    piece_->release();
    if (yard_->mouseDown(e.location)) piece_->press(e.global);
  } else if (e.type == Type::dragged && piece_->isPressed()) {
    piece_->moveTo(piece_->dragged(e.global));
    if (displayIndex_ == 0 && keepsPlace()) shiftedFrom_.reset();  // a move by the user ends any stepping aside
  } else if (e.type == Type::up && e.button == 1) {
    piece_->release();
  }
}

// He keeps the place he is carried to once he has been placed.
bool SnowmanController::keepsPlace() const { return placed_; }

void SnowmanController::windowMoved() {
  if (displayIndex_ != 0 || !keepsPlace()) return;
  shiftedFrom_.reset();  // a move by the user ends any stepping aside
  piece_->save();
}

}  // namespace bk
