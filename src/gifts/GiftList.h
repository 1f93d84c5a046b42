#pragma once
// The gift list as the pages see it: one flat list of items in the store, grouped into
// people by their person id. Every edit here takes the whole list and gives back the new
// one; the page assigns it to the store, which saves it.
#include <QString>
#include <QUuid>
#include <vector>

#include "store/Records.h"

namespace bk::gifts {

using List = std::vector<GiftItem>;

inline constexpr int kMaxItems = 100;
inline constexpr int kNameLength = 24;
inline constexpr int kIdeaLength = 60;
inline constexpr int kPileCap = 20;
inline constexpr int kPileCapAll = 60;

struct Person {
  QUuid id;
  List gifts;  // every item of the person in list order, the name-only one included
};

// An item that only keeps its person on the list: no idea and still an idea.
bool nameOnly(const GiftItem& item);
std::vector<Person> people(const List& list);
// Items with an idea, as typed / with an idea of more than spaces and tabs.
List written(const List& list);
List real(const List& list);
int count(const List& list, GiftStatus status);  // among the written items
// "2 of 5 wrapped", or empty while nothing is written.
QString progress(const List& list);
// The items of one person that show as gift lines, and the card's summary.
List giftsOf(const List& list, const QUuid& personID);
QString summary(const List& list, const QUuid& personID);
QString nameOf(const List& list, const QUuid& personID);

// A new person's name: trimmed, cut to 24 characters, its first letter a capital.
QString giftName(const QString& typed);
// Adds a person with one name-only item; false when the name is empty or the list is
// full (the field keeps its text then). A duplicate name adds nothing but counts as done.
bool addPerson(List& list, const QString& typed);
// Adds a gift to a person, filling their name-only item first; false when the text is empty.
bool addGift(List& list, const QUuid& personID, const QString& typed);
void rename(List& list, const QUuid& personID, const QString& typed);
void removePerson(List& list, const QUuid& personID);
void removeGift(List& list, const QUuid& id);
void setIdea(List& list, const QUuid& id, const QString& typed);
void setStatus(List& list, const QUuid& id, GiftStatus status);
// Drops the name-only items of people without a name.
void tidy(List& list);

}  // namespace bk::gifts
