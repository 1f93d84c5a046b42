#pragma once
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace bk::ui {

// View geometry is in points with the origin at the top left and y growing down,
// as the page descriptions are written; nothing here leaves the view kit.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Size {
  double w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  bool operator==(const Rect&) const = default;
};

// A size offered to a view: each dimension is open (nullopt: "your ideal size"),
// a number of points, 0 ("your smallest") or infinity ("your largest").
struct Proposal {
  std::optional<double> w, h;
  static Proposal ideal() { return {}; }
  static Proposal exactly(Size s) { return {s.w, s.h}; }
  bool operator==(const Proposal&) const = default;
};

enum class Axis { horizontal, vertical };

// A point in unit coordinates of a rectangle: (0,0) top left, (1,1) bottom right.
struct UnitPoint {
  double x = 0.5, y = 0.5;
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint topTrailing() { return {1, 0}; }
  static constexpr UnitPoint bottomLeading() { return {0, 1}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
};

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstBaseline };

struct Alignment {
  HAlign h = HAlign::center;
  VAlign v = VAlign::center;
  static constexpr Alignment center() { return {}; }
  static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
  static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
  static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
  static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
  static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
  static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
  static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
  static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
};

struct EdgeInsets {
  double top = 0, leading = 0, bottom = 0, trailing = 0;
};

enum class Edge { top, leading, bottom, trailing };
// Sets of edges for padding: combine with |.
enum Edges : unsigned {
  kTop = 1,
  kLeading = 2,
  kBottom = 4,
  kTrailing = 8,
  kHorizontal = 10,
  kVertical = 5,
  kAll = 15
};

inline double alignOffset(HAlign a, double outer, double inner) {
  return a == HAlign::leading ? 0 : a == HAlign::trailing ? outer - inner : (outer - inner) / 2;
}
inline double alignOffset(VAlign a, double outer, double inner) {
  return a == VAlign::top ? 0 : a == VAlign::bottom ? outer - inner : (outer - inner) / 2;
}

}  // namespace bk::ui
