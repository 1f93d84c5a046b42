#pragma once
#include <QString>
#include <vector>

#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"

namespace bk::test {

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

}  // namespace bk::test
