/*
 * Builds the blanket's settings page from the store. The pattern list feeds rows of three swatches
 * bound to the store's pattern, a segmented control is bound to its waiting time, and the button
 * goes through unrollNow, which reaches the blanket by a posted notification rather than a direct
 * call.
 */
#include "focus/BlanketPage.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "focus/BlanketController.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
// BlanketPage cuts this list into rows of three without checking the end, so its length must stay
// a multiple of three.
std::vector<std::pair<BlanketPattern, QString>> blanketPatterns() {
  return {{BlanketPattern::plaid, QObject::tr("Red plaid")},
          {BlanketPattern::pinePlaid, QObject::tr("Green plaid")},
          {BlanketPattern::creamPlaid, QObject::tr("Red & cream")},
          {BlanketPattern::candy, QObject::tr("Candy stripe")},
          {BlanketPattern::cable, QObject::tr("Cable")},
          {BlanketPattern::snowfall, QObject::tr("Snowfall")},
          {BlanketPattern::uglySweater, QObject::tr("Ugly sweater")},
          {BlanketPattern::tangledLights, QObject::tr("Tangled lights")},
          {BlanketPattern::officeParty, QObject::tr("Office party")}};
}

// The picture's name is put together from the pattern's raw text, so a new pattern needs artwork
// named to match.
ui::View blanketSwatch(BlanketPattern pattern) {
  return ArtImage(QStringLiteral("blanket_swatch_") + rawText(pattern))
      .clipShape(ui::RoundedRectangle(9))
      .frame(82.0, 52.0);
}

void unrollNow(AdventStore& store) {
  store.bringBack({Day::blanket});
  // Posting a turn later lets what bringBack sets off in this turn run before the drop is asked
  // for.
  RunLoop::nextTurn([] { Notifications::post(kDropBlanket); });
}

ui::Children BlanketPage(AdventStore& store, ui::Color cardColor) {
  const auto patterns = blanketPatterns();
  ui::Children rows;
  // Nine patterns give rows starting at 0, 3 and 6; a tenth would make the last range run past the
  // end.
  for (size_t r = 0; r < patterns.size(); r += 3)
    rows.push_back(PictureRow<BlanketPattern>({patterns.begin() + long(r), patterns.begin() + long(r + 3)},
                                              bind(store.blanketPattern), blanketSwatch));
  const std::vector<std::pair<BlanketWait, QString>> waits{{BlanketWait::thirty, QObject::tr("30 sec")},
                                                           {BlanketWait::minute, QObject::tr("1 min")},
                                                           {BlanketWait::two, QObject::tr("2 min")},
                                                           {BlanketWait::five, QObject::tr("5 min")}};
  // The button's action keeps a reference to the store, which must therefore outlive the page.
  return {
      DayHeader(Day::blanket, QObject::tr("Knitted blanket"),
                QObject::tr("A cozy blanket for your window while you\u2019re away."), showing(store, Day::blanket)),
      SectionTitle(QObject::tr("Pattern")),
      Rows({ui::VStack(ui::HAlign::center, 0, std::move(rows))}),
      SectionTitle(QObject::tr("When you step away")),
      Rows({LabeledControl(QObject::tr("Unrolls after"), Segmented<BlanketWait>(waits, bind(store.blanketWait), 13))}),
      ActionButton(QStringLiteral("arrow.down.to.line"), QObject::tr("Unroll it now"), cardColor, true, std::nullopt,
                   [&store] { unrollNow(store); }),
  };
}

}  // namespace bk
