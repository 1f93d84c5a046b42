#pragma once
// One of the tree's pages live on a stage 412 points wide, over a store in memory.
#include <functional>

#include "components/ComponentTest.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "platform/ui/Interaction.h"

namespace bk::test {

class PageTest : public ComponentTest {
 protected:
  void open(std::function<ui::View()> page, bool dark = false) {
    root_ = std::move(page);
    rebuildOnChange_ = store->objectWillChange.connect([this] { stage.invalidate(); });
    show(
        [this] {
          return root_().environment(
              [this](ui::Environment& e) { e.openDay = [this](int day) { opened.push_back(day); }; });
        },
        {412, 2400}, dark);
  }
  // Lets the run loop and the stage catch up, as the popover's host does.
  void settle(double seconds = 0) {
    RunLoop::advance(seconds);
    refresh();
  }
  ui::Node* node(const QString& id) const { return withId(stage, id); }
  bool shows(const QString& id) const { return node(id) != nullptr; }
  // The first button inside the view with this id (the "Undo" of a strip).
  void clickButtonIn(const QString& id) {
    ui::Node* n = node(id);
    ASSERT_TRUE(n) << id.toStdString();
    std::vector<ui::Node*> stack{n};
    while (!stack.empty()) {
      ui::Node* c = stack.back();
      stack.pop_back();
      if (dynamic_cast<ui::ButtonNode*>(c)) {
        const ui::Rect r = stage.absoluteFrame(c);
        click({r.x + r.w / 2, r.y + r.h / 2});
        return;
      }
      for (auto& k : c->children) stack.push_back(k.get());
    }
    ADD_FAILURE() << "no button in " << id.toStdString();
  }
  void clickId(const QString& id) {
    ui::Node* n = node(id);
    ASSERT_TRUE(n) << id.toStdString();
    const ui::Rect r = stage.absoluteFrame(n);
    click({r.x + r.w / 2, r.y + r.h / 2});
  }
  // The element read aloud as `label` (the nth of them), for clicking it.
  ui::Node* labelled(const QString& label, int nth = 0) const {
    std::vector<ui::Node*> found;
    std::function<void(ui::Node*)> walk = [&](ui::Node* n) {
      if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->label == label) found.push_back(n);
      for (auto& c : n->children) walk(c.get());
    };
    walk(stage.root());
    return nth < int(found.size()) ? found[size_t(nth)] : nullptr;
  }
  int countLabelled(const QString& label) const {
    int n = 0;
    while (labelled(label, n)) ++n;
    return n;
  }
  void clickLabel(const QString& label, int nth = 0) {
    ui::Node* n = labelled(label, nth);
    ASSERT_TRUE(n) << label.toStdString();
    const ui::Rect r = stage.absoluteFrame(n);
    click({r.x + r.w / 2, r.y + r.h / 2});
  }
  bool hasLabel(const QString& label) const { return labelled(label) != nullptr; }
  // Help text under the element read aloud as `label`.
  QString helpOf(const QString& label, int nth = 0) const {
    ui::Node* n = labelled(label, nth);
    if (!n) return {};
    const ui::Rect r = stage.absoluteFrame(n);
    return const_cast<ui::Stage&>(stage).tooltipAt({r.x + r.w / 2, r.y + r.h / 2});
  }
  void TearDown() override {
    rebuildOnChange_ = {};
    stage.setRoot([] { return ui::Empty(); });
    stage.rebuild();
    ComponentTest::TearDown();
  }

  std::vector<int> opened;  // the pages asked for through openDay

 private:
  std::function<ui::View()> root_;
  Subscription rebuildOnChange_;
};

}  // namespace bk::test
