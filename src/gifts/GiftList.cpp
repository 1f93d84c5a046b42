/*
 * Builds and edits the flat gift list without touching the store. A person has no record of their
 * own: they exist through the items that carry their person id, and a name-only item holds their
 * place until a gift is written. The queries return copies, while the edits change the passed list
 * in place. Adding trims and cuts the typed text, whereas renaming and editing an idea just cut
 * it.
 */
#include "gifts/GiftList.h"

#include <QObject>
#include <algorithm>
#include <map>

#include "store/Text.h"

namespace bk::gifts {

bool nameOnly(const GiftItem& item) { return item.idea.isEmpty() && item.status == GiftStatus::idea; }

std::vector<Person> people(const List& list) {
  std::vector<Person> out;
  std::map<QUuid, std::size_t> at;
  for (const auto& item : list) {
    // The map keeps an index into out rather than a pointer, because out may reallocate as it
    // grows. Items of A, B, A store 0 for A and 1 for B, and the third item joins out[0].
    auto [it, added] = at.try_emplace(item.personID, out.size());
    if (added) out.push_back({item.personID, {}});
    out[it->second].gifts.push_back(item);
  }
  return out;
}

List written(const List& list) {
  List out;
  std::copy_if(list.begin(), list.end(), std::back_inserter(out), [](const GiftItem& g) { return !g.idea.isEmpty(); });
  return out;
}

List real(const List& list) {
  List out;
  std::copy_if(list.begin(), list.end(), std::back_inserter(out),
               [](const GiftItem& g) { return !trimmedSpaces(g.idea).isEmpty(); });
  return out;
}

int count(const List& list, GiftStatus status) {
  // Counting among the written items keeps the share at or below the total in progress, even when
  // an item still has a status after its idea was erased.
  const List w = written(list);
  return int(std::count_if(w.begin(), w.end(), [status](const GiftItem& g) { return g.status == status; }));
}

QString progress(const List& list) {
  const auto n = written(list).size();
  if (n == 0) return {};
  return QString::number(count(list, GiftStatus::wrapped)) + QObject::tr(" of ") + QString::number(n) +
         QObject::tr(" wrapped");
}

List giftsOf(const List& list, const QUuid& personID) {
  // An item with an erased idea still shows as a line once it is bought or wrapped, since nameOnly
  // asks for both an empty idea and the idea status.
  List out;
  for (const auto& g : list)
    if (g.personID == personID && !nameOnly(g)) out.push_back(g);
  return out;
}

QString summary(const List& list, const QUuid& personID) {
  const List g = giftsOf(list, personID);
  if (g.empty()) return QObject::tr("No gifts yet");
  const auto wrapped =
      std::count_if(g.begin(), g.end(), [](const GiftItem& i) { return i.status == GiftStatus::wrapped; });
  return QString::number(wrapped) + QObject::tr(" of ") + QString::number(g.size()) + QObject::tr(" wrapped");
}

QString nameOf(const List& list, const QUuid& personID) {
  for (const auto& g : list)
    if (g.personID == personID) return g.person;
  return {};
}

QString giftName(const QString& typed) {
  // Trimming comes before the cut, so leading spaces don't use up the 24 characters.
  QString name = firstCharacters(trimmedSpaces(typed), kNameLength);
  if (!name.isEmpty()) name = name.left(1).toUpper() + name.mid(1);
  return name;
}

bool addPerson(List& list, const QString& typed) {
  const QString name = giftName(typed);
  if (name.isEmpty() || int(list.size()) >= kMaxItems) return false;
  const bool taken = std::any_of(list.begin(), list.end(),
                                 [&](const GiftItem& g) { return g.person.compare(name, Qt::CaseInsensitive) == 0; });
  // The first identifier is the item's, the last the person's; later gifts share the second one.
  if (!taken) list.push_back({QUuid::createUuid(), name, QString(), GiftStatus::idea, QUuid::createUuid()});
  return true;
}

bool addGift(List& list, const QUuid& personID, const QString& typed) {
  const QString idea = firstCharacters(trimmedSpaces(typed), kIdeaLength);
  if (idea.isEmpty()) return false;
  // The name-only item is looked for before the size check, so a person's first idea fits even
  // into a full list.
  const auto slot =
      std::find_if(list.begin(), list.end(), [&](const GiftItem& g) { return g.personID == personID && nameOnly(g); });
  if (slot != list.end()) {
    slot->idea = idea;
  } else if (int(list.size()) < kMaxItems) {
    list.push_back({QUuid::createUuid(), nameOf(list, personID), idea, GiftStatus::idea, personID});
  }
  return true;
}

void rename(List& list, const QUuid& personID, const QString& typed) {
  const QString name = firstCharacters(typed, kNameLength);
  // The name is repeated in the person's items, so they are changed together.
  for (auto& g : list)
    if (g.personID == personID) g.person = name;
}

void removePerson(List& list, const QUuid& personID) {
  std::erase_if(list, [&](const GiftItem& g) { return g.personID == personID; });
}

void removeGift(List& list, const QUuid& id) {
  std::erase_if(list, [&](const GiftItem& g) { return g.id == id; });
}

void setIdea(List& list, const QUuid& id, const QString& typed) {
  for (auto& g : list)
    if (g.id == id) g.idea = firstCharacters(typed, kIdeaLength);
}

void setStatus(List& list, const QUuid& id, GiftStatus status) {
  for (auto& g : list)
    if (g.id == id) g.status = status;
}

void tidy(List& list) {
  std::erase_if(list, [](const GiftItem& g) { return g.person.isEmpty() && nameOnly(g); });
}

}  // namespace bk::gifts
