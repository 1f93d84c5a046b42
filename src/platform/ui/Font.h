#pragma once
#include <QFont>
#include <QString>

namespace bk::ui {

enum class Weight { light = 300, regular = 400, medium = 500, semibold = 600, bold = 700, heavy = 800, black = 900 };

// A font by family and named weight. The "system" family is the desktop's own
// sans; the rounded design of it is our bundled rounded face ("Nunito").
struct Font {
  enum class Design { standard, rounded, monospaced };
  QString family;  // empty: the system font
  double size = 13;
  Weight weight = Weight::regular;
  Design design = Design::standard;

  static Font system(double size, Weight w = Weight::regular, Design d = Design::standard) {
    return Font{QString(), size, w, d};
  }
  static Font custom(const QString& family, double size, Weight w = Weight::regular) {
    return Font{family, size, w, Design::standard};
  }
  Font sized(double s) const {
    Font f = *this;
    f.size = s;
    return f;
  }
  bool operator==(const Font&) const = default;

  // The Qt font for drawing, with letter spacing in points (tracking).
  QFont qfont(double tracking = 0) const;
  // Whether a family is installed or registered.
  static bool hasFamily(const QString& family);
};

// Registers every .ttf/.otf file of a folder with the application's font database
// (the shell calls it with the resource folder's fonts); returns how many loaded.
int registerFonts(const QString& folder);

}  // namespace bk::ui
