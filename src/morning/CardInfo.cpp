/*
 * Composes a card's words, tree picture, photos and year from the store. The user's card takes the
 * morning texts, trims and cuts them and puts defaults where they are blank; the makers' card has
 * fixed words and is addressed to the same name that signs an unsigned user's card. Both take the
 * tree from one snapshot kept in unlocked variables here, so a picture taken for one card also
 * serves the other while it is fresh.
 */
#include "morning/CardInfo.h"

#include <limits>

#include "platform/Clock.h"
#include "store/AdventStore.h"
#include "store/PhotoShelf.h"
#include "store/Text.h"

namespace bk {
namespace {

const QString kMerryChristmas = QStringLiteral("Merry Christmas");

// The kept snapshot of the tree and the media time it was taken.
std::optional<QImage> lastTree;
// Minus infinity makes the age of the missing snapshot infinite, so the first call takes one
// whatever the media clock reads.
double treeTaken = -std::numeric_limits<double>::infinity();

// Cuts blanks from the two ends only, so line breaks inside a message stay: "\n Hi\nyou " becomes
// "Hi\nyou". Text of blanks alone gives an empty string, which theirs() replaces with its default.
QString trimmedLines(const QString& s) {
  auto blank = [](QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  qsizetype a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.mid(a, b - a);
}

int currentYear() {
  return QDateTime::fromMSecsSinceEpoch(qint64(Clock::now().seconds * 1000), Clock::zone()).date().year();
}

}  // namespace

QString title(CardDesign design) {
  switch (design) {
    case CardDesign::cottage: return QStringLiteral("Cottage");
    case CardDesign::window: return QStringLiteral("Cozy window");
    case CardDesign::pines: return QStringLiteral("Snowy pines");
    case CardDesign::ornaments: return QStringLiteral("Ornaments");
    case CardDesign::workshop: return QStringLiteral("Workshop");
  }
  // Reached only by a value outside the cases above. Without a default case, a compiler with
  // switch warnings on can report a design that has no title.
  return {};
}

QString coverArt(CardDesign design) { return QStringLiteral("card_cover_") + rawText(design); }

void CardInfo::forgetTree() {
  lastTree.reset();
  treeTaken = -std::numeric_limits<double>::infinity();
}

std::optional<QImage> CardInfo::snapshot(const TreePicture& tree) {
  const double now = Clock::media();
  // The time is noted even when no picture came, so a missing tree is also remembered for
  // kTreeReuse seconds, and `tree` isn't asked again until then.
  if (now - treeTaken > kTreeReuse) {
    lastTree = tree ? tree() : std::nullopt;
    if (lastTree && lastTree->isNull()) lastTree.reset();
    treeTaken = now;
  }
  if (!lastTree) return std::nullopt;
  QImage kept = *lastTree;
  kept.setDevicePixelRatio(2);
  return kept;
}

std::vector<QImage> CardInfo::pictures(const Photos& photos) {
  std::vector<QImage> out;
  // The limit counts photos looked at, not photos loaded: with five photos and the second
  // unreadable, three come back and the fifth isn't tried.
  for (std::size_t i = 0; i < photos.size() && i < 4; ++i)
    if (auto p = PhotoShelf::picture(photos[i].file); p && !p->isNull()) out.push_back(*p);
  return out;
}

QString CardInfo::who(const AdventStore& store) {
  const QString house = trimmedSpaces(AdventStore::household(store.lastName()));
  if (!house.isEmpty()) return house;
  const QString first = trimmedSpaces(store.yourName());
  if (!first.isEmpty()) return first;
  const QStringList names = store.morningNames();
  // No names give an empty string and one name stands alone; three become "Ann, Ben and Cy".
  if (names.size() < 2) return names.value(0);
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

CardInfo CardInfo::theirs(const AdventStore& store, const TreePicture& tree) {
  CardInfo c;
  const QString greeting = trimmedSpaces(store.morningMessage());
  c.greeting = greeting.isEmpty() ? kMerryChristmas : firstCharacters(greeting, kGreetingLimit);
  const QString message = trimmedLines(store.morningNote());
  c.message = message.isEmpty() ? QStringLiteral("Wishing you a cozy, merry Christmas and a bright New Year.")
                                : firstCharacters(message, kMessageLimit);
  const QString name = trimmedSpaces(store.morningName());
  // Only a typed name is cut to kSignatureLimit; the name from who() is used at its full length.
  c.signedBy = name.isEmpty() ? who(store) : firstCharacters(name, kSignatureLimit);
  c.coverName = c.signedBy.isEmpty() ? kMerryChristmas : c.signedBy;
  c.kind = Kind::theirs(store.cardDesign());
  c.tree = snapshot(tree);
  c.photos = pictures(store.cardPhotos());
  c.year = currentYear();
  return c;
}

CardInfo CardInfo::ours(const AdventStore& store, const TreePicture& tree) {
  CardInfo c;
  c.kind = Kind::ours();
  c.to = who(store);
  c.greeting = kMerryChristmas;
  c.message = QStringLiteral(
      "Twenty-five doors later, we think the best one is yours. Merry Christmas to you and everyone behind it.");
  c.signedBy = QStringLiteral("Brambleknot");
  c.tree = snapshot(tree);
  c.photos = pictures(store.photos());
  c.year = currentYear();
  return c;
}

}  // namespace bk
