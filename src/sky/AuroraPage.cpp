/*
 * Builds the whole settings page as one returned list: a header, then section titles, each
 * followed by its rows. The choices and switches are handed bindings to the store's fields, so the
 * page keeps no copy of an option and its layout does not depend on one. Choice labels come from
 * capitalisedChoices, except those for how much sky to fill, which are worded here.
 */
#include "sky/AuroraPage.h"

#include <QObject>

#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "components/Swatches.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
ui::Children AuroraPage(AdventStore& store) {
  // Each pair ties a stored value to the words shown for it, so low appears as "A little". The
  // list is made anew on each call because tr translates at the moment it runs: a static list
  // would keep the language of the first call.
  const std::vector<std::pair<AuroraReach, QString>> reaches{{AuroraReach::low, QObject::tr("A little")},
                                                             {AuroraReach::half, QObject::tr("Half")},
                                                             {AuroraReach::high, QObject::tr("Most")}};
  // A title is a sibling of its rows, not their parent, so moving or removing a section means
  // handling both entries.
  return {
      DayHeader(Day::aurora, QObject::tr("Northern lights"),
                QObject::tr("Northern lights over your desktop and windows, in the colors you like."),
                showing(store, Day::aurora)),
      SectionTitle(QObject::tr("Look")),
      Rows({
          LabeledControl(QObject::tr("Colors"),
                         PictureRow<AuroraColours>(capitalisedChoices<AuroraColours>(), bind(store.auroraColours),
                                                   [](const AuroraColours& c) { return AuroraSwatch(c); })),
          ui::HStack(ui::VAlign::top, 12,
                     {LabeledControl(QObject::tr("Brightness"),
                                     Segmented<AuroraBrightness>(capitalisedChoices<AuroraBrightness>(),
                                                                 bind(store.auroraBrightness), 11.5)),
                      LabeledControl(QObject::tr("How much sky"),
                                     Segmented<AuroraReach>(reaches, bind(store.auroraReach), 11.5))}),
          SwitchRow(QObject::tr("Stars"), QObject::tr("Twinkling behind the lights"), {}, {}, {},
                    bind(store.auroraStars)),
          SwitchRow(QObject::tr("Night sky"), QObject::tr("Darkens the top of your wallpaper"), {}, {}, {},
                    bind(store.auroraNightSky)),
      }),
      SectionTitle(QObject::tr("How they move")),
      Rows({
          LabeledControl(QObject::tr("Pace"),
                         Segmented<AuroraPace>(capitalisedChoices<AuroraPace>(), bind(store.auroraPace), 13)),
          SwitchRow(QObject::tr("Flares"), QObject::tr("A surge every few minutes"), {}, {}, {},
                    bind(store.auroraFlares)),
          SwitchRow(QObject::tr("Stirred by the pointer"), QObject::tr("Brighter where your pointer moves"), {}, {}, {},
                    bind(store.auroraPointer)),
      }),
      SectionTitle(QObject::tr("Where")),
      Rows({SwitchRow(QObject::tr("In front of windows"), QObject::tr("Faintly. When off, only over your wallpaper"),
                      {}, {}, {}, bind(store.auroraOverWindows))}),
  };
}

}  // namespace bk
