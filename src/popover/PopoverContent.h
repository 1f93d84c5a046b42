#pragma once
#include <functional>
#include <optional>

#include "platform/Signal.h"
#include "platform/ui/View.h"
#include "popover/PopoverPage.h"

namespace bk {
class AdventStore;
}

namespace bk::popover {

// The popover's page model: which page is shown, the one mapping between decoration
// ids and pages, and the store's page-being-edited value kept in step with it. It
// lives as long as the popover's content, so the page survives closing the popover.
class PopoverContent {
 public:
  explicit PopoverContent(AdventStore& store);
  PopoverContent(const PopoverContent&) = delete;
  PopoverContent& operator=(const PopoverContent&) = delete;

  PopoverPage page() const { return page_; }
  // Switches to a page with the page animation and sets the store's editing day.
  void go(PopoverPage page);
  // Opens a decoration's page; false (and nothing changes) outside 1 to 25.
  bool openSettings(int day);
  // The tree page on its ornaments tab, from the home page's ornament stack.
  void openOrnamentBox();
  static std::optional<int> day(PopoverPage page) { return dayFor(page); }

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

  AdventStore& store_;
  PopoverPage page_ = PopoverPage::home;
  bool treeOpensOrnaments_ = false;
  bool welcomePending_ = false;
  Subscription shown_, cardMaker_;
};

}  // namespace bk::popover
