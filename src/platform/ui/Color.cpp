/*
 * Turns scheme-dependent colours into concrete ones and spaces gradient stops evenly.
 */
#include "platform/ui/Color.h"

namespace bk::ui {

Color Color::resolved(ColorScheme s) const {
  if (kind == Kind::rgb) return *this;
  const bool dark = s == ColorScheme::dark;
  // The desktop's label colours: black or white text, the secondary one faded.
  Color c = dark ? Color(1, 1, 1, 0.85) : Color(0, 0, 0, 0.85);
  // The colour's own alpha multiplies the label's: secondary at opacity 0.5 in light gives 0.25.
  if (kind == Kind::secondary) c = dark ? Color(1, 1, 1, 0.55) : Color(0, 0, 0, 0.5);
  c.a *= a;
  return c;
}

QColor Color::qcolor(ColorScheme s) const {
  const Color c = resolved(s);
  return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                          float(std::clamp(c.b, 0.0, 1.0)), float(std::clamp(c.a, 0.0, 1.0)));
}

std::vector<GradientStop> Gradient::spread(std::vector<Color> colors) {
  std::vector<GradientStop> s;
  // Counts gaps, not colours: three land at 0, 0.5 and 1. A single colour lands at 0, without
  // dividing by zero.
  const double n = colors.size() > 1 ? double(colors.size() - 1) : 1;
  for (std::size_t i = 0; i < colors.size(); ++i) s.push_back({colors[i], double(i) / n});
  return s;
}

}  // namespace bk::ui
