/*
 * Stores a decoration's dragged corner as two numbers in the defaults and reads it back. Loading
 * changes the corner only when no display is found for its rectangle and the given display index
 * is valid.
 */
#include "runtime/SavedOrigin.h"

#include <QRectF>

#include <algorithm>

#include "platform/Defaults.h"
#include "runtime/Displays.h"

namespace bk::SavedOrigin {

std::optional<QPointF> load(const Defaults& defaults, const std::string& key, QSizeF size, int displayIndex) {
  if (!defaults.has(key + "OriginX")) return std::nullopt;
  QPointF origin(defaults.number(key + "OriginX"), defaults.number(key + "OriginY"));
  const auto screens = Displays::all();
  if (!Displays::screen(QRectF(origin, size)) && displayIndex >= 0 && displayIndex < int(screens.size())) {
    const QRectF visible = screens[size_t(displayIndex)].visibleFrame;
    // In a visible frame from 0 to 1440, a piece 200 wide saved at x = 3000 lands at 1240. The
    // outer max wins for a piece wider than the frame, so it starts at the left edge.
    origin = {std::max(visible.left(), std::min(origin.x(), visible.right() - size.width())),
              std::max(visible.top(), std::min(origin.y(), visible.bottom() - size.height()))};
  }
  return origin;
}

void save(Defaults& defaults, const std::string& key, QPointF origin) {
  const std::string x = key + "OriginX", y = key + "OriginY";
  if (defaults.has(x) && defaults.number(x) == origin.x() && defaults.number(y) == origin.y()) return;
  defaults.set(x, origin.x());
  defaults.set(y, origin.y());
}

}  // namespace bk::SavedOrigin
