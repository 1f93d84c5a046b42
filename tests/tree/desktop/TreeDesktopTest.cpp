/*
 * Drives the running application on an X11 desktop and checks where the tree's window stands in
 * the stacking order. The tray icon is clicked through xdotool to open and close the popover,
 * while the store's editingDay is set directly to say which page shows. Windows are restacked in
 * their own time, so the tests poll with Desktop::waitFor instead of reading a state once.
 */
#include <gtest/gtest.h>

#include <QWindow>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/x11/Connection.h"
#include "shell/Popover.h"
#include "shell/StatusItem.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with the tree, its lights and its star.
class TreeDesktopTest : public test::AppDesktopTest {
 protected:
  static void clickTray() {
    const QPoint p = app->statusItem()->geometry().center();
    Desktop::sh("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
  }
  static std::uint32_t popoverFrame() { return Desktop::frameOf(app->popover()->window()->winId()); }
  // Looks the panel up afresh at each call and gives null while the first display's tree is not
  // visible, so the waiting conditions test it before use.
  static std::shared_ptr<DecorationPanel> tree() {
    for (const auto& p : DecorationPanel::all())
      if (p->cardRole == CardRole::tree && p->displayIndex == 0 && p->isVisible()) return p;
    return nullptr;
  }
};

TEST_F(TreeDesktopTest, EachTreePageLiftsTheTreeJustUnderThePopoverAndLeavingPutsItBackAmongTheWindows) {
  // Until the icon has a geometry, clickTray() would aim at the centre of an empty rectangle.
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
  store().opened.set({Day::tree, Day::treeLights, Day::treeTop});
  store().treeStar.set(true);
  ASSERT_TRUE(Desktop::waitFor([] { return tree() != nullptr; }, 6));
  Desktop::spin(1.5);  // past the welcome fade
  clickTray();
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));

  for (const Day::Id day : {Day::tree, Day::treeLights, Day::treeTop}) {
    store().editingDay.set(day);  // what the popover does as it shows that page
    const auto below = [] {
      return tree() && tree()->isLifted() && Desktop::justAbove(popoverFrame(), tree()->windowNumber());
    };
    EXPECT_TRUE(Desktop::waitFor(below)) << "page of " << day << ": the tree is not just under the popover";
    Desktop::screenshot("tree-lifted-by-page-" + std::to_string(day));
  }

  // The popover closed: the tree rests among the normal windows again.
  clickTray();
  ASSERT_TRUE(Desktop::waitFor([] { return !app->popover()->isShown(); }));
  store().editingDay.set(std::nullopt);
  ASSERT_TRUE(Desktop::waitFor([] { return tree() && !tree()->isLifted(); }));
  const std::uint32_t term = Desktop::term("bk-term-1");
  ASSERT_TRUE(term);
  const QRectF where = x11::Coords::toTopLeft(tree()->frame());
  // Puts the terminal 40 points right of and 60 below the tree's top left corner, so that the two
  // overlap and their order matters. xdotool counts y down, hence the conversion above.
  Desktop::sh("xdotool windowmove --sync " + std::to_string(term) + " " + std::to_string(int(where.x()) + 40) + " " +
              std::to_string(int(where.y()) + 60));
  ASSERT_TRUE(Desktop::activate(term));
  EXPECT_TRUE(Desktop::waitFor([&] {
    // The list runs from the bottom up: the tree first, the terminal over it.
    return Desktop::stackedInOrder({tree()->windowNumber(), Desktop::frameOf(term)});
  }));
  Desktop::screenshot("terminal-over-the-resting-tree");

  // Opened again on a tree page, it comes back up from under the terminal.
  clickTray();
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  store().editingDay.set(Day::tree);
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({Desktop::frameOf(term), tree()->windowNumber(), popoverFrame()});
  }));
  // Ends with no page set and the popover closed again.
  store().editingDay.set(std::nullopt);
  clickTray();
  Desktop::spin(0.3);
}

}  // namespace
}  // namespace bk
