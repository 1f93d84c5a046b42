/*
 * Checks that hoursAndMinutes drops seconds and milliseconds yet keeps a locale's short form where
 * that has no seconds.
 */
#include <gtest/gtest.h>

#include "components/ClockText.h"

using namespace bk;

TEST(ClockTextTest, ShowsHoursAndMinutesWithoutSecondsInEveryLocale) {
  // 42 and 123 cannot be mistaken for the hour or minute, so finding either means seconds or
  // milliseconds leaked.
  const QTime at(7, 5, 42, 123);
  for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "fi_FI", "ja_JP", "ar_EG", "ko_KR"}) {
    const QLocale locale(QString::fromLatin1(name));
    const QString text = hoursAndMinutes(at, locale);
    // Written by the locale, as its digits may not be 0 to 9.
    const QString seconds = locale.toString(42), minutes = locale.toString(5);
    EXPECT_FALSE(text.contains(seconds)) << name << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(locale.toString(123))) << name << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(minutes)) << name << ": " << text.toStdString();
    // The locale's own short form, when it has no seconds, is kept as it is.
    const QString own = locale.toString(at, QLocale::ShortFormat);
    if (!own.contains(seconds)) {
      EXPECT_EQ(text, own) << name;
    }
  }
  EXPECT_EQ(hoursAndMinutes(at, QLocale::c()), "07:05");
  // Both kinds of space before PM are removed.
  EXPECT_EQ(hoursAndMinutes(QTime(19, 30), QLocale(QLocale::English, QLocale::UnitedStates))
                .remove(QChar(0x202f))
                .remove(' '),
            "7:30PM");
}
