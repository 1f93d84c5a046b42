#pragma once
#include <vector>

#include "platform/ui/View.h"
#include "store/StoreOptions.h"

namespace bk {

// The page of decoration 12: the tree lights' colours, amount, pattern and speed, and
// the ribbon around the tree. Reads the store from the environment.
ui::View TreeLightsPage(ui::Color cardColor);

// The four dot brightnesses that picture a shine pattern.
std::vector<double> shinePattern(TreeLightShine shine);

}  // namespace bk
