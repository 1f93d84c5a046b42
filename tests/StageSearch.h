#pragma once
#include <QString>
#include <vector>

#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"

namespace bk::test {

// A view marked with `.id(id)`, searched last child first; null when none is.
template <class Id>
ui::Node* withId(const ui::Stage& stage, const Id& id) {
  const auto want = ui::Empty().id(id).node()->explicitId;
  std::vector<ui::Node*> stack{stage.root()};
  while (!stack.empty()) {
    ui::Node* n = stack.back();
    stack.pop_back();
    if (n->explicitId == want) return n;
    for (auto& c : n->children) stack.push_back(c.get());
  }
  return nullptr;
}

// The first element read aloud as `label` that is laid out (a fitting view's unused
// candidates have no width), in reading order; null when there is none.
inline ui::Node* shownLabelled(const ui::Stage& stage, const QString& label) {
  std::vector<ui::Node*> stack{stage.root()};
  while (!stack.empty()) {
    ui::Node* n = stack.back();
    stack.pop_back();
    if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->label == label && n->frame.w > 0) return n;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// Every node of kind `N` on the stage, in reading order.
template <class N>
std::vector<N*> nodesOf(const ui::Stage& stage) {
  std::vector<N*> found;
  std::vector<ui::Node*> stack{stage.root()};
  while (!stack.empty()) {
    ui::Node* n = stack.back();
    stack.pop_back();
    if (auto* hit = dynamic_cast<N*>(n)) found.push_back(hit);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return found;
}

// Presses and releases the middle of the element read aloud as `label` that shows
// (shownLabelled); false when none does.
inline bool clickLabelled(ui::Stage& stage, const QString& label) {
  ui::Node* node = shownLabelled(stage, label);
  if (!node) return false;
  const ui::Rect r = stage.absoluteFrame(node);
  const ui::Point middle{r.x + r.w / 2, r.y + r.h / 2};
  stage.pointerPressed(middle);
  stage.pointerReleased(middle);
  return true;
}

}  // namespace bk::test
