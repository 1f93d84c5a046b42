/*
 * Builds words for the user from the store's settings and the clock: the countdown, the greeting
 * and the morning names. countdownPageToday() joins countdownSleeps() and countdownPhrase();
 * morningNames() and setNames() both use household() to turn a last name into a family name. Of
 * these methods only setNames() changes the store.
 */
#include "platform/Clock.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Text.h"

namespace bk {
std::optional<int> AdventStore::countdownSleeps(Date now) const {
  const QDate today = toDateTime(now, Clock::zone()).date();
  const QDate target(today.year(), 12, countdownTarget() == CountdownTarget::eve ? 24 : 25);
  // None from the target day to the end of the year; on 20 December with the eve as target the
  // result is 4.
  if (!target.isValid() || today >= target) return std::nullopt;
  return static_cast<int>(today.daysTo(target));
}

QString AdventStore::countdownPhrase(int n) const {
  if (countdownWords() == CountdownWords::sleeps) return n == 1 ? "sleep till Santa!" : "sleeps till Santa";
  QString phrase = n == 1 ? "day till " : "days till ";
  phrase += countdownTarget() == CountdownTarget::eve ? "Christmas Eve" : "Christmas";
  return n == 1 ? phrase + "!" : phrase;
}

AdventStore::CountdownPage AdventStore::countdownPageToday(Date now) const {
  const auto sleeps = countdownSleeps(now);
  if (!sleeps) {
    const QDate today = toDateTime(now, Clock::zone()).date();
    // Reached on the 24th only when the eve is the target; otherwise one sleep is still left that
    // day.
    if (today.month() == 12 && today.day() == 24) return {"24", "Christmas Eve!"};
    return {"25", "Merry Christmas!"};
  }
  const int n = std::min(*sleeps, 99);
  return {QString::number(n), countdownPhrase(n)};
}

QString AdventStore::greeting(Date at) const {
  const QString name = trimmedSpaces(yourName());
  const QString suffix = name.isEmpty() ? QString() : ", " + name;
  if (calendarDay(Clock::now()) == 25) return "Merry Christmas" + suffix;
  const int hour = toDateTime(at, Clock::zone()).time().hour();
  if (hour >= 5 && hour <= 11) return "Good morning" + suffix;
  if (hour >= 12 && hour <= 16) return "Good afternoon" + suffix;
  return "Good evening" + suffix;
}

Ornaments AdventStore::nameOrnaments() const {
  Ornaments out;
  for (const auto& o : ornaments())
    if (o.name) out.push_back(o);
  return out;
}

// The first source that gives a name wins: morningName, the named ornaments, the household, then
// yourName.
QStringList AdventStore::morningNames() const {
  const QString own = firstCharacters(trimmedSpaces(morningName()), 24);
  if (!own.isEmpty()) return {own};
  QStringList names;
  // nameOrnaments() lets through only ornaments with a name, so the dereference holds; a repeated
  // name is listed once.
  for (const auto& o : nameOrnaments())
    if (!names.contains(*o.name)) names << *o.name;
  if (!names.isEmpty()) return names;
  const QString house = trimmedSpaces(household(lastName()));
  if (!house.isEmpty()) return {house};
  const QString first = trimmedSpaces(yourName());
  if (!first.isEmpty()) return {first};
  return {};
}

void AdventStore::setNames(const QString& first, const QString& last, bool welcoming) {
  yourName.set(firstCharacters(welcoming ? trimmedSpaces(first) : first, 24));
  lastName.set(firstCharacters(welcoming ? trimmedSpaces(last) : last, 18));
  if (!welcoming) return;
  const QString house = household(lastName());
  // A house name the user chose is never overwritten.
  if (house.isEmpty() || houseName() != "Home") return;
  // "The Smiths" is exactly 10 characters and fits; "The Joneses" has 11, so the house becomes
  // "Jones" instead of a family name cut short.
  const QString text = firstCharacters(house, 10) == house ? house : lastName();
  houseName.set(firstCharacters(text, 10));
}

// "Fox" gives "The Foxes" and "Smith" gives "The Smiths"; a blank name gives an empty text, which
// the callers here take as no household.
QString AdventStore::household(const QString& lastName) {
  const QString name = trimmedSpaces(lastName);
  if (name.isEmpty()) return {};
  const QString lower = name.toLower();
  const bool es =
      lower.endsWith("s") || lower.endsWith("x") || lower.endsWith("z") || lower.endsWith("ch") || lower.endsWith("sh");
  return "The " + name + (es ? "es" : "s");
}

}  // namespace bk
