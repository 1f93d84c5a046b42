#pragma once
#include <QString>
#include <functional>

#include "platform/ui/View.h"

namespace bk {

class AdventStore;
struct SavedSetup;

// The home page's pill naming the setup in use; it switches setups, saves the look as a
// setup, or opens the setups page through `manage`.
ui::View SetupMenu(AdventStore& store, std::function<void()> manage);
// The pill's symbol, title and whether it opens a menu, for the store as it is.
struct PillLook {
  QString symbol;
  QString title;
  bool showsMenu;
};
PillLook setupPill(const AdventStore& store);

// The page that keeps up to four setups, one card each.
ui::Children SetupsPage(AdventStore& store, ui::Color cardColor);
// "3 decorations on", and " · changed" for the setup in use whose look has changed.
QString setupSummary(AdventStore& store, const SavedSetup& setup);

}  // namespace bk
