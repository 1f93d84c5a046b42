/*
 * Builds the settings views for the sleighs, binding the on/off switch and the size and speed
 * choices to the store itself, so the page holds no state of its own.
 */
#include "dock/SleighPage.h"

#include "components/AccessPermission.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

ui::Children SleighPage(AdventStore& store) {
  const ui::Binding<bool> showSleighs = showing(store, Day::sleighs);
  ui::Children sleighs{
      LabeledControl(QObject::tr("Size"), Segmented(capitalisedChoices<SleighSize>(), bind(store.sleighSize), 13)),
      LabeledControl(QObject::tr("Speed"), Segmented(capitalisedChoices<SleighSpeed>(), bind(store.sleighSpeed), 13)),
  };
  // Asked once, while the list is being built: the row about access comes last, under Size and
  // Speed, and is left out when access has been granted.
  if (!AccessWatch::shared().trusted())
    sleighs.push_back(AccessRow(QObject::tr("Needs Accessibility access to ride on your Dock."),
                                QObject::tr("Without it, they follow the Dock’s usual spot.")));
  return {
      DayHeader(Day::sleighs, QObject::tr("Dock sleighs"),
                QObject::tr("Sleighs loaded with holiday treats ride along your Dock."), showSleighs),
      SectionTitle(QObject::tr("The sleighs")),
      Rows(sleighs),
  };
}

}  // namespace bk
