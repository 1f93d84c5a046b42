// What the calendar's page says, and how it is set into its four text lines.
#include <QFontMetricsF>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "desk/CountdownController.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Dates.h"

#ifdef BK_HAVE_ICU
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#endif

namespace bk {
namespace {

// The month name and the day in the user's locale: the locale's own best pattern for
// a month and a day when ICU can say, else "MMMM d".
QString monthDayPattern(const QLocale& locale) {
#ifdef BK_HAVE_ICU
  // Worked out on the first call and kept for the life of the process, so a locale passed in later
  // has no effect on the pattern.
  static const QString pattern = [&locale] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status) || !generator) return QStringLiteral("MMMM d");
    const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString("MMMMd"), status);
    if (U_FAILURE(status) || best.isEmpty()) return QStringLiteral("MMMM d");
    // ICU's buffer is UTF-16 like QString's but need not end in a zero, so the length is passed
    // along with it.
    return QString(reinterpret_cast<const QChar*>(best.getBuffer()), best.length());
  }();
  return pattern;
#else
  (void)locale;
  return QStringLiteral("MMMM d");
#endif
}

QFont face(double size, double kerning) {
  QFont f = Fonts::headingFace(size);
  f.setPointSizeF(size);
  f.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
  return f;
}

}  // namespace

// Notes for the last 24 hours before the target. pickPeekMessage chooses among the three lists by
// the time left.
const std::vector<QString>& CountdownController::nearMessages() {
  static const std::vector<QString> list{"Santa's on his way", "So close now", "Just one more sleep"};
  return list;
}

// Notes for when at least one day but less than four are left.
const std::vector<QString>& CountdownController::soonMessages() {
  static const std::vector<QString> list{"Almost here!", "Nearly time", "Santa's packing up", "Stockings are hung"};
  return list;
}

// Notes for when four days or more are left.
const std::vector<QString>& CountdownController::seasonMessages() {
  static const std::vector<QString> list{"Cocoa weather",       "Warm socks on",        "Snow on the way",
                                         "Lights twinkling",    "Cozy nights ahead",    "Time to bake cookies",
                                         "Sweater season",      "The fire's crackling", "Make it merry",
                                         "Wrap something kind", "Carols on repeat",     "Hang the mistletoe"};
  return list;
}

// Seconds from the given moment to the start of the target day in the same calendar year, or
// nothing once that day has begun. At 18:00 on 23 December with Christmas Eve as target it gives
// 21600. From 26 to 31 December there is no value either, as the target's year does not roll over.
std::optional<double> CountdownController::timeLeft(Date from) const {
  const QTimeZone zone = Clock::zone();
  const QDate day = toDateTime(from, zone).date();
  const QDate target(day.year(), 12, store_.countdownTarget() == CountdownTarget::eve ? 24 : 25);
  if (!target.isValid()) return std::nullopt;
  const double left = toDate(target.startOfDay(zone)) - from;
  if (!(left > 0)) return std::nullopt;
  return left;
}

QString CountdownController::hoursPhrase(int hours) const {
  QString phrase = hours == 1 ? "hour" : "hours";
  if (store_.countdownWords() == CountdownWords::sleeps) return phrase + " till Santa";
  return phrase + " till " + (store_.countdownTarget() == CountdownTarget::eve ? "Christmas Eve" : "Christmas");
}

CountdownController::Page CountdownController::page(Date day) const {
  const QDate date = toDateTime(day, Clock::zone()).date();
  const QLocale locale;
  const QString header = locale.toString(date, monthDayPattern(locale)).toUpper();
  const auto sleeps = store_.countdownSleeps(day);
  // Without a sleep count the figure is a date instead: 24 on Christmas Eve, 25 on whatever other
  // day this happens.
  if (!sleeps) {
    if (date.month() == 12 && date.day() == 24) return {header, "24", "Christmas Eve!"};
    return {header, "25", "Merry Christmas!"};
  }
  const Date now = Clock::now();
  // Hours replace the last sleep only when the page is for the current day; a page for another
  // date keeps its sleeps. Part hours round up, so 5.5 hours left reads 6 and the final minutes
  // read 1 rather than 0.
  if (*sleeps == 1 && date == toDateTime(now, Clock::zone()).date())
    if (const auto left = timeLeft(now)) {
      const int hours = std::max(1, int(std::ceil(*left / 3600)));
      return {header, QString::number(hours), hoursPhrase(hours)};
    }
  // The phrase gets the capped figure too, so number and words agree.
  const int n = std::min(*sleeps, 99);
  return {header, QString::number(n), store_.countdownPhrase(n)};
}

void CountdownController::pickPeekMessage() {
  const auto left = timeLeft(Clock::now());
  if (!left) {
    peekMessage_.reset();
    return;
  }
  const double days = *left / 86400;
  const auto& list = days < 1 ? nearMessages() : days < 4 ? soonMessages() : seasonMessages();
  // The note shown last is left out, so two picks in a row differ. With no earlier note the
  // comparison with the empty optional holds for every entry and the whole list is open.
  std::vector<QString> candidates;
  for (const QString& m : list)
    if (m != peekMessage_) candidates.push_back(m);
  peekMessage_ = candidates.empty() ? list.front() : candidates[qsizetype(randomIndex(std::size_t(candidates.size())))];
}

// Sets one text line centred on a canvas point and no wider than maxWidth. The centre is measured
// upwards from the canvas's lower edge, unlike the y-down art rectangles, which is why the date
// line at 260 stands above the count at 208. Subtracting the page's origin turns it into page
// coordinates.
void CountdownController::setLine(TextLayer& line, const QString& text, double size, double kerning, double maxWidth,
                                  QPointF centre) {
  // Whole half points keep the shrinking below on a fixed grid: 8.8 becomes 9, then 8.5, 8 and so
  // on. A size that starts at 6 or less is not shrunk.
  size = std::round(size * 2) / 2;
  QFont f = face(size, kerning);
  // Shrinks in half points until the line fits, down to 6 points; the layer cuts the rest.
  while (Fonts::layerMetrics(f).horizontalAdvance(text) > maxWidth && size > 6) {
    size -= 0.5;
    f = face(size, kerning);
  }
  const QFontMetricsF metrics = Fonts::layerMetrics(f);
  const double h = std::ceil(metrics.ascent() + metrics.descent());
  const QRectF p = rect(pageRect);
  const double k = scale();
  line.setString(text);
  line.setFont(f);
  line.setFontSize(size);
  line.setContentsScale(std::max(1.0, panel->window().backingScale()));
  line.setFrame(QRectF(centre.x() * k - p.x() - maxWidth / 2, centre.y() * k - p.y() - h / 2, maxWidth, h));
}

// Lays out all the lines for the current scale, with or without the festive note. For the note the
// count drops from 84 to 78 units and rises by 8, and the words rise by 14, which makes room for
// it at 143.
void CountdownController::write(const Page& page, bool easing) {
  hourWritten_ = toDateTime(Clock::now(), Clock::zone()).time().hour();
  const bool note = peeking_ && peekMessage_ && timeLeft(Clock::now());
  const double p = note ? 1 : 0, k = scale();
  auto body = [&] {
    setLine(*header_, page.header, 11 * k, 1.4 * k, 150 * k, {200, 260});
    setLine(*number_, page.number, (84 - 6 * p) * k, 0, 156 * k, {200, 208 + 8 * p});
    setLine(*words_, page.words, 16 * k, 0, 150 * k, {200, 154 + 14 * p});
    // Without a note the old text stays in the line while its opacity goes to 0, so an eased
    // change fades the words out instead of blanking them first.
    if (note) setLine(*peek_, *peekMessage_, 13 * k, 0, 150 * k, {200, 143});
    peek_->setOpacity(p);
  };
  if (easing)
    Transaction::animate(0.25, body, MediaTimingFunction::easeInEaseOut());
  else
    Transaction::withoutActions(body);
}

}  // namespace bk
