#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "store/PhotoItem.h"

namespace bk {

// The user's photos for the photo garland, kept as reduced JPEGs in the photo folder.
// Main thread only.
class PhotoShelf {
 public:
  // "BrambleknotChristmas/Photos" in the user's data folder, created when missing.
  static std::optional<QString> folder();
  // Copies a picture into the folder (long side at most 900 pixels, on white, JPEG);
  // none when the file is no picture or nothing could be written.
  static std::optional<PhotoItem> keep(const QString& sourcePath);
  // Forgets the cached picture and deletes the file.
  static void remove(const QString& file);
  // The picture of a kept photo, decoded once and cached.
  static std::optional<QImage> picture(const QString& file);
  // The files the user picks in a modal open dialog, in its order; empty when cancelled.
  static QStringList choose();
  // The dialog choose() runs, provided by the application (tests put a fake in its place).
  static std::function<QStringList()> openPanel;
  // Only a bare "<UUID>.jpg" names a kept photo; anything else could reach outside the folder.
  static bool isPhotoName(const QString& file);
};

}  // namespace bk
