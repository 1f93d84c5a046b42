#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/Signal.h"
#include "platform/ui/View.h"
#include "popover/PopoverPage.h"
#include "runtime/DecorationDescriptor.h"
#include "store/Day.h"

namespace bk {
class AdventStore;
}

namespace bk::popover {

// The popover's page model: which page is shown, and the store's page-being-edited value
// kept in step with it. A decoration's page is built by its descriptor. It lives as long
// as the popover's content, so the page survives closing the popover.
class PopoverContent {
 public:
  PopoverContent(AdventStore& store, std::vector<const DecorationDescriptor*> decorations, PageServices services = {});
  PopoverContent(const PopoverContent&) = delete;
  PopoverContent& operator=(const PopoverContent&) = delete;

  PopoverPage page() const { return page_; }
  // Switches to a page with the page animation and sets the store's editing day.
  void go(PopoverPage page);
  // Opens a decoration's page; false (and nothing changes) for an id no decoration has.
  bool openSettings(Day::Id day);
  // The tree page on its ornaments tab, from the home page's ornament stack.
  void openOrnamentBox();

  bool treeOpensOrnaments() const { return treeOpensOrnaments_; }
  // A decoration page has been opened through the calendar (ends the home hint).
  bool clickedOpenDoor() const;
  // The welcome card is up: raised each time the popover is shown while no door is open.
  bool welcomePending() const { return welcomePending_; }
  void setWelcomePending(bool on);

  // The page stack (the current page with its transition) and the home page.
  ui::View body();
  ui::View home();

 private:
  void popoverShown();
  void showCardMaker();
  // The host rebuilds on the store's announcement; the model's own changes use it too.
  void announce();
  const DecorationDescriptor* descriptor(Day::Id day) const;
  ui::View page(std::function<void()> back, bool dark) const;

  AdventStore& store_;
  std::vector<const DecorationDescriptor*> decorations_;
  PageServices services_;
  PopoverPage page_ = PopoverPage::home;
  bool treeOpensOrnaments_ = false;
  bool welcomePending_ = false;
  Subscription shown_, cardMaker_;
};

}  // namespace bk::popover
