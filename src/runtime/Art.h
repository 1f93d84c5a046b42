#pragma once
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace bk {

// Pictures by name from the resource folder's "Art" directory. Every caller gets the
// same shared image; one that wants another size or look works on a copy. Images come
// from "<name>@2x.png" when a screen is high-density and that file exists, carrying
// their device pixel ratio, so deviceIndependentSize() is the picture's size in points.
class Art {
 public:
  using Image = std::shared_ptr<const QImage>;

  // The picture, or null (after logging "Brambleknot: missing art '<name>.png'").
  static Image image(const QString& name);
  // The picture as a premultiplied bitmap ready for layer contents, or null. Read for
  // it alone, the file's straight image is not kept beside it.
  static Image picture(const QString& name);
  // The picture held at the size it is drawn at: when its file is larger than `drawn`
  // points at the screens' scale it is smooth-scaled down once (keeping its aspect and
  // its size in points), so neither the full file nor a per-frame scale is kept. With
  // `fit` Qt::IgnoreAspectRatio it is scaled to `drawn` (no larger than the file either
  // way), for pictures stretched to another aspect when drawn.
  static Image picture(const QString& name, QSizeF drawn, Qt::AspectRatioMode fit = Qt::KeepAspectRatio);
  // The picture's size in points, read from its file's header without decoding it; none
  // when there is no such picture.
  static std::optional<QSizeF> size(const QString& name);
  // Whether the picture exists, without loading it.
  static bool has(const QString& name);

  // Cost in the image cache: width x height x 4 of its pixels, at least 1.
  static qint64 cost(const QImage& image);
  // What each cache (images, pictures) keeps of pictures no longer shown anywhere;
  // those still shown are found again through weak references whatever this says.
  static constexpr qint64 kCacheLimit = 16ll * 1024 * 1024;
  // Cost currently held by the image cache (for tests and benchmarks).
  static qint64 cachedCost();
  // Forgets every cached picture (tests).
  static void clearCaches();
  // How many picture files have been decoded (tests).
  static int filesRead();
};

}  // namespace bk
