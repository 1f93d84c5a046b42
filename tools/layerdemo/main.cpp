// Renders a few layer scenes to PNG files, to look at what the layer engine draws:
//   layerdemo [output folder]
// night.png     a night sky gradient, stars, falling snow, a shadowed ornament and text
// card.png      a card turned in perspective, its cover half open, with a masked photo
// swing.png     an ornament swinging on a key-frame arc, six moments side by side
// lights.png    a replicated string of lights twinkling with an instance delay
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"

using namespace bk;

namespace {

// Alpha falls from opaque at the centre to 200 at 40% of the gradient's 9 pixel radius, 3.6 pixels
// out, and to nothing at 9 pixels. The ellipse ends at that same radius, so the dot has no hard
// rim.
QImage glowDot() {
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so it is cleared before the dot is blended onto it.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(10, 10, 9);
  g.setColorAt(0, Qt::white);
  g.setColorAt(0.4, QColor(255, 255, 255, 200));
  g.setColorAt(1, Qt::transparent);
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(1, 1, 18, 18));
  return img;
}

// Ten points, 36 degrees apart, start at 90 degrees and alternate between the outer and the inner
// radius. With centre (60, 60) and radii 50 and 21, point 0 is the tip at (60, 110) and point 1
// the notch near (47.7, 77). The tip points up because y grows upward in these scenes.
QPainterPath starPath(QPointF c, double outer, double inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = M_PI / 2 + i * M_PI / 5, r = i % 2 ? inner : outer;
    const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    // A QPainterPath starts at (0, 0), so a lineTo for the first point would add a spike from the
    // origin.
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  // Joins the last notch to the first tip, so a stroked star has a proper corner there too.
  path.closeSubpath();
  return path;
}

// Builds the ornament in a 60 x 90 box and leaves the position to the caller. As the anchor is the
// middle of the top edge, the position is the point it hangs from, and a rotation swings it about
// that point.
std::shared_ptr<Layer> ornament(QColor colour) {
  auto holder = Layer::make();
  holder->setBounds({0, 0, 60, 90});
  holder->setAnchorPoint({0.5, 1});  // hangs from its top
  auto string = ShapeLayer::make();
  string->setFrame(holder->bounds());
  QPainterPath line;
  line.moveTo(30, 90);
  // Stops at 55, the top edge of the cap (46 + 9).
  line.lineTo(30, 55);
  string->setPath(line);
  string->setStrokeColor(QColor(230, 200, 120));
  string->setLineWidth(1.5);
  string->setFillColor(Qt::transparent);
  auto ball = GradientLayer::make();
  ball->setFrame({5, 0, 50, 50});
  ball->setType(GradientType::Radial);
  // The radial gradient is centred up and to the left of the middle, which puts the lightest
  // colour there as a highlight.
  ball->setStartPoint({0.35, 0.65});
  ball->setEndPoint({1.05, -0.05});
  ball->setColors({colour.lighter(170), colour, colour.darker(250)});
  ball->setCornerRadius(25);
  ball->setShadowOpacity(0.5);
  ball->setShadowRadius(5);
  ball->setShadowOffset({3, -4});
  // The circle matches the ball's outline, a 50 point square with a corner radius of 25. Change
  // the three together, or the shadow no longer fits the ball.
  ball->setShadowPath([] {
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 50, 50));
    return p;
  }());
  auto cap = Layer::make();
  cap->setFrame({22, 46, 16, 9});
  cap->setBackgroundColor(QColor(215, 180, 90));
  cap->setCornerRadius(2);
  // Sublayers are drawn in the order they are added. The cap comes last because it overlaps the
  // top 4 points of the ball (46 to 50).
  holder->addSublayer(string);
  holder->addSublayer(ball);
  holder->addSublayer(cap);
  return holder;
}

// QImage picks the file format from the suffix of the name. The folder must exist already, which
// main sees to. Written paths go to stdout and failures to stderr.
bool save(const QImage& img, const QString& dir, const char* name) {
  const QString path = dir + "/" + name;
  if (!img.save(path)) {
    std::fprintf(stderr, "Brambleknot: could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Layers are added from back to front: sky, stars, hill, big star, ornaments, text, snow. The
// scene goes through a LayerHost rather than a single renderImage call because the snow has to be
// run forward in time before the picture is taken.
QImage night() {
  LayerHost host({640, 400}, 2);
  auto root = Layer::make();
  root->setFrame({0, 0, 640, 400});
  auto sky = GradientLayer::make();
  sky->setFrame(root->bounds());
  sky->setColors({QColor(40, 50, 90), QColor(12, 16, 40), QColor(3, 5, 16)});
  sky->setLocations({0, 0.5, 1});
  root->addSublayer(sky);
  // Multiples and remainders scatter the stars without a random generator, so the sky is the same
  // in each run. Sizes run from 1 to 2.6 points, opacities from 0.4 to 0.85, and y stays from 180
  // up to 400, clear of the hill. Star 7, for example, lands at (41.1, 335.9).
  for (int i = 0; i < 60; ++i) {
    auto s = Layer::make();
    const double size = 1 + (i * 37 % 5) * 0.4;
    s->setBounds({0, 0, size, size});
    s->setCornerRadius(size / 2);
    s->setPosition({std::fmod(i * 97.3, 640), 180 + std::fmod(i * 53.7, 220)});
    s->setBackgroundColor(QColor(255, 250, 235));
    s->setOpacity(0.4 + (i % 4) * 0.15);
    root->addSublayer(s);
  }
  auto hill = ShapeLayer::make();
  hill->setFrame(root->bounds());
  QPainterPath h;
  h.moveTo(0, 0);
  h.lineTo(0, 70);
  h.cubicTo(160, 120, 300, 40, 640, 90);
  h.lineTo(640, 0);
  h.closeSubpath();
  hill->setPath(h);
  hill->setFillColor(QColor(235, 240, 250));
  root->addSublayer(hill);
  auto star = ShapeLayer::make();
  star->setFrame({440, 230, 120, 120});
  star->setPath(starPath({60, 60}, 50, 21));
  star->setFillColor(QColor(255, 214, 90));
  star->setStrokeColor(QColor(255, 245, 200));
  star->setLineWidth(2);
  star->setLineJoin(LineJoin::Round);
  star->setShadowColor(QColor(255, 200, 80));
  star->setShadowOpacity(0.9);
  star->setShadowRadius(12);
  star->setShadowOffset({0, 0});
  root->addSublayer(star);
  for (int i = 0; i < 3; ++i) {
    auto o = ornament(i == 0 ? QColor(190, 30, 40) : i == 1 ? QColor(30, 120, 80) : QColor(40, 70, 170));
    // The hanging points are (90, 330), (170, 310) and (250, 330). The angles are -0.15, 0 and
    // 0.15 radians, so the middle ornament hangs straight and the outer two tilt opposite ways.
    o->setPosition({90.0 + i * 80, 330.0 - (i % 2) * 20});
    o->setTransform(Transform3D::rotation((i - 1) * 0.15, 0, 0, 1));
    root->addSublayer(o);
  }
  auto text = TextLayer::make();
  text->setFrame({0, 110, 640, 60});
  text->setString("Merry Christmas");
  QFont f("Serif");
  f.setItalic(true);
  text->setFont(f);
  text->setFontSize(44);
  text->setAlignmentMode(TextAlignment::Center);
  text->setForegroundColor(QColor(250, 225, 160));
  text->setShadowColor(QColor(255, 200, 100));
  text->setShadowOpacity(0.6);
  text->setShadowRadius(8);
  text->setShadowOffset({0, 0});
  root->addSublayer(text);
  auto snow = EmitterLayer::make();
  snow->setFrame(root->bounds());
  snow->setEmitterShape(EmitterShape::Line);
  // The line lies 10 points above the top edge and reaches 30 points past either side (-30 to
  // 670), so flakes come into view already falling and the sides are not left bare.
  snow->setEmitterPosition({320, 410});
  snow->setEmitterSize({700, 1});
  auto flake = EmitterCell::make();
  flake->name = "flake";
  flake->contents = glowDot();
  // The 20 pixel dot counts as 10 points at this scale, and the cell's own scale of 0.5 brings a
  // typical flake to about 5.
  flake->contentsScale = 2;
  flake->birthRate = 30;
  flake->lifetime = 14;
  flake->velocity = 30, flake->velocityRange = 10;
  flake->emissionLongitude = -M_PI / 2, flake->emissionRange = 0.4;
  flake->scale = 0.5, flake->scaleRange = 0.3;
  flake->alphaRange = 0.3;
  snow->setEmitterCells({flake});
  // A fixed seed, together with the virtual clock, keeps the snowfall repeatable.
  snow->setSeed(2024);
  root->addSublayer(snow);
  host.setRootLayer(root);
  // Runs 420 steps of 1/30 second, 14 seconds in all, which is one flake lifetime. At 30 points a
  // second a flake covers 420 points in that time, enough to get from y 410 past the bottom, so
  // the snow fills the whole height. The host is updated after each step to carry the scene along
  // with the clock.
  for (int i = 0; i < 14 * 30; ++i) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  return host.image();
}

// Page and cover both sit in the base layer, so its tilt turns them together, while the cover adds
// a rotation of its own. The stage's sublayer transform supplies the perspective for everything
// below it.
QImage card() {
  auto stage = Layer::make();
  stage->setFrame({0, 0, 600, 400});
  stage->setBackgroundColor(QColor(28, 36, 58));
  stage->setSublayerTransform(Transform3D::perspective(-1.0 / 900));
  auto base = TransformLayer::make();
  base->setBounds({0, 0, 180, 250});
  base->setPosition({330, 200});
  base->setTransform(Transform3D::rotation(-0.35, 0, 1, 0).rotated(0.08, 1, 0, 0));
  stage->addSublayer(base);
  auto page = Layer::make();
  page->setFrame(base->bounds());
  page->setBackgroundColor(QColor(252, 248, 238));
  page->setCornerRadius(4);
  page->setShadowOpacity(0.45);
  page->setShadowRadius(14);
  page->setShadowOffset({0, -10});
  auto photo = GradientLayer::make();
  photo->setFrame({25, 80, 130, 140});
  photo->setColors({QColor(20, 90, 60), QColor(120, 190, 230)});
  auto mask = ShapeLayer::make();
  // A mask is placed in the coordinates of the layer it masks, so its origin is (0, 0) and not the
  // photo's (25, 80). The star's outer radius of 68 just fits the 130 point width: the side tips
  // come to about 0.3 points from the edges.
  mask->setFrame(QRectF(0, 0, 130, 140));
  mask->setPath(starPath({65, 70}, 68, 30));
  photo->setMask(mask);
  auto words = TextLayer::make();
  words->setFrame({10, 25, 160, 40});
  words->setString("With love");
  words->setFontSize(22);
  words->setAlignmentMode(TextAlignment::Center);
  words->setForegroundColor(QColor(150, 40, 40));
  page->addSublayer(photo);
  page->addSublayer(words);
  base->addSublayer(page);
  auto cover = Layer::make();
  cover->setBounds(base->bounds());
  // Anchor and position together put the hinge at the middle of the card's left edge (125 is half
  // of 250), so the rotation opens the cover like a book.
  cover->setAnchorPoint({0, 0.5});
  cover->setPosition({0, 125});
  // Lifts the cover in front of the page, so that the two do not share one plane at the hinge.
  cover->setZPosition(1);
  cover->setTransform(Transform3D::rotation(-0.75, 0, 1, 0));  // half open, toward the viewer
  cover->setBackgroundColor(QColor(160, 30, 40));
  cover->setCornerRadius(4);
  cover->setBorderWidth(3);
  cover->setBorderColor(QColor(230, 190, 90));
  auto dash = ShapeLayer::make();
  dash->setFrame(cover->bounds());
  QPainterPath frame;
  frame.addRoundedRect(QRectF(14, 14, 152, 222), 8, 8);
  dash->setPath(frame);
  dash->setFillColor(Qt::transparent);
  dash->setStrokeColor(QColor(240, 210, 130));
  dash->setLineWidth(2);
  dash->setLineDashPattern({6, 4});
  cover->addSublayer(dash);
  base->addSublayer(cover);
  return renderImage(*stage, 2);
}

// Renders the same layer tree six times, moving the clock between pictures. They show 0, 0.3, 0.6,
// 0.9, 1.2 and 1.5 seconds of the 2.5 second animation.
QImage swing() {
  const int frames = 6;
  QImage strip(frames * 160 * 2, 200 * 2, QImage::Format_ARGB32_Premultiplied);
  strip.fill(QColor(245, 240, 230));
  auto root = Layer::make();
  root->setFrame({0, 0, 160, 200});
  auto bar = Layer::make();
  bar->setFrame({20, 185, 120, 6});
  bar->setBackgroundColor(QColor(120, 80, 50));
  root->addSublayer(bar);
  auto o = ornament(QColor(190, 30, 40));
  o->setPosition({80, 185});
  root->addSublayer(o);
  auto k = KeyframeAnimation::make("transform.rotation.z");
  k->values = {0.0, 0.6, -0.45, 0.3, -0.15, 0.0};
  k->calculationMode = CalculationMode::Cubic;
  k->duration = 2.5;
  o->addAnimation(k, "swing");
  QPainter p(&strip);
  for (int i = 0; i < frames; ++i) {
    // The swing exists in the animation alone, as the ornament's own transform is never set.
    // Drawing just the model values would give six identical pictures.
    const QImage img = renderImage(*root, 2, {.modelOnly = false});
    // The strip is measured in pixels: 160 points at 2x is 320 a picture.
    p.drawImage(i * 320, 0, img);
    RunLoop::advance(0.3);
  }
  return strip;
}

// One bulb carries the animation, and the replicator repeats it every 40 points, from x 20 to x
// 460. With a delay of 0.15 seconds, twelve copies span 1.8 seconds, exactly one twinkle there and
// back (2 x 0.9), so the row shows a whole cycle.
QImage lights() {
  auto root = Layer::make();
  root->setFrame({0, 0, 480, 80});
  root->setBackgroundColor(QColor(18, 40, 30));
  auto wire = ShapeLayer::make();
  wire->setFrame(root->bounds());
  QPainterPath w;
  w.moveTo(0, 50);
  w.lineTo(480, 50);
  wire->setPath(w);
  wire->setStrokeColor(QColor(40, 80, 50));
  wire->setLineWidth(3);
  wire->setFillColor(Qt::transparent);
  root->addSublayer(wire);
  auto row = ReplicatorLayer::make();
  row->setFrame(root->bounds());
  row->setInstanceCount(12);
  row->setInstanceTransform(Transform3D::translation(40, 0));
  row->setInstanceDelay(0.15);
  auto bulb = Layer::make();
  bulb->setBounds({0, 0, 16, 22});
  bulb->setPosition({20, 38});
  bulb->setCornerRadius(8);
  bulb->setBackgroundColor(QColor(255, 200, 80));
  bulb->setShadowColor(QColor(255, 190, 60));
  bulb->setShadowOpacity(1);
  bulb->setShadowRadius(8);
  bulb->setShadowOffset({0, 0});
  row->addSublayer(bulb);
  root->addSublayer(row);
  auto twinkle = BasicAnimation::make("opacity");
  twinkle->fromValue = 1.0;
  twinkle->toValue = 0.2;
  twinkle->duration = 0.9;
  twinkle->autoreverses = true;
  twinkle->repeatCount = INFINITY;
  twinkle->timingFunction = MediaTimingFunction::easeInEaseOut();
  bulb->addAnimation(twinkle, "twinkle");
  // The last copy lags by 11 x 0.15 = 1.65 seconds, so after 3 seconds the twinkle has reached all
  // of them.
  RunLoop::advance(3);
  return renderImage(*root, 2, {.modelOnly = false});
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("layerdemo-out");
  QDir().mkpath(dir);
  // Has to come before the scenes, which move time on themselves with RunLoop::advance. The fixed
  // date gives each run the same start.
  Clock::useVirtual(Date{1.7e9}, "UTC");
  bool ok = save(night(), dir, "night.png");
  // Using &= rather than && lets the remaining scenes be drawn after a failed save; the exit code
  // still reports the failure.
  ok &= save(card(), dir, "card.png");
  ok &= save(swing(), dir, "swing.png");
  ok &= save(lights(), dir, "lights.png");
  return ok ? 0 : 1;
}
