// giftbox <paper> <cube|tall|wide> <whole|body|lid> <out.png> <out@2x.png>
// A box wrapped in one of the papers, tied with a ribbon and a bow, or a plain one of bare
// card ("plain"): the whole box, or its body and its lid, which laid over each other make
// the whole. The lid's top face has its corners, in units from the bottom left, at
//   cube 431 by 451: (52, 260), (288, 260), (379, 319), (143, 319)
//   tall 364 by 505: (52, 352), (236, 352), (312, 401), (128, 401)
//   wide 544 by 448: (52, 224), (388, 224), (492, 291), (156, 291)
// A plain box keeps the size of the wrapped ones, so a gift does not jump when wrapped.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// One shape: picture size, the front face's left and right edge, the depth's slant, the
// body's foot, the lid's rim and top, and the bow's size against the cube's.
struct Shape {
  // Points from the bottom left with y up. The body reaches from bottom to rim and the lid from
  // rim to top; the depth slant is added to reach the back corners. The margin is the same on both
  // sides: for the cube, 288 + 91 is 379, and 431 less 379 leaves 52, equal to front0. The height
  // above the back edge is room for the bow.
  double w, h, front0, front1, depthX, depthY, bottom, rim, top, bow;
};
// Values stand in the order of the fields. The lid corners listed in the head comment follow from
// them: the cube's back right is 288 + 91 by 260 + 59, or (379, 319). A change here moves those
// corners too. The keys are the shape names accepted on the command line.
const std::map<QString, Shape> kShapes{
    {"cube", {431, 451, 52, 288, 91, 59, 10, 206, 260, 1.0}},
    {"tall", {364, 505, 52, 236, 76, 49, 10, 300, 352, 0.8}},
    {"wide", {544, 448, 52, 388, 104, 67, 10, 176, 224, 1.15}},
};
// main fills this before the first render, and the paint functions and render read it from here
// instead of taking it as an argument.
Shape box;  // the shape being drawn

struct Paper {
  // An invalid ribbon colour marks a paper without ribbon and bow; see plain().
  QColor base, ribbon;
  // Must always be set, as paintFace calls it unchecked. It may draw past the face, because
  // paintFace clips.
  std::function<void(QPainter&, double w, double h)> motif;  // over a face w by h, y up
};

// Factors above 1 lighten and are clamped: a channel of 0xF4 times 1.14 would pass 1 and becomes
// full. Alpha is kept. An invalid colour would come back as a valid black, so ribbon colours are
// shaded only after plain() has been ruled out.
QColor shade(QColor c, double k) {
  return QColor::fromRgbF(std::clamp(c.redF() * k, 0.0, 1.0), std::clamp(c.greenF() * k, 0.0, 1.0),
                          std::clamp(c.blueF() * k, 0.0, 1.0), c.alphaF());
}

// Odd rows shift by half a step. With step 36, rows lie at 18, 54, 90 and start at x 0 or 18 in
// turn. Running one step past the face lets dots be cut by its edge instead of stopping short of
// it.
void dots(QPainter& g, double w, double h, QColor c, double r, double step) {
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  for (double y = step / 2, row = 0; y < h + step; y += step, ++row)
    for (double x = (int(row) % 2 ? step / 2 : 0); x < w + step; x += step) g.drawEllipse(QPointF(x, y), r, r);
}

void star(QPainter& g, QPointF at, double r, QColor c) {
  QPolygonF p;
  for (int i = 0; i < 10; ++i) {
    // Begins at plus a quarter turn, which is upwards because faces are painted with y up.
    const double a = M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
    p << at + QPointF(rr * std::cos(a), rr * std::sin(a));
  }
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  g.drawPolygon(p);
}

// Six arms 60 degrees apart, each with two twigs. For r 12 an arm is 12 long, its twigs leave it
// at 7.2 and are 3.6 long, and the pen is 1.92 wide.
void flake(QPainter& g, QPointF at, double r, QColor c) {
  g.setPen(QPen(c, r * 0.16, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3;
    const QPointF tip = at + QPointF(r * std::cos(a), r * std::sin(a));
    g.drawLine(at, tip);
    const QPointF mid = at + (tip - at) * 0.6;
    for (double s : {-1.0, 1.0}) {
      // The twigs lean about 40 degrees to either side of the arm.
      const double b = a + s * 0.7;
      g.drawLine(mid, mid + QPointF(0.3 * r * std::cos(b), 0.3 * r * std::sin(b)));
    }
  }
}

// Keys are the paper names main accepts, so an entry here is all a new paper needs. Motifs repeat
// on a grid in face units, and most shift every other row and run past the face so that its edges
// cut through them.
std::map<QString, Paper> papers() {
  std::map<QString, Paper> p;
  const QColor gold(0xE2, 0xB2, 0x52), red(0xC0, 0x33, 0x2C), cream(0xF6, 0xEE, 0xDC), white(0xF4, 0xF6, 0xFA);
  p["classic"] = {QColor(0xB8, 0x30, 0x2A), gold,
                  [](QPainter& g, double w, double h) { dots(g, w, h, QColor(0xE8, 0x6A, 0x58), 5, 36); }};
  p["holly"] = {QColor(0x2F, 0x7A, 0x4E), red, [](QPainter& g, double w, double h) {
                  for (double y = 20, row = 0; y < h + 60; y += 62, ++row)
                    for (double x = int(row) % 2 ? 40 : 8; x < w + 60; x += 64) {
                      g.setPen(Qt::NoPen);
                      g.setBrush(QColor(0x1C, 0x55, 0x35));
                      // The leaves' angles are in radians and 57.3 turns them into degrees: about
                      // 29 and 149. The ellipse is centred 13 along with a half-length of 13, so
                      // both leaves start at the turning point and spread from it.
                      for (double a : {0.5, 2.6}) {
                        g.save();
                        g.translate(x, y);
                        g.rotate(a * 57.3);
                        g.drawEllipse(QPointF(13, 0), 13, 5.5);
                        g.restore();
                      }
                      // Painted after the leaves so that the berries cover their joint.
                      g.setBrush(QColor(0xD6, 0x3A, 0x32));
                      g.drawEllipse(QPointF(x + 2, y + 3), 4.5, 4.5);
                      g.drawEllipse(QPointF(x - 4, y - 2), 4.5, 4.5);
                    }
                }};
  p["snowflake"] = {QColor(0x3E, 0x6C, 0xB0), white, [](QPainter& g, double w, double h) {
                      for (double y = 24, row = 0; y < h + 50; y += 56, ++row)
                        for (double x = int(row) % 2 ? 34 : 6; x < w + 50; x += 58)
                          flake(g, {x, y}, 12, QColor(0xE8, 0xF0, 0xFB));
                    }};
  p["candy"] = {cream, QColor(0x2E, 0x7D, 0x52), [](QPainter& g, double w, double h) {
                  g.setPen(QPen(QColor(0xCF, 0x3B, 0x35), 13));
                  // The stripes climb at 45 degrees. Starting at -h is needed to reach the upper
                  // left corner: the line from (-h, 0) ends at (0, h).
                  for (double x = -h; x < w + h; x += 34) g.drawLine(QPointF(x, 0), QPointF(x + h, h));
                }};
  p["plum"] = {QColor(0x6E, 0x3A, 0x7C), gold,
               [](QPainter& g, double w, double h) { dots(g, w, h, QColor(0xE0, 0xB4, 0x5A), 4, 30); }};
  p["evergreen"] = {QColor(0x1F, 0x58, 0x3F), cream, [](QPainter& g, double w, double h) {
                      g.setPen(Qt::NoPen);
                      for (double y = 12, row = 0; y < h + 50; y += 54, ++row)
                        for (double x = int(row) % 2 ? 36 : 8; x < w + 50; x += 56) {
                          // The tree rises from y to y + 26 and the trunk hangs 6 below, as y
                          // points up.
                          g.setBrush(QColor(0x5B, 0xA0, 0x6C));
                          g.drawPolygon(QPolygonF{{x - 11, y}, {x + 11, y}, {x, y + 26}});
                          g.setBrush(QColor(0x8A, 0x5A, 0x34));
                          g.drawRect(QRectF(x - 2.5, y - 6, 5, 6));
                        }
                    }};
  p["midnight"] = {QColor(0x1F, 0x2B, 0x56), gold, [](QPainter& g, double w, double h) {
                     // The star's size follows from its place, so repeated runs match: at (6, 20)
                     // the sum 26 leaves 2 and gives radius 7, while at (106, 20) the sum 126
                     // divides by 3 and gives 10.
                     for (double y = 20, row = 0; y < h + 50; y += 48, ++row)
                       for (double x = int(row) % 2 ? 30 : 6; x < w + 50; x += 50)
                         star(g, {x, y}, int(x + y) % 3 ? 7 : 10, QColor(0xF1, 0xCB, 0x6E));
                   }};
  p["frost"] = {QColor(0xB9, 0xD9, 0xEE), QColor(0x7E, 0xA6, 0xD2), [](QPainter& g, double w, double h) {
                  g.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 220), 3, Qt::SolidLine, Qt::RoundCap));
                  for (double y = 16, row = 0; y < h + 40; y += 40, ++row)
                    for (double x = int(row) % 2 ? 24 : 4; x < w + 40; x += 42) {
                      g.drawLine(QPointF(x - 7, y), QPointF(x + 7, y));
                      g.drawLine(QPointF(x, y - 7), QPointF(x, y + 7));
                    }
                }};
  p["peppermint"] = {white, red, [](QPainter& g, double w, double h) {
                       for (double y = 26, row = 0; y < h + 50; y += 58, ++row)
                         for (double x = int(row) % 2 ? 38 : 8; x < w + 50; x += 60) {
                           g.setPen(Qt::NoPen);
                           g.setBrush(QColor(0xD8, 0x3A, 0x38));
                           g.drawEllipse(QPointF(x, y), 14, 14);
                           g.setBrush(Qt::white);
                           // Qt counts pie angles in sixteenths of a degree: three white wedges of
                           // 40 degrees, 120 apart, over the red disc.
                           for (int i = 0; i < 3; ++i) g.drawPie(QRectF(x - 14, y - 14, 28, 28), i * 1920, 640);
                         }
                     }};
  // Bare card: no ribbon (the knot is kept off by `plain`), a few fibres in the board.
  p["plain"] = {QColor(0xCB, 0x9F, 0x6B), QColor(), [](QPainter& g, double w, double h) {
                  g.setPen(QPen(QColor(0xB4, 0x86, 0x52, 150), 1.6, Qt::SolidLine, Qt::RoundCap));
                  // The start shifts through 6, 29 and 52 over three rows, so the fibres do not
                  // line up in columns.
                  for (double y = 9, row = 0; y < h; y += 17, ++row)
                    for (double x = int(row) % 3 * 23 + 6; x < w; x += 71)
                      g.drawLine(QPointF(x, y), QPointF(x + 13, y + 1.5));
                }};
  return p;
}

bool plain(const Paper& paper) { return !paper.ribbon.isValid(); }

// A face: the parallelogram from `origin` along `a` (width) and `b` (height).
struct Face {
  QPointF origin, a, b;
  // The corners go round the edge in order, so the polygon does not cross itself.
  QPolygonF polygon() const { return {origin, origin + a, origin + a + b, origin + b}; }
  QTransform toFace(double w, double h) const {  // face units (0..w, 0..h) to picture units
    // Sends (w, 0) to origin + a and (0, h) to origin + b, so neither w nor h may be zero. On the
    // cube's side face, 54 of 108 units lands at (45.5, 29.5) from the origin, halfway along the
    // slant.
    return QTransform(a.x() / w, a.y() / w, b.x() / h, b.y() / h, origin.x(), origin.y());
  }
};

// Paints in layers: base colour, motif, ribbon, light, outline. `light` scales the base and ribbon
// colours, not the motif. w and h are the face's own units, in which the motif and ribbonAt are
// measured, and a negative ribbonAt leaves the ribbon out.
void paintFace(QPainter& g, const Face& f, const Paper& paper, double light, bool ribbonAlongB, double ribbonAt,
               double w, double h) {
  const QPolygonF poly = f.polygon();
  g.save();
  QPainterPath clip;
  clip.addPolygon(poly);
  // Intersecting keeps a clip the caller has set, as paintLid does for the top.
  g.setClipPath(clip, Qt::IntersectClip);
  g.setPen(Qt::NoPen);
  g.setBrush(shade(paper.base, light));
  g.drawPolygon(poly);
  g.save();
  // Combined with the current transform, so the picture's scale and upward y still apply beneath
  // it.
  g.setTransform(f.toFace(w, h), true);
  g.setOpacity(0.95);
  paper.motif(g, w, h);
  g.setOpacity(1);
  // The ribbon across the face, with a soft edge line.
  if (ribbonAt >= 0 && !plain(paper)) {
    // The band is 34 units wide around ribbonAt and reaches 2 past both ends, so its end outlines
    // fall outside the clip and the ribbon seems to run on round the edge.
    const QRectF band = ribbonAlongB ? QRectF(ribbonAt - 17, -2, 34, h + 4) : QRectF(-2, ribbonAt - 17, w + 4, 34);
    g.setPen(QPen(shade(paper.ribbon, 0.7 * light), 2.5));
    g.setBrush(shade(paper.ribbon, light));
    g.drawRect(band);
    g.setPen(QPen(shade(paper.ribbon, 1.25 * light), 4));
    if (ribbonAlongB)
      g.drawLine(QPointF(ribbonAt - 8, 0), QPointF(ribbonAt - 8, h));
    else
      g.drawLine(QPointF(0, ribbonAt + 8), QPointF(w, ribbonAt + 8));
  }
  // Back to picture points, in which the gradient's corners are given, and to having no pen.
  g.restore();
  // Light from the upper left: a gentle darkening towards the lower right of the face.
  QLinearGradient fall(f.origin + f.b, f.origin + f.a);
  fall.setColorAt(0, QColor(255, 255, 255, 28));
  fall.setColorAt(1, QColor(0, 0, 0, 30));
  g.setBrush(fall);
  g.drawPolygon(poly);
  g.restore();
  // Drawn after the clip is gone; inside it the outer half of the stroke would be cut away.
  g.setPen(QPen(shade(paper.base, 0.55), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  g.drawPolygon(poly);
}

void paintBody(QPainter& g, const Paper& paper) {
  const double kFront0 = box.front0, kFront1 = box.front1, kDepthX = box.depthX, kDepthY = box.depthY;
  const double kBottom = box.bottom, kRim = box.rim;
  // For the cube this is 206 - 10, or 196.
  const double hBody = kRim - kBottom;
  // The open top, seen only once the lid is off.
  const Face inside{{kFront0, kRim}, {kFront1 - kFront0, 0}, {kDepthX, kDepthY}};
  g.setPen(QPen(shade(paper.base, 0.45), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(shade(paper.base, 0.5));
  g.drawPolygon(inside.polygon());
  paintFace(g, {{kFront0, kBottom}, {kFront1 - kFront0, 0}, {0, hBody}}, paper, 1.0, true, (kFront1 - kFront0) / 2,
            kFront1 - kFront0, hBody);
  // The side counts as 108 units deep for every shape, so 54 is its middle and the ribbon narrows
  // or widens with the real depth.
  paintFace(g, {{kFront1, kBottom}, {kDepthX, kDepthY}, {0, hBody}}, paper, 0.78, true, 54, 108, hBody);
}

// Needs a paper with a ribbon; paintLid checks that before calling.
void paintBow(QPainter& g, const Paper& paper) {
  // The bow stands on the middle of the lid's top face, drawn at the cube's size and scaled.
  const QPointF centre(box.front0 + (box.front1 - box.front0 + box.depthX) / 2, box.top + box.depthY / 2);
  g.save();
  g.translate(centre);
  // Scales the outline along with the bow, so a smaller bow also gets thinner lines.
  g.scale(box.bow, box.bow);
  const QPointF knot(0, 0);
  const QColor c = paper.ribbon, edge = shade(paper.ribbon, 0.62);
  g.setPen(QPen(edge, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Tails
  g.setBrush(shade(c, 0.9));
  // The tails go first so that the loops and the knot cover their inner ends.
  g.drawPolygon(
      QPolygonF{knot + QPointF(-6, 0), knot + QPointF(-58, -30), knot + QPointF(-44, -44), knot + QPointF(4, -8)});
  g.drawPolygon(
      QPolygonF{knot + QPointF(6, 0), knot + QPointF(64, -24), knot + QPointF(54, -40), knot + QPointF(-2, -8)});
  // Loops
  for (double s : {-1.0, 1.0}) {
    // The loop leaves the knot, turns at 100 to the side and 50 up, and comes back to it; s
    // mirrors it. The left one is a little lighter, in keeping with light from the upper left.
    QPainterPath loop(knot);
    loop.cubicTo(knot + QPointF(s * 30, 150), knot + QPointF(s * 120, 120), knot + QPointF(s * 100, 50));
    loop.cubicTo(knot + QPointF(s * 80, 10), knot + QPointF(s * 30, 10), knot);
    g.setBrush(shade(c, s < 0 ? 1.05 : 0.92));
    g.drawPath(loop);
    QPainterPath inner(knot + QPointF(s * 12, 14));
    inner.cubicTo(knot + QPointF(s * 34, 100), knot + QPointF(s * 88, 92), knot + QPointF(s * 78, 52));
    g.setBrush(shade(c, 0.7));
    // The dark hollow has no outline, so the pen is taken away here and set again below for the
    // next loop and the knot.
    g.setPen(Qt::NoPen);
    g.drawPath(inner);
    g.setPen(QPen(edge, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  // Painted last, over the place where tails and loops meet.
  g.setBrush(shade(c, 1.1));
  g.drawEllipse(knot + QPointF(0, 10), 19, 17);
  g.setPen(QPen(shade(c, 1.4), 4, Qt::SolidLine, Qt::RoundCap));
  g.drawArc(QRectF(knot.x() - 10, knot.y() + 4, 14, 14), 90 * 16, 80 * 16);
  g.restore();
}

// Front and side first, then the top, then the bow that stands on it. The factors 1.06, 0.84 and
// 1.14 make the lid slightly lighter than the body, with the top the brightest.
void paintLid(QPainter& g, const Paper& paper) {
  const double kFront0 = box.front0, kFront1 = box.front1, kDepthX = box.depthX, kDepthY = box.depthY;
  const double kRim = box.rim, kTop = box.top;
  const double hLid = kTop - kRim;
  paintFace(g, {{kFront0, kRim}, {kFront1 - kFront0, 0}, {0, hLid}}, paper, 1.06, true, (kFront1 - kFront0) / 2,
            kFront1 - kFront0, hLid);
  paintFace(g, {{kFront1, kRim}, {kDepthX, kDepthY}, {0, hLid}}, paper, 0.84, true, 54, 108, hLid);
  const Face top{{kFront0, kTop}, {kFront1 - kFront0, 0}, {kDepthX, kDepthY}};
  g.save();
  QPainterPath clip;
  clip.addPolygon(top.polygon());
  // paintFace undoes its own clip when it returns, so this one is needed to hold the crossing
  // ribbon inside the top.
  g.setClipPath(clip);
  paintFace(g, top, paper, 1.14, true, (kFront1 - kFront0) / 2, kFront1 - kFront0, 108);
  if (!plain(paper)) {
    g.setTransform(top.toFace(kFront1 - kFront0, 108), true);
    g.setPen(QPen(shade(paper.ribbon, 0.8), 2.5));
    g.setBrush(shade(paper.ribbon, 1.1));
    // Crosses the first ribbon at half depth. It meets the side's ribbon at the edge because both
    // faces count their depth as 108 units and put the band at 54.
    g.drawRect(QRectF(-2, 54 - 17, kFront1 - kFront0 + 4, 34));
  }
  g.restore();
  g.setPen(QPen(shade(paper.base, 0.55), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  // Redraws the top's outline without the clip, which had cut its outer half and let the crossing
  // ribbon cover parts of it.
  g.drawPolygon(top.polygon());
  // The lid's lower rim, a hair proud of the body.
  g.setPen(QPen(shade(paper.base, 0.5), 5, Qt::SolidLine, Qt::RoundCap));
  g.drawPolyline(QPolygonF{{kFront0, kRim}, {kFront1, kRim}, {kFront1 + kDepthX, kRim + kDepthY}});
  if (!plain(paper)) paintBow(g, paper);
}

// Anything but "lid" gets the body and anything but "body" gets the lid, so "whole" gets both. The
// body goes first because the lid has to cover its open top.
bool render(const Paper& paper, const QString& part, double scale, const QString& out) {
  QImage image(int(box.w * scale), int(box.h * scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(scale, scale);
  // Transforms act on a point in reverse order: flip, move by the height, then scale. The cube's y
  // 319 becomes 132 from the top, or 264 at 2x.
  g.translate(0, box.h);
  g.scale(1, -1);  // y up, as the box's points are given
  if (part != "lid") paintBody(g, paper);
  if (part != "body") paintLid(g, paper);
  g.end();
  return image.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const auto all = papers();
  // The count is tested first, so the names are read only when they are there.
  if (argc != 6 || !all.count(argv[1]) || !kShapes.count(argv[2])) {
    std::fprintf(stderr, "usage: giftbox <paper> <cube|tall|wide> <whole|body|lid> <out.png> <out@2x.png>\n");
    return 2;
  }
  const Paper& paper = all.at(argv[1]);
  // Has to be set before render, which takes the picture's size from it as well.
  box = kShapes.at(argv[2]);
  if (!render(paper, argv[3], 1, argv[4]) || !render(paper, argv[3], 2, argv[5])) {
    std::fprintf(stderr, "giftbox: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
