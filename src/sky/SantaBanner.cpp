/*
 * Chooses the words for a towed banner and builds it from layers: cords, cloth, edge lines and
 * lettering. The lettering is drawn once as a picture and cut into upright slices, which bob one
 * by one so that the words seem to bend with the cloth. Cloth, edges and slices use the same wave
 * and the same loop length, so they must be changed together. A layout replaces the earlier paths,
 * slices and animations and shows the banner, which starts out hidden.
 */
#include "sky/SantaBanner.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

const QColor kCloth = QColor::fromRgbF(0.976f, 0.945f, 0.882f);
const QColor kEdges = QColor::fromRgbF(0.81f, 0.63f, 0.27f);
const QColor kCords = QColor::fromRgbF(0.47f, 0.33f, 0.16f);
const QColor kInk = QColor::fromRgbF(0.66f, 0.16f, 0.15f);
constexpr double kFlow = 1.1;  // seconds of one ripple

// How far the cloth at `x` stands off its rest line in ripple frame `phase`: nothing at
// the tied right end, most at the free left end.
double ripple(double x, double length, double amplitude, double phase) {
  // The clamp also keeps the base of the power below from going negative, which would give no
  // number for an exponent of 1.3.
  const double w = std::clamp((length - x) / length, 0.0, 1.0);
  // About 1.15 waves lie along the cloth. Halfway along, the swing has grown to about 0.41 of the
  // amplitude.
  return amplitude * std::pow(w, 1.3) * std::sin(2 * M_PI * 1.15 * w - phase);
}

// Every loop made here lasts kFlow, which keeps cloth, edges and lettering in step.
std::shared_ptr<KeyframeAnimation> flow(std::string keyPath, std::vector<LayerValue> values) {
  auto a = KeyframeAnimation::make(std::move(keyPath));
  a->values = std::move(values);
  a->duration = kFlow;
  a->repeatCount = std::numeric_limits<double>::infinity();
  a->calculationMode = CalculationMode::Linear;
  return a;
}

}  // namespace

SantaBanner::SantaBanner()
    : banner(Layer::make()),
      ribbon(ShapeLayer::make()),
      ribbonEdges(ShapeLayer::make()),
      cords(ShapeLayer::make()),
      words(Layer::make()) {
  banner->setHidden(true);
  ribbon->setFillColor(kCloth);
  ribbon->setStrokeColor(Qt::transparent);
  ribbonEdges->setFillColor(Qt::transparent);
  ribbonEdges->setStrokeColor(kEdges);
  cords->setFillColor(Qt::transparent);
  cords->setStrokeColor(kCords);
  // Stacks the cords lowest, then the cloth, its edge lines and the words.
  for (const auto& layer : {std::static_pointer_cast<Layer>(cords), std::static_pointer_cast<Layer>(ribbon),
                            std::static_pointer_cast<Layer>(ribbonEdges), words})
    banner->addSublayer(layer);
}

QString SantaBanner::merryChristmas(const QString& household) {
  const QString name = household.trimmed();
  return name.isEmpty() ? QStringLiteral("Merry Christmas") : QStringLiteral("Merry Christmas, ") + name;
}

// Picks the line by the calendar day in the clock's zone. The two feast days are settled first,
// then the countdown from October on; 26 December to the end of September gets the general
// greeting. The countdown leaves out the household's name.
QString SantaBanner::bannerLine(Date date, const QString& household) {
  const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date.seconds * 1000)), Clock::zone()).date();
  const QString name = household.trimmed();
  const QString tail = name.isEmpty() ? QString() : QStringLiteral(", ") + name;
  if (day.month() == 12 && day.day() == 24) return QStringLiteral("Merry Christmas Eve") + tail;
  if (day.month() == 12 && day.day() == 25) return merryChristmas(household);
  if (day.month() >= 10 && !(day.month() == 12 && day.day() > 25)) {
    // 1 October gives 85 days. The latest day to get here, 23 December, gives 2, so the plural
    // holds.
    const qint64 n = std::max<qint64>(2, day.daysTo(QDate(day.year(), 12, 25)));
    return QString::number(n) + QStringLiteral(" days till Christmas");
  }
  return QStringLiteral("Happy holidays") + tail;
}

QString SantaBanner::line(const AdventStore& store) {
  const QString household = AdventStore::household(store.lastName());
  // While the morning plays, the Christmas greeting is used whatever the date.
  return store.morningPlaying() ? merryChristmas(household) : bannerLine(Clock::now(), household);
}

// Measures in points and makes an image of `scale` pixels to the point, so a caller divides the
// image's size by the same scale to lay it out. Gives nothing for empty text or if the image
// cannot be made.
std::optional<QImage> SantaBanner::picture(const QString& text, const QFont& font, const QColor& colour, double scale) {
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text);
  const double pad = std::ceil(0.25 * font.pointSizeF());
  const double width = std::ceil(2 * pad + w), height = std::ceil(metrics.ascent() + metrics.descent() + pad);
  // Sizes that are not finite must be turned away before they are converted to int below.
  if (text.isEmpty() || width <= 0 || height <= 0 || !std::isfinite(width) || !std::isfinite(height)) return {};
  QImage image(int(width * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::TextAntialiasing);
  // From here on the drawing is in points, like the measurements above.
  g.scale(scale, scale);
  g.setFont(font);
  g.setPen(colour);
  // The baseline stands descent + half the pad above the bottom edge.
  g.drawText(QPointF(pad, height - (metrics.descent() + 0.5 * pad)), text);
  return image;
}

void SantaBanner::stop() {
  for (const auto& layer : {banner, std::static_pointer_cast<Layer>(ribbon),
                            std::static_pointer_cast<Layer>(ribbonEdges), std::static_pointer_cast<Layer>(cords)})
    layer->removeAllAnimations();
  // The slices have their own animations, so clearing those of the layer that holds them would not
  // stop them.
  for (const auto& slice : words->sublayers()) slice->removeAllAnimations();
}

// Sizes the cloth to the words, sets its first ripple frame and, unless `still`, adds the loops.
// Returns the length to allow for the banner.
double SantaBanner::layout(const QString& text, double unit, double sharpness, bool still, bool flipped,
                           double widest) {
  banner->removeAllAnimations();
  banner->setHidden(false);
  // Text and cloth stop shrinking at 1: a unit of 0.5 would give 0.575. The distances to the
  // sleigh go by `unit` alone and keep shrinking.
  const double k = std::max(1.0, 1.15 * unit);
  const QFont font = Fonts::script(15 * k);
  const QFontMetricsF metrics(font);
  // A long name is cut short rather than towing a banner wider than the screen.
  const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(10.0, widest));
  const double tw = metrics.horizontalAdvance(shown);
  const double th = metrics.height();
  const double W = std::ceil(tw) + 40 * k, H = 22 * k, A = 3.2 * k;
  // A still banner has one frame, which also keeps the divisions by N sound.
  const int N = still ? 1 : kRippleFrames;

  banner->setBounds(QRectF(0, 0, W, H));
  // Anchored at the middle of its right end, so the flutter below turns the banner about the end
  // that is tied.
  banner->setAnchorPoint(QPointF(1, 0.5));
  banner->setPosition(QPointF(-12 * unit, 39 * unit));

  // Goes along one long edge from right to left, in to a notch 9 k deep at half height, and back
  // along the other edge. The notch rides the same ripple, so the swallowtail moves as one with
  // the edges.
  auto cloth = [&](int j) {
    const double phase = j * 2 * M_PI / N;
    QPainterPath p(QPointF(W, 0));
    for (int i = 24; i >= 0; --i) p.lineTo(i * W / 24, ripple(i * W / 24, W, A, phase));
    p.lineTo(9 * k, H / 2 + ripple(9 * k, W, A, phase));
    for (int i = 0; i <= 24; ++i) p.lineTo(i * W / 24, H + ripple(i * W / 24, W, A, phase));
    p.closeSubpath();
    return p;
  };
  auto edges = [&](int j) {
    const double phase = j * 2 * M_PI / N;
    QPainterPath p;
    // Two lines, 2.6 k in from the long edges, starting 7.2 k from the free end.
    for (double y : {2.6 * k, H - 2.6 * k}) {
      for (int i = 0; i <= 24; ++i) {
        const double x = 7.2 * k + i * (W - 7.2 * k) / 24;
        const QPointF at(x, y + ripple(x, W, A, phase));
        i == 0 ? p.moveTo(at) : p.lineTo(at);
      }
    }
    return p;
  };
  for (const auto& layer : {ribbon, ribbonEdges}) {
    layer->removeAllAnimations();
    layer->setFrame(banner->bounds());
  }
  ribbon->setPath(cloth(0));
  ribbonEdges->setPath(edges(0));
  ribbonEdges->setLineWidth(std::max(0.6, 0.9 * k));
  if (!still) {
    std::vector<LayerValue> clothFrames, edgeFrames;
    // The last frame repeats frame 0 through the remainder, so the loop closes without a jump.
    for (int j = 0; j <= N; ++j) {
      clothFrames.emplace_back(cloth(j % N));
      edgeFrames.emplace_back(edges(j % N));
    }
    ribbon->addAnimation(flow("path", std::move(clothFrames)), "flow");
    ribbonEdges->addAnimation(flow("path", std::move(edgeFrames)), "flow");
  }

  cords->setFrame(banner->bounds());
  QPainterPath tow;
  // The cords meet 26 units beyond the cloth. As the cloth ends at -12 units, that is 14 units
  // right of the parent's origin. They need no ripple, since the cloth is at rest where they join
  // it.
  const QPointF tie(W + 26 * unit, H / 2);
  tow.moveTo(W, 1.5 * k);
  tow.lineTo(tie);
  tow.moveTo(W, H - 1.5 * k);
  tow.lineTo(tie);
  cords->setPath(tow);
  cords->setLineWidth(std::max(0.6, 0.8 * k));

  // Old slices go first, so text that yields no picture leaves the banner blank and not with its
  // former words.
  words->setSublayers({});
  words->setContentsScale(sharpness);
  words->setFrame(QRectF(9 * k, (H - th) / 2, W - 9 * k, th));
  words->setTransform(flipped ? Transform3D::scale(-1, 1, 1) : Transform3D());
  if (const auto image = picture(shown, font, kInk, sharpness)) {
    const double pw = image->width() / sharpness, ph = image->height() / sharpness;
    const double ww = words->bounds().width(), wh = words->bounds().height();
    // Slices are about 5 k wide, and at least 10: a picture 200 wide at k = 1 is cut into 40.
    const int count = still ? 1 : std::max(10, int(pw / (5 * k)));
    std::vector<std::shared_ptr<Layer>> slices;
    for (int j = 0; j < count; ++j) {
      auto slice = Layer::make();
      slice->setContents(*image);
      slice->setContentsScale(sharpness);
      // The part of the picture shown, as fractions: slice 3 of 40 shows from 0.075 to 0.1 of the
      // width.
      slice->setContentsRect(QRectF(double(j) / count, 0, 1.0 / count, 1));
      // Centres the whole picture in the words' frame. The extra 0.5 of width makes neighbours
      // overlap, which hides seams between them.
      slice->setFrame(QRectF(j * pw / count + (ww - pw) / 2, (wh - ph) / 2, pw / count + 0.5, ph));
      if (!still) {
        double c = slice->frame().x() + pw / count / 2;
        // The mirrored words put this slice on the other side, so the wave is taken from where it
        // is seen.
        if (flipped) c = ww - c;
        // The 9 k turns a place in the words into a place on the cloth. From there the sum is the
        // one in ripple, written out, so a change to either must be made in both.
        const double w = std::clamp((W - (c + 9 * k)) / W, 0.0, 1.0);
        std::vector<LayerValue> ys;
        for (int f = 0; f <= N; ++f)
          ys.emplace_back(slice->position().y() +
                          A * std::pow(w, 1.3) * std::sin(2 * M_PI * 1.15 * w - f * 2 * M_PI / N));
        slice->addAnimation(flow("position.y", std::move(ys)), "flow");
      }
      slices.push_back(std::move(slice));
    }
    words->setSublayers(std::move(slices));
  }
  if (!still) {
    auto flutter = BasicAnimation::make("transform.rotation.z");
    flutter->fromValue = -0.035;
    flutter->toValue = 0.03;
    // One way takes 1.6 seconds, so a full swing takes 3.2 and drifts against the 1.1 seconds of
    // the ripple.
    flutter->duration = 1.6;
    flutter->autoreverses = true;
    flutter->repeatCount = std::numeric_limits<double>::infinity();
    flutter->timingFunction = MediaTimingFunction::easeInEaseOut();
    banner->addAnimation(flutter, "flutter");
  }
  // With words 100 wide at k = 1 the cloth is 140 long and the result is 180.
  return W + 40 * k;
}

}  // namespace bk
