// The popover shows the tree's pages: door 1's page on its Tree tab, the ornament stack's
// way in on its Ornaments tab, and the pages of decorations 12 and 24.
#include <gtest/gtest.h>

#include "PageFixture.h"
#include "popover/PopoverContent.h"
#include "popover/PopoverView.h"
#include "tree/TreeDescriptors.h"

namespace bk {
namespace {

class TreePagesInPopoverTest : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    store->opened.set({Day::tree, Day::treeLights, Day::treeTop});
    view = std::make_unique<popover::PopoverView>(
        *store, std::vector{&treeDescriptor(), &treeLightsDescriptor(), &treeTopDescriptor()}, [](double) {});
    open([this] { return (*view)(); });
    settle(1);
  }
  void TearDown() override {
    PageTest::TearDown();
    view.reset();
  }
  std::unique_ptr<popover::PopoverView> view;
};

TEST_F(TreePagesInPopoverTest, EachTreePageShowsAndTheOrnamentStackOpensTheOrnamentsTab) {
  view->content().openSettings(Day::tree);
  settle(1);
  EXPECT_TRUE(shows("look"));
  EXPECT_EQ(store->editingDay(), Day::tree);

  view->content().go(popover::PopoverPage::home);
  settle(1);
  view->content().openOrnamentBox();
  settle(1);
  EXPECT_TRUE(shows("box"));
  EXPECT_FALSE(shows("look"));

  view->content().openSettings(Day::treeLights);
  settle(1);
  EXPECT_TRUE(shows("speed"));
  view->content().openSettings(Day::treeTop);
  settle(1);
  EXPECT_TRUE(shows("name-input"));
  EXPECT_EQ(store->editingDay(), Day::treeTop);
}

}  // namespace
}  // namespace bk
