/*
 * Turns the garland options of the AdventStore into one list of views: a day header, then two
 * titled groups of rows. The controls are tied to the store through bindings, so a change made in
 * a row goes straight to the store and nothing is kept here. Which rows exist is decided from the
 * state read during the call, so a changed bow choice or access grant shows once the page is built
 * again.
 */
#include "dock/DockGarlandPage.h"

#include "components/AccessPermission.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
ui::Children DockGarlandPage(AdventStore& store) {
  const ui::Binding<bool> showGarland = showing(store, Day::dockGarland);

  const auto sizes = capitalisedChoices<DockGarlandSize>();
  ui::Children garland{
      LabeledControl(QObject::tr("Size"), Segmented(sizes, bind(store.dockGarlandSize), 13)),
      SwitchRow(QObject::tr("Berries and cones"), QObject::tr("Tucked in along the greenery"), {}, {}, {},
                bind(store.dockGarlandBerries)),
      SwitchRow(QObject::tr("Twinkling lights"), QObject::tr("Little warm lights"), {}, {}, {},
                bind(store.dockGarlandLights)),
      SwitchRow(QObject::tr("Hanging ends"), QObject::tr("One down each side of the Dock"), {}, {}, {},
                bind(store.dockGarlandEnds)),
  };
  // Added last in its group, and only while access is not granted at the time of the call.
  if (!AccessWatch::shared().trusted())
    garland.push_back(AccessRow(QObject::tr("Needs Accessibility access to rise with your Dock."),
                                QObject::tr("Without it, it stays put as icons grow.")));

  const bool bowsOff = store.dockGarlandBows() == DockGarlandBows::off;
  const std::vector<std::pair<DockGarlandBows, QString>> bowChoices{{DockGarlandBows::off, QObject::tr("None")},
                                                                    {DockGarlandBows::ends, QObject::tr("At the ends")},
                                                                    {DockGarlandBows::along, QObject::tr("All along")}};
  // With bows off this control is the group's only row, so it pads its own bottom too; otherwise
  // the colour row follows and only the top needs the 8 points.
  ui::Children bows{
      Segmented(bowChoices, bind(store.dockGarlandBows), 13).padding(bowsOff ? ui::kTop | ui::kBottom : ui::kTop, 8)};
  if (!bowsOff) {
    std::vector<std::tuple<BowColor, QString, std::optional<ui::Color>>> colours;
    for (BowColor c : allCases<BowColor>()) colours.emplace_back(c, capitalised(rawText(c)), swatch(c));
    bows.push_back(LabeledControl(QObject::tr("Color"), Swatches(colours, bind(store.dockGarlandBowColour))));
  }

  return {
      DayHeader(Day::dockGarland, QObject::tr("Dock garland"), QObject::tr("A garland along your Dock."), showGarland),
      SectionTitle(QObject::tr("The garland")),
      Rows(garland),
      SectionTitle(QObject::tr("Bows")),
      Rows(bows),
  };
}

}  // namespace bk
