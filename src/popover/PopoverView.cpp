/*
 * Wraps the popover's content in a scroll view, applies the theme's colour scheme and reports the
 * content's height as it is laid out. Each build makes a new layout object, so the page model, the
 * callback and the last reported height live in shared pointers that carry over between builds.
 */
#include "popover/PopoverView.h"

#include "popover/Look.h"
#include "popover/PopoverContent.h"
#include "store/AdventStore.h"

namespace bk::popover {

namespace {

// Lays its one child out at its ideal height and tells each new height.
class HeightReport : public ui::CustomLayout {
 public:
  HeightReport(std::function<void(double)> onHeight, std::shared_ptr<double> last)
      : onHeight_(std::move(onHeight)), last_(std::move(last)) {}
  ui::Size sizeThatFits(ui::Proposal p, const ui::Subviews& children) override {
    // Passing no height asks the child for its ideal one at the offered width.
    const ui::Size s = children.front().sizeThatFits({p.w, std::nullopt});
    // The new height is stored before the callback runs, so a layout pass started by the callback
    // does not report the same height again.
    if (s.h != *last_) {
      *last_ = s.h;
      if (onHeight_) onHeight_(s.h);
    }
    return s;
  }
  void placeSubviews(ui::Rect b, ui::Proposal, const ui::Subviews& children) override {
    children.front().place({b.x, b.y}, ui::Proposal::exactly({b.w, b.h}));
  }

 private:
  std::function<void(double)> onHeight_;
  std::shared_ptr<double> last_;
};

}  // namespace

PopoverView::PopoverView(AdventStore& store, std::vector<const DecorationDescriptor*> decorations,
                         std::function<void(double)> onHeight, PageServices services)
    : store_(&store),
      content_(std::make_shared<PopoverContent>(store, std::move(decorations), std::move(services))),
      onHeight_(std::make_shared<std::function<void(double)>>(std::move(onHeight))),
      reported_(std::make_shared<double>(-1)) {}

ui::View PopoverView::operator()() const {
  AdventStore* store = store_;
  auto content = content_;
  auto onHeight = onHeight_;
  auto reported = reported_;
  // Captures the shared pointers rather than this, so the component keeps working after this
  // PopoverView object is gone; only the store must outlive it.
  return ui::Component([store, content, onHeight, reported](ui::Ctx& c) {
    const ui::ColorScheme system = c.env().colorScheme;
    const AppTheme theme = store->theme();
    // Automatic follows the surrounding scheme; dark and light override it.
    const ui::ColorScheme scheme = theme == AppTheme::automatic ? system
                                   : theme == AppTheme::dark    ? ui::ColorScheme::dark
                                                                : ui::ColorScheme::light;
    const ui::View measured = ui::Layout(std::make_shared<HeightReport>(*onHeight, reported), {content->body()});
    return ui::ScrollView(measured)
        .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity), ui::Alignment::top())
        .background(ui::Fill(Palette::body(scheme == ui::ColorScheme::dark)).allowsHitTesting(false))
        .colorScheme(scheme);
  });
}

}  // namespace bk::popover
