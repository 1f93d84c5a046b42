#pragma once
#include <QApplication>

#include "TestSupport.h"
#include "platform/ui/Stage.h"

namespace bk::test {

// A Qt application with the bundled fonts, made once for all view tests.
inline void ensureUiApp() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    bk::ui::registerFonts(BK_FONTS_DIR);
    return a;
  }();
  (void)app;
}

class UiTest : public VirtualTimeTest {
 protected:
  void SetUp() override {
    ensureUiApp();
    VirtualTimeTest::SetUp();
  }
};

// Where a view marked with .id(tag) was placed, in root coordinates.
inline bk::ui::Rect frameOf(const bk::ui::Stage& s, int tag) {
  const auto want = bk::ui::Empty().id(tag).node()->explicitId;
  std::vector<bk::ui::Node*> stack{s.root()};
  while (!stack.empty()) {
    bk::ui::Node* n = stack.back();
    stack.pop_back();
    if (n->explicitId == want) return s.absoluteFrame(n);
    for (auto& c : n->children) stack.push_back(c.get());
  }
  ADD_FAILURE() << "no view with id " << tag;
  return {};
}

}  // namespace bk::test
