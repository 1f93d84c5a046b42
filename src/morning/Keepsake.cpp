/*
 * Renders a card's open spread to PNG bytes in memory, then puts them either into a new file in
 * Downloads or into a private share folder under the cache. Both routes encode first, so a card
 * that cannot be drawn leaves the disk untouched. The Downloads route reserves an empty file under
 * a free name and then reopens and fills it, while the sharing route reuses the card's one name
 * and hands the finished file to the file manager.
 */
#include "morning/Keepsake.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QStandardPaths>

#include "morning/CardFaces.h"
#include "morning/CardSpread.h"
#include "platform/AtomicWrite.h"
#include "platform/Workspace.h"
#include "store/AdventStore.h"

namespace bk {

QString Keepsake::fileName(const CardInfo& info) {
  if (info.kind.isOurs()) return QStringLiteral("Merry Christmas from Brambleknot");
  return QStringLiteral("Our Christmas card ") + QString::number(info.year);
}

QString Keepsake::downloadsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  return folder;
}

std::optional<QString> Keepsake::downloadsFile(const QString& stem, const QString& ext) {
  const QDir folder(downloadsFolder());
  // Creating the file exclusively is what reserves the name: a file that appeared since
  // (another save, the user) is never opened, and two saves never share a name.
  for (int n = 1; n < 10000; ++n) {
    // The number goes before the extension: stem "Card" with "png" tries "Card.png", then "Card
    // 2.png", up to "Card 9999.png".
    const QString name = (n == 1 ? stem : stem + QStringLiteral(" %1").arg(n)) + '.' + ext;
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
    if (!file.exists()) return std::nullopt;  // not a clash: the folder takes no files
  }
  return std::nullopt;
}

std::optional<QByteArray> Keepsake::png(const CardInfo& info) {
  const QImage picture = renderFace(CardSpread(info), kSpreadSize, 2);
  if (picture.isNull()) return std::nullopt;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImage plain = picture;
  // Only the ratio changes, not the pixels: the scale of 2 stays in the picture's size.
  plain.setDevicePixelRatio(1);
  if (!plain.save(&buffer, "PNG")) return std::nullopt;
  return data;
}

std::optional<QString> Keepsake::savePicture(const CardInfo& info) {
  const auto data = png(info);
  if (!data) return std::nullopt;
  const auto path = downloadsFile(fileName(info), QStringLiteral("png"));
  if (!path) return std::nullopt;
  QFile file(*path);
  // ExistingOnly makes the open fail if the reserved file has gone meanwhile, instead of creating
  // it anew. The flush belongs to the test because write may only fill a buffer, and a full disk
  // can show up as late as here.
  if (file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) && file.write(*data) == data->size() && file.flush()) {
    file.close();
    return path;
  }
  file.close();
  QFile::remove(*path);  // the empty or partial file reserved above, ours alone
  return std::nullopt;
}

QString Keepsake::shareFolder() { return AdventStore::cacheFolder() + QStringLiteral("/Share"); }

std::optional<QString> Keepsake::sharePicture(const CardInfo& info, std::function<void(bool)> shown) {
  const auto data = png(info);
  if (!data) return std::nullopt;
  const QString folder = shareFolder();
  if (!QDir().mkpath(folder)) return std::nullopt;
  // Set on each share, because mkpath also succeeds for a folder that already exists and leaves
  // its mode alone.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString path = QDir(folder).filePath(fileName(info) + QStringLiteral(".png"));
  if (!writeAtomically(path, *data)) return std::nullopt;
  Workspace::shared().reveal(path, std::move(shown));
  return path;
}

}  // namespace bk
