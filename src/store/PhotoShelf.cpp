#include "store/PhotoShelf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/AtomicWrite.h"
#include "platform/Log.h"
#include "platform/SerialPool.h"
#include "store/AdventStore.h"
#include "store/Json.h"

namespace bk {
namespace {
constexpr qint64 kLargestSource = 256ll * 1024 * 1024;
constexpr qint64 kLargestKept = 32ll * 1024 * 1024;  // a kept photo is a 900-pixel JPEG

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

// A regular file of at most `limit` bytes, open for reading; none for anything else.
// Never blocks on a pipe or a device. `follow`: a link counts as its target.
struct OpenFile {
  explicit OpenFile(int f) : fd(f) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};
std::shared_ptr<OpenFile> openRegular(const QString& path, qint64 limit, bool follow) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const int fd = ::open(QFile::encodeName(path).constData(), flags);
  if (fd < 0) return nullptr;
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) return nullptr;
  return file;
}

// The whole of an open file; none when it holds more than `limit` bytes (it grew) or fails.
std::optional<QByteArray> readAll(const OpenFile& file, qint64 limit) {
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + n > limit) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, n);
  }
}

std::optional<QByteArray> readRegular(const QString& path, qint64 limit, bool follow) {
  const auto file = openRegular(path, limit, follow);
  return file ? readAll(*file, limit) : std::nullopt;
}

// A JPEG whose last scan is not followed by its end marker was cut short: its decoder
// would fill the missing rows with grey. (Markers cannot occur inside coded data.)
bool cutShort(const QByteArray& bytes, const QByteArray& format) {
  if (format != "jpeg") return false;
  return bytes.lastIndexOf("\xFF\xD9") < bytes.lastIndexOf("\xFF\xDA");
}

// A two-colour picture (PNG optimisers write them with a 1-bit palette) reduced to `size`:
// scaling it as it is loses its palette, and the colours come out as noisy black and white.
// Row band by row band, so the picture is never held whole at 32 bits a pixel.
QImage reduceTwoColour(const QImage& source, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  const qint64 rows = source.height();
  for (int y = 0; y < size.height(); ++y) {
    const int top = static_cast<int>(y * rows / size.height());
    const int bottom = std::max(static_cast<int>((y + 1) * rows / size.height()), top + 1);
    const QImage band = source.copy(0, top, source.width(), bottom - top)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(size.width(), 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (band.isNull()) return {};
    std::memcpy(out.scanLine(y), band.constScanLine(0), static_cast<std::size_t>(size.width()) * 4);
  }
  return out;
}

struct Decoded {
  QImage image;
  QSize upright;  // the picture's full size, turned as its orientation tag says
};

// The picture in `bytes`, turned upright, and decoded no larger than `longest` on its
// long side (a JPEG decodes straight at the smaller size); none when it does not decode whole.
std::optional<Decoded> decode(const QByteArray& bytes, int longest, QSize cover = QSize()) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.width() < 1 || stored.height() < 1 || cutShort(bytes, reader.format()))
    return std::nullopt;
  double scale = std::min(double(longest) / std::max(stored.width(), stored.height()), 1.0);
  // Upright, the picture is to cover `cover` (its sides swap with a quarter turn).
  const bool quarter = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize upright = quarter ? stored.transposed() : stored;
  if (cover.isValid() && !cover.isEmpty())
    scale =
        std::min(scale, std::max(double(cover.width()) / upright.width(), double(cover.height()) / upright.height()));
  const QSize reduced(std::max(static_cast<int>(std::lround(stored.width() * scale)), 1),
                      std::max(static_cast<int>(std::lround(stored.height() * scale)), 1));
  const bool twoColour = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
  if (reduced != stored && !twoColour) reader.setScaledSize(reduced);
  Decoded d{reader.read(), upright};
  if (d.image.isNull()) return std::nullopt;
  if (d.image.depth() == 1) {
    d.image = reduceTwoColour(d.image, quarter ? reduced.transposed() : reduced);
    if (d.image.isNull()) return std::nullopt;
  }
  return d;
}

// Reduces a picture's bytes to a kept photo in `dir`.
std::optional<PhotoItem> keepBytes(const QByteArray& bytes, const QString& dir) {
  const auto source = decode(bytes, 900);
  if (!source) return std::nullopt;
  QImage reduced(source->image.size(), QImage::Format_RGB32);
  if (reduced.isNull()) return std::nullopt;
  reduced.fill(Qt::white);  // transparent parts come out white
  {
    QPainter p(&reduced);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), reduced.size()), source->image);
  }
  const QString file = json::uuidText(QUuid::createUuid()) + ".jpg";
  QByteArray jpeg;
  QBuffer out(&jpeg);
  if (!out.open(QIODevice::WriteOnly) || !reduced.save(&out, "JPEG", 85) ||
      !writeAtomically(QDir(dir).filePath(file), jpeg))
    return std::nullopt;

  const double ratio = static_cast<double>(source->upright.width()) / source->upright.height();
  const PhotoShape shape = ratio > 1.15 ? PhotoShape::wide : ratio < 0.87 ? PhotoShape::tall : PhotoShape::square;
  return PhotoItem{QUuid::createUuid(), file, shape};
}

// One picture after another: decoding a large photo takes a good part of a second and
// most of a gigabyte would go to decoding several at once.
QThreadPool& keeper() {
  static QThreadPool& pool = newSerialPool();
  return pool;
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
  const auto dir = folder();
  if (!dir) return std::nullopt;
  const auto bytes = readRegular(sourcePath, kLargestSource, true);
  return bytes ? keepBytes(*bytes, *dir) : std::nullopt;
}

void PhotoShelf::keepAll(const QStringList& sources, std::size_t most,
                         std::function<void(std::optional<PhotoItem>)> each) {
  // The first `most` that open are opened here, so the caller may delete those as soon as
  // this returns; the others only on the worker, one at a time, and only while a photo
  // is still missing: a drop of thousands of files must not run out of file handles.
  struct Source {
    std::shared_ptr<OpenFile> file;  // opened up front
    QString later;                   // or to be opened on the worker when wanted
  };
  std::vector<Source> list;
  list.reserve(static_cast<std::size_t>(sources.size()));
  std::size_t opened = 0;
  for (const QString& path : sources) {
    if (opened == most) {
      list.push_back({nullptr, path});
      continue;
    }
    auto file = openRegular(path, kLargestSource, true);
    if (file) ++opened;
    list.push_back({std::move(file), {}});
  }
  const auto dir = folder();
  auto work = [list = std::move(list), dir, most](const std::function<void(std::optional<PhotoItem>)>& report) mutable {
    std::size_t kept = 0;
    for (auto& source : list) {
      std::optional<PhotoItem> item;
      auto file = std::move(source.file);  // closed when done with, and unread once no more are wanted
      if (dir && kept < most) {
        if (!file && !source.later.isEmpty()) file = openRegular(source.later, kLargestSource, true);
        if (file)
          if (const auto bytes = readAll(*file, kLargestSource)) item = keepBytes(*bytes, *dir);
      }
      if (item) ++kept;
      report(std::move(item));
    }
  };
  if (!QCoreApplication::instance()) {
    work(each);
    return;
  }
  keeper().start([work, each]() mutable {
    work([&](std::optional<PhotoItem> item) {
      if (QObject* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [each, item] { each(item); }, Qt::QueuedConnection);
    });
  });
}

void PhotoShelf::remove(const QString& file) {
  cache().erase(file);
  if (const auto path = pathOf(file)) QFile::remove(*path);
}

std::optional<QImage> PhotoShelf::picture(const QString& file) {
  if (const auto it = cache().find(file); it != cache().end()) return it->second;
  const auto path = pathOf(file);
  if (!path) return std::nullopt;
  // Only a regular file of the folder: a pipe or device put there would block the main thread.
  const auto bytes = readRegular(*path, kLargestKept, false);
  const auto decoded = bytes ? decode(*bytes, 900) : std::nullopt;
  if (!decoded) return std::nullopt;
  cache()[file] = decoded->image;
  return decoded->image;
}

std::optional<QImage> PhotoShelf::picture(const QString& file, QSize cover) {
  if (const auto it = cache().find(file); it != cache().end()) return it->second;
  const auto path = pathOf(file);
  if (!path) return std::nullopt;
  const auto bytes = readRegular(*path, kLargestKept, false);
  const auto decoded = bytes ? decode(*bytes, 900, cover) : std::nullopt;
  if (!decoded) return std::nullopt;
  return decoded->image;
}

}  // namespace bk
