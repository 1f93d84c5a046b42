#include "components/ClockText.h"

namespace bk {

QString hoursAndMinutes(QTime time, const QLocale& locale) {
  // Drops the seconds and milliseconds fields of the locale's short format together with
  // the separator before each; quoted text stays as it is.
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  QString kept;
  QString pending;  // separators not yet known to belong to a kept field
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == u'\'') {
      const qsizetype end = format.indexOf(u'\'', i + 1);
      const qsizetype stop = end < 0 ? format.size() : end + 1;
      pending += format.mid(i, stop - i);
      i = stop;
      continue;
    }
    if (!c.isLetter()) {
      pending += c;
      ++i;
      continue;
    }
    qsizetype run = i;
    while (run < format.size() && format[run] == c) ++run;
    if (c != u's' && c != u'z') kept += pending + format.mid(i, run - i);
    pending.clear();
    i = run;
  }
  return locale.toString(time, kept + pending);
}

}  // namespace bk
