#pragma once
#include <QColor>
#include <QImage>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace bk::ui {

enum class ColorScheme { light, dark };

// An sRGB colour, or one of the scheme-dependent text colours.
struct Color {
  enum class Kind { rgb, primary, secondary };
  Kind kind = Kind::rgb;
  double r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  constexpr Color(double r, double g, double b, double a = 1) : r(r), g(g), b(b), a(a) {}
  static constexpr Color white(double a = 1) { return {1, 1, 1, a}; }
  static constexpr Color black(double a = 1) { return {0, 0, 0, a}; }
  static constexpr Color gray(double w, double a = 1) { return {w, w, w, a}; }
  static constexpr Color clear() { return {}; }
  static Color primary() {
    Color c(0, 0, 0, 1);
    c.kind = Kind::primary;
    return c;
  }
  static Color secondary() {
    Color c(0, 0, 0, 1);
    c.kind = Kind::secondary;
    return c;
  }

  Color opacity(double o) const {
    Color c = *this;
    c.a *= o;
    return c;
  }
  // The concrete colour in a scheme (primary and secondary are the label colours).
  Color resolved(ColorScheme s) const;
  QColor qcolor(ColorScheme s = ColorScheme::light) const;
  bool operator==(const Color&) const = default;
};

struct GradientStop {
  Color color;
  double location;
};

// Linear, radial (radii in points) or elliptical (radii as fractions of the half size).
struct Gradient {
  enum class Kind { linear, radial, elliptical };
  Kind kind = Kind::linear;
  std::vector<GradientStop> stops;
  UnitPoint start = UnitPoint::top(), end = UnitPoint::bottom(), center;
  double startRadius = 0, endRadius = 0;

  // Evenly spread colours.
  static std::vector<GradientStop> spread(std::vector<Color> colors);
  static Gradient linear(std::vector<GradientStop> s, UnitPoint start, UnitPoint end) {
    Gradient g;
    g.stops = std::move(s);
    g.start = start;
    g.end = end;
    return g;
  }
  static Gradient radial(std::vector<GradientStop> s, UnitPoint c, double r0, double r1) {
    return centred(Kind::radial, std::move(s), c, r0, r1);
  }
  static Gradient elliptical(std::vector<GradientStop> s, UnitPoint c, double f0, double f1) {
    return centred(Kind::elliptical, std::move(s), c, f0, f1);
  }

 private:
  static Gradient centred(Kind k, std::vector<GradientStop> s, UnitPoint c, double r0, double r1) {
    Gradient g;
    g.kind = k;
    g.stops = std::move(s);
    g.center = c;
    g.startRadius = r0;
    g.endRadius = r1;
    return g;
  }
};

// What a shape is filled or stroked with: a colour, a gradient, or a picture
// repeated at a scale.
struct Paint {
  enum class Kind { none, color, gradient, image };
  Kind kind = Kind::none;
  Color color;
  std::shared_ptr<const Gradient> gradient;
  QImage image;
  double imageScale = 1;

  Paint() = default;
  Paint(Color c) : kind(Kind::color), color(c) {}
  Paint(Gradient g) : kind(Kind::gradient), gradient(std::make_shared<Gradient>(std::move(g))) {}
  static Paint tiled(QImage img, double scale) {
    Paint p;
    p.kind = Kind::image;
    p.image = std::move(img);
    p.imageScale = scale;
    return p;
  }
  bool visible() const { return kind != Kind::none && !(kind == Kind::color && color.a <= 0); }
};

}  // namespace bk::ui
