/*
 * Builds the settings controls for the window frost as a list of views, in the order they appear
 * on the page. Each control is handed a binding made from the store, so a choice goes through that
 * binding and this code has no apply step. The page keeps no state of its own: the two lists of
 * choices are made afresh on each call and passed to the picture row and the segmented control.
 */
#include "windows/FrostPage.h"

#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "components/Swatches.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "windows/WindowsPicker.h"

namespace bk {

ui::Children FrostPage(AdventStore& store) {
  const ui::Binding<bool> showFrost = showing(store, Day::frost);
  const auto amounts = capitalisedChoices<FrostAmount>();
  // Pairs each stored FrostFog value with its label, in the order the segments are given. A value
  // without a pair here can't be picked on this page.
  const std::vector<std::pair<FrostFog, QString>> fogs{{FrostFog::off, QObject::tr("Never")},
                                                       {FrostFog::halfMinute, QObject::tr("30 sec")},
                                                       {FrostFog::minute, QObject::tr("1 min")},
                                                       {FrostFog::twoMinutes, QObject::tr("2 min")},
                                                       {FrostFog::fiveMinutes, QObject::tr("5 min")}};
  return {
      DayHeader(Day::frost, QObject::tr("Window frost"),
                QObject::tr("Frost in the corners of your windows, or over the whole screen when you step away."),
                showFrost),
      SectionTitle(QObject::tr("The frost")),
      Rows({
          PictureRow<FrostAmount>(amounts, bind(store.frostAmount),
                                  [](const FrostAmount& a) { return FrostSwatch(a); }),
          SwitchRow(QObject::tr("Draw in it"), QObject::tr("Melts where your pointer goes"), {}, {}, {},
                    bind(store.frostMelts)),
          LabeledControl(QObject::tr("Frosts right over when you step away"),
                         Segmented(fogs, bind(store.frostFog), 13)),
      }),
      SectionTitle(QObject::tr("Which windows")),
      Rows({WindowsPicker(bind(store.frostWindows))}),
  };
}

}  // namespace bk
