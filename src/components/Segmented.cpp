#include "components/Segmented.h"

#include <algorithm>

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;

std::vector<double> segmentedSizes(double largest) {
  return {largest, std::min(12.0, largest), std::min(11.0, largest), 10.0};
}

namespace detail {

namespace {

View segment(const QString& label, bool chosen, bool dark, std::function<void()> pick, double size) {
  const Color fill = chosen ? (dark ? Palette::nightChosen : Palette::ink) : Color::clear();
  const Color edge = chosen && dark ? Palette::nightChosenLine : Color::clear();
  return Button(std::move(pick), Text(label)
                                     .font(Fonts::text(size, Fonts::TextWeight::bold))
                                     .lineLimit(1)
                                     .fixedSize()
                                     .foreground(chosen ? Palette::cream : Color::secondary())
                                     .padding(kHorizontal, size < 12.5 ? 6 : 10)
                                     .frame(Frame().maxWidth(infinity).minHeight(30))
                                     .background(RoundedRectangle(8).fill(fill))
                                     .overlay(RoundedRectangle(8).strokeBorder(edge, 1))
                                     .contentShape(RoundedRectangle(9)))
      .accessibilityLabel(label)
      .accessibilitySelected(chosen);
}

}  // namespace

View segmentedPicker(const std::vector<QString>& labels, const std::vector<bool>& chosen, std::function<void(int)> pick,
                     double largest) {
  return Component([=](Ctx& c) {
    const bool dark = c.dark();
    Children rows;
    for (double size : segmentedSizes(largest)) {
      Children segments;
      for (int i = 0; i < int(labels.size()); ++i)
        segments.push_back(segment(
                               labels[i], chosen[i], dark, [pick, i] { pick(i); }, size)
                               .id(i));
      rows.push_back(HStack(VAlign::center, 4, std::move(segments)));
    }
    return ViewThatFits(std::move(rows), true, false)
        .padding(3)
        .background(RoundedRectangle(11).fill(Palette::tile(dark)).allowsHitTesting(false))
        .overlay(RoundedRectangle(11).strokeBorder(Palette::line(dark), 0.75).allowsHitTesting(false));
  });
}

}  // namespace detail

}  // namespace bk
