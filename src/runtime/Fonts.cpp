#include "runtime/Fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <algorithm>

#include "runtime/Bundle.h"

namespace bk {
namespace {
// Points are device-independent pixels; Qt's point sizes assume 72 per inch against a
// 96-dpi logical pixel, so a size in our points is 0.75 of itself in Qt points.
QFont sized(QFont font, double size) {
  font.setPointSizeF(std::max(0.5, size) * 0.75);
  return font;
}

QFont system(double size, QFont::Weight weight) {
  QFont f = sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size);
  f.setWeight(weight);
  return f;
}
}  // namespace

void Fonts::registerFonts() {
  const QString folder = Bundle::appResources().resource(QStringLiteral("Fonts"), {}, {});
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::Files, QDir::NoSort)) {
    const QString ext = entry.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("ttf") || ext == QLatin1String("otf"))
      QFontDatabase::addApplicationFont(dir.filePath(entry));  // a bad file registers nothing
  }
}

int Fonts::weightValue(TextWeight weight) {
  switch (weight) {
    case TextWeight::regular: return 500;
    case TextWeight::semibold: return 600;
    case TextWeight::bold: return 700;
  }
  return 500;
}

// Qt 6.4 cannot set variation axes (weight, roundness, optical size); the weight picks
// the family's named face instead.
std::optional<QFont> Fonts::find(const QString& family, int weight, double size) {
  QFont font = sized(QFont(family), size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  // Exact matching only: Qt substitutes another family for an unknown one.
  if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) return std::nullopt;
  return font;
}

ui::Font Fonts::text(double size, TextWeight weight) {
  const int v = weightValue(weight);
  const auto w = static_cast<ui::Weight>(v);
  for (const QString& family : {QStringLiteral("Allo Variable"), QStringLiteral("Nunito")})
    if (find(family, v, size)) return ui::Font::custom(family, size, w);
  return ui::Font::system(size, w, ui::Font::Design::rounded);
}

ui::Font Fonts::heading(double size) {
  if (find(QStringLiteral("Fredoka"), 600, size))
    return ui::Font::custom(QStringLiteral("Fredoka"), size, ui::Weight::semibold);
  return ui::Font::system(size, ui::Weight::semibold, ui::Font::Design::rounded);
}

QFont Fonts::headingFace(double size) {
  if (auto f = find(QStringLiteral("Fredoka"), 600, size)) return *f;
  return system(size, QFont::DemiBold);
}

QFont Fonts::script(double size) {
  if (auto f = find(QStringLiteral("Great Vibes"), 400, size)) return *f;
  if (auto f = find(QStringLiteral("Snell Roundhand"), 700, 0.85 * size)) return *f;
  return system(0.75 * size, QFont::Bold);
}

QFontMetricsF Fonts::layerMetrics(const QFont& face) {
  // A 72 dpi surface: the font's point size taken as points.
  static const QImage device = [] {
    QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
    i.setDotsPerMeterX(2835);
    i.setDotsPerMeterY(2835);
    return i;
  }();
  return QFontMetricsF(face, &device);
}

}  // namespace bk
