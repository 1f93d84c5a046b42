#pragma once
// Where the user last dragged a desktop decoration: its bottom-left corner (y up), saved by
// display 0 under "<key>OriginX" and "<key>OriginY".
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <string>

namespace bk {

class Defaults;

namespace SavedOrigin {

// The saved corner of a piece of `size`; a place on no screen is brought onto the visible
// frame of display `displayIndex`, within reach. None when nothing is saved.
std::optional<QPointF> load(const Defaults& defaults, const std::string& key, QSizeF size, int displayIndex);
// Writes only a corner that differs from the saved one.
void save(Defaults& defaults, const std::string& key, QPointF origin);

}  // namespace SavedOrigin
}  // namespace bk
