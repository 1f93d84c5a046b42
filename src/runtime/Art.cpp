#include "runtime/Art.h"

#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/layers/LayerRenderer.h"
#include "runtime/Bundle.h"

namespace bk {
namespace {
// Pictures still shown somewhere are found through `live` and `livePictures` (weak), so
// one file is never held twice in one form; the caches keep a few recently dropped ones.
struct Caches {
  QCache<QString, Art::Image> cache{static_cast<qsizetype>(Art::kCacheLimit)};
  QHash<QString, std::weak_ptr<const QImage>> live;
  QCache<QString, Art::Image> pictures{static_cast<qsizetype>(Art::kCacheLimit)};
  QHash<QString, std::weak_ptr<const QImage>> livePictures;
  QHash<QString, QSizeF> sizes;   // from the files' headers
  QHash<QString, QRectF> shares;  // of the parts held by drawnPart
  int reads = 0;
};
Caches& caches() {
  static Caches c;
  return c;
}

bool highDensity() {
  if (!qGuiApp) return false;
  for (const QScreen* s : QGuiApplication::screens())
    if (s->devicePixelRatio() > 1) return true;
  return false;
}

void keep(QCache<QString, Art::Image>& cache, const QString& name, const Art::Image& image, qint64 cost) {
  // A picture larger than the whole cache is not kept; its callers still get it.
  if (cost <= Art::kCacheLimit) cache.insert(name, new Art::Image(image), static_cast<qsizetype>(cost));
}

// The image held by `cache` or still alive through `live`, without reading the file.
Art::Image held(QCache<QString, Art::Image>& cache, QHash<QString, std::weak_ptr<const QImage>>& live,
                const QString& name) {
  if (Art::Image* kept = cache.object(name)) return *kept;
  auto it = live.find(name);
  if (it == live.end()) return nullptr;
  if (Art::Image again = it->lock()) {
    keep(cache, name, again, Art::cost(*again));
    return again;
  }
  live.erase(it);
  return nullptr;
}

// The picture's file at the screens' density and its pixels per point; empty when there is none.
QString fileFor(const QString& name, qreal& ratio) {
  const Bundle& bundle = Bundle::appResources();
  const QString art = QStringLiteral("Art");
  QString file;
  ratio = 1;
  if (highDensity()) {
    file = bundle.resource(name + QStringLiteral("@2x"), QStringLiteral("png"), art);
    if (!file.isEmpty()) ratio = 2;
  }
  if (file.isEmpty()) file = bundle.resource(name, QStringLiteral("png"), art);
  return file;
}

// The picture's file at the screens' density, decoded; null (and said so) when there is none.
QImage read(const QString& name) {
  qreal ratio = 1;
  const QString file = fileFor(name, ratio);
  QImage image;
  if (!file.isEmpty()) {
    image.load(file, "PNG");
    ++caches().reads;
  }
  if (image.isNull()) log("missing art '" + name.toStdString() + ".png'");
  image.setDevicePixelRatio(ratio);
  return image;
}
}  // namespace

double Art::screensScale() {
  double scale = 1;
  if (qGuiApp)
    for (const QScreen* s : QGuiApplication::screens()) scale = std::max(scale, s->devicePixelRatio());
  return scale;
}

qint64 Art::cost(const QImage& image) {
  if (image.isNull()) return 1;
  return std::max<qint64>(1, qint64(image.width()) * image.height() * 4);
}

Art::Image Art::image(const QString& name) {
  auto& c = caches();
  if (Image found = held(c.cache, c.live, name)) return found;
  QImage loaded = read(name);
  if (loaded.isNull()) return nullptr;
  auto made = std::make_shared<const QImage>(std::move(loaded));
  keep(c.cache, name, made, cost(*made));
  c.live.insert(name, made);
  return made;
}

Art::Image Art::picture(const QString& name) {
  auto& c = caches();
  if (Image found = held(c.pictures, c.livePictures, name)) return found;
  // Made from the straight image when one is at hand; otherwise read and converted in
  // place, so a picture drawn only as a bitmap never keeps a second, straight copy.
  QImage bitmap;
  if (Image source = held(c.cache, c.live, name)) {
    bitmap = source->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    bitmap = read(name);
    if (bitmap.isNull()) return nullptr;
    bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  if (bitmap.isNull()) return nullptr;
  auto made = std::make_shared<const QImage>(std::move(bitmap));
  keep(c.pictures, name, made, cost(*made));
  c.livePictures.insert(name, made);
  return made;
}

namespace {
QString sizedKey(const QString& name, QSizeF drawn, Qt::AspectRatioMode fit) {
  const double scale = Art::screensScale();
  const QSize px(int(std::ceil(drawn.width() * scale)), int(std::ceil(drawn.height() * scale)));
  return name + QLatin1Char('#') + QString::number(px.width()) + QLatin1Char('x') + QString::number(px.height()) +
         (fit == Qt::IgnoreAspectRatio ? "~" : "");
}
}  // namespace

Art::Image Art::picture(const QString& name, QSizeF drawn, Qt::AspectRatioMode fit) {
  return sized(name, drawn, fit, true);
}

Art::Image Art::sized(const QString& name, QSizeF drawn, Qt::AspectRatioMode fit, bool kept) {
  if (!(drawn.width() > 0 && drawn.height() > 0)) return picture(name);
  auto& c = caches();
  const double scale = Art::screensScale();
  const QSize px(int(std::ceil(drawn.width() * scale)), int(std::ceil(drawn.height() * scale)));
  const QString key = sizedKey(name, drawn, fit);
  if (Image found = held(c.pictures, c.livePictures, key)) return found;
  Image full = held(c.pictures, c.livePictures, name);
  if (!full) {
    // Read for this size alone: the full-size bitmap is not kept in the cache beside it.
    QImage bitmap = read(name);
    if (bitmap.isNull()) return nullptr;
    bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
    full = std::make_shared<const QImage>(std::move(bitmap));
  }
  const QSize to = fit == Qt::IgnoreAspectRatio ? px.boundedTo(full->size()) : px;
  if (full->width() <= to.width() && full->height() <= to.height()) {
    // Already no larger than drawn: shared with every other caller of the picture.
    if (!kept) return full;
    keep(c.pictures, name, full, cost(*full));
    c.livePictures.insert(name, full);
    return full;
  }
  QImage small = full->scaled(to, fit == Qt::IgnoreAspectRatio ? fit : Qt::KeepAspectRatio, Qt::SmoothTransformation);
  small.convertTo(QImage::Format_ARGB32_Premultiplied);
  // Its size in points as before, so layers and layouts see the same picture.
  small.setDevicePixelRatio(full->devicePixelRatio() * double(small.width()) / full->width());
  auto made = std::make_shared<const QImage>(std::move(small));
  if (!kept) return made;
  keep(c.pictures, key, made, cost(*made));
  c.livePictures.insert(key, made);
  return made;
}

Art::Part Art::drawnPart(const QString& name, QSizeF drawn, const QRectF& within) {
  return drawnParts(name, drawn, std::span<const QRectF>(&within, 1)).front();
}

std::vector<Art::Part> Art::drawnParts(const QString& name, QSizeF drawn, std::span<const QRectF> within) {
  auto& c = caches();
  std::vector<Part> parts;
  Image whole;  // made once the first part not held asks for it
  for (const QRectF& in : within) {
    const QString key = sizedKey(name, drawn, Qt::KeepAspectRatio) +
                        QStringLiteral("@%1,%2,%3,%4").arg(in.x()).arg(in.y()).arg(in.width()).arg(in.height());
    if (Image found = held(c.pictures, c.livePictures, key)) {
      parts.push_back({found, c.shares.value(key)});
      continue;
    }
    if (!whole) whole = sized(name, drawn, Qt::KeepAspectRatio, false);
    if (!whole) {
      parts.emplace_back();
      continue;
    }
    // `in` on whole pixels (y down), then the box of what draws there.
    const double w = whole->width(), h = whole->height();
    const QRect box = QRectF(in.x() * w, (1 - in.y() - in.height()) * h, in.width() * w, in.height() * h)
                          .toAlignedRect()
                          .intersected(whole->rect());
    QRect cut = box;
    if (whole->hasAlphaChannel() && !box.isEmpty()) {
      const QRect painted = LayerRenderer::paintedBounds(whole->copy(box));
      cut = painted.isEmpty() ? QRect(box.topLeft(), QSize(1, 1))
                              : painted.translated(box.topLeft()).adjusted(-2, -2, 2, 2).intersected(box);
    }
    if (cut.isEmpty()) {
      parts.emplace_back();
      continue;
    }
    QImage image = whole->copy(cut);
    image.setDevicePixelRatio(whole->devicePixelRatio());
    const QRectF share(cut.x() / w, 1 - (cut.y() + cut.height()) / h, cut.width() / w, cut.height() / h);
    auto made = std::make_shared<const QImage>(std::move(image));
    keep(c.pictures, key, made, cost(*made));
    c.livePictures.insert(key, made);
    c.shares.insert(key, share);
    parts.push_back({made, share});
  }
  return parts;
}

std::optional<QSizeF> Art::size(const QString& name) {
  auto& c = caches();
  if (const auto it = c.sizes.constFind(name); it != c.sizes.constEnd()) return *it;
  QSizeF points;
  if (Image kept = held(c.pictures, c.livePictures, name)) {
    points = kept->deviceIndependentSize();
  } else {
    qreal ratio = 1;
    const QString file = fileFor(name, ratio);
    const QSize px = file.isEmpty() ? QSize() : QImageReader(file, "PNG").size();
    if (!px.isValid() || px.isEmpty()) return std::nullopt;
    points = QSizeF(px) / ratio;
  }
  c.sizes.insert(name, points);
  return points;
}

bool Art::has(const QString& name) {
  if (caches().cache.contains(name)) return true;
  return !Bundle::appResources().resource(name, QStringLiteral("png"), QStringLiteral("Art")).isEmpty();
}

qint64 Art::cachedCost() { return caches().cache.totalCost(); }

void Art::clearCaches() {
  auto& c = caches();
  c.cache.clear();
  c.live.clear();
  c.pictures.clear();
  c.livePictures.clear();
  c.sizes.clear();
  c.shares.clear();
  c.reads = 0;
}

int Art::filesRead() { return caches().reads; }

}  // namespace bk
