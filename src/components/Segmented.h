#pragma once
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/View.h"
#include "store/Option.h"

namespace bk {

namespace detail {
// The picker over option positions: `chosen[i]` tells a filled segment; `pick(i)` chooses.
ui::View segmentedPicker(const std::vector<QString>& labels, const std::vector<bool>& chosen,
                         std::function<void(int)> pick, double largest);
}  // namespace detail

// The font sizes a picker tries, largest first: largest, min(12, largest), min(11, largest), 10.
std::vector<double> segmentedSizes(double largest);

// A row of labelled segments on a rounded tray, the chosen one filled; shown at the
// largest of four font sizes that fits the width offered (else the smallest).
template <class T>
ui::View Segmented(const std::vector<std::pair<T, QString>>& options, ui::Binding<T> selection, double largest = 13) {
  std::vector<QString> labels;
  std::vector<bool> chosen;
  const T current = selection.get();
  for (const auto& [value, label] : options) {
    labels.push_back(label);
    chosen.push_back(value == current);
  }
  auto pick = [options, selection](int i) { selection.set(options[i].first); };
  return detail::segmentedPicker(labels, chosen, pick, largest);
}

// An option's raw value shown as a label: its first letter made a capital ("small" -> "Small").
inline QString capitalised(const QString& raw) { return raw.left(1).toUpper() + raw.mid(1); }

// Every case of an option, labelled by its capitalised raw value.
template <OptionEnum T>
std::vector<std::pair<T, QString>> capitalisedChoices() {
  std::vector<std::pair<T, QString>> all;
  for (T value : allCases<T>()) all.emplace_back(value, capitalised(rawText(value)));
  return all;
}

}  // namespace bk
