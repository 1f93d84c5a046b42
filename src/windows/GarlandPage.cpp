/*
 * Builds the garland's settings as a list of views: a day header with the switch that shows the
 * garland, a section for its looks and a section for the windows it hangs on. Each control gets a
 * binding made from a store field, so the page keeps no state of its own.
 */
#include "windows/GarlandPage.h"

#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/WindowsPicker.h"

namespace bk {

ui::Children GarlandPage(AdventStore& store) {
  const ui::Binding<bool> showGarland = showing(store, Day::garland);
  // The choices carry GarlandSize values, the same type the segmented control is bound to below.
  const auto sizes = capitalisedChoices<GarlandSize>();
  return {
      DayHeader(Day::garland, QObject::tr("Window garland"), QObject::tr("A garland along the top of your windows."),
                showGarland),
      SectionTitle(QObject::tr("The garland")),
      Rows({
          LabeledControl(QObject::tr("Size"), Segmented(sizes, bind(store.garlandSize), 13)),
          SwitchRow(QObject::tr("Berries and cones"), QObject::tr("Tucked in along the greenery"), {}, {}, {},
                    bind(store.garlandBerries)),
          SwitchRow(QObject::tr("Twinkling lights"), QObject::tr("Little warm lights"), {}, {}, {},
                    bind(store.garlandLights)),
          SwitchRow(QObject::tr("Bows"), QObject::tr("A red bow at each top corner"), {}, {}, {},
                    bind(store.garlandEnds)),
      }),
      SectionTitle(QObject::tr("Which windows")),
      Rows({WindowsPicker(bind(store.garlandWindows))}),
  };
}

}  // namespace bk
