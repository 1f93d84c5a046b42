/*
 * Turns option values into picture names, a scale factor, the trims and bow of a wreath look, and
 * the next start of the daily blizzard. The functions keep no state; only nextAfter() reads
 * anything besides its arguments, namely the user's time zone. It builds its moments through
 * atHour(), which copes with clock changes.
 */
#include "store/StoreOptions.h"

#include "platform/Clock.h"
#include "store/Dates.h"

namespace bk {
namespace {
QString optionText(auto option) { return rawText(option); }

// The moment on `day` whose clock reads `hour`:00:00; across a forward jump the first moment after it.
std::optional<QDateTime> atHour(QDate day, int hour, const QTimeZone& zone) {
  if (!day.isValid()) return std::nullopt;
  const QDateTime t(day, QTime(hour, 0), zone);
  // Qt can resolve a time inside a gap to a neighbouring one and still call it valid, so date and
  // time are compared as well.
  if (t.isValid() && t.date() == day && t.time() == QTime(hour, 0)) return t;
  // The hour falls into a gap: the transition that ends it is the first moment that exists.
  const QDateTime before(day, QTime(0, 0), zone);
  const auto next = zone.nextTransition(before.isValid() ? before : QDateTime(day, QTime(0, 0), Qt::UTC));
  if (!next.atUtc.isValid()) return std::nullopt;
  return next.atUtc.toTimeZone(zone);
}
}  // namespace

QString art(CursorStyle style) {
  return style == CursorStyle::man ? QStringLiteral("gingercharm") : "charm_" + optionText(style);
}

QString art(PotColour colour) { return "pot_" + optionText(colour); }

std::optional<QString> art(PotRibbon ribbon) {
  if (ribbon == PotRibbon::plain) return std::nullopt;
  return "potbow_" + optionText(ribbon);
}

// Oval adds no shape to the name: with "red" it gives "bulb_red", where round gives
// "bulb_round_red".
QString art(BulbShape shape, const QString& colourName) {
  switch (shape) {
    case BulbShape::round: return "bulb_round_" + colourName;
    case BulbShape::pointed: return "bulb_pointed_" + colourName;
    case BulbShape::oval: break;
  }
  return "bulb_" + colourName;
}

double scale(BulbSize size) {
  switch (size) {
    case BulbSize::small: return 0.8;
    case BulbSize::large: return 1.25;
    case BulbSize::medium: break;
  }
  return 1.0;
}

// No two looks share a trim set, so wreathLookOf() can match at most one.
std::set<WreathTrim> trims(WreathLook look) {
  using enum WreathTrim;
  switch (look) {
    case WreathLook::classic: return {berries};
    case WreathLook::woodland: return {pinecones};
    case WreathLook::gilded: return {goldLeaf};
    case WreathLook::festive: return {berries, ribbon};
    case WreathLook::midnight: return {goldLeaf, ribbon};
  }
  return {};
}

BowColor bow(WreathLook look) {
  switch (look) {
    case WreathLook::woodland: return BowColor::green;
    case WreathLook::gilded: return BowColor::gold;
    case WreathLook::midnight: return BowColor::blue;
    case WreathLook::classic:
    case WreathLook::festive: break;
  }
  return BowColor::red;
}

std::optional<Date> nextAfter(BlizzardTime time, Date moment) {
  int hour = 0;
  switch (time) {
    case BlizzardTime::off: return std::nullopt;
    case BlizzardTime::morning: hour = 9; break;
    case BlizzardTime::afternoon: hour = 14; break;
    case BlizzardTime::evening: hour = 19; break;
  }
  const QTimeZone zone = Clock::zone();
  const QDate day = toDateTime(moment, zone).date();
  const auto today = atHour(day, hour, zone);
  if (!today) return std::nullopt;
  // At exactly 19:00:00, evening gives tomorrow's 19:00, not the present moment.
  if (toDate(*today) > moment) return toDate(*today);
  // Counted by calendar day, not by adding 24 hours, since a day with a clock change is shorter or
  // longer.
  const auto tomorrow = atHour(day.addDays(1), hour, zone);
  if (!tomorrow) return std::nullopt;
  return toDate(*tomorrow);
}

}  // namespace bk
