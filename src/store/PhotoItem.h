#pragma once
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "store/DecorationOptions.h"

namespace bk {

// One photo on the photo garland: its identity, its JPEG in the photo folder and its frame.
struct PhotoItem {
  QUuid id;
  QString file;  // "<UUID>.jpg"
  PhotoShape shape = PhotoShape::square;

  bool operator==(const PhotoItem&) const = default;
  QJsonObject toJson() const;
  static std::optional<PhotoItem> fromJson(const QJsonObject& o);
};

}  // namespace bk
