/*
 * Builds the mistletoe's settings page as a list of views: a header, the rows bound to the store
 * and, while reminders are on, a button that asks for a note at once. The controls write to the
 * store and the button raises a counter there; MistletoeController reads both when it refreshes.
 * The page calls no controller itself.
 */
#include "menubar/MistletoePage.h"

#include <QObject>
#include <algorithm>

#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "platform/Screens.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

ui::Children MistletoePage(AdventStore& store, ui::Color cardColor) {
  const auto screens = Screens::shared().all();
  // One screen with a top safe area is enough for the notch wording. MistletoeController::screen()
  // uses the same test to choose where to hang the sprig, so the text and the place agree.
  const bool notch = std::any_of(screens.begin(), screens.end(), [](const Screen& s) { return s.safeAreaTop > 0; });
  const QString blurb =
      notch ? QObject::tr("Mistletoe hanging from your notch, with gentle reminders to show your loved ones some love.")
            : QObject::tr(
                  "Mistletoe hanging from your menu bar, with gentle reminders to show your loved ones some love.");
  const std::vector<std::pair<MistletoeSize, QString>> sizes{{MistletoeSize::small, QObject::tr("Small")},
                                                             {MistletoeSize::medium, QObject::tr("Medium")},
                                                             {MistletoeSize::large, QObject::tr("Large")}};
  ui::Children page{
      DayHeader(Day::mistletoe, QObject::tr("Notch mistletoe"), blurb, showing(store, Day::mistletoe)),
      SectionTitle(QObject::tr("The mistletoe")),
      Rows({LabeledControl(QObject::tr("Size"), Segmented<MistletoeSize>(sizes, bind(store.mistletoeSize), 13)),
            SwitchRow(QObject::tr("Hearts"), QObject::tr("When your pointer rests below"), {}, {}, {},
                      bind(store.mistletoeHearts)),
            SwitchRow(QObject::tr("Love note reminders"), QObject::tr("A heart every couple of hours"), {}, {}, {},
                      bind(store.mistletoeNotes)),
            SwitchRow(QObject::tr("In front of windows"), QObject::tr("When off, your windows cover it"), {}, {}, {},
                      bind(store.mistletoeAboveWindows))}),
  };
  // Read once as the page is built: with reminders off, the button is left out rather than
  // disabled.
  if (store.mistletoeNotes())
    page.push_back(ui::HStack({ActionButton(QStringLiteral("heart"), QObject::tr("Show a love note reminder now"),
                                            cardColor, true, std::nullopt,
                                            [&store] {
                                              // The day is brought back first because the
                                              // controller offers a note only while the mistletoe
                                              // is showing.
                                              store.bringBack({Day::mistletoe});
                                              // A counter rather than a flag: the controller
                                              // compares it with the count it last saw, so a
                                              // second press is a new request and nothing has to
                                              // be reset.
                                              store.loveNoteNow.set(store.loveNoteNow() + 1);
                                            }),
                               ui::Spacer()})
                       .padding(ui::kTop, 10));
  return page;
}

}  // namespace bk
