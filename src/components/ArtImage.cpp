#include "components/ArtImage.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "runtime/Art.h"

namespace bk {

namespace {
ui::View fitted(const QImage& image) {
  // It takes the space offered and centres the fitted picture in it.
  return ui::Image(image).resizable().scaledToFit().frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity));
}
}  // namespace

QImage art_image::reduced(const QImage& picture, double largest, double scale) {
  const double dpr = picture.devicePixelRatio();
  const int limit = int(std::ceil(largest * std::max(scale, dpr)));
  if (picture.isNull() || limit <= 0 || std::max(picture.width(), picture.height()) <= limit) return picture;
  QImage small = picture.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Its size in points as before: the layout sees the same picture.
  small.setDevicePixelRatio(dpr * double(std::max(small.width(), small.height())) /
                            std::max(picture.width(), picture.height()));
  return small;
}

ui::View ArtImage(const QString& name) {
  // The picture source keeps the cache; looking up here is cheap after the first time.
  const QImage image = ui::picture(name);
  if (image.isNull()) return ui::Fill(ui::Color::gray(0.5, 0.3));
  return fitted(image);
}

ui::View ArtImage(const QString& name, double largest) {
  // Kept reduced so the full picture is not held for as long as a page shows it.
  static QHash<QString, QImage> kept;
  const double scale = Art::screensScale();
  const QString key = name + QLatin1Char('/') + QString::number(largest) + QLatin1Char('/') + QString::number(scale);
  auto it = kept.find(key);
  if (it == kept.end()) {
    const QImage image = ui::picture(name);
    if (image.isNull()) return ui::Fill(ui::Color::gray(0.5, 0.3));
    it = kept.insert(key, art_image::reduced(image, largest, scale));
  }
  return fitted(*it);
}

}  // namespace bk
