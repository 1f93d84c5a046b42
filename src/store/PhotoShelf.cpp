#include "store/PhotoShelf.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <map>

#include "platform/Log.h"
#include "store/AdventStore.h"
#include "store/Json.h"

namespace bk {
namespace {
constexpr qint64 kLargestSource = 256ll * 1024 * 1024;

std::map<QString, QImage>& cache() {
  static std::map<QString, QImage> pictures;
  return pictures;
}

// The path of a kept photo, or none (with one log line) for a name that is not one.
std::optional<QString> pathOf(const QString& file) {
  if (!PhotoShelf::isPhotoName(file)) {
    log("refused a photo file name that is not a kept photo: " + file.toStdString());
    return std::nullopt;
  }
  const auto dir = PhotoShelf::folder();
  if (!dir) return std::nullopt;
  return QDir(*dir).filePath(file);
}
}  // namespace

bool PhotoShelf::isPhotoName(const QString& file) {
  // Anchored at both ends: "$" alone would also pass a name followed by a line break.
  static const QRegularExpression name(QRegularExpression::anchoredPattern(
      "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.jpg"));
  return name.match(file).hasMatch();
}

std::optional<QString> PhotoShelf::folder() {
  const auto data = AdventStore::dataFolder();
  if (!data) return std::nullopt;
  const QString path = *data + "/Photos";
  QDir().mkpath(path);
  return path;
}

std::optional<PhotoItem> PhotoShelf::keep(const QString& sourcePath) {
  // Only a plain local file is read, never through a link: a pipe or device would block
  // the main thread, and a huge file is no photo anyone hangs up.
  const QFileInfo info(sourcePath);
  if (info.isSymLink() || !info.isFile() || info.size() > kLargestSource) return std::nullopt;
  const auto dir = folder();
  if (!dir) return std::nullopt;
  QImageReader reader(info.absoluteFilePath());
  const QImage source = reader.read();
  if (source.isNull() || source.width() < 1 || source.height() < 1) return std::nullopt;
  const int w = source.width(), h = source.height();
  const double scale = std::min(900.0 / std::max(w, h), 1.0);
  const int width = std::max(static_cast<int>(std::lround(w * scale)), 1);
  const int height = std::max(static_cast<int>(std::lround(h * scale)), 1);

  QImage reduced(width, height, QImage::Format_RGB32);
  if (reduced.isNull()) return std::nullopt;
  reduced.fill(Qt::white);  // transparent parts come out white
  {
    QPainter p(&reduced);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, width, height), source);
  }
  const QString file = json::uuidText(QUuid::createUuid()) + ".jpg";
  QSaveFile out(QDir(*dir).filePath(file));
  if (!out.open(QIODevice::WriteOnly) || !reduced.save(&out, "JPEG", 85) || !out.commit()) return std::nullopt;

  const double ratio = static_cast<double>(w) / h;
  const PhotoShape shape = ratio > 1.15 ? PhotoShape::wide : ratio < 0.87 ? PhotoShape::tall : PhotoShape::square;
  return PhotoItem{QUuid::createUuid(), file, shape};
}

std::function<QStringList()> PhotoShelf::openPanel;

QStringList PhotoShelf::choose() { return openPanel ? openPanel() : QStringList(); }

void PhotoShelf::remove(const QString& file) {
  cache().erase(file);
  if (const auto path = pathOf(file)) QFile::remove(*path);
}

std::optional<QImage> PhotoShelf::picture(const QString& file) {
  if (const auto it = cache().find(file); it != cache().end()) return it->second;
  const auto path = pathOf(file);
  if (!path) return std::nullopt;
  QImage image(*path);
  if (image.isNull()) return std::nullopt;
  cache()[file] = image;
  return image;
}

}  // namespace bk
