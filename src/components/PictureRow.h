#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

// One choice of a picture row: the picture with 3 points around it and a gold ring
// while chosen, and its caption under it; the whole cell takes the click.
ui::View PictureRowItem(const QString& label, bool chosen, std::function<void()> action, const ui::View& picture);

namespace detail {
ui::View pictureRow(ui::Children items);
}  // namespace detail

// A row of captioned pictures sharing the width equally, aligned at their tops.
template <class T>
ui::View PictureRow(const std::vector<std::pair<T, QString>>& options, ui::Binding<T> selection,
                    std::function<ui::View(const T&)> picture) {
  ui::Children items;
  const T current = selection.get();
  for (int i = 0; i < int(options.size()); ++i) {
    const T value = options[i].first;
    items.push_back(
        PictureRowItem(
            options[i].second, value == current, [selection, value] { selection.set(value); }, picture(value))
            .id(i));
  }
  return detail::pictureRow(std::move(items));
}

// An art picture repeated as a pattern at `scale` of its own size; gray when missing.
ui::View Tiled(const QString& name, double scale);
// The wrapping paper of a bow style, 36 by 36.
ui::View PaperSwatch(BowStyle style);
// Three bulbs of a palette (colour words, cycled) in a shape, on night blue, 44 by 32.
ui::View LightSwatch(const QStringList& palette, BulbShape shape);
// The three colour words a light swatch draws.
QStringList lightSwatchBulbs(const QStringList& palette);
// The bulb-size slider with its live preview.
ui::View BulbSizeControl(ui::Binding<double> scale, BulbShape shape, LightColours colours);
// The colour words of a lights colour choice.
QStringList bulbPalette(LightColours colours);
// A slider value as it is stored: two decimals, halves away from zero.
double bulbScaleStep(double value);
// One gold dot per pattern entry at that entry's opacity, on a tile, 44 by 32.
ui::View ShineSwatch(const std::vector<double>& pattern);

}  // namespace bk
