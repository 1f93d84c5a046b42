#include "runtime/MovablePiece.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Defaults.h"
#include "platform/DockSource.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"

namespace bk {

namespace {
// Room left between a default place and what it avoids.
constexpr double kGap = 16;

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

std::shared_ptr<DecorationPanel> MovablePiece::makePanel(QSizeF size, int level, int displayIndex,
                                                         std::string mirrorKey) {
  auto panel = DecorationPanel::make(QRectF(QPointF(0, 0), size), false, level);
  panel->pausesWhenHidden = true;
  panel->displayIndex = displayIndex;
  if (displayIndex > 0) panel->setIgnoresMouseEvents(true);
  panel->mirrorKey = std::move(mirrorKey);
  panel->followsDesktopDisplay = true;
  return panel;
}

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
  // Where a window found on no screen is brought: 60 points in from the right, 20 up.
  const QRectF& v = screens[size_t(displayIndex_)].visibleFrame;
  return keptWithin(v, QPointF(v.right() - size.width() - 60, v.top() + 20), size);
}

QPointF MovablePiece::keptWithin(const QRectF& visible, QPointF corner, QSizeF size) {
  // QRectF::top() is minY and bottom() maxY in our y-up coordinates.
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
  return defaultCorner(size, byDefault);
}

QRectF MovablePiece::stand(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault) {
  const QRectF frame(place(size, byDefault), size);
  panel_.setFrame(frame);
  return frame;
}

QPointF MovablePiece::defaultCorner(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault) const {
  if (default_ && default_->size == size) return default_->corner;
  const auto screens = Displays::all();
  if (displayIndex_ < 0 || displayIndex_ >= int(screens.size())) return panel_.frame().topLeft();
  const Screen& screen = screens[size_t(displayIndex_)];
  QPointF corner = byDefault(screen.visibleFrame);
  // A Dock that reserves no band lies inside the visible frame: a default place over it
  // stands above it instead, clear of the lights and sleighs riding on its top (72 points)
  // and of the garland's bows past its ends. A Dock that hides now still comes back where
  // its window stands.
  std::optional<QRectF> dockZone;
  if (DockGeometry::side() == DockGeometry::Side::bottom) {
    std::optional<QRectF> dock = DockGeometry::listFrame();
    if (dock)
      dock = dock->adjusted(-6, -5, 6, 5);
    else
      dock = DockGeometry::outline(screen);
    constexpr double kAboveDock = 72, kBows = 48;
    // y up: bottom() is the Dock's top edge
    // Only a Dock standing in the visible frame: one in its own reserved band is out of the way.
    if (dock && screen.visibleFrame.contains(dock->center())) {
      dockZone = dock->adjusted(-kBows, 0, kBows, kAboveDock - kGap);
      if (dock->intersects(QRectF(corner, size))) corner.setY(dock->bottom() + kAboveDock);
    }
  }
  corner = clearOfOthers(corner, size, screen, dockZone);
  default_ = Default{corner, size, byDefault};
  if (!dockWatch_) dockWatch_ = DockSource::shared().changed.connect([this] { dockChanged(); });
  return corner;
}

// The lowest row, from the corner's up, with a spot where the piece overlaps no other piece
// showing on its display (nor the Dock's zone): rows start just above each piece in the
// way, and in a row the spot nearest the corner's x is taken. The corner itself when
// nothing in the visible frame is clear.
QPointF MovablePiece::clearOfOthers(QPointF corner, QSizeF size, const Screen& screen,
                                    const std::optional<QRectF>& dockZone) const {
  std::vector<QRectF> others;
  if (dockZone) others.push_back(*dockZone);
  for (const MovablePiece* p : everyPiece())
    if (p != this && p->displayIndex_ == displayIndex_ && p->panel_.isVisible() && &p->panel_ != &panel_)
      others.push_back(p->panel_.frame());
  const QRectF v = screen.visibleFrame;
  std::vector<double> rows{corner.y()};
  for (const QRectF& o : others)  // y up: bottom() is the top edge
    if (o.bottom() + kGap > corner.y()) rows.push_back(o.bottom() + kGap);
  std::sort(rows.begin(), rows.end());
  for (const double y : rows) {
    if (y + size.height() > v.bottom()) break;
    auto clear = [&](double x) {
      const QRectF r(QPointF(x, y), size);
      return std::none_of(others.begin(), others.end(), [&](const QRectF& o) { return o.intersects(r); });
    };
    std::optional<double> best;
    if (clear(corner.x())) best = corner.x();
    for (const QRectF& o : others)
      for (const double x : {o.right() + kGap, o.left() - kGap - size.width()})
        if (x >= v.left() && x + size.width() <= v.right() && clear(x) &&
            (!best || std::abs(x - corner.x()) < std::abs(*best - corner.x())))
          best = x;
    if (best) return QPointF(*best, y);
  }
  return corner;
}

void MovablePiece::dockChanged() const {
  if (!default_) return;
  const Default was = *default_;
  default_.reset();
  const QPointF now = defaultCorner(was.size, was.byDefault);
  // Only a piece nobody moved follows: a saved or dragged place stays.
  if (!press_ && panel_.frame().topLeft() == was.corner && panel_.frame().size() == was.size &&
      !savedCorner(was.size) && now != was.corner)
    panel_.setFrameOrigin(now);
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
