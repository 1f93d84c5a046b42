#pragma once
// A store on a desktop of fakes, with the tree shown and ornaments at known places.
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "runtime/Fonts.h"
#include "runtime/RuntimeFixture.h"
#include "store/AdventStore.h"
#include "tree/TreeView.h"

namespace bk::test {

class TreeTest : public StoreTest {
 protected:
  // Names are measured in the script face the application registers; without it they
  // are laid out in a wider system face, whichever test ran first.
  static void SetUpTestSuite() {
    static const bool fonts = (Fonts::registerFonts(), true);
    (void)fonts;
  }
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::tree});
  }
  PlacedOrnament ornament(const char* art, double x, double y, std::optional<QString> name = {}) {
    return PlacedOrnament{QUuid::createUuid(), QString::fromLatin1(art), x, y, true, std::move(name)};
  }
};

// The tree's view alone, 300 by 420 points, made after the test's own store settings.
class TreeViewTestBase : public TreeTest {
 protected:
  void makeView() {
    view = std::make_unique<TreeView>(*store);
    view->setSize({300, 420});
  }
  void TearDown() override {
    view.reset();
    TreeTest::TearDown();
  }
  std::unique_ptr<TreeView> view;
};

}  // namespace bk::test
