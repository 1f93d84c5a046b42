#pragma once
#include <QLocale>
#include <QString>
#include <QTime>

namespace bk {

// A time of day as the locale writes it, hours and minutes only: the short time format of
// some locales (C among them) carries seconds, which a schedule never means.
QString hoursAndMinutes(QTime time, const QLocale& locale = QLocale());

}  // namespace bk
