#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/PhotoItem.h"

namespace bk {

// The user's photos for the photo garland, kept as reduced JPEGs in the photo folder.
// Main thread only, but for the decoding keepAll() hands to its worker.
class PhotoShelf {
 public:
  // "BrambleknotChristmas/Photos" in the user's data folder, created when missing.
  static std::optional<QString> folder();
  // Copies a picture into the folder (long side at most 900 pixels, upright as its
  // orientation tag says, on white, JPEG); none when the file is no regular file (a link
  // counts as its target), is no picture, does not decode whole, or nothing could be written.
  static std::optional<PhotoItem> keep(const QString& sourcePath);
  // keep() for each source, the slow part on a worker thread, one picture after another,
  // stopping once `most` were kept: the sources after that are never opened. The first
  // `most` sources that open are opened before the call returns, so a caller may delete
  // those on return (a single source, for one). `each` runs on the main thread once per source, in order, with what
  // keeping it gave (none also for those left after the `most`-th). Without an application
  // object, all of it happens before the call returns.
  static void keepAll(const QStringList& sources, std::size_t most, std::function<void(std::optional<PhotoItem>)> each);
  // Forgets the cached picture and deletes the file.
  static void remove(const QString& file);
  // The picture of a kept photo, decoded once and cached.
  static std::optional<QImage> picture(const QString& file);
  // The picture decoded just large enough to cover `cover` pixels (aspect kept), for a place
  // showing it small: not cached, so the larger picture is not held for it (the cached one
  // when it is at hand).
  static std::optional<QImage> picture(const QString& file, QSize cover);
  // Only a bare "<UUID>.jpg" names a kept photo; anything else could reach outside the folder.
  static bool isPhotoName(const QString& file);
};

}  // namespace bk
