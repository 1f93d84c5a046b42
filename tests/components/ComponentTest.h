#pragma once
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "StageSearch.h"
#include "TestSupport.h"
#include "components/StoreEnvironment.h"
#include "platform/Defaults.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk::test {

// A live stage with a store in memory: build a view, lay it out, click it, read it back.
class ComponentTest : public VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    static const bool fonts = [] {
      Fonts::registerFonts();
      return true;
    }();
    (void)fonts;
    defaults = Defaults::inMemory();
    store = std::make_unique<AdventStore>(*defaults);
  }

  void show(std::function<ui::View()> root, ui::Size size, bool dark = false) {
    size_ = size;
    ui::Environment env;
    env.colorScheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
    env.set<StoreKey>(store.get());
    stage.setEnvironment(env);
    stage.setRoot(std::move(root));
    refresh();
  }
  // Rebuilds and lays out again, as the host does after a change.
  void refresh() {
    stage.rebuild();
    stage.layout(size_);
  }
  void click(ui::Point p) {
    stage.pointerPressed(p);
    stage.pointerReleased(p);
    refresh();
  }
  void clickCentre(int tag) {
    const ui::Rect r = frameOf(tag);
    click({r.x + r.w / 2, r.y + r.h / 2});
  }
  // The element read aloud as `label` that shows (shownLabelled).
  ui::Node* labelled(const QString& label) const { return shownLabelled(stage, label); }
  // Clicks its middle.
  void clickLabelled(const QString& label) {
    ASSERT_TRUE(test::clickLabelled(stage, label)) << label.toStdString();
    refresh();
  }
  bool hasId(int tag) const { return find(tag) != nullptr; }
  ui::Node* find(int tag) const { return withId(stage, tag); }
  // The frame of the first node of a kind (a switch, a slider), in root coordinates.
  template <class N>
  ui::Rect frameOfFirst() const {
    const std::vector<N*> found = nodesOf<N>(stage);
    if (!found.empty()) return stage.absoluteFrame(found.front());
    ADD_FAILURE() << "no such node";
    return {};
  }
  ui::Rect frameOf(int tag) const {
    if (ui::Node* n = find(tag)) return stage.absoluteFrame(n);
    ADD_FAILURE() << "no view with id " << tag;
    return {};
  }
  std::vector<QString> labels() const { return stage.accessibilityLabels(); }
  // Labels of the elements that carry the selected trait.
  std::vector<QString> selectedLabels() const {
    std::vector<QString> out;
    std::function<std::optional<QString>(ui::Node*)> labelIn = [&](ui::Node* n) -> std::optional<QString> {
      if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->label) return a->label;
      for (auto& c : n->children)
        if (auto l = labelIn(c.get())) return l;
      return std::nullopt;
    };
    std::function<void(ui::Node*)> walk = [&](ui::Node* n) {
      if (n->frame.w <= 0 && n->frame.h <= 0) return;  // not shown (a candidate a fitting view passed over)
      if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->selected.value_or(false)) {
        out.push_back(labelIn(n).value_or(QString()));
        return;
      }
      for (auto& c : n->children) walk(c.get());
    };
    walk(stage.root());
    return out;
  }
  QImage picture(double scale = 1) {
    QImage img(int(size_.w * scale), int(size_.h * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, scale, false);
    return img;
  }

  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<AdventStore> store;
  ui::Stage stage;

 private:
  ui::Size size_;
};

// A value held outside the view, counting its writes.
template <class T>
struct Held {
  std::shared_ptr<T> value;
  std::shared_ptr<int> writes = std::make_shared<int>(0);
  explicit Held(T v) : value(std::make_shared<T>(v)) {}
  ui::Binding<T> binding() const {
    auto v = value;
    auto w = writes;
    return {[v] { return *v; },
            [v, w](T x) {
              *v = x;
              ++*w;
            }};
  }
};

}  // namespace bk::test
