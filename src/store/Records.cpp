/*
 * Converts the store's records to JSON and back, and holds the fixed list of stocking designs.
 * Each fromJson() fills a fresh record and returns none as soon as a field fails to read, so
 * callers never get a half-filled one. Optional fields are written only when set. Gifts are read
 * more leniently than the rest, with defaults for absent fields.
 */
#include "store/Records.h"

#include "store/Json.h"

namespace bk {
using json::read;
using json::readOptional;
using json::uuidText;

QJsonObject PlacedOrnament::toJson() const {
  QJsonObject o{{"id", uuidText(id)}, {"art", art}, {"x", x}, {"y", y}, {"onTree", onTree}};
  if (name) o["name"] = *name;
  return o;
}

std::optional<PlacedOrnament> PlacedOrnament::fromJson(const QJsonObject& o) {
  PlacedOrnament r;
  if (read(o, "id", r.id) && read(o, "art", r.art) && read(o, "x", r.x) && read(o, "y", r.y) &&
      read(o, "onTree", r.onTree) && readOptional(o, "name", r.name))
    return r;
  return std::nullopt;
}

QJsonObject SavedTree::toJson() const {
  QJsonArray list;
  for (const auto& p : ornaments) list.append(p.toJson());
  return {{"id", uuidText(id)}, {"name", name}, {"ornaments", list}};
}

std::optional<SavedTree> SavedTree::fromJson(const QJsonObject& o) {
  SavedTree r;
  if (!read(o, "id", r.id) || !read(o, "name", r.name)) return std::nullopt;
  const auto list = o.value("ornaments");
  if (!list.isArray()) return std::nullopt;
  for (const auto& v : list.toArray()) {
    auto p = v.isObject() ? PlacedOrnament::fromJson(v.toObject()) : std::nullopt;
    // One unreadable ornament rejects the whole tree, so a saved tree is never restored with
    // pieces missing.
    if (!p) return std::nullopt;
    r.ornaments.push_back(std::move(*p));
  }
  return r;
}

QJsonObject Stocking::toJson() const {
  QJsonObject o{{"id", uuidText(id)}, {"name", name}, {"design", design}};
  if (spot) o["spot"] = *spot;
  if (size) o["size"] = rawText(*size);
  return o;
}

std::optional<Stocking> Stocking::fromJson(const QJsonObject& o) {
  Stocking r;
  if (read(o, "id", r.id) && read(o, "name", r.name) && read(o, "design", r.design) &&
      readOptional(o, "spot", r.spot) && readOptional(o, "size", r.size))
    return r;
  return std::nullopt;
}

QJsonObject GiftItem::toJson() const {
  return {{"id", uuidText(id)},
          {"person", person},
          {"idea", idea},
          {"status", rawText(status)},
          {"personID", uuidText(personID)}};
}

std::optional<GiftItem> GiftItem::fromJson(const QJsonObject& o) {
  GiftItem r;
  // Read as optionals so that an absent field can be told from a present one and given its default
  // below.
  std::optional<QUuid> id, personID;
  std::optional<QString> person, idea;
  std::optional<GiftStatus> status;
  if (!readOptional(o, "id", id) || !readOptional(o, "person", person) || !readOptional(o, "idea", idea) ||
      !readOptional(o, "status", status) || !readOptional(o, "personID", personID))
    return std::nullopt;
  // A gift without an id gets a new random one at each reading, so it stays the same only once the
  // record has been written back.
  r.id = id ? *id : QUuid::createUuid();
  r.person = person.value_or(QString());
  r.idea = idea.value_or(QString());
  if (status) {
    r.status = *status;
  } else {
    // Consulted only when there is no status: true becomes wrapped, false or absent becomes idea.
    // toJson() writes status and not this flag.
    std::optional<bool> done;  // the older form's flag
    if (!readOptional(o, "done", done)) return std::nullopt;
    r.status = done.value_or(false) ? GiftStatus::wrapped : GiftStatus::idea;
  }
  // Must follow the line that settles r.id: a gift with no personID uses its own id, including one
  // just created.
  r.personID = personID.value_or(r.id);
  return r;
}

QJsonObject WreathSlot::toJson() const {
  QJsonObject o{{"trims", QJsonArray::fromStringList(trims)},
                {"bow", bow},
                {"bowOff", bowOff},
                {"owner", owner},
                {"offset", offset},
                {"hookX", hookX},
                {"hookY", hookY}};
  if (size) o["size"] = *size;
  return o;
}

// All fields but size are required; a wreath without a size keeps it unset.
std::optional<WreathSlot> WreathSlot::fromJson(const QJsonObject& o) {
  WreathSlot r;
  if (read(o, "trims", r.trims) && read(o, "bow", r.bow) && read(o, "bowOff", r.bowOff) && read(o, "owner", r.owner) &&
      read(o, "offset", r.offset) && read(o, "hookX", r.hookX) && read(o, "hookY", r.hookY) &&
      readOptional(o, "size", r.size))
    return r;
  return std::nullopt;
}

const std::vector<StockingDesign>& StockingDesign::all() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // between calls.
  static const std::vector<StockingDesign> designs{{"st_classic", "Classic red"},
                                                   {"st_evergreen", "Evergreen"},
                                                   {"st_nordic", "Nordic"},
                                                   {"st_midnight", "Midnight"},
                                                   {"st_candy", "Candy stripe"}};
  return designs;
}

}  // namespace bk
