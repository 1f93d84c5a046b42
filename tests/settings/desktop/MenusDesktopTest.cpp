#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "components/TextRecorder.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"
#include "shell/Popover.h"
#include "shell/StatusItem.h"

namespace bk {
namespace {

using test::Desktop;

// The setups menus and the display list, opened with the mouse in the popover.
class MenusDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    app->store().opened.set({Day::tree, Day::snow, Day::cursor});
    app->store().saveSetup();
    app->store().saveSetup();
    app->store().decorationDisplay.set("every");
  }
  static ui::HostWidget* page() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == app->popover()->window()) return w->findChild<ui::HostWidget*>();
    return nullptr;
  }
  static void clickAt(QPoint global) {
    const QPoint px = (QPointF(global) * qApp->devicePixelRatio()).toPoint();  // xdotool speaks in device pixels
    Desktop::sh("xdotool mousemove " + std::to_string(px.x()) + " " + std::to_string(px.y()) + " click 1");
    Desktop::spin(0.5);
  }
  // Clicks the view with this tooltip or accessibility label, or else the text drawn so.
  static bool clickOn(const QString& name) {
    ui::HostWidget* host = page();
    if (!host) return false;
    ui::Stage& stage = host->stage();
    std::optional<QPointF> at;
    std::function<void(ui::Node*)> find = [&](ui::Node* n) {
      if (at) return;
      auto* a = dynamic_cast<ui::AccessibilityNode*>(n);
      auto* h = dynamic_cast<ui::HelpNode*>(n);
      if ((a && a->label == name) || (h && h->text == name)) {
        const ui::Rect r = stage.absoluteFrame(n);
        at = QPointF(r.x + r.w / 2, r.y + r.h / 2);
      }
      for (auto& c : n->children) find(c.get());
    };
    find(stage.root());
    if (!at) {
      test::TextRecorder recorder(host->height(), host->width());
      {
        ui::Recorder groups;  // group effects (a menu's shadow) draw their texts straight through
        QPainter p(&recorder);
        stage.draw(p, 1, true, std::nullopt, &groups);
      }
      if (const qsizetype i = recorder.texts.indexOf(name); i >= 0) at = recorder.places[i] + QPointF(4, -4);
    }
    if (!at) return false;
    clickAt(host->mapToGlobal(at->toPoint()));
    return true;
  }
  static bool menuOpen() { return page() && !page()->stage().popoverFrames().empty(); }
  // The open menu lies whole inside the popover's page.
  static void expectInside(const char* what) {
    ASSERT_TRUE(menuOpen()) << what;
    const ui::Rect f = page()->stage().popoverFrames().back();
    EXPECT_GE(f.x, 0) << what;
    EXPECT_GE(f.y, 0) << what;
    EXPECT_LE(f.x + f.w, page()->width()) << what;
    EXPECT_LE(f.y + f.h, page()->height()) << what;
  }
  // A click on the page outside the menu closes it; the popover stays.
  static void clickOutside(const char* what) {
    const ui::Rect f = page()->stage().popoverFrames().back();
    const QPoint corner = f.y > 60 ? QPoint(6, 6) : QPoint(6, page()->height() - 6);
    clickAt(page()->mapToGlobal(corner));
    EXPECT_TRUE(Desktop::waitFor([] { return !menuOpen(); }, 2)) << what;
    EXPECT_TRUE(app->popover()->isShown()) << what;
  }
};

TEST_F(MenusDesktopTest, TheSetupsMenusAndTheDisplayListOpenWholeOverTheirPages) {
  // The popover hangs from the tray icon once the panel has taken it in (until then it stands
  // in the middle of the screen, its foot below the bottom edge).
  ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
  app->showPopover();
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }, 3));
  ASSERT_NE(page(), nullptr);
  Desktop::spin(0.8);

  ASSERT_TRUE(clickOn("Switch between your saved setups"));
  ASSERT_TRUE(Desktop::waitFor(menuOpen, 2));
  expectInside("the pill's menu");
  Desktop::spin(0.5);  // painted
  Desktop::screenshot("setups-pill-menu");
  clickOutside("the pill's menu");

  ASSERT_TRUE(clickOn("Switch between your saved setups"));
  ASSERT_TRUE(Desktop::waitFor(menuOpen, 2));
  ASSERT_TRUE(clickOn("Manage setups"));
  ASSERT_TRUE(Desktop::waitFor([] { return !menuOpen(); }, 2));
  Desktop::spin(0.8);
  ASSERT_TRUE(clickOn("More for this setup"));
  ASSERT_TRUE(Desktop::waitFor(menuOpen, 2));
  expectInside("the row's menu");
  Desktop::spin(0.5);  // painted
  Desktop::screenshot("setups-row-menu");
  clickOutside("the row's menu");

  ASSERT_TRUE(clickOn("All doors"));
  Desktop::spin(0.8);
  ASSERT_TRUE(clickOn("Settings"));
  Desktop::spin(0.8);
  ASSERT_TRUE(clickOn("Show decorations on, Every display"));
  ASSERT_TRUE(Desktop::waitFor(menuOpen, 2));
  expectInside("the display list");
  Desktop::spin(0.5);  // painted
  Desktop::screenshot("display-list");
  clickOutside("the display list");
  EXPECT_EQ(app->store().decorationDisplay(), "every");
  EXPECT_EQ(app->store().setups().size(), 2u);
}

}  // namespace
}  // namespace bk
