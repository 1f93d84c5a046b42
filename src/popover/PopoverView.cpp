#include "popover/PopoverView.h"

#include "popover/Look.h"
#include "popover/PopoverContent.h"
#include "store/AdventStore.h"

namespace bk::popover {
using namespace ui;

namespace {

// Lays its one child out at its ideal height and tells each new height.
class HeightReport : public CustomLayout {
 public:
  HeightReport(std::function<void(double)> onHeight, std::shared_ptr<double> last)
      : onHeight_(std::move(onHeight)), last_(std::move(last)) {}
  Size sizeThatFits(Proposal p, const Subviews& children) override {
    const Size s = children.front().sizeThatFits({p.w, std::nullopt});
    if (s.h != *last_) {
      *last_ = s.h;
      if (onHeight_) onHeight_(s.h);
    }
    return s;
  }
  void placeSubviews(Rect b, Proposal, const Subviews& children) override {
    children.front().place({b.x, b.y}, Proposal::exactly({b.w, b.h}));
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

View PopoverView::operator()() const {
  AdventStore* store = store_;
  auto content = content_;
  auto onHeight = onHeight_;
  auto reported = reported_;
  return Component([store, content, onHeight, reported](Ctx& c) {
    const ColorScheme system = c.env().colorScheme;
    const AppTheme theme = store->theme();
    const ColorScheme scheme = theme == AppTheme::automatic ? system
                               : theme == AppTheme::dark    ? ColorScheme::dark
                                                            : ColorScheme::light;
    const View measured = Layout(std::make_shared<HeightReport>(*onHeight, reported), {content->body()});
    return ScrollView(measured)
        .frame(Frame().maxWidth(infinity).maxHeight(infinity), Alignment::top())
        .background(Fill(Palette::body(scheme == ColorScheme::dark)).allowsHitTesting(false))
        .colorScheme(scheme);
  });
}

}  // namespace bk::popover
