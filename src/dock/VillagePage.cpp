/*
 * Builds the village's settings as a flat list of views, using what the AdventStore holds at the
 * moment of the call. Each control gets a binding to that same store, so the page keeps no state
 * of its own. The notes under the place control are worked out while building, from the chosen
 * place, the side the Dock is on and the Accessibility permission.
 */
#include "dock/VillagePage.h"

#include "components/AccessPermission.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "runtime/DockGeometry.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// The 8 points below are for a note that ends its block; a note with another row under it goes
// without them.
ui::View note(const QString& text, bool spaceBelow) {
  ui::View view = ui::Text(text)
                      .font(Fonts::text(12, Fonts::TextWeight::regular))
                      .foreground(ui::Color::secondary())
                      .fixedSize(false, true)
                      .accessibilityLabel(text);
  return spaceBelow ? view.padding(ui::kBottom, 8) : view;
}

}  // namespace

ui::Children VillagePage(AdventStore& store) {
  const ui::Binding<bool> showVillage = showing(store, Day::village);

  // A window is never a place the village stands on, so it is not offered.
  const std::vector<std::pair<VillagePlace, QString>> places{{VillagePlace::dock, QObject::tr("On the Dock")},
                                                             {VillagePlace::desktop, QObject::tr("On the desktop")}};
  ui::Children where{Segmented(places, bind(store.villagePlace), 13).padding(ui::kTop | ui::kBottom, 8)};
  // The order of the tests matters: the note about a Dock on the side makes sense only once the
  // desktop choice is ruled out, and the permission counts only for a Dock at the bottom.
  if (store.villagePlace() == VillagePlace::desktop) {
    where.push_back(note(QObject::tr("Drag it wherever you like."), true));
  } else if (DockGeometry::side() != DockGeometry::Side::bottom) {
    where.push_back(note(QObject::tr("Your Dock is on the side, so it stands on the desktop."), true));
  } else {
    // Decides two things that must agree: without access the note loses its space below, because
    // the AccessRow then follows it.
    const bool trusted = AccessWatch::shared().trusted();
    where.push_back(note(QObject::tr("Replaces the Dock garland and lights. Snow stays."), trusted));
    if (!trusted)
      where.push_back(AccessRow(QObject::tr("Needs Accessibility access to stand on your Dock."),
                                QObject::tr("Without it, it follows the Dock’s usual spot.")));
  }

  std::vector<std::pair<VillageSize, QString>> sizes;
  // The label is the raw text with its first letter raised, so "small" would read "Small".
  for (VillageSize size : allCases<VillageSize>()) {
    const QString raw = rawText(size);
    sizes.emplace_back(size, raw.left(1).toUpper() + raw.mid(1));
  }
  const std::vector<std::pair<VillageLights, QString>> lights{{VillageLights::evening, QObject::tr("From dusk")},
                                                              {VillageLights::always, QObject::tr("Always on")}};

  return {
      DayHeader(Day::village, QObject::tr("Christmas village"),
                QObject::tr("A snowy little town that lights up after dark, and gets more festive as Christmas comes."),
                showVillage),
      SectionTitle(QObject::tr("Where it stands")),
      Rows(where),
      SectionTitle(QObject::tr("Look")),
      Rows({LabeledControl(QObject::tr("Size"), Segmented(sizes, bind(store.villageSize), 13)),
            LabeledControl(QObject::tr("House lights"), Segmented(lights, bind(store.villageLights), 13))}),
  };
}

}  // namespace bk
