#pragma once
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace bk {

// A wrapping layout: children side by side in their order, a new line whenever the
// next would not fit the width; lines left-aligned, children centred on their line.
// It keeps no cache: every pass measures the children afresh at their ideal size.
class FlowLayout : public ui::CustomLayout {
 public:
  struct Entry {
    int index;
    ui::Size size;
  };
  using Line = std::vector<Entry>;

  FlowLayout(double spacing, double lineSpacing) : spacing_(spacing), lineSpacing_(lineSpacing) {}
  ui::Size sizeThatFits(ui::Proposal p, const ui::Subviews& children) override;
  void placeSubviews(ui::Rect bounds, ui::Proposal p, const ui::Subviews& children) override;

  // Breaks children of the given ideal sizes into lines for a width; never empty.
  std::vector<Line> lines(const std::vector<ui::Size>& sizes, double width) const;

 private:
  std::vector<ui::Size> measure(const ui::Subviews& children) const;
  double spacing_, lineSpacing_;
};

// The view of a flow layout.
ui::View Flow(double spacing, double lineSpacing, ui::Children children);

// The capsule that names one application and shows a checkmark while chosen.
ui::View AppChip(const QString& name, const std::optional<QImage>& icon, bool chosen, std::function<void()> action);

}  // namespace bk
