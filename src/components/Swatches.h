#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/View.h"
#include "store/DecorationOptions.h"

namespace bk {

// Cold blue glass with frost grown into two opposite corners, 46 by 34.
ui::View FrostSwatch(FrostAmount amount);
// The side of each frost corner of a swatch.
double frostCorner(FrostAmount amount);
// A night sky with the glow of a northern-lights palette, 46 by 34.
ui::View AuroraSwatch(AuroraColours colours);
// The glow colours of a palette: the second of its three curtains.
std::vector<ui::Color> auroraGlow(AuroraColours colours);
// Vertical stripes in a photo-garland yarn's colours, 40 by 30.
ui::View YarnSwatch(PhotoYarn yarn);
// The colour names of a yarn, left to right.
QStringList yarnNames(PhotoYarn yarn);

namespace YarnColors {
// "red" and "green" by their exact names; any other name is the cream yarn.
ui::Color color(const QString& name);
}  // namespace YarnColors

}  // namespace bk
