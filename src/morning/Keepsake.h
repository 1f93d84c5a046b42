#pragma once
// Saving a greeting card: its picture (the open spread, 1632 by 1200 pixels) into the
// Downloads folder, the names of the files it saves, and sharing it.
//
//   if (auto file = Keepsake::savePicture(CardInfo::theirs(store))) Workspace::shared().reveal(*file);
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "morning/CardInfo.h"

namespace bk {

class Keepsake {
 public:
  // The card's file name without extension: "Our Christmas card 2025", or "Merry
  // Christmas from Brambleknot" for the makers' card.
  static QString fileName(const CardInfo& info);
  // The Downloads folder (the home folder when the desktop names none), made if missing.
  static QString downloadsFolder();
  // Reserves a new file in Downloads: "<stem>.<ext>", else "<stem> 2.<ext>", "<stem>
  // 3.<ext>" and on, whichever is first created afresh (never one that exists). The file
  // is empty and belongs to the caller, who fills it or removes it. None when nothing
  // could be created.
  static std::optional<QString> downloadsFile(const QString& stem, const QString& ext);
  // The card's spread as PNG data; none when it could not be drawn or encoded.
  static std::optional<QByteArray> png(const CardInfo& info);
  // Writes the picture into a new file in Downloads; its path, or none (leaving nothing behind).
  static std::optional<QString> savePicture(const CardInfo& info);
  // Writes the picture into the user's private sharing folder (mode 0700), replacing the
  // card's earlier copy, and shows it in the file manager; only a file written whole is
  // shown. Returns its path, or none. `shown` hears whether anything showed it.
  static std::optional<QString> sharePicture(const CardInfo& info, std::function<void(bool shown)> shown = {});
  // Where shared copies go: "BrambleknotChristmas/Share" in the user's cache folder.
  static QString shareFolder();
};

}  // namespace bk
