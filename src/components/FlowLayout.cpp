/*
 * Wraps views into lines and builds the capsule that names an application. Sizing and placing both
 * measure the children at their ideal size and break them with `lines`, so the two passes agree on
 * the breaks as long as they work with the same width. No result is carried from one pass to the
 * other.
 */
#include "components/FlowLayout.h"

#include <cmath>

#include <algorithm>

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

// With spacing 8 and width 100, children 40, 50 and 30 wide break after the second: 40 + 8 + 50 =
// 98 fits, 98 + 8 + 30 = 136 does not. A child wider than the width is accepted as the first on
// its line, so it stands alone there and overflows.
std::vector<FlowLayout::Line> FlowLayout::lines(const std::vector<ui::Size>& sizes, double width) const {
  std::vector<Line> result(1);
  double running = 0;
  for (int i = 0; i < int(sizes.size()); ++i) {
    const ui::Size s = sizes[i];
    const double gap = result.back().empty() ? 0 : spacing_;
    // Strictly greater: a child ending exactly at the width stays on the line.
    if (!result.back().empty() && running + gap + s.w > width) {
      result.push_back({{i, s}});
      running = s.w;
    } else {
      result.back().push_back({i, s});
      running += gap + s.w;
    }
  }
  return result;
}

std::vector<ui::Size> FlowLayout::measure(const ui::Subviews& children) const {
  std::vector<ui::Size> sizes;
  for (const ui::Subview& c : children) sizes.push_back(c.sizeThatFits(ui::Proposal::ideal()));
  return sizes;
}

namespace {

double lineHeight(const FlowLayout::Line& line) {
  double h = 0;
  for (const auto& e : line) h = std::max(h, e.size.h);
  return h;
}

}  // namespace

ui::Size FlowLayout::sizeThatFits(ui::Proposal p, const ui::Subviews& children) {
  const double width = p.w ? *p.w : 400;
  const auto broken = lines(measure(children), width);
  // `lines` returns at least one line, so the subtraction cannot wrap; with no children that line
  // is empty and the height is 0.
  double height = lineSpacing_ * double(broken.size() - 1);
  for (const Line& line : broken) height += lineHeight(line);
  if (std::isinf(width)) {
    // Everything stands on one line; report that line's width, never an infinite one.
    double line = 0;
    for (const Entry& e : broken.front()) line += e.size.w;
    // An empty line counts as one entry, which keeps the unsigned subtraction at 0 gaps; three
    // entries give two gaps.
    return {line + spacing_ * double(std::max<std::size_t>(broken.front().size(), 1) - 1), height};
  }
  // The answer is the full width offered, not that of the longest line.
  return {width, height};
}

void FlowLayout::placeSubviews(ui::Rect bounds, ui::Proposal, const ui::Subviews& children) {
  double top = bounds.y;
  for (const Line& line : lines(measure(children), bounds.w)) {
    const double h = lineHeight(line);
    double pen = bounds.x;
    for (const Entry& e : line) {
      children[e.index].place({pen, top + (h - e.size.h) / 2}, ui::Proposal::exactly(e.size));
      pen += e.size.w + spacing_;
    }
    top += h + lineSpacing_;
  }
}

ui::View Flow(double spacing, double lineSpacing, ui::Children children) {
  return Layout(std::make_shared<FlowLayout>(spacing, lineSpacing), std::move(children));
}

ui::View AppChip(const QString& name, const std::optional<QImage>& icon, bool chosen, std::function<void()> action) {
  return ui::Component([=](ui::Ctx& c) {
    ui::Children row{
        icon ? ui::View(ui::Image(*icon).resizable().frame(16.0, 16.0)) : ui::Symbol("app").font(ui::Font::system(12)),
        ui::Text(name).font(Fonts::text(12.5, Fonts::TextWeight::semibold)).lineLimit(1).fixedSize()};
    if (chosen) row.push_back(ui::Symbol("checkmark").font(ui::Font::system(9, ui::Weight::bold)));
    const ui::Color fill = chosen ? Palette::pine : Palette::tile(c.dark());
    ui::View label = HStack(ui::VAlign::center, 5, std::move(row))
                         .foreground(chosen ? Palette::cream : ui::Color::primary())
                         .padding(ui::EdgeInsets{0, 6, 0, 10})
                         .frame(std::nullopt, 28.0)
                         .background(ui::Capsule().fill(fill))
                         .contentShape(ui::Capsule());
    return ui::Button(action, label).accessibilityLabel(name).accessibilitySelected(chosen);
  });
}

}  // namespace bk
