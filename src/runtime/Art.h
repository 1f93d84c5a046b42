#pragma once
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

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
  // A picture held only where it draws (most of a square canvas is clear).
  struct Part {
    Image image;   // null when there is no such picture
    QRectF share;  // the part held, as shares of the whole from its bottom left (y up)
  };
  // The picture held at `drawn` (as picture(name, drawn) holds it) cut to `within` (shares
  // of it, in the same form) and further to its pixels that are not wholly clear, with two
  // more all round so that the part's edges sample as the whole's did. The whole is not
  // kept. Laid over `share` of where the whole would lie, the part draws what it drew.
  static Part drawnPart(const QString& name, QSizeF drawn, const QRectF& within = QRectF(0, 0, 1, 1));
  // The same for several parts of one picture, the file read once for them all.
  static std::vector<Part> drawnParts(const QString& name, QSizeF drawn, std::span<const QRectF> within);
  // The picture's size in points, read from its file's header without decoding it; none
  // when there is no such picture.
  static std::optional<QSizeF> size(const QString& name);
  // Whether the picture exists, without loading it.
  static bool has(const QString& name);

  // The screens' largest device pixel ratio, at least 1: pictures are held at it.
  static double screensScale();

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

 private:
  // The picture at its drawn size; `kept` in the caches or made for the caller alone.
  static Image sized(const QString& name, QSizeF drawn, Qt::AspectRatioMode fit, bool kept);
};

}  // namespace bk
