/*
 * Simulates and draws a layer of short-lived particles born from a set of cells. `prepare()` hands
 * the presentation's current values to `advance()`, which drops dead particles, adds the births
 * due since the last call and works out the boxes to repaint; `drawContent()` then paints what is
 * in `particles_`. Particles are not stepped from frame to frame: each keeps its starting values
 * and time of birth, and place, size and colour are computed from its age. The simulation lives in
 * the model layer, so changes of birth rate first bring it up to date through `settle()`. Tinted
 * pictures and turned, scaled sprites are kept between frames.
 */
#include "platform/layers/EmitterLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/OneThreadPaint.h"

namespace bk {

namespace {
// Births beyond this are dropped, not put off: `advance()` has already taken them out of `owed_`
// when it meets the limit.
constexpr std::size_t kMaxParticles = 20000;
// Beyond so many particles their boxes are not told one by one: one box around them all.
constexpr std::size_t kMostBoxes = 512;
}  // namespace

void EmitterLayer::setEmitterCells(std::vector<std::shared_ptr<EmitterCell>> cells) {
  cells_ = std::move(cells);
  // `owed_` runs parallel to `cells_` by index, so the fractions owed to the old cells mean
  // nothing for the new ones.
  owed_.assign(cells_.size(), 0);
  // Particles of cells that are gone go with them.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [&](const Particle& p) {
                                    // A particle holds a bare pointer to its cell and reads its
                                    // contents at every draw, so none may outlive the cell's place
                                    // in `cells_`. Only addresses are compared here; the old cells
                                    // may already be destroyed.
                                    return std::none_of(cells_.begin(), cells_.end(),
                                                        [&](auto& c) { return c.get() == p.cell; });
                                  }),
                   particles_.end());
  // Tints are keyed by cell address, which a new cell could take over from an old one.
  tints_.clear();
  changed();
}

// The first match wins where names repeat; null when there is none.
std::shared_ptr<EmitterCell> EmitterLayer::cellNamed(std::string_view name) const {
  for (auto& c : cells_)
    if (c->name == name) return c;
  return nullptr;
}

void EmitterLayer::setEmitterPosition(QPointF p) { assign(emitterPosition_, p, "emitterPosition"); }
void EmitterLayer::setEmitterSize(QSizeF s) { assign(emitterSize_, s, "emitterSize"); }
void EmitterLayer::setEmitterShape(EmitterShape s) { assign(shape_, s, "emitterShape"); }
void EmitterLayer::setEmitterMode(EmitterMode m) { assign(mode_, m, "emitterMode"); }
void EmitterLayer::setRenderMode(EmitterRenderMode m) { assign(renderMode_, m, "renderMode"); }
void EmitterLayer::setBirthRate(double r) {
  // The time up to now must be charged at the old rate. Set after half a second from 10 to 0
  // without this, the next `advance()` would find a rate of 0 and lose the 5 births due.
  if (r != birthRate_) settle();
  assign(birthRate_, r, "birthRate");
}
void EmitterLayer::setLifetime(double l) { assign(lifetime_, l, "lifetime"); }
void EmitterLayer::setVelocity(double v) { assign(velocity_, v, "velocity"); }
void EmitterLayer::setScale(double s) { assign(scale_, s, "scale"); }
void EmitterLayer::setSpin(double s) { assign(spin_, s, "spin"); }
void EmitterLayer::setSeed(std::uint32_t seed) {
  // Later births follow the new seed; particles already born keep the values they drew.
  random_.seed(seed);
  changed();
}

// Brings the simulation up to the present with the values now showing. A NaN `simulatedTo_` means
// it has not begun, so no births are due, and a presentation copy has no simulation to bring
// forward.
void EmitterLayer::settle() const {
  if (std::isnan(simulatedTo_) || isPresentation()) return;
  advance(static_cast<const EmitterLayer&>(*presentation()), localTime());
}

void EmitterLayer::prepare(const Layer& presentation, double layerTime) const {
  advance(static_cast<const EmitterLayer&>(presentation), layerTime);
}

// Copies the settings but not the particles, owed births or clock: those stay with the layer
// copied from. The cells themselves are shared, not cloned, and `into` must be an `EmitterLayer`.
void EmitterLayer::copyInto(Layer& into) const {
  Layer::copyInto(into);
  auto& o = static_cast<EmitterLayer&>(into);
  o.cells_ = cells_;
  o.emitterPosition_ = emitterPosition_;
  o.emitterSize_ = emitterSize_;
  o.shape_ = shape_;
  o.mode_ = mode_;
  o.renderMode_ = renderMode_;
  o.birthRate_ = birthRate_;
  o.lifetime_ = lifetime_;
  o.velocity_ = velocity_;
  o.scale_ = scale_;
  o.spin_ = spin_;
}

namespace {

// Gives a pointer into the cell so that one table serves both reading and writing; null for an
// unknown field. The colour is not a double, so the callers handle it before asking here.
double* cellField(EmitterCell& c, std::string_view f) {
  if (f == "birthRate") return &c.birthRate;
  if (f == "lifetime") return &c.lifetime;
  if (f == "velocity") return &c.velocity;
  if (f == "scale") return &c.scale;
  if (f == "scaleSpeed") return &c.scaleSpeed;
  if (f == "spin") return &c.spin;
  if (f == "alphaSpeed") return &c.alphaSpeed;
  if (f == "emissionLongitude") return &c.emissionLongitude;
  if (f == "emissionRange") return &c.emissionRange;
  if (f == "xAcceleration") return &c.xAcceleration;
  if (f == "yAcceleration") return &c.yAcceleration;
  return nullptr;
}

// "emitterCells.<name>.<field>" split into name and field.
bool splitCellPath(std::string_view k, std::string_view& name, std::string_view& field) {
  constexpr std::string_view prefix = "emitterCells.";
  if (k.substr(0, prefix.size()) != prefix) return false;
  k.remove_prefix(prefix.size());
  // Split at the last dot, so a cell's name may hold dots: "emitterCells.a.b.scale" gives "a.b"
  // and "scale". Both are views into `k` and last no longer than its text.
  const auto dot = k.rfind('.');
  if (dot == std::string_view::npos) return false;
  name = k.substr(0, dot), field = k.substr(dot + 1);
  return true;
}

}  // namespace

bool EmitterLayer::readKey(std::string_view k, LayerValue& out) const {
  std::string_view name, field;
  // A path of this form is answered here for good: an unknown cell or field gives false and is not
  // passed on to `Layer`.
  if (splitCellPath(k, name, field)) {
    auto c = cellNamed(name);
    if (!c) return false;
    if (field == "color") return out = c->color, true;
    double* f = cellField(*c, field);
    return f ? (out = *f, true) : false;
  }
  if (k == "emitterPosition")
    out = emitterPosition_;
  else if (k == "emitterSize")
    out = emitterSize_;
  else if (k == "birthRate")
    out = birthRate_;
  else if (k == "lifetime")
    out = lifetime_;
  else if (k == "velocity")
    out = velocity_;
  else if (k == "scale")
    out = scale_;
  else if (k == "spin")
    out = spin_;
  else
    return Layer::readKey(k, out);
  return true;
}

bool EmitterLayer::writeKey(std::string_view k, const LayerValue& v) {
  std::string_view name, field;
  if (splitCellPath(k, name, field)) {
    // Cells are shared with presentation copies; only the model changes them.
    auto c = isPresentation() ? nullptr : cellNamed(name);
    if (!c) return false;
    if (field == "color") return std::holds_alternative<QColor>(v) ? (c->color = std::get<QColor>(v), true) : false;
    double* f = cellField(*c, field);
    if (!f || !std::holds_alternative<double>(v)) return false;
    if (field == "birthRate" && *f != std::get<double>(v)) settle();
    *f = std::get<double>(v);
    return true;
  }
  // Key and value type must both match; a known key with a value of another type falls through to
  // `Layer::writeKey()`.
  if (auto p = std::get_if<QPointF>(&v); p && k == "emitterPosition") return emitterPosition_ = *p, true;
  if (auto s = std::get_if<QSizeF>(&v); s && k == "emitterSize") return emitterSize_ = *s, true;
  if (auto d = std::get_if<double>(&v)) {
    if (k == "birthRate") {
      if (!isPresentation() && *d != birthRate_) settle();
      return birthRate_ = *d, true;
    }
    if (k == "lifetime") return lifetime_ = *d, true;
    if (k == "velocity") return velocity_ = *d, true;
    if (k == "scale") return scale_ = *d, true;
    if (k == "spin") return spin_ = *d, true;
  }
  return Layer::writeKey(k, v);
}

// Adds one particle born at `at`, its cell's values multiplied by those of `p`. Each `uniform()`
// advances the shared generator, so a change in the number or order of draws changes what a given
// seed produces.
void EmitterLayer::birth(const EmitterLayer& p, const EmitterCell& c, double at, QPointF origin) const {
  auto range = [&](double v, double r) { return v + (uniform() * 2 - 1) * r; };
  Particle q{};
  q.cell = &c;
  q.born = at;
  q.life = std::max(0.0, range(c.lifetime, c.lifetimeRange) * p.lifetime_);
  // Nothing is added here, which is why `advance()` checks that the last particle is really the
  // one just asked for.
  if (q.life <= 0) return;
  // Where on the emitter's shape.
  const double w = p.emitterSize_.width(), h = p.emitterSize_.height();
  double x = origin.x(), y = origin.y();
  switch (p.shape_) {
    case EmitterShape::Point: break;
    case EmitterShape::Line:
      if (p.mode_ != EmitterMode::Points) x += (uniform() - 0.5) * w;
      break;
    case EmitterShape::Rectangle:
      if (p.mode_ == EmitterMode::Outline) {
        // One draw is walked around the four sides in turn. With w 4 and h 2 the way round is 12;
        // s = 5 lies past the first side, so x gains 2 and y gains 5 - 4 - 1 = 0, the middle of
        // the second.
        const double per = 2 * (w + h), s = uniform() * per;
        if (s < w)
          x += s - w / 2, y -= h / 2;
        else if (s < w + h)
          x += w / 2, y += s - w - h / 2;
        else if (s < 2 * w + h)
          x += w / 2 - (s - w - h), y += h / 2;
        else
          x -= w / 2, y += h / 2 - (s - 2 * w - h);
      } else if (p.mode_ != EmitterMode::Points) {
        x += (uniform() - 0.5) * w, y += (uniform() - 0.5) * h;
      }
      break;
    case EmitterShape::Circle: {
      // The width alone sets the radius. The square root below spreads births evenly over the
      // disc, since area grows with the radius squared: a quarter of them fall within half of it.
      const double r = w / 2, a = uniform() * 2 * M_PI;
      const double d = p.mode_ == EmitterMode::Outline  ? r
                       : p.mode_ == EmitterMode::Points ? 0
                                                        : r * std::sqrt(uniform());
      x += d * std::cos(a), y += d * std::sin(a);
      break;
    }
  }
  // `emissionRange` is the full spread, half to either side, unlike the other ranges, which reach
  // their whole amount both ways.
  const double angle = c.emissionLongitude + (uniform() - 0.5) * c.emissionRange;
  const double v = range(c.velocity, c.velocityRange) * p.velocity_;
  q.x = x, q.y = y;
  q.vx = v * std::cos(angle), q.vy = v * std::sin(angle);
  // Taken over at birth, so a later change to the cell's motion or colour leaves living particles
  // as they are.
  q.ax = c.xAcceleration, q.ay = c.yAcceleration;
  q.scale = range(c.scale, c.scaleRange) * p.scale_;
  q.scaleSpeed = c.scaleSpeed * p.scale_;
  q.rotation = 0;
  q.spin = range(c.spin, c.spinRange) * p.spin_;
  q.r = float(std::clamp(range(c.color.redF(), c.redRange), 0.0, 1.0));
  q.g = float(std::clamp(range(c.color.greenF(), c.greenRange), 0.0, 1.0));
  q.b = float(std::clamp(range(c.color.blueF(), c.blueRange), 0.0, 1.0));
  q.a = float(std::clamp(range(c.color.alphaF(), c.alphaRange), 0.0, 1.0));
  q.dr = float(c.redSpeed), q.dg = float(c.greenSpeed), q.db = float(c.blueSpeed), q.da = float(c.alphaSpeed);
  particles_.push_back(q);
}

void EmitterLayer::advance(const EmitterLayer& p, double t) const {
  // On the first call, or when time jumps back by more than 1, the clock restarts at `t` with no
  // births for the past. After a smaller step back `dt` is negative, and nothing is born until
  // time has caught up.
  if (std::isnan(simulatedTo_) || t < simulatedTo_ - 1) {
    simulatedTo_ = t;
    lastOrigin_ = p.emitterPosition_;
  }
  const double dt = t - simulatedTo_;
  if (dt > 0) {
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [&](const Particle& q) { return t - q.born >= q.life; }),
        particles_.end());
    if (owed_.size() != cells_.size()) owed_.assign(cells_.size(), 0);
    // With a longest life of 3, a pause from 0 to 100 is simulated from 97 on: at 10 births a unit
    // of time, 30 births and not 1000.
    double longest = 0;
    for (auto& c : cells_) longest = std::max(longest, (c->lifetime + c->lifetimeRange) * p.lifetime_);
    // After a long pause only births that could still be alive matter.
    const double start = std::max(simulatedTo_, t - longest);
    const double window = t - start;
    for (size_t i = 0; i < cells_.size(); ++i) {
      const EmitterCell& c = *cells_[i];
      const double rate = c.birthRate * p.birthRate_;
      if (rate <= 0 || window <= 0) continue;
      // The fraction left over is carried to the next call, so the rate holds whatever the frame
      // length. At rate 5 and steps of 0.25, each step adds 1.25: one birth in each of the first
      // three, two in the fourth.
      owed_[i] += rate * window;
      const int n = int(std::floor(owed_[i]));
      owed_[i] -= n;
      for (int j = 0; j < n && particles_.size() < kMaxParticles; ++j) {
        // Each birth falls at random within its own nth of the window, which keeps them spread out
        // and in order of age.
        const double at = start + window * (j + uniform()) / n;
        // Measured from `simulatedTo_`, not `start`, because the origin moved over the whole step.
        // A birth halfway through starts halfway between the two emitter positions, so a moving
        // emitter leaves an unbroken trail.
        const double f = (at - simulatedTo_) / dt;
        const QPointF origin = lastOrigin_ + (p.emitterPosition_ - lastOrigin_) * f;
        birth(p, c, at, origin);
        // A birth early in a long step may be over by `t` already.
        if (!particles_.empty() && particles_.back().born == at && t - at >= particles_.back().life)
          particles_.pop_back();
      }
    }
    // Set only after the loop, which still needs the previous time and origin.
    simulatedTo_ = t;
    lastOrigin_ = p.emitterPosition_;
  }
  if (t == extentAt_) return;
  extentAt_ = t;
  // Where the particles that draw are now, for repainting: one faded out or shrunk away
  // before its lifetime ends draws nothing (see drawContent) and needs no repaint where it
  // drifts on. A trail's oldest sparkles, sunk furthest behind, are often so.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  particleBoxes_.clear();
  boxesTold_ = particles_.size() <= kMostBoxes;
  for (const auto& q : particles_) {
    const double age = t - q.born;
    const double s = q.scale + q.scaleSpeed * age;
    // The limits must agree with those in `drawContent()`, or a particle could be drawn outside
    // the boxes told.
    if (std::clamp(q.a + q.da * float(age), 0.f, 1.f) <= 0.002f || s <= 0) continue;
    const double x = q.x + q.vx * age + 0.5 * q.ax * age * age;
    const double y = q.y + q.vy * age + 0.5 * q.ay * age * age;
    // Three quarters of the longer side covers half the diagonal at any turn, about 0.71 of the
    // side for a square. A 32-pixel square at scale 1 and contents scale 2 gets 0.75 * 16 + 1 =
    // 13, against 11.3 needed.
    const double r =
        0.75 * s * std::max(q.cell->contents.width(), q.cell->contents.height()) / q.cell->contentsScale + 1;
    x0 = std::min(x0, x - r), y0 = std::min(y0, y - r), x1 = std::max(x1, x + r), y1 = std::max(y1, y + r);
    if (boxesTold_) particleBoxes_.emplace_back(x - r, y - r, 2 * r, 2 * r);
  }
  // With nothing to draw the bounds are still inside out, and the extent is empty.
  particleExtent_ = x1 < x0 ? QRectF() : QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF EmitterLayer::contentExtent(const Layer&) const { return particleExtent_; }

// The boxes are those of the last `advance()`, which rewrites the vector; null tells the caller to
// go by the single extent.
const std::vector<QRectF>* EmitterLayer::contentPieces() const { return boxesTold_ ? &particleBoxes_ : nullptr; }

const QImage& EmitterLayer::tinted(const EmitterCell& c, float r, float g, float b) const {
  const auto quant = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 31)); };
  // Five bits a channel, so slowly changing colours share pictures. All ones is white, which
  // changes nothing, and the cell's own picture serves.
  const std::uint32_t key = quant(r) << 10 | quant(g) << 5 | quant(b);
  if (key == 0x7fff) return c.contents;
  auto& img = tints_[{&c, key}];
  if (img.isNull()) {
    img = c.contents.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const float fr = float(key >> 10) / 31, fg = float((key >> 5) & 31) / 31, fb = float(key & 31) / 31;
    for (int y = 0; y < img.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        const QRgb v = px[x];
        // The channels are premultiplied and the factors at most 1, so none comes to exceed its
        // alpha.
        px[x] = qRgba(int(qRed(v) * fr), int(qGreen(v) * fg), int(qBlue(v) * fb), qAlpha(v));
      }
    }
  }
  return img;
}

// `size` is device pixels per picture pixel. The reference holds until a later call empties the
// cache, so each sprite must be drawn before the next is asked for.
const QImage& EmitterLayer::sprite(const QImage& picture, std::uint64_t tintKey, double size, double angle) const {
  // Sizes in steps of 1/16, turns in 64 steps: close enough to be unseen, few enough to keep.
  const auto sizeStep = std::uint64_t(std::clamp(std::lround(size * 16), 1L, 4095L));
  // `fmod` keeps the sign, so a negative angle is lifted by a full turn: -π/2 becomes 3π/2, step
  // 48. Rounding up can reach step 64, which the remainder below makes 0 again.
  const double turn = std::fmod(angle, 2 * M_PI) + (angle < 0 ? 2 * M_PI : 0);
  const auto angleStep = std::uint64_t(std::lround(turn / (2 * M_PI) * 64)) % 64;
  // The step of size takes 12 bits and that of the turn 6, so together they stay below the shifted
  // part. Size 1.5 at a quarter turn gives 24 << 6 | 16 = 1552.
  const std::uint64_t key = (std::uint64_t(picture.cacheKey()) * 31 + tintKey) << 20 ^ (sizeStep << 6 | angleStep);
  auto it = sprites_.find(key);
  if (it != sprites_.end()) return it->second;
  if (sprites_.size() > 4096) sprites_.clear();
  // Made from the rounded step, not from `size`, so the sprite is the same whichever size first
  // asked for it.
  const double k = double(sizeStep) / 16;
  const double w = picture.width() * k, h = picture.height() * k;
  // The diagonal leaves room for any turn, with two pixels over for smoothed edges: a 3 by 4
  // picture gets a side of 7.
  const int side = int(std::ceil(std::hypot(w, h))) + 2;
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // Drawn whole, beyond the frame's areas: one of more than a few rows on the painting thread,
  // where the painter slices nothing.
  paintInOneThread(side, [&] {
    QPainter g(&img);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.translate(side / 2.0, side / 2.0);
    g.rotate(-double(angleStep) * 360.0 / 64);  // counter-clockwise on screen
    g.scale(k, k);
    g.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
  });
  return sprites_.emplace(key, std::move(img)).first->second;
}

void EmitterLayer::drawContent(QPainter& q, const Layer& presentation, double, double t, bool modelOnly) const {
  if (modelOnly || particles_.empty()) return;
  const auto& p = static_cast<const EmitterLayer&>(presentation);
  const QTransform base = q.transform();
  const double opacity = q.opacity();
  if (p.renderMode_ == EmitterRenderMode::Additive) q.setCompositionMode(QPainter::CompositionMode_Plus);
  // Upright on screen (scale and y flip only): blit prepared sprites at whole pixels.
  const bool upright = base.type() <= QTransform::TxScale && base.m11() > 0 && base.m22() < 0 &&
                       std::abs(base.m11() + base.m22()) < 1e-6;
  // Must come before the clip is read: `clipBoundingRect()` answers in the painter's current
  // coordinates, and `reaches_` is in device pixels.
  if (upright) q.resetTransform();
  const size_t n = particles_.size();
  // A frame repainted in many small areas draws, in each, only the particles that reach it:
  // where each lies on the device is worked out once a frame, for every area.
  const QRect clip = upright && q.hasClipping() ? q.clipBoundingRect().toAlignedRect() : QRect();
  // `reaches_` runs parallel to `particles_` and holds for one time, transform and count; a change
  // in any of them has it worked out again.
  if (!clip.isNull() && (reachesAt_ != t || reachesUnder_ != base || reaches_.size() != n)) {
    reachesAt_ = t;
    reachesUnder_ = base;
    reaches_.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const Particle& e = particles_[k];
      const double age = t - e.born, s = e.scale + e.scaleSpeed * age;
      const QPointF d =
          base.map(QPointF(e.x + e.vx * age + 0.5 * e.ax * age * age, e.y + e.vy * age + 0.5 * e.ay * age * age));
      // A sprite reaches half its diagonal from its middle, laid to the nearest pixel.
      const double r =
          (0.75 * std::abs(s) * std::max(e.cell->contents.width(), e.cell->contents.height()) / e.cell->contentsScale +
           1) *
              base.m11() +
          2;
      reaches_[k] = QRect(QPoint(int(std::floor(d.x() - r)), int(std::floor(d.y() - r))),
                          QPoint(int(std::ceil(d.x() + r)), int(std::ceil(d.y() + r))));
    }
  }
  for (size_t k = 0; k < n; ++k) {
    // New particles are appended, so the plain order lays newer births over those of earlier
    // steps; `OldestLast` walks backwards.
    const size_t at = p.renderMode_ == EmitterRenderMode::OldestLast ? n - 1 - k : k;
    if (!clip.isNull()) {
      const QRect& r = reaches_[at];
      if (r.right() < clip.left() || r.left() > clip.right() || r.bottom() < clip.top() || r.top() > clip.bottom())
        continue;
    }
    const Particle& e = particles_[at];
    const EmitterCell& c = *e.cell;
    if (c.contents.isNull()) continue;
    const double age = t - e.born;
    // After a small step back in time some particles are not born yet.
    if (age < 0 || age >= e.life) continue;
    const float a = std::clamp(e.a + e.da * float(age), 0.f, 1.f);
    const double s = e.scale + e.scaleSpeed * age;
    if (a <= 0.002f || s <= 0) continue;
    const double x = e.x + e.vx * age + 0.5 * e.ax * age * age;
    const double y = e.y + e.vy * age + 0.5 * e.ay * age * age;
    const double rot = e.rotation + e.spin * age;
    const float r = std::clamp(e.r + e.dr * float(age), 0.f, 1.f), g = std::clamp(e.g + e.dg * float(age), 0.f, 1.f),
                b = std::clamp(e.b + e.db * float(age), 0.f, 1.f);
    const QImage& img = tinted(c, r, g, b);
    // Fading goes through the painter's opacity and not into the picture, so it needs no new tints
    // or sprites.
    q.setOpacity(opacity * a);
    if (upright) {
      const QImage& sp = sprite(img, img.cacheKey(), s / c.contentsScale * base.m11(), rot);
      const QPointF d = base.map(QPointF(x, y));
      q.drawImage(QPoint(int(std::lround(d.x() - sp.width() / 2.0)), int(std::lround(d.y() - sp.height() / 2.0))), sp);
      continue;
    }
    // For a turned or skewed layer the picture is drawn straight through a transform, without the
    // sprite cache. The matrix sends the picture's middle (hw, hh) to (x, y), and its second row
    // is negated because picture rows run against the layer's y.
    const double k1 = s / c.contentsScale, cs = std::cos(rot) * k1, sn = std::sin(rot) * k1;
    const double hw = img.width() / 2.0, hh = img.height() / 2.0;
    // Pixel (u, v) -> centred, upright, scaled, turned, placed.
    const QTransform m(cs, sn, sn, -cs, x - hw * cs - hh * sn, y - hw * sn + hh * cs);
    q.setTransform(m * base);
    q.drawImage(QPointF(0, 0), img);
  }
  // Transform and opacity go back to what the caller had; the composition mode is set to
  // source-over whatever it was before.
  q.setTransform(base);
  q.setOpacity(opacity);
  q.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace bk
