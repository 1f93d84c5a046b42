#include "runtime/MovablePiece.h"

#include <algorithm>
#include <set>

#include "platform/Defaults.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"

namespace bk {

namespace {
std::set<const MovablePiece*>& everyPiece() {
  static std::set<const MovablePiece*> pieces;
  return pieces;
}
}  // namespace

MovablePiece::MovablePiece(DecorationPanel& panel, int displayIndex, Defaults& defaults, std::string key)
    : panel_(panel), displayIndex_(displayIndex), defaults_(&defaults), key_(std::move(key)) {
  everyPiece().insert(this);
}

MovablePiece::MovablePiece(DecorationPanel& panel, int displayIndex, Save save)
    : panel_(panel), displayIndex_(displayIndex), save_(std::move(save)) {
  everyPiece().insert(this);
}

MovablePiece::~MovablePiece() { everyPiece().erase(this); }

std::vector<QRectF> MovablePiece::shownOn(int displayIndex) {
  std::vector<QRectF> frames;
  for (const MovablePiece* p : everyPiece())
    if (p->displayIndex_ == displayIndex && p->panel_.isVisible()) frames.push_back(p->panel_.frame());
  return frames;
}

std::optional<QPointF> MovablePiece::savedCorner(QSizeF size, OffScreen offScreen) const {
  if (!defaults_ || !defaults_->has(key_ + "OriginX")) return std::nullopt;
  const QPointF corner(defaults_->number(key_ + "OriginX"), defaults_->number(key_ + "OriginY"));
  if (offScreen == OffScreen::drop && !Displays::screen(QRectF(corner, size))) return std::nullopt;
  return onScreen(corner, size);
}

QPointF MovablePiece::onScreen(QPointF corner, QSizeF size) const {
  if (Displays::screen(QRectF(corner, size))) return corner;
  const auto screens = Displays::all();
  if (displayIndex_ < 0 || displayIndex_ >= int(screens.size())) return corner;
  // QRectF::top() is minY and bottom() maxY in our y-up coordinates.
  const QRectF visible = screens[size_t(displayIndex_)].visibleFrame;
  return QPointF(std::max(visible.left(), std::min(corner.x(), visible.right() - size.width())),
                 std::max(visible.top(), std::min(corner.y(), visible.bottom() - size.height())));
}

QPointF MovablePiece::place(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault) {
  if (placed_) return panel_.frame().topLeft();
  const auto screens = Displays::all();
  if (const auto saved = savedCorner(size)) {
    placed_ = true;
    return *saved;
  }
  if (displayIndex_ < 0 || displayIndex_ >= int(screens.size())) return panel_.frame().topLeft();
  placed_ = true;
  const Screen& screen = screens[size_t(displayIndex_)];
  QPointF corner = byDefault(screen.visibleFrame);
  // A Dock that reserves no band lies inside the visible frame: a default place over it
  // stands above it instead, clear of the lights and sleighs riding on its top.
  constexpr double kAboveDock = 72;
  if (DockGeometry::side() == DockGeometry::Side::bottom)
    if (const auto dock = DockGeometry::outline(screen); dock && dock->intersects(QRectF(corner, size)))
      corner.setY(dock->bottom() + kAboveDock);  // y up: bottom() is the Dock's top edge
  return corner;
}

void MovablePiece::press(QPointF pointer) { press_ = Press{pointer, panel_.frame().topLeft()}; }

QPointF MovablePiece::dragged(QPointF pointer) const {
  if (!press_) return panel_.frame().topLeft();
  return press_->corner + (pointer - press_->pointer);
}

void MovablePiece::moveTo(QPointF corner) {
  if (panel_.frame().topLeft() != corner) panel_.setFrameOrigin(corner);
}

bool MovablePiece::release() {
  if (!press_) return false;
  const bool moved = panel_.frame().topLeft() != press_->corner;
  press_.reset();
  if (moved && (!keepsPlace || keepsPlace())) save();
  return moved;
}

void MovablePiece::follow(const Panel::MouseEvent& e, bool sideways) {
  if (e.button != 1) return;
  switch (e.type) {
    case Panel::MouseEvent::Type::down: press(e.global); break;
    case Panel::MouseEvent::Type::dragged:
      if (!press_) break;
      moveTo(sideways ? QPointF(dragged(e.global).x(), press_->corner.y()) : dragged(e.global));
      break;
    case Panel::MouseEvent::Type::up: release(); break;
    case Panel::MouseEvent::Type::moved: break;
  }
}

void MovablePiece::save() {
  if (displayIndex_ != 0) return;
  const QRectF frame = panel_.frame();
  if (save_) {
    save_(frame);
    return;
  }
  const std::string x = key_ + "OriginX", y = key_ + "OriginY";
  if (defaults_->has(x) && defaults_->number(x) == frame.x() && defaults_->number(y) == frame.y()) return;
  defaults_->set(x, frame.x());
  defaults_->set(y, frame.y());
}

}  // namespace bk
