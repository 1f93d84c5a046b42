#include "components/FlowLayout.h"

#include <cmath>

#include <algorithm>

#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;

std::vector<FlowLayout::Line> FlowLayout::lines(const std::vector<Size>& sizes, double width) const {
  std::vector<Line> result(1);
  double running = 0;
  for (int i = 0; i < int(sizes.size()); ++i) {
    const Size s = sizes[i];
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

std::vector<Size> FlowLayout::measure(const Subviews& children) const {
  std::vector<Size> sizes;
  for (const Subview& c : children) sizes.push_back(c.sizeThatFits(Proposal::ideal()));
  return sizes;
}

namespace {

double lineHeight(const FlowLayout::Line& line) {
  double h = 0;
  for (const auto& e : line) h = std::max(h, e.size.h);
  return h;
}

}  // namespace

Size FlowLayout::sizeThatFits(Proposal p, const Subviews& children) {
  const double width = p.w ? *p.w : 400;
  const auto broken = lines(measure(children), width);
  double height = lineSpacing_ * double(broken.size() - 1);
  for (const Line& line : broken) height += lineHeight(line);
  if (std::isinf(width)) {
    // Everything stands on one line; report that line's width, never an infinite one.
    double line = 0;
    for (const Entry& e : broken.front()) line += e.size.w;
    return {line + spacing_ * double(std::max<std::size_t>(broken.front().size(), 1) - 1), height};
  }
  return {width, height};
}

void FlowLayout::placeSubviews(Rect bounds, Proposal, const Subviews& children) {
  double top = bounds.y;
  for (const Line& line : lines(measure(children), bounds.w)) {
    const double h = lineHeight(line);
    double pen = bounds.x;
    for (const Entry& e : line) {
      children[e.index].place({pen, top + (h - e.size.h) / 2}, Proposal::exactly(e.size));
      pen += e.size.w + spacing_;
    }
    top += h + lineSpacing_;
  }
}

View Flow(double spacing, double lineSpacing, Children children) {
  return Layout(std::make_shared<FlowLayout>(spacing, lineSpacing), std::move(children));
}

View AppChip(const QString& name, const std::optional<QImage>& icon, bool chosen, std::function<void()> action) {
  return Component([=](Ctx& c) {
    Children row{icon ? View(Image(*icon).resizable().frame(16.0, 16.0)) : Symbol("app").font(Font::system(12)),
                 Text(name).font(Fonts::text(12.5, Fonts::TextWeight::semibold)).lineLimit(1).fixedSize()};
    if (chosen) row.push_back(Symbol("checkmark").font(Font::system(9, Weight::bold)));
    const Color fill = chosen ? Palette::pine : Palette::tile(c.dark());
    View label = HStack(VAlign::center, 5, std::move(row))
                     .foreground(chosen ? Palette::cream : Color::primary())
                     .padding(EdgeInsets{0, 6, 0, 10})
                     .frame(std::nullopt, 28.0)
                     .background(Capsule().fill(fill))
                     .contentShape(Capsule());
    return Button(action, label).accessibilityLabel(name).accessibilitySelected(chosen);
  });
}

}  // namespace bk
