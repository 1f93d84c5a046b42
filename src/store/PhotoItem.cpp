/*
 * Converts a garland photo's record to JSON and back; reading gives none unless all three fields
 * can be read.
 */
#include "store/PhotoItem.h"

#include "store/Json.h"

namespace bk {

QJsonObject PhotoItem::toJson() const {
  return {{"id", json::uuidText(id)}, {"file", file}, {"shape", rawText(shape)}};
}

std::optional<PhotoItem> PhotoItem::fromJson(const QJsonObject& o) {
  PhotoItem p;
  if (json::read(o, "id", p.id) && json::read(o, "file", p.file) && json::read(o, "shape", p.shape)) return p;
  return std::nullopt;
}

}  // namespace bk
