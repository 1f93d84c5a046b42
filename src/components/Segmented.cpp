/*
 * Draws a picker as several complete rows of segments, one per font size, and lets `ViewThatFits`
 * show one of them. It knows only labels, flags and positions; the `Segmented` template turns a
 * position back into a value and sets the binding.
 */
#include "components/Segmented.h"

#include <algorithm>

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

// A `largest` of 13 gives 13, 12, 11, 10 and one of 11 gives 11, 11, 11, 10. The last size is
// fixed, so `largest` should be at least 10 to keep the order descending.
std::vector<double> segmentedSizes(double largest) {
  return {largest, std::min(12.0, largest), std::min(11.0, largest), 10.0};
}

namespace detail {

namespace {

// The label keeps its natural width, so a row that is too wide fails to fit instead of cutting its
// text. Below 12.5 the side padding drops from 10 to 6, saving another 8 points per segment.
ui::View segment(const QString& label, bool chosen, bool dark, std::function<void()> pick, double size) {
  const ui::Color fill = chosen ? (dark ? Palette::nightChosen : Palette::ink) : ui::Color::clear();
  const ui::Color edge = chosen && dark ? Palette::nightChosenLine : ui::Color::clear();
  return ui::Button(std::move(pick), ui::Text(label)
                                         .font(Fonts::text(size, Fonts::TextWeight::bold))
                                         .lineLimit(1)
                                         .fixedSize()
                                         .foreground(chosen ? Palette::cream : ui::Color::secondary())
                                         .padding(ui::kHorizontal, size < 12.5 ? 6 : 10)
                                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(30))
                                         .background(ui::RoundedRectangle(8).fill(fill))
                                         .overlay(ui::RoundedRectangle(8).strokeBorder(edge, 1))
                                         .contentShape(ui::RoundedRectangle(9)))
      .accessibilityLabel(label)
      .accessibilitySelected(chosen);
}

}  // namespace

// `chosen` needs an entry for every label, as it is indexed without a check. The component
// captures copies, so it can be built after the caller's vectors are gone.
ui::View segmentedPicker(const std::vector<QString>& labels, const std::vector<bool>& chosen,
                         std::function<void(int)> pick, double largest) {
  return ui::Component([=](ui::Ctx& c) {
    const bool dark = c.dark();
    ui::Children rows;
    for (double size : segmentedSizes(largest)) {
      ui::Children segments;
      for (int i = 0; i < int(labels.size()); ++i)
        segments.push_back(segment(
                               labels[i], chosen[i], dark, [pick, i] { pick(i); }, size)
                               .id(i));
      rows.push_back(ui::HStack(ui::VAlign::center, 4, std::move(segments)));
    }
    return ui::ViewThatFits(std::move(rows), true, false)
        .padding(3)
        .background(ui::RoundedRectangle(11).fill(Palette::tile(dark)).allowsHitTesting(false))
        .overlay(ui::RoundedRectangle(11).strokeBorder(Palette::line(dark), 0.75).allowsHitTesting(false));
  });
}

}  // namespace detail

}  // namespace bk
