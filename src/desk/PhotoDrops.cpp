#include "desk/PhotoDrops.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include "desk/PhotoGarlandView.h"
#include "store/AdventStore.h"

namespace bk {
namespace {
constexpr size_t kMostPhotos = 8;

// The bytes of the first picture format the drag offers that a picture reader takes.
QByteArray pictureBytes(const QMimeData& data) {
  const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
  for (const QString& format : data.formats())
    if (format.startsWith("image/") && readable.contains(format.toLatin1())) {
      QByteArray bytes = data.data(format);
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::ReadOnly);
      if (QImageReader(&buffer).canRead()) return bytes;  // its header only: no decoding here
    }
  return {};
}

QString makeDropFolder() {
  const QString path =
      QDir::temp().filePath("BrambleknotDrop-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  QDir().mkpath(path);
  return path;
}
}  // namespace

std::function<std::vector<std::shared_ptr<PhotoPromise>>(const QMimeData&)> PhotoDrops::promisesIn;

PhotoDrops::PhotoDrops(AdventStore& store, PhotoGarlandView& garland) : store_(store), garland_(garland) {}

PhotoDrops::~PhotoDrops() { *alive_ = false; }

bool PhotoDrops::entered() {
  if (store_.photos().size() >= kMostPhotos) return false;
  garland_.setHighlighted(true);
  return true;
}

void PhotoDrops::exited() { garland_.setHighlighted(false); }

QStringList PhotoDrops::localFiles(const QMimeData& data) {
  // A remote address would have to be fetched, and that is no drop of a photo; a file on
  // another machine's host would be read as some local path of a similar name.
  const QString here = QSysInfo::machineHostName();
  QStringList files;
  for (const QUrl& url : data.urls()) {
    const QString host = url.host();
    const QString path = url.path(QUrl::FullyDecoded);
    // A NUL ("%00") would cut the path short at the system call: another file.
    if (url.isValid() && url.isLocalFile() && (host.isEmpty() || host == "localhost" || host == here) &&
        path.startsWith('/') && !path.contains(QChar(0)))
      files << path;
  }
  return files;
}

bool PhotoDrops::perform(const QMimeData& data) {
  garland_.setHighlighted(false);
  const QStringList files = localFiles(data);
  if (!files.isEmpty()) {
    store_.addPhotos(files);
    return true;
  }

  const QString folder = makeDropFolder();
  const auto promises = promisesIn ? promisesIn(data) : std::vector<std::shared_ptr<PhotoPromise>>{};
  if (!promises.empty()) {
    // Each file is kept as it arrives; the folder goes with the last one.
    auto left = std::make_shared<size_t>(promises.size());
    for (const auto& promise : promises)
      promise->deliver(folder, [this, alive = std::weak_ptr<bool>(alive_), folder, left](std::optional<QString> file) {
        if (file) {
          if (alive.lock()) store_.addPhotos({*file});
          QFile::remove(*file);
        }
        if (--*left == 0) QDir(folder).removeRecursively();
      });
    return true;
  }

  // Picture data goes to the shelf as it came: decoding a large photo here would hold the
  // main thread for seconds, so the shelf's worker does it, as for files.
  bool taken = false;
  const QString dropped = QDir(folder).filePath("dropped");
  if (const QByteArray bytes = pictureBytes(data); !bytes.isEmpty()) {
    QFile file(dropped);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
      file.close();
      store_.addPhotos({dropped});
      taken = true;
    }
  } else if (data.hasImage()) {
    // An image from this process is already decoded: it is stored without compression.
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (!image.isNull() && image.save(dropped, "PNG", 100)) {
      store_.addPhotos({dropped});
      taken = true;
    }
  }
  QDir(folder).removeRecursively();
  return taken;
}

}  // namespace bk
