#include "runtime/Art.h"

#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include "platform/Log.h"
#include "runtime/Bundle.h"

namespace bk {
namespace {
struct Caches {
  QCache<QString, Art::Image> cache{static_cast<qsizetype>(Art::kCacheLimit)};
  QHash<QString, std::weak_ptr<const QImage>> live;
  QCache<QString, Art::Image> pictures{static_cast<qsizetype>(Art::kCacheLimit)};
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

Art::Image load(const QString& name) {
  const Bundle& bundle = Bundle::appResources();
  const QString art = QStringLiteral("Art");
  QString file;
  qreal ratio = 1;
  if (highDensity()) {
    file = bundle.resource(name + QStringLiteral("@2x"), QStringLiteral("png"), art);
    if (!file.isEmpty()) ratio = 2;
  }
  if (file.isEmpty()) file = bundle.resource(name, QStringLiteral("png"), art);
  if (file.isEmpty()) return nullptr;
  QImage image(file, "PNG");
  ++caches().reads;
  if (image.isNull()) return nullptr;
  image.setDevicePixelRatio(ratio);
  return std::make_shared<const QImage>(std::move(image));
}
}  // namespace

qint64 Art::cost(const QImage& image) {
  if (image.isNull()) return 1;
  return std::max<qint64>(1, qint64(image.width()) * image.height() * 4);
}

Art::Image Art::image(const QString& name) {
  auto& c = caches();
  if (Image* held = c.cache.object(name)) return *held;
  if (auto it = c.live.find(name); it != c.live.end()) {
    if (Image again = it->lock()) {
      keep(c.cache, name, again, cost(*again));
      return again;
    }
    c.live.erase(it);
  }
  Image loaded = load(name);
  if (!loaded) {
    log("missing art '" + name.toStdString() + ".png'");
    return nullptr;
  }
  keep(c.cache, name, loaded, cost(*loaded));
  c.live.insert(name, loaded);
  return loaded;
}

Art::Image Art::picture(const QString& name) {
  auto& c = caches();
  if (Image* held = c.pictures.object(name)) return *held;
  Image source = image(name);
  if (!source) return nullptr;
  QImage bitmap = source->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return nullptr;
  auto made = std::make_shared<const QImage>(std::move(bitmap));
  keep(c.pictures, name, made, qint64(made->width()) * made->height() * 4);
  return made;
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
  c.reads = 0;
}

int Art::filesRead() { return caches().reads; }

}  // namespace bk
