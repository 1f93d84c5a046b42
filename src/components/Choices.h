#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/ui/View.h"
#include "store/Day.h"
#include "store/StoreOptions.h"

namespace bk {

namespace detail {
ui::View swatchRow(const std::vector<QString>& captions, const std::vector<std::optional<ui::Color>>& colors,
                   const std::vector<bool>& chosen, std::function<void(int)> pick);
ui::View pictureChoiceRow(const std::vector<QString>& captions, const std::vector<QString>& pictures,
                          const std::vector<bool>& chosen, std::function<void(int)> pick);
}  // namespace detail

// A row of round colour dots, each with its caption; an option without colour is a
// crossed-out circle. The chosen one wears a gold ring.
template <class T>
ui::View Swatches(const std::vector<std::tuple<T, QString, std::optional<ui::Color>>>& options,
                  ui::Binding<T> selection) {
  std::vector<QString> captions;
  std::vector<std::optional<ui::Color>> colors;
  std::vector<bool> chosen;
  const T current = selection.get();
  for (const auto& [value, caption, color] : options) {
    captions.push_back(caption);
    colors.push_back(color);
    chosen.push_back(value == current);
  }
  return detail::swatchRow(captions, colors, chosen,
                           [options, selection](int i) { selection.set(std::get<0>(options[i])); });
}

// A row of small pictures (art names), each with its caption; the chosen one framed in gold.
template <class T>
ui::View PictureChoices(const std::vector<std::tuple<T, QString, QString>>& options, ui::Binding<T> selection) {
  std::vector<QString> captions, pictures;
  std::vector<bool> chosen;
  const T current = selection.get();
  for (const auto& [value, caption, picture] : options) {
    captions.push_back(caption);
    pictures.push_back(picture);
    chosen.push_back(value == current);
  }
  return detail::pictureChoiceRow(captions, pictures, chosen,
                                  [options, selection](int i) { selection.set(std::get<0>(options[i])); });
}

// The note that the tree has to show for this page's decoration to be seen, with
// "Show the tree", which brings back the tree and decoration `day`. Reads the store
// from the environment.
ui::View TreeNeeded(ui::Color cardColor, Day::Id day, const QString& message);

// The swatch colour of a bow colour.
ui::Color swatch(BowColor color);

}  // namespace bk
