#pragma once
// The whole application over in-memory settings on the virtual desktop, made once for a
// test suite: the base of the decorations' desktop tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Desktop.h"
#include "platform/Defaults.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/WindowList.h"
#include "shell/AppDelegate.h"
#include "store/AdventStore.h"

namespace bk::test {

class AppDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Desktop::running()) return;
    x11::installDesktop();
    defaults = Defaults::inMemory().release();
    app = new AppDelegate(*defaults);
    app->applicationDidFinishLaunching();
  }
  void SetUp() override { BK_NEED_DESKTOP(); }
  static AdventStore& store() { return app->store(); }
  // The shown panel of a decoration on the first display, by its mirror key.
  static std::shared_ptr<DecorationPanel> shownPanel(const std::string& key) {
    for (const auto& p : DecorationPanel::all())
      if (p->mirrorKey == key && p->displayIndex == 0 && p->isVisible()) return p;
    return nullptr;
  }
  // A window's frame as the window list gives it (xdotool's geometry misplaces framed windows).
  static QRectF termRect(std::uint32_t term) {
    WindowList::resetForTesting();
    for (const auto& w : WindowList::onScreen())
      if (w.number == term) return w.bounds;
    return {};
  }

  static inline Defaults* defaults = nullptr;
  static inline AppDelegate* app = nullptr;
};

}  // namespace bk::test
