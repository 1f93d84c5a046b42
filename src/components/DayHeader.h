#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/ui/View.h"
#include "store/Day.h"

namespace bk {

// Where a decoration page's header finds its tips: the lines of a decoration id
// (empty: none) and the card that shows them. The popover root hands it down.
struct DayTipsSource {
  std::function<QStringList(Day::Id day)> lines;
  std::function<ui::View(const QStringList& tips, std::function<void()> close)> card;
};
struct DayTipsKey {
  using Value = DayTipsSource;
  static Value defaultValue() { return {}; }
};

// The header of every decoration page: the way back, the door picture, the door
// number, the title and blurb, the switch that puts the decoration up or takes it
// down, and the tips, open by themselves on the first visit. `isOn` is true while the
// decoration's id is not in the store's hidden set; the header only reads and writes it.
// Reads the store (`StoreKey`) and the tips (`DayTipsKey`) from the environment.
ui::View DayHeader(Day::Id day, const QString& title, const QString& blurb, ui::Binding<bool> isOn);

namespace dayheader {
// Ids whose header shows the close-up variant of their door picture.
bool isCloseUp(Day::Id day);
// The picture of a header: "door<id>", with "_icon" for the close-ups.
QString pictureName(Day::Id day);
// One more than the id's position in door order; an id not in the table shows as itself.
int doorNumber(Day::Id day);
}  // namespace dayheader

}  // namespace bk
