#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "runtime/DecorationDescriptor.h"
#include "store/Notices.h"

namespace bk {
class AdventStore;
}

namespace bk::popover {

class PopoverContent;

// The popover's root: the page stack in a scroll view, in the colour scheme of the
// store's theme, reporting the content's natural height through `onHeight`. Created
// once and kept for the life of the process; hand it to the popover's host widget as
// its root (`host->setRoot(PopoverView(store, decorations, onHeight))`) with the host
// rebuilding on the store's announcements. `decorations` build their pages, with what
// `services` lends them.
class PopoverView {
 public:
  PopoverView(AdventStore& store, std::vector<const DecorationDescriptor*> decorations,
              std::function<void(double)> onHeight, PageServices services = {});
  ui::View operator()() const;
  PopoverContent& content() const { return *content_; }

 private:
  AdventStore* store_;
  std::shared_ptr<PopoverContent> content_;
  std::shared_ptr<std::function<void(double)>> onHeight_;
  std::shared_ptr<double> reported_;
};

}  // namespace bk::popover
