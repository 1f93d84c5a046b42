#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <optional>

#include "platform/ui/Font.h"

namespace bk {

// The application's typefaces: Nunito for body text, Fredoka for headings and Great
// Vibes for handwriting, each falling back to a system face when missing. Sizes are in
// points (one point is one device-independent pixel).
class Fonts {
 public:
  enum class TextWeight { regular, semibold, bold };

  // Registers every font file of the resource folder's "Fonts" directory; once, at launch.
  static void registerFonts();
  // Fonts for the view kit's text.
  static ui::Font text(double size, TextWeight weight);
  static ui::Font heading(double size);
  // Qt fonts for text layers and bitmaps.
  static QFont headingFace(double size);
  static QFont script(double size);
  // The metrics of `face` as text layers measure it: one point of font size is one point.
  static QFontMetricsF layerMetrics(const QFont& face);

  // The weight value of a text weight: 500, 600, 700.
  static int weightValue(TextWeight weight);

 private:
  static std::optional<QFont> find(const QString& family, int weight, double size);
};

}  // namespace bk
