#pragma once
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

#include "platform/Date.h"

namespace bk {

// Between our dates and Qt's calendar arithmetic.
inline QDateTime toDateTime(Date d, const QTimeZone& zone) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(d.seconds * 1000.0)), zone);
}
inline Date toDate(const QDateTime& t) { return Date{static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0}; }

}  // namespace bk
