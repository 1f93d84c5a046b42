#pragma once
// The cozy fire's settings page: the fire's size and place, and the focus timer that
// burns it down: minute choices and a start button, or the running timer's card.
#include <QString>

#include "platform/Date.h"
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// What the timer card shows for an end date at a moment.
struct FocusCard {
  bool burntOut;
  QString big;  // "24:59" or "Time for a break"
  double bigSize;
  QString under;   // the line under it
  double filled;   // the bar, 0 to 1
  QString button;  // stops the timer or relights the fire
  bool operator==(const FocusCard&) const = default;
};
FocusCard focusCard(Date end, Date now, int minutes);

ui::Children FireplacePage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
