#pragma once
// The wrapped windows' settings page: the paper and its trim, when windows are wrapped,
// the wrapping timer (its length and start button, or the running timer's card), which
// applications are wrapped, and a short preview.
#include <QString>
#include <QStringList>

#include "platform/Date.h"
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// What the timer card shows for an end date at a moment.
struct WrapCard {
  bool timeUp;
  QString big;  // "24:59" or "Time is up"
  double bigSize;
  QString under;
  QString button;
  bool operator==(const WrapCard&) const = default;
};
WrapCard wrapCard(Date end, Date now);

// The names offered as chips: the running applications and every chosen name, sorted.
QStringList wrapApps(const QStringList& running, const QStringList& chosen);
// `chosen` with `name` added at the end, or with every copy of it taken out.
QStringList toggled(const QStringList& chosen, const QString& name);

ui::Children WrapPage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
