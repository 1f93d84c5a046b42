#include "morning/MorningStage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdint>

#include "components/PaperGrain.h"
#include "platform/layers/Backing.h"
#include "platform/layers/BlendOver.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Fonts.h"

namespace bk {

namespace {

QColor rgb(double r, double g, double b, double a = 1) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// A font's size as a text layer takes it: the one Fonts gave, which a fallback face may
// have made smaller than asked.
double layerSize(const QFont& font) { return font.pointSizeF() / 0.75; }

// The rounded face, or the semibold system font when it is missing.
QFont rounded(double size) { return Fonts::headingFace(size); }

// Widths measured as the text layers draw: one point of font size is one point.
double textWidth(const QFont& font, double size, const QString& text) {
  static QImage device = [] {
    QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
    i.setDotsPerMeterX(2835);
    i.setDotsPerMeterY(2835);
    return i;
  }();
  QFont f = font;
  f.setPointSizeF(size);
  return QFontMetricsF(f, &device).horizontalAdvance(text);
}

std::shared_ptr<BasicAnimation> basic(const char* path, LayerValue from, LayerValue to, double duration,
                                      std::optional<MediaTimingFunction> timing = std::nullopt) {
  auto a = BasicAnimation::make(path);
  a->fromValue = std::move(from);
  a->toValue = std::move(to);
  a->duration = duration;
  a->timingFunction = timing;
  return a;
}

std::shared_ptr<Layer> grain() {
  auto g = Layer::make();
  if (const QImage* image = PaperGrain::image()) {
    // The bitmap is a tile at scale 2: repeated every 128 points, like the card's paper.
    g->setBackgroundPattern(*image, QSizeF(PaperGrain::kTile, PaperGrain::kTile));
  }
  g->setCompositingFilter(BlendMode::Multiply);
  g->setOpacity(0.9);
  return g;
}

}  // namespace

const std::array<Firework, 4> MorningStage::sky{{
    {0.2, 0.74, 1.6, 2},
    {0.8, 0.8, 2.4, 3},
    {0.34, 0.9, 3.2, 3},
    {0.67, 0.88, 3.9, 2},
}};

const std::array<QColor, 5> MorningStage::palette{rgb(0.76, 0.23, 0.2), rgb(0.18, 0.49, 0.36), rgb(0.95, 0.72, 0.29),
                                                  rgb(1, 0.96, 0.86), QColor(Qt::white)};

const QColor MorningStage::nightColour = rgb(0.035, 0.06, 0.14, 0.8);

const QImage& MorningStage::glowDot() {
  static const QImage dot = [] {
    // The dot with its soft halo, drawn large and shrunk so the halo is a true blur.
    QImage big(80, 80, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
      QPainter p(&big);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      QRadialGradient halo(40, 40, 32);
      halo.setColorAt(0, QColor(255, 255, 255, 200));
      halo.setColorAt(0.5, QColor(255, 255, 255, 60));
      halo.setColorAt(1, QColor(255, 255, 255, 0));
      p.setBrush(halo);
      p.drawEllipse(QPointF(40, 40), 32, 32);
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(24, 24, 32, 32));
    }
    return big.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }();
  return dot;
}

QImage MorningStage::starryNight(QSize pixels) {
  // Clear, as large as the screen and written whole when the veil is flattened: taken in
  // large pages, its first writing faults once every 2 MB rather than every 4 KB.
  QImage sky = makeBacking(pixels);
  if (sky.isNull()) return sky;
  takeLargePages(sky);
  QPainter p(&sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The field of 1600 by 1000 filling the picture, its middle in the middle: the same
  // stars in the same places as the field stretched over the screen, drawn sharp.
  const double k = std::max(pixels.width() / 1600.0, pixels.height() / 1000.0);
  p.translate((pixels.width() - 1600 * k) / 2, (pixels.height() - 1000 * k) / 2);
  p.scale(k, k);
  std::uint64_t s = 25;
  auto draw = [&s] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(s >> 33) / 2147483647.0;
  };
  for (int i = 0; i < 170; ++i) {
    const double fx = draw(), fy = draw();
    const double r = 0.6 + 1.4 * draw();
    const double a = 0.35 + 0.5 * draw();
    p.setBrush(rgb(1, 0.98, 0.9, a));
    // The bitmap's y runs down; the sky is drawn y up, so a star's row is counted from the bottom.
    p.drawEllipse(QRectF(fx * 1600 - r, (1000 - fy * 1000) - r, 2 * r, 2 * r));
  }
  return sky;
}

std::vector<std::shared_ptr<EmitterCell>> MorningStage::flakes(double h) {
  auto cell = [&](const char* name, double rate, double velocity, double velocityRange, double range, double ax,
                  double scale, double alphaRange, double alpha) {
    auto c = EmitterCell::make();
    c->name = name;
    c->contents = glowDot();
    c->birthRate = rate;
    c->lifetime = h / velocity;
    c->velocity = velocity;
    c->velocityRange = velocityRange;
    c->emissionLongitude = -M_PI / 2;  // straight down
    c->emissionRange = range;
    c->xAcceleration = ax;
    c->scale = scale;
    c->scaleRange = 0.2;
    c->alphaRange = alphaRange;
    c->color = rgb(1, 1, 1, alpha);
    return c;
  };
  // The small flakes' lifetime is h / 34 and the large ones' h / 50, each its own velocity.
  return {cell("small", 14, 34, 14, 0.25, 3, 0.32, 0.3, 0.85), cell("large", 4, 52, 12, 0.2, -4, 0.6, 0, 0.9)};
}

std::vector<std::shared_ptr<EmitterCell>> MorningStage::sparks(const QColor& colour, double h) {
  auto coloured = EmitterCell::make();
  coloured->name = "coloured";
  coloured->contents = glowDot();
  coloured->color = colour;
  coloured->birthRate = 520;
  coloured->lifetime = 1.5;
  coloured->lifetimeRange = 0.4;
  coloured->velocity = 0.2 * h;
  coloured->velocityRange = 0.09 * h;
  coloured->yAcceleration = -0.1 * h;
  coloured->emissionRange = 2 * M_PI;
  coloured->scale = 0.5;
  coloured->scaleRange = 0.25;
  coloured->scaleSpeed = -0.2;
  coloured->alphaSpeed = -0.6;
  auto white = EmitterCell::make();
  white->name = "white";
  white->contents = glowDot();
  white->color = Qt::white;
  white->birthRate = 180;
  white->lifetime = 2.0;
  white->lifetimeRange = 0.5;
  white->velocity = 0.12 * h;
  white->velocityRange = 0.08 * h;
  white->yAcceleration = -0.07 * h;
  white->emissionRange = 2 * M_PI;
  white->scale = 0.4;
  white->scaleRange = 0.2;
  white->alphaSpeed = -0.45;
  return {coloured, white};
}

QString MorningStage::joinNames(const QStringList& names) {
  if (names.isEmpty()) return {};
  if (names.size() == 1) return names.front();
  return QStringList(names.begin(), names.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
         names.back();
}

double MorningStage::greetingSize(const QString& greeting, double w, double h) {
  double f = std::min(150.0, 0.16 * h);
  const QFont face = Fonts::script(f);
  const double width = textWidth(face, layerSize(face), greeting);
  if (width > 0.82 * w) f *= 0.82 * w / width;
  return f;
}

MorningStage::MorningStage() {
  Transaction::withoutActions([&] {
    veil_ = Layer::make();
    veil_->setBackgroundColor(nightColour);
    veil_->setContentsGravity(ContentsGravity::ResizeAspectFill);
    veil_->setOpacity(0);
    snowfall_ = EmitterLayer::make();
    snowfall_->setEmitterShape(EmitterShape::Line);
    snowfall_->setBirthRate(0);
    veil_->addSublayer(snowfall_);

    root_ = Layer::make();
    for (int i = 0; i < 4; ++i) {
      climbers_[i] = Layer::make();
      climbers_[i]->setContents(glowDot());
      climbers_[i]->setContentsScale(2);
      climbers_[i]->setOpacity(0);
      bursts_[i] = EmitterLayer::make();
      bursts_[i]->setEmitterShape(EmitterShape::Point);
      bursts_[i]->setRenderMode(EmitterRenderMode::Additive);
      bursts_[i]->setBirthRate(0);
      root_->addSublayer(climbers_[i]);
      root_->addSublayer(bursts_[i]);
    }
  });
  makeGreeting();
  makeEnvelope();
}

void MorningStage::makeGreeting() {
  Transaction::withoutActions([&] {
    greeting_ = Layer::make();
    greetingGlow_ = Layer::make();
    greetingText_ = TextLayer::make();
    namesLine_ = TextLayer::make();
    for (const auto& t : {greetingText_, namesLine_}) {
      t->setAlignmentMode(TextAlignment::Center);
      t->setTruncationMode(TruncationMode::End);
    }
    // The glow and words kept as one picture on a layer of their own: the greeting's settle
    // and fades change nothing it holds, so the picture is made once.
    greetingGlow_->setShouldRasterize(true);
    greetingGlow_->addSublayer(greetingText_);
    greeting_->addSublayer(greetingGlow_);
    for (const auto& t : {greeting_, std::shared_ptr<Layer>(namesLine_)}) {
      t->setOpacity(0);
      root_->addSublayer(t);
    }
  });
}

void MorningStage::makeEnvelope() {
  Transaction::withoutActions([&] {
    envelope_ = Layer::make();
    envelope_->setOpacity(0);
  });
  envelopeBack_ = envelopeCard_ = envelopeSeal_ = backGrain_ = pocketGrain_ = flapGrain_ = nullptr;
  envelopeLining_ = envelopePocket_ = envelopeFlap_ = pocketGrainMask_ = flapGrainMask_ = nullptr;
  sealNumber_ = addressLine_ = nullptr;
}

MorningStage::~MorningStage() = default;

// Veil ------------------------------------------------------------------------------------

void MorningStage::layOutVeil(QSizeF screen, double scale, bool starry, bool snow) {
  const double w = screen.width(), h = screen.height();
  Transaction::withoutActions([&] {
    veil_->setFrame(QRectF(0, 0, w, h));
    if (starry) {
      veil_->setBackgroundColor(nightColour);
      // At the screen's own pixels: the snow redraws the veil under it every frame, and a
      // picture laid pixel for pixel costs a fraction of one stretched there.
      veil_->setContents(starryNight((screen * scale).toSize()));
      veil_->setContentsScale(scale);
    } else {
      QColor clear = nightColour;
      clear.setAlphaF(0);
      veil_->setBackgroundColor(clear);
      veil_->setContents(QImage());
    }
    snowfall_->setFrame(QRectF(0, 0, w, h));
    snowfall_->setEmitterPosition(QPointF(0.5 * w, h + 10));
    snowfall_->setEmitterSize(QSizeF(1.1 * w, 1));
    snowfall_->setEmitterCells(flakes(h));
    snowfall_->setBirthRate(snow ? 1 : 0);
  });
}

void MorningStage::flattenVeilSky() {
  if (veil_->contents().isNull() || veil_->backgroundColor().alpha() == 0) return;
  // The stars laid over the night's colour once, to the bit as each frame lays them: the snow
  // redraws the veil under it every frame, and one picture is copied where a colour and a
  // picture over it would be laid in two passes. The colour as the painter lays it over a
  // clear pixel, then spread: filling the whole screen through the painter blends every pixel.
  QImage night(1, 1, QImage::Format_ARGB32_Premultiplied);
  night.fill(Qt::transparent);
  {
    QPainter g(&night);
    g.fillRect(night.rect(), veil_->backgroundColor());
  }
  const std::uint32_t under = night.pixel(0, 0);
  // The stars' own picture, taken from the layer so that it is laid over the night where it
  // lies: a screen-sized picture made anew costs far more to touch first than to fill.
  QImage sky = veil_->contents();
  QColor clear = nightColour;
  clear.setAlphaF(0);
  Transaction::withoutActions([&] {
    veil_->setContents(QImage());
    veil_->setBackgroundColor(clear);
  });
  if (sky.format() != QImage::Format_ARGB32_Premultiplied)
    sky = std::move(sky).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < sky.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(sky.scanLine(y));
    for (int x = 0; x < sky.width(); ++x) {
      std::uint32_t d = under;
      overPixel(d, row[x], 256);
      row[x] = d;
    }
  }
  Transaction::withoutActions([&] { veil_->setContents(sky); });
}

void MorningStage::stopSnow() {
  Transaction::withoutActions([&] { snowfall_->setBirthRate(0); });
}

// Greeting and fireworks --------------------------------------------------------------------

void MorningStage::layOutGreeting(QSizeF screen, double scale, const QString& greeting, const QString& names,
                                  bool still) {
  const double w = screen.width(), h = screen.height();
  screen_ = screen;
  Transaction::withoutActions([&] {
    root_->setFrame(QRectF(0, 0, w, h));
    const double f = greetingSize(greeting, w, h);
    const QFont script = Fonts::script(f);
    scale_ = scale;
    const QRectF box(0, 0, 0.9 * w, 1.5 * f);
    greetingText_->setString(greeting);
    greetingText_->setFont(script);
    greetingText_->setFontSize(layerSize(script));
    greetingText_->setContentsScale(scale);
    greetingText_->setForegroundColor(rgb(0.97, 0.86, 0.58));
    greetingText_->setFrame(box);
    greetingGlow_->setFrame(box);
    greetingGlow_->setShadowColor(rgb(1, 0.8, 0.4));
    greetingGlow_->setShadowOpacity(0.45);
    greetingGlow_->setShadowRadius(14);
    greetingGlow_->setShadowOffset(QPointF(0, 0));
    // Made at the size it comes to rest at: the settle scales the one picture.
    greetingGlow_->setRasterizationScale(scale);
    greeting_->removeAllAnimations();
    greeting_->setBounds(box);
    // Its top left corner on whole device pixels: at rest its kept picture is laid as it
    // is, not resampled every frame it is drawn.
    const auto whole = [&](double v) { return std::round(v * scale) / scale; };
    const double left = whole(0.05 * w), top = whole(0.55 * h + 0.95 * f);
    greeting_->setPosition(QPointF(left + 0.45 * w, top - 0.75 * f));
    greeting_->setTransform(Transform3D::identity());
    greeting_->setOpacity(still ? 1 : 0);

    const double n = namesSize(f);
    const QFont face = rounded(n);
    namesLine_->removeAllAnimations();
    namesLine_->setString(names);
    namesLine_->setFont(face);
    namesLine_->setFontSize(layerSize(face));
    namesLine_->setContentsScale(scale);
    namesLine_->setForegroundColor(rgb(1, 0.97, 0.9, 0.9));
    namesLine_->setBounds(QRectF(0, 0, 0.9 * w, 1.6 * n));
    namesLine_->setPosition(QPointF(0.5 * w, 0.55 * h - 0.55 * f));
    namesLine_->setOpacity(still ? 1 : 0);

    for (int i = 0; i < 4; ++i) {
      const QPointF at(sky[i].across * w, sky[i].up * h);
      climbers_[i]->removeAllAnimations();
      climbers_[i]->setBounds(QRectF(0, 0, 10, 10));
      climbers_[i]->setPosition(at);
      climbers_[i]->setOpacity(0);
      bursts_[i]->setFrame(QRectF(0, 0, w, h));
      bursts_[i]->setEmitterPosition(at);
      bursts_[i]->setEmitterCells(sparks(palette[sky[i].colour], h));
      bursts_[i]->setBirthRate(0);
    }
  });
}

// Drawn onto a single pixel: what is kept is the layers' own pictures, made on the way.
static void drawAhead(const Layer& layer, double scale) {
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  pixel.fill(Qt::transparent);
  QPainter painter(&pixel);
  renderLayer(layer, painter, scale, layer.bounds().height());
}

void MorningStage::drawGreetingWords() { drawAhead(*greetingText_, scale_); }

void MorningStage::drawGreetingGlow() { drawAhead(*greetingGlow_, scale_); }

void MorningStage::greet() {
  greeting_->addAnimation(basic("transform.scale", 1.04, 1.0, 1.6, MediaTimingFunction::easeOut()), "settle");
  Transaction::animate(
      1.4, [&] { greeting_->setOpacity(1); }, MediaTimingFunction::easeOut());
}

void MorningStage::showNames() {
  Transaction::animate(1.0, [&] { namesLine_->setOpacity(1); });
}

void MorningStage::fadeTexts(double seconds) {
  Transaction::animate(seconds, [&] {
    greeting_->setOpacity(0);
    namesLine_->setOpacity(0);
  });
}

void MorningStage::dropGreeting() {
  Transaction::withoutActions([&] {
    greeting_->removeFromSuperlayer();
    namesLine_->removeFromSuperlayer();
  });
  makeGreeting();
}

void MorningStage::climb(int i) {
  const auto& c = climbers_[i];
  const double y = c->position().y();
  const double H = screen_.height();
  c->addAnimation(basic("position.y", y - 0.35 * H, y, 0.6, MediaTimingFunction::easeOut()), "rise");
  c->addAnimation(KeyframeAnimation::make("opacity", {0.0, 0.8, 0.8, 0.0}, {0, 0.15, 0.85, 1}, 0.6, std::nullopt),
                  "show");
}

void MorningStage::burstOpen(int i) {
  Transaction::withoutActions([&] { bursts_[i]->setBirthRate(1); });
}

void MorningStage::burstShut(int i) {
  Transaction::withoutActions([&] { bursts_[i]->setBirthRate(0); });
}

void MorningStage::shutBursts() {
  for (int i = 0; i < 4; ++i) burstShut(i);
}

// Envelope -------------------------------------------------------------------------------

void MorningStage::buildEnvelope(double W, QPointF centre, const CardInfo& card, const QImage& cover) {
  const double H = 0.8 * W;
  envelopeHeight_ = H;
  Transaction::withoutActions([&] {
    if (!envelope_->superlayer()) {
      envelopeBack_ = Layer::make();
      envelopeLining_ = ShapeLayer::make();
      envelopeCard_ = Layer::make();
      envelopePocket_ = ShapeLayer::make();
      envelopeFlap_ = ShapeLayer::make();
      envelopeSeal_ = Layer::make();
      sealNumber_ = TextLayer::make();
      addressLine_ = TextLayer::make();
      backGrain_ = grain();
      pocketGrain_ = grain();
      flapGrain_ = grain();
      pocketGrainMask_ = ShapeLayer::make();
      flapGrainMask_ = ShapeLayer::make();
      pocketGrain_->setMask(pocketGrainMask_);
      flapGrain_->setMask(flapGrainMask_);
      envelopeBack_->addSublayer(backGrain_);
      envelopePocket_->addSublayer(pocketGrain_);
      envelopeFlap_->addSublayer(flapGrain_);
      envelopeSeal_->addSublayer(sealNumber_);
      const std::shared_ptr<Layer> parts[] = {envelopeBack_, envelopeLining_, envelopeCard_, envelopePocket_,
                                              envelopeFlap_, envelopeSeal_,   addressLine_};
      for (const auto& l : parts) envelope_->addSublayer(l);
      root_->addSublayer(envelope_);
    }
    const QRectF bounds(0, 0, W, H);
    envelope_->setBounds(bounds);
    envelope_->setPosition(centre);
    envelope_->setShadowColor(rgb(0.02, 0.03, 0.08));
    envelope_->setShadowOpacity(0.55);
    envelope_->setShadowRadius(28);
    envelope_->setShadowOffset(QPointF(0, -14));
    // The envelope's outline casts the shadow: nothing inside it changes the shadow's shape,
    // so it is not worked out again while the flap and the card move.
    QPainterPath outline;
    outline.addRoundedRect(bounds, 8, 8);
    envelope_->setShadowPath(outline);
    envelope_->setShouldRasterize(false);

    envelopeBack_->setFrame(bounds);
    envelopeBack_->setBackgroundColor(rgb(0.93, 0.88, 0.77));
    envelopeBack_->setCornerRadius(8);
    envelopeBack_->setMasksToBounds(true);
    envelopeBack_->setZPosition(0);
    backGrain_->setFrame(bounds);

    QPainterPath lining;
    lining.moveTo(0.06 * W, H);
    lining.lineTo(0.94 * W, H);
    lining.lineTo(0.5 * W, 1.29 * H);
    lining.closeSubpath();
    envelopeLining_->removeAllAnimations();
    envelopeLining_->setPath(lining);
    envelopeLining_->setAnchorPoint(QPointF(0.5, 1));
    envelopeLining_->setBounds(bounds);
    envelopeLining_->setPosition(QPointF(0.5 * W, H));
    envelopeLining_->setTransform(Transform3D::identity());
    envelopeLining_->setFillColor(rgb(0.6, 0.17, 0.16));
    envelopeLining_->setZPosition(0.6);
    envelopeLining_->setOpacity(0);

    const double ch = 0.88 * H, cw = ch / 1.4;
    envelopeCard_->removeAllAnimations();
    envelopeCard_->setBounds(QRectF(0, 0, cw, ch));
    envelopeCard_->setPosition(QPointF(0.5 * W, 0.5 * H));
    envelopeCard_->setBackgroundColor(rgb(1, 0.99, 0.965));
    envelopeCard_->setCornerRadius(8);
    envelopeCard_->setMasksToBounds(true);
    envelopeCard_->setZPosition(1);
    envelopeCard_->setOpacity(1);
    envelopeCard_->setContents(cover);
    envelopeCard_->setContentsGravity(ContentsGravity::ResizeAspectFill);

    addressLine_->setString(card.to.isEmpty() ? QString() : QStringLiteral("To ") + card.to);
    const QFont script = Fonts::script(0.075 * W);
    addressLine_->setFont(script);
    addressLine_->setFontSize(layerSize(script));
    addressLine_->setAlignmentMode(TextAlignment::Center);
    addressLine_->setForegroundColor(rgb(0.36, 0.24, 0.17));
    addressLine_->setContentsScale(2);
    addressLine_->setFrame(QRectF(0, 0.08 * H, W, 0.11 * W));
    addressLine_->setZPosition(2.5);

    QPainterPath pocket;
    pocket.moveTo(0, 0);
    pocket.lineTo(W, 0);
    pocket.lineTo(W, 0.64 * H);
    pocket.lineTo(0.5 * W, 0.3 * H);
    pocket.lineTo(0, 0.64 * H);
    pocket.closeSubpath();
    envelopePocket_->setFrame(bounds);
    envelopePocket_->setPath(pocket);
    envelopePocket_->setFillColor(rgb(0.96, 0.92, 0.83));
    envelopePocket_->setZPosition(2);
    envelopePocket_->setShadowColor(Qt::black);
    envelopePocket_->setShadowOpacity(0.12);
    envelopePocket_->setShadowRadius(2);
    envelopePocket_->setShadowOffset(QPointF(0, 1));
    envelopePocket_->setShadowPath(pocket);
    pocketGrain_->setFrame(bounds);
    pocketGrainMask_->setFrame(bounds);
    pocketGrainMask_->setPath(pocket);

    QPainterPath flap;
    flap.moveTo(0, H);
    flap.lineTo(W, H);
    flap.quadTo(0.6 * W, 0.42 * H, 0.5 * W, 0.36 * H);
    flap.quadTo(0.4 * W, 0.42 * H, 0, H);
    flap.closeSubpath();
    envelopeFlap_->removeAllAnimations();
    envelopeFlap_->setPath(flap);
    envelopeFlap_->setAnchorPoint(QPointF(0.5, 1));
    envelopeFlap_->setBounds(bounds);
    envelopeFlap_->setPosition(QPointF(0.5 * W, H));
    envelopeFlap_->setFillColor(rgb(0.94, 0.89, 0.77));
    envelopeFlap_->setZPosition(3);
    envelopeFlap_->setShadowColor(Qt::black);
    envelopeFlap_->setShadowOpacity(0.16);
    envelopeFlap_->setShadowRadius(2.5);
    envelopeFlap_->setShadowOffset(QPointF(0, -1.5));
    envelopeFlap_->setShadowPath(flap);  // the fold squashes the outline, never the grain, into it
    envelopeFlap_->setTransform(Transform3D::identity());
    flapGrain_->setFrame(bounds);
    flapGrainMask_->setFrame(bounds);
    flapGrainMask_->setPath(flap);

    const double s = 0.13 * W;
    envelopeSeal_->removeAllAnimations();
    envelopeSeal_->setBounds(QRectF(0, 0, s, s));
    envelopeSeal_->setPosition(QPointF(0.5 * W, 0.4 * H));
    envelopeSeal_->setCornerRadius(0.5 * s);
    envelopeSeal_->setBackgroundColor(rgb(0.7, 0.25, 0.22));
    envelopeSeal_->setZPosition(4);
    envelopeSeal_->setOpacity(1);
    envelopeSeal_->setTransform(Transform3D::identity());
    const QFont face = rounded(0.42 * s);
    sealNumber_->setString(QStringLiteral("25"));
    sealNumber_->setFont(face);
    sealNumber_->setFontSize(layerSize(face));
    sealNumber_->setAlignmentMode(TextAlignment::Center);
    sealNumber_->setForegroundColor(rgb(0.95, 0.79, 0.44));
    sealNumber_->setContentsScale(2);
    sealNumber_->setFrame(QRectF(0, 0.24 * s, s, 0.6 * s));

    envelope_->setOpacity(0);
  });
}

void MorningStage::envelopeIn() {
  const double H = envelopeHeight_;
  envelope_->addAnimation(basic("transform.translation.y", -0.45 * H, 0.0, 1.5, MediaTimingFunction(0.2, 0.8, 0.2, 1)),
                          "rise");
  envelope_->addAnimation(basic("opacity", 0.0, 1.0, 1.0), "show");
  Transaction::withoutActions([&] {
    envelope_->setOpacity(1);
    // Nothing inside the envelope moves while it rises: it is drawn once, grain, shadows and
    // all, and that picture is laid at each step; its parts are drawn again once the seal breaks.
    envelope_->setRasterizationScale(scale_);
    envelope_->setShouldRasterize(true);
  });
}

void MorningStage::breakSeal() {
  Transaction::withoutActions([&] { envelope_->setShouldRasterize(false); });
  auto group = AnimationGroup::make();
  group->duration = 0.45;
  group->animations = {KeyframeAnimation::make("transform.scale", {1.0, 1.15, 0.85}, {0, 0.35, 1}, 0, std::nullopt),
                       basic("opacity", 1.0, 0.0, 0)};
  envelopeSeal_->addAnimation(group, "break");
  Transaction::withoutActions([&] { envelopeSeal_->setOpacity(0); });
}

void MorningStage::openFlap() {
  envelopeFlap_->addAnimation(basic("transform.scale.y", 1.0, -0.55, 0.9, MediaTimingFunction(0.45, 0, 0.25, 1)),
                              "fold");
  Transaction::withoutActions([&] { envelopeFlap_->setTransform(Transform3D::scale(1, -0.55, 1)); });
}

void MorningStage::flapBehind() {
  envelopeLining_->addAnimation(basic("transform.scale.y", 0.0, 1.0, 0.48, MediaTimingFunction(0.2, 0.6, 0.25, 1)),
                                "open");
  Transaction::withoutActions([&] {
    envelopeFlap_->setZPosition(0.5);
    envelopeLining_->setOpacity(1);
  });
}

void MorningStage::cardRises() {
  const double y = envelopeCard_->position().y();
  const double to = y + 0.75 * envelopeHeight_;
  envelopeCard_->addAnimation(basic("position.y", y, to, 1.4, MediaTimingFunction(0.33, 0, 0.15, 1)), "slide");
  Transaction::withoutActions([&] { envelopeCard_->setPosition(QPointF(envelopeCard_->position().x(), to)); });
}

void MorningStage::envelopeAway(double scale) {
  auto group = AnimationGroup::make();
  group->duration = awaySeconds;
  group->timingFunction = MediaTimingFunction::easeIn();
  group->animations = {basic("transform.translation.y", 0.0, -1.2 * envelopeHeight_, 0), basic("opacity", 1.0, 0.0, 0)};
  envelope_->addAnimation(group, "away");
  Transaction::withoutActions([&] {
    envelope_->setOpacity(0);
    envelope_->setAllowsGroupOpacity(true);
    envelope_->setRasterizationScale(scale);
    envelope_->setShouldRasterize(true);
    envelopeCard_->setOpacity(0);
  });
}

void MorningStage::dropEnvelope() {
  Transaction::withoutActions([&] { envelope_->removeFromSuperlayer(); });
  makeEnvelope();
}

}  // namespace bk
