#include "tree/TreeWindowController.h"

#include <QPainter>
#include <cmath>

#include "platform/Events.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreeGeometry.h"

namespace bk {
namespace {

TreeWindowController* mainController = nullptr;

}  // namespace

TreeWindowController* TreeWindowController::main() { return mainController; }

TreeWindowController::TreeWindowController(AdventStore& store, int displayIndex)
    : store_(store), treeView_(std::make_unique<TreeView>(store)), displayIndex_(displayIndex) {
  const QSizeF size = tree::panelSize(store_.treeSize());
  panel = MovablePiece::makePanel(size, WindowLevel::normal, displayIndex_, "tree");
  panel->cardRole = CardRole::tree;
  piece_.emplace(*panel, displayIndex_, store_.defaults(), "tree");
  treeView_->setSize(size);
  // Branches brushed by the pointer and swinging ornaments read as smooth at 30 frames a second.
  panel->setContentLayer(treeView_->layer(), 1.0 / 30);
  restoreOrigin();
  seenOrigin_ = panel->frame().topLeft();  // the first placement is not a move
  if (displayIndex_ == 0) {
    panel->setIgnoresMouseEvents(true);
    mainController = this;
  }
  mouse_ = panel->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
}

TreeWindowController::~TreeWindowController() {
  if (mainController == this) mainController = nullptr;
  if (loopPacer_) loopPacer_->invalidate();
}

// The loops are drawn as often as what runs in them needs, changed again when that changes.
void TreeWindowController::paceLoops() {
  if (loopPacer_) loopPacer_->invalidate();
  loopPacer_.reset();
  const TreeView::LoopPace pace = treeView_->loopPace();
  panel->setLoopInterval(pace.interval);
  if (!panel->isVisible() || !std::isfinite(pace.holds)) return;
  loopPacer_ = Timer::make(pace.holds, false, [this](Timer&) { paceLoops(); });
  loopPacer_->setTolerance(1.0 / 60);  // joins a frame, never late by one
  Quiet::add(loopPacer_);
}

void TreeWindowController::restoreOrigin() {
  const double width = panel->frame().width();
  piece_->stand(panel->frame().size(),
                [width](const QRectF& visible) { return QPointF(visible.right() - width - 60, visible.top() + 20); });
}

void TreeWindowController::applySize() {
  const QSizeF size = tree::panelSize(store_.treeSize());
  const QRectF frame = panel->frame();
  if (frame.size() == size) return;
  // It grows from its bottom-left corner (y up: topLeft()), then is kept on its screen's
  // visible frame as a saved place is.
  QPointF corner = frame.topLeft();
  if (const auto screen = Displays::screen(QRectF(corner, size)))
    corner = MovablePiece::keptWithin(screen->visibleFrame, corner, size);
  panel->setFrame(QRectF(corner, size));
  seenOrigin_ = corner;  // kept on screen, not moved: nothing is saved
  treeView_->setSize(size);
}

void TreeWindowController::refresh() {
  // Moves made by the runtime (copy placement, the desktop display) count as moves too.
  if (panel->frame().topLeft() != seenOrigin_) windowMoved();
  applySize();
  treeView_->setBackingScale(panel->window().backingScale());
  treeView_->sync();
  if (store_.isShowing(Day::tree) && displayPresent) {
    panel->lift(store_.isTreeLifted(), WindowLevel::normal);
    panel->orderFront();
    followPointer(displayIndex_ == 0);
  } else {
    panel->orderOut();
    followPointer(false);
  }
  paceLoops();
}

void TreeWindowController::windowMoved() {
  const QRectF frame = panel->frame();
  seenOrigin_ = frame.topLeft();
  if (lastOriginX_) treeView_->nudge(frame.x() - *lastOriginX_);
  lastOriginX_ = frame.x();
  // A drag is saved once, when it ends.
  if (!piece_->isPressed()) piece_->save();
}

// The panel lets clicks through except where the tree is drawn, and hears no motion
// without a button down; so the shown tree follows the pointer's motion everywhere.
void TreeWindowController::followPointer(bool follow) {
  if (follow == bool(pointerWatch_)) return;
  if (!follow) {
    pointer_ = {};
    pointerWatch_.reset();
    lastPointer_.reset();
    return;
  }
  Events& events = Events::shared();
  pointer_ = events.pointerMoved.connect([this](QPointF p) { pointerMoved(p); });
  pointerWatch_ = events.watchPointer();
}

void TreeWindowController::pointerMoved(QPointF p) {
  if (!panel->isVisible()) return;
  Events& events = Events::shared();
  const bool leftDown = events.pressedButtons() & Events::leftButton;
  if (leftDown && !panel->ignoresMouseEvents()) return;
  const QRectF frame = panel->frame();
  // The whole view brushes (a branch tip reaches past its drawn needles); only drawn pixels
  // take clicks.
  const bool inside = frame.contains(p);
  const bool drawn = inside && treeView_->isDrawn(p - frame.topLeft());
  if (inside && lastPointer_ && !leftDown) treeView_->mouseMoved(p - frame.topLeft(), p - *lastPointer_);
  lastPointer_ = p;
  if (drawn == panel->ignoresMouseEvents()) panel->setIgnoresMouseEvents(!drawn);
}

void TreeWindowController::handleMouse(const Panel::MouseEvent& e) {
  const QPointF delta = e.global - lastGlobal_;
  lastGlobal_ = e.global;
  switch (e.type) {
    case Panel::MouseEvent::Type::moved:
      // Screen deltas grow downwards on the platform; ours are already y up.
      treeView_->mouseMoved(e.location, delta);
      break;
    case Panel::MouseEvent::Type::down:
      if (e.button != 1) break;
      piece_->release();
      if (!treeView_->mouseDown(e.location)) piece_->press(e.global);
      break;
    case Panel::MouseEvent::Type::dragged:
      if (piece_->isPressed()) {
        piece_->moveTo(piece_->dragged(e.global));
        windowMoved();
      } else {
        treeView_->mouseDragged(e.location, delta.x());
      }
      break;
    case Panel::MouseEvent::Type::up:
      if (e.button != 1) break;
      piece_->release();
      treeView_->mouseUp();
      break;
  }
}

SnowPerches TreeWindowController::snowPerches() {
  return {[this] { return panel->frame(); }, TreeView::snowPerches(),
          [this](const std::vector<double>& amounts) { treeView_->setSnow(amounts); }};
}

std::optional<QImage> TreeWindowController::likeness() const {
  const auto& root = treeView_->layer();
  if (!root) return std::nullopt;
  const QSizeF size = root->bounds().size();
  if (size.width() <= 1 || size.height() <= 1) return std::nullopt;
  QImage image = renderImage(*root, 2.0);
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace bk
