/*
 * Draws the calendar's doors, closed and ajar, with their emblems. Path functions compute the
 * outlines for whatever rectangle they are given, and the views fill and stroke those paths. Most
 * composite pieces go through Placed, which pairs a function returning rectangles with a list of
 * children by index, so the two lists must be kept in the same order. Later children are drawn
 * over earlier ones. Nothing here keeps state: day, colours and lighting all arrive as arguments.
 */
#include "popover/DoorArt.h"
#include <QObject>

#include <QtMath>
#include <algorithm>
#include <cmath>

#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/Day.h"

namespace bk::popover {

namespace {
// The widest door of the calendar's grid shows its picture under 110 points across.
constexpr double kLargestDoorPicture = 128;

class PlacedLayout : public ui::CustomLayout {
 public:
  explicit PlacedLayout(std::function<std::vector<ui::Rect>(ui::Size)> where) : where_(std::move(where)) {}
  ui::Size sizeThatFits(ui::Proposal p, const ui::Subviews&) override {
    // Takes all the space offered. A missing or infinite side becomes 10, so the layout never
    // reports an endless size: 120 by nothing gives 120 x 10.
    auto dim = [](std::optional<double> v) { return !v || std::isinf(*v) ? 10.0 : *v; };
    return {dim(p.w), dim(p.h)};
  }
  void placeSubviews(ui::Rect b, ui::Proposal, const ui::Subviews& children) override {
    const auto rects = where_({b.w, b.h});
    // Stops at the shorter list, so a child without a rectangle is not placed.
    for (size_t i = 0; i < children.size() && i < rects.size(); ++i) {
      const ui::Rect& r = rects[i];
      // A rectangle with no width or height means "at its ideal size", with x and y still giving
      // the top left. The number on a closed door relies on this.
      const ui::Proposal p = r.w > 0 && r.h > 0 ? ui::Proposal::exactly({r.w, r.h}) : ui::Proposal::ideal();
      children[i].place({b.x + r.x, b.y + r.y}, p);
    }
  }

 private:
  std::function<std::vector<ui::Rect>(ui::Size)> where_;
};

// A rectangle of side `side` centred at (x, y).
ui::Rect square(double x, double y, double side) { return {x - side / 2, y - side / 2, side, side}; }

// Like a tangent arc of the drawing APIs: from the current point towards `corner`,
// turning with radius r towards `to`.
void tangentArc(QPainterPath& path, QPointF corner, QPointF to, double r) {
  // The path must already have a current point, as the incoming direction is taken from it. Of
  // `to` only the direction counts, not the distance.
  const QPointF from = path.currentPosition();
  auto unit = [](QPointF v) {
    const double l = std::hypot(v.x(), v.y());
    return l > 0 ? v / l : QPointF();
  };
  const QPointF u1 = unit(from - corner), u2 = unit(to - corner);
  const double cosA = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
  const double half = std::acos(cosA) / 2;
  // With no radius, a path that folds back on itself, or a straight run through the corner, there
  // is no usable arc, so a plain line goes to the corner.
  if (r <= 0 || half < 1e-6 || half > M_PI / 2 - 1e-6) {
    path.lineTo(corner);
    return;
  }
  // The arc touches both sides at r / tan(half) from the corner, and its centre lies r / sin(half)
  // along the bisector. For a right angle and r = 9 that is 9 and about 12.7.
  const double d = r / std::tan(half);
  const QPointF t1 = corner + u1 * d, t2 = corner + u2 * d;
  const QPointF centre = corner + unit(u1 + u2) * (r / std::sin(half));
  // Qt measures arc angles counter-clockwise while y grows downwards, hence the negated y.
  auto angle = [&](QPointF p) { return qRadiansToDegrees(std::atan2(-(p.y() - centre.y()), p.x() - centre.x())); };
  // Brought within half a turn so the arc goes the short way round: from -180 to 90 the raw 270
  // becomes -90.
  double sweep = angle(t2) - angle(t1);
  while (sweep > 180) sweep -= 360;
  while (sweep < -180) sweep += 360;
  path.lineTo(t1);
  path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), angle(t1), sweep);
}

// Only the right-hand corners are rounded; the left, where the leaf hangs, stays square. Left
// open, the path has no left edge to stroke. The radius is at most half of either side: a 100 x 12
// rectangle with maxRadius 9 gets 6.
QPainterPath doorway(ui::Rect r, double maxRadius, bool close) {
  const double q = std::min({0.5 * r.h, 0.5 * r.w, maxRadius});
  const double minX = r.x, minY = r.y, maxX = r.x + r.w, maxY = r.y + r.h;
  QPainterPath p;
  p.moveTo(minX, minY);
  p.lineTo(maxX - q, minY);
  tangentArc(p, {maxX, minY}, {maxX, minY + q}, q);
  p.lineTo(maxX, maxY - q);
  tangentArc(p, {maxX, maxY}, {maxX - q, maxY}, q);
  p.lineTo(minX, maxY);
  if (close) p.closeSubpath();
  return p;
}

// Set 4% of the height below the middle, because a star with one point up reaches R above its
// centre but only about 0.81 R below.
QPointF starCentre(ui::Rect r) { return {r.x + r.w / 2, r.y + r.h / 2 + 0.04 * r.h}; }

const ui::Color kStarLight(0.953, 0.792, 0.443), kStarShade(0.835, 0.627, 0.267), kStarEdge(0.604, 0.427, 0.157);

}  // namespace

ui::View Placed(std::function<std::vector<ui::Rect>(ui::Size)> where, ui::Children children) {
  return ui::Layout(std::make_shared<PlacedLayout>(std::move(where)), std::move(children));
}

QPainterPath doorwayPath(ui::Rect r) { return doorway(r, 9, true); }

// Inset by half a point so that a one-point stroke stays inside the doorway; the radius shrinks by
// the same half to keep the curves parallel.
QPainterPath doorwayRimPath(ui::Rect r) { return doorway({r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1}, 8.5, false); }

QPainterPath ajarLeafPath(ui::Rect r, double lean) {
  const double minX = r.x, minY = r.y, maxX = r.x + r.w, maxY = r.y + r.h;
  QPainterPath p;
  // Starts halfway down the left edge so that the first arc has a straight run into its corner;
  // closing the path draws the rest of that edge. The right edge is shorter by `lean` at both
  // ends.
  p.moveTo(minX, minY + r.h / 2);
  tangentArc(p, {minX, minY}, {maxX, minY + lean}, 3);
  p.lineTo(maxX, minY + lean);
  p.lineTo(maxX, maxY - lean);
  tangentArc(p, {minX, maxY}, {minX, minY}, 3);
  p.closeSubpath();
  return p;
}

// One triangle from the centre to a tip and on to a neighbouring valley. Index 0 points up, and
// tips follow every 72 degrees, with valleys 36 degrees to either side. The radii must match
// starOutlinePath, or the ten facets will not fill the outline.
QPainterPath starFacetPath(ui::Rect r, int index, bool leftHalf) {
  const QPointF c = starCentre(r);
  const double R = 0.5 * r.w, inner = 0.45 * R;
  const double a = index * 2 * M_PI / 5 - M_PI / 2, b = leftHalf ? a - M_PI / 5 : a + M_PI / 5;
  QPainterPath p;
  p.moveTo(c);
  p.lineTo(c + QPointF(std::cos(a), std::sin(a)) * R);
  p.lineTo(c + QPointF(std::cos(b), std::sin(b)) * inner);
  p.closeSubpath();
  return p;
}

QPainterPath starOutlinePath(ui::Rect r) {
  const QPointF c = starCentre(r);
  const double R = 0.5 * r.w, inner = 0.45 * R;
  QPainterPath p;
  // Even steps are tips and odd ones valleys.
  for (int k = 0; k < 10; ++k) {
    const double t = -M_PI / 2 + k * M_PI / 5, d = k % 2 ? inner : R;
    const QPointF pt = c + QPointF(std::cos(t), std::sin(t)) * d;
    k ? p.lineTo(pt) : p.moveTo(pt);
  }
  p.closeSubpath();
  return p;
}

// 15% of the door, kept between 7 and 11 points: 40 wide gives 7, 60 gives 9, and 100 gives 11.
double leafWidth(double w) { return std::min(std::max(0.15 * w, 7.0), 11.0); }

ui::View DoorWindow(bool lit, ui::Color frame, ui::Color unlitFill, bool dark) {
  const double o = lit ? 1 : 0.85, t = lit ? 1.4 : 1.1, b = lit ? 1.6 : 1.3;
  // Each bar fixes just its thickness and fills the other direction, which makes the cross. An
  // unlit pane gets a thin light or dark wash over its fill, so it still shows when that fill is
  // the door's own paint.
  return ui::ZStack({
      ui::RoundedRectangle(1.5).fill(lit ? Brand::warm : unlitFill),
      ui::If(!lit, ui::RoundedRectangle(1.5).fill(dark ? ui::Color::white(0.06) : ui::Color::black(0.12))),
      ui::Rectangle().fill(frame.opacity(o)).frame(t, std::nullopt),
      ui::Rectangle().fill(frame.opacity(o)).frame(std::nullopt, t),
      ui::RoundedRectangle(1.5).strokeBorder(frame.opacity(o), b),
  });
}

ui::View Wreath() {
  return Placed(
      [](ui::Size s) {
        // Everything is measured from the width, so the wreath needs a square area. Rectangles
        // come as 14 leaves, 5 berries and the larger berry at the bottom of the ring (0.5 + 0.36
        // = 0.86), matching the 14 and 6 circles below.
        const double w = s.w, c = 0.5 * w;
        std::vector<ui::Rect> r;
        for (int i = 0; i < 14; ++i) {
          const double a = i * 2 * M_PI / 14;
          r.push_back(square(c + 0.36 * w * std::cos(a), c + 0.36 * w * std::sin(a), 0.24 * w));
        }
        for (int i = 0; i < 5; ++i) {
          const double a = i * 2 * M_PI / 5 + 0.3;
          r.push_back(square(c + 0.36 * w * std::cos(a), c + 0.36 * w * std::sin(a), 0.1 * w));
        }
        r.push_back(square(c, 0.86 * w, 0.16 * w));
        return r;
      },
      [] {
        const ui::Color berry(0.85, 0.26, 0.23);
        ui::Children c;
        for (int i = 0; i < 14; ++i)
          c.push_back(ui::Circle().fill(i % 2 ? ui::Color(0.18, 0.49, 0.36) : ui::Color(0.12, 0.35, 0.25)));
        for (int i = 0; i < 6; ++i) c.push_back(ui::Circle().fill(berry));
        return c;
      }());
}

ui::View GoldStar() {
  ui::Children c;
  // The blurred shadow goes in first and the outline last, which covers the outer edges of the
  // facets.
  c.push_back(PathShape(starOutlinePath).fill(ui::Color::black(0.18)).offset(0, 1.2).blur(1.2));
  for (int i = 0; i < 5; ++i) {
    c.push_back(ui::PathShape([i](ui::Rect r) { return starFacetPath(r, i, true); }).fill(kStarLight));
    c.push_back(ui::PathShape([i](ui::Rect r) { return starFacetPath(r, i, false); }).fill(kStarShade));
  }
  c.push_back(
      PathShape(starOutlinePath)
          .stroke(kStarEdge, ui::StrokeStyle{.width = 1, .cap = Qt::FlatCap, .join = Qt::RoundJoin, .miterLimit = 10}));
  return ui::ZStack(std::move(c));
}

ui::View StartHereTag() {
  // Fills the door it lies on, with the spacer holding the label at the bottom. It takes no
  // clicks, so they reach the door underneath.
  return ui::VStack(0,
                    {
                        ui::Spacer(),
                        ui::Text(QObject::tr("Start here"))
                            .font(Fonts::text(11, Fonts::TextWeight::bold))
                            .foreground(Brand::red)
                            .padding(ui::EdgeInsets{4, 10, 4, 10})
                            .background(ui::Capsule().fill(ui::Color(1.0, 0.973, 0.925)).allowsHitTesting(false))
                            .shadow(ui::Color::black(0.15), 2, 0, 1)
                            .padding(ui::kBottom, 10),
                    })
      .frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity))
      .allowsHitTesting(false)
      .accessibilityHidden();
}

ui::View ClosedDoor(int day, ui::Color paint, ui::Color number, bool lit, bool dark) {
  ui::View emblem;
  if (day == 25)
    emblem = GoldStar();
  else if (day == 1)
    emblem = Wreath();
  else
    emblem = DoorWindow(lit, dark && lit ? ui::Color::black(0.55) : dark ? number.opacity(0.45) : number, paint, dark);
  return Placed(
      [day](ui::Size s) {
        // The window's top edge is at 24 points or 24% of the height, whichever is more, below the
        // number. On a 100 x 100 door the side is 22 and the centre at 11 + 24 = 35.
        const double W = s.w, H = s.h, m = std::min(W, H), side = std::min(0.36 * W, 22.0);
        ui::Rect e = day == 25  ? square(0.5 * W, 0.54 * H, 0.46 * m)
                     : day == 1 ? square(0.5 * W, 0.5 * H, 0.5 * m)
                                : square(0.5 * W, 0.5 * side + std::max(24.0, 0.24 * H), side);
        return std::vector<ui::Rect>{{0, 0, W, H}, e, square(W - 7, 0.56 * H, 4.5), {6, 4, 0, 0}};
      },
      {
          ui::RoundedRectangle(9).fill(paint),
          emblem,
          ui::Circle().fill(Brand::gold),
          ui::Text(QString::number(day)).font(Fonts::heading(13)).foreground(number).lineLimit(1).fixedSize(),
      });
}

ui::View AjarDoor(int day, ui::Color paint, bool dark, bool finished, double saturation, double opacity) {
  const ui::Color glow = dark ? ui::Color(1.0, 0.839, 0.549, 0.18) : ui::Color(1.0, 0.886, 0.667, 0.5);
  const ui::Color rim = finished ? Brand::gold.opacity(0.75)
                        : dark   ? Brand::gold.opacity(0.35)
                                 : ui::Color(0.541, 0.416, 0.165, 0.25);
  const ui::View room = Placed(
      [](ui::Size s) {
        // The picture's size is held at 1 or more because Placed reads zero as "ideal size", which
        // would let the picture spill out of a tiny door. The last strip is the shadow beside the
        // leaf.
        return std::vector<ui::Rect>{{0, 0, s.w, s.h},
                                     {0, 0, s.w, s.h},
                                     {3, 5, std::max(1.0, s.w - 8), std::max(1.0, s.h - 10)},
                                     {0, 0, 9, s.h}};
      },
      {
          ui::Fill(dark ? ui::Color(0.071, 0.106, 0.176) : ui::Color(0.992, 0.973, 0.933)),
          Fill(ui::Gradient::elliptical({{glow, 0}, {glow.opacity(0), 1}}, ui::UnitPoint{0.55, 0.6}, 0, 0.7)),
          ArtImage("door" + QString::number(day), kLargestDoorPicture).saturation(saturation).opacity(opacity),
          Fill(ui::Gradient::linear({{ui::Color::black(dark ? 0.35 : 0.1), 0}, {ui::Color::clear(), 1}},
                                    ui::UnitPoint::leading(), ui::UnitPoint::trailing())),
      });
  const auto shine = ui::Gradient::linear({{ui::Color::white(dark ? 0.16 : 0.35), 0},
                                           {ui::Color::white(0), 0.45},
                                           {ui::Color::black(dark ? 0.28 : 0.14), 1}},
                                          ui::UnitPoint::leading(), ui::UnitPoint::trailing());
  // Dark mode lifts the leaf's paint slightly, except on the two days named here.
  const double bright = dark && day != Day::tree && day != Day::morning ? 0.07 : 0;
  const ui::View leaf = ui::ZStack({
      ui::PathShape([](ui::Rect r) { return ajarLeafPath(r, 1.5); }).fill(paint).brightness(bright),
      ui::PathShape([](ui::Rect r) { return ajarLeafPath(r, 1.5); }).fill(shine),
  });
  return Placed(
      [](ui::Size s) {
        // The leaf starts 2 points outside the door and ends where the room begins: at 60 wide it
        // spans -2 to 7 and the room 7 to 60. It stands 1.5 points proud at top and bottom, which
        // its lean of 1.5 takes back, so its free edge is exactly as tall as the room.
        const double a = leafWidth(s.w), i = a - 2;
        return std::vector<ui::Rect>{
            {i, 0, std::max(1.0, s.w - i), s.h}, {-2, -1.5, a, s.h + 3}, square(-2 + 0.38 * a, s.h / 2, 3.4)};
      },
      {
          room.clipShape(PathShape(doorwayPath))
              .overlay(PathShape(doorwayRimPath).stroke(rim, 1).allowsHitTesting(false)),
          leaf,
          ui::ZStack({ui::Circle().fill(Brand::gold), ui::Circle().stroke(ui::Color::black(0.25), 0.5)}),
      });
}

}  // namespace bk::popover
