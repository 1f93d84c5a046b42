#include "desk/PhotoGarlandView.h"

#include <QLineF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "platform/Workspace.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DrawnPart.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

// The sway passes the same few turns again and again: each photo's turns are kept as made
// (about half a MiB a photo at 1x), not turned afresh under every twinkle beside it. At 2x
// eight large photos' turns would take all the room the kept turns have, and be made again
// and again.
bool keepsTurns(double scale) { return scale < 1.5; }

// Where a frame picture puts things, as shares of the holder's side: the window's left,
// right, top and bottom and the frame's top edge from the top left, the peg from the
// bottom, and the span the snow caps may cover.
struct Geometry {
  double L, R, T, B, F, A, C1, C2;
};

Geometry geometry(PhotoShape shape) {
  switch (shape) {
    case PhotoShape::wide: return {0.185, 0.815, 0.27, 0.68, 0.214, 0.81, 0.148, 0.85};
    case PhotoShape::tall: return {0.295, 0.705, 0.155, 0.765, 0.10, 0.925, 0.257, 0.741};
    case PhotoShape::square: break;
  }
  return {0.255, 0.745, 0.21, 0.70, 0.155, 0.87, 0.218, 0.78};
}

const QColor kString = QColor::fromRgbF(0.86f, 0.76f, 0.58f);
const QColor kPinFill = QColor::fromRgbF(0.76f, 0.20f, 0.17f);
const QColor kPinStroke = QColor::fromRgbF(0.40f, 0.08f, 0.07f);
const QColor kBulb = QColor::fromRgbF(1.0f, 0.95f, 0.78f);
const QColor kPlaceholder = QColor::fromRgbF(0.97f, 0.95f, 0.90f);
const QColor kHighlight = QColor::fromRgbF(1.0f, 0.82f, 0.40f);

// The sway: each photo turns this far either side of hanging straight, eased, over 2.6,
// 3.1 or 3.6 s a way, out of step with its neighbours.
constexpr double kSwing = 0.025;
double swayDuration(size_t k) { return 2.6 + 0.5 * double(k % 3); }
// Points moved by the farthest drawn point a step: a whole pixel of the panel, and no
// less than half a point. A smaller move shows only as a shift in an edge's blending.
double swayStep(double scale) { return std::max(0.5, 1 / scale); }

double capHeightFactor(SnowDepth depth) {
  switch (depth) {
    case SnowDepth::dusting: return 0.5;
    case SnowDepth::deep: return 1.25;
    case SnowDepth::medium: break;
  }
  return 0.85;
}

double settlingDivisor(SnowDepth depth) {
  switch (depth) {
    case SnowDepth::dusting: return 1;
    case SnowDepth::deep: return 5;
    case SnowDepth::medium: break;
  }
  return 2;
}

QString shapeName(PhotoShape shape) { return rawText(shape); }

void restingShadow(Layer& string) {
  string.setShadowColor(Qt::black);
  string.setShadowOpacity(0.35);
  string.setShadowRadius(1);
  string.setShadowOffset({0, -1});
}

// The part of a holder that shows, as shares of its side from the bottom left (y up): the
// frame picture's drawn pixels and the room its snow caps grow into. The sway turns and
// repaints only this, not the holder's whole square.
QRectF drawnPart(const QImage* frame, const Geometry& g) {
  QRectF part = frame ? drawnShare(*frame, 0) : QRectF(0, 0, 1, 1);
  // The deepest caps stand 0.075 of the side over their seat on the frame's top edge.
  const double capTop = 1 - g.F - 0.022 + 0.075;
  part |= QRectF(g.C1, part.y(), g.C2 - g.C1, capTop - part.y());
  return part & QRectF(0, 0, 1, 1);
}

// A layer of a holder's picture: "photo" or "frame" in its bitmap, or "snow" over it.
std::shared_ptr<Layer> child(const Layer& holder, std::string_view name) {
  for (const Layer* under : std::initializer_list<const Layer*>{&holder, holder.sublayers().front().get()})
    for (const auto& l : under->sublayers())
      if (l->name() == name) return l;
  return nullptr;
}

}  // namespace

double PhotoGarlandView::side(PhotoSize size) {
  switch (size) {
    case PhotoSize::small: return 130;
    case PhotoSize::large: return 220;
    case PhotoSize::medium: break;
  }
  return 170;
}

double PhotoGarlandView::slot(PhotoShape shape) {
  switch (shape) {
    case PhotoShape::wide: return 0.82;
    case PhotoShape::tall: return 0.60;
    case PhotoShape::square: break;
  }
  return 0.68;
}

PhotoGarlandView::PhotoGarlandView(AdventStore& store)
    : store_(store), root_(Layer::make()), string_(ShadowedShape::make()), pins_(ShapeLayer::make()) {
  Transaction::withoutActions([&] {
    string_->setLineCap(LineCap::Round);
    string_->setLineJoin(LineJoin::Round);
    string_->setFillColor(Qt::transparent);
    string_->setStrokeColor(kString);
    string_->setLineWidth(2.2);
    restingShadow(*string_);
    pins_->setFillColor(kPinFill);
    pins_->setStrokeColor(kPinStroke);
    pins_->setLineWidth(1);
    root_->addSublayer(string_);
    root_->addSublayer(pins_);
  });
}

PhotoGarlandView::~PhotoGarlandView() = default;

std::vector<PhotoGarlandView::Item> PhotoGarlandView::hung() const {
  const auto& photos = store_.photos();
  if (photos.empty())
    return {{QString(), PhotoShape::wide}, {QString(), PhotoShape::tall}, {QString(), PhotoShape::square}};
  std::vector<Item> items;
  for (const auto& p : photos) items.push_back({p.file, p.shape});
  return items;
}

QSizeF PhotoGarlandView::wanted() const {
  const double b = side(store_.photoSize());
  double w = 0.5 * b;
  for (const auto& item : hung()) w += slot(item.shape) * b;
  return {w, 1.115 * b + std::min(0.06 * w, 46.0) + 12};
}

void PhotoGarlandView::setSize(QSizeF size) {
  if (root_->bounds().size() == size) return;
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), size)); });
  sync();
}

void PhotoGarlandView::setBackingScale(double scale) {
  if (scale <= 0 || scale == scale_) return;
  scale_ = scale;
  for (const auto& h : holders_) {
    h->sublayers().front()->setRasterizationScale(scale_);
    h->sublayers().front()->setKeepsTurns(keepsTurns(scale_));
  }
}

std::shared_ptr<Layer> PhotoGarlandView::makeHolder(const Item& item, const QString& colour, double side) {
  // The holder sways and swings; the photo and its frame are drawn once into a bitmap that
  // it turns. The snow caps lie over that bitmap, not in it: while they grow, for most of a
  // minute, the bitmap would otherwise be drawn again every frame.
  auto holder = Layer::make();
  auto body = Layer::make();
  body->setName("body");
  body->setShouldRasterize(true);
  body->setRasterizationScale(scale_);
  body->setKeepsTurns(keepsTurns(scale_));
  holder->addSublayer(body);
  auto photo = Layer::make();
  photo->setName("photo");
  photo->setMasksToBounds(true);
  photo->setContentsGravity(ContentsGravity::ResizeAspectFill);
  // Decoded at the size it is drawn at (at least that of a high-density screen, which the
  // garland may move to), not the larger kept file.
  const int cover = int(std::ceil(side * std::max(2.0, scale_)));
  const auto picture = item.file.isEmpty() ? std::nullopt : PhotoShelf::picture(item.file, QSize(cover, cover));
  if (picture)
    photo->setContents(*picture);
  else
    photo->setBackgroundColor(kPlaceholder);
  auto frame = Layer::make();
  frame->setName("frame");
  frame->setContentsGravity(ContentsGravity::ResizeAspect);
  // Held at the side it is drawn at, not the larger file.
  const auto image = Art::picture("photo_" + shapeName(item.shape) + "_" + colour, QSizeF(side, side));
  if (image) frame->setContents(*image);
  parts_.push_back(drawnPart(image.get(), geometry(item.shape)));
  body->setMasksToBounds(true);
  auto snow = Layer::make();
  snow->setName("snow");
  snow->setOpacity(0);
  const auto cap = Art::picture("potsnow");
  for (int i = 0; i < 2; ++i) {
    auto c = Layer::make();
    c->setContentsGravity(ContentsGravity::Resize);
    c->setAnchorPoint({0.5, 0});
    if (cap) c->setContents(*cap);
    c->setValue("transform.scale.y", 0.0);
    snow->addSublayer(c);
  }
  body->addSublayer(photo);
  body->addSublayer(frame);
  holder->addSublayer(snow);
  return holder;
}

void PhotoGarlandView::sync() {
  const QSizeF size = root_->bounds().size();
  if (size.width() <= 0) return;
  const double b = side(store_.photoSize());
  const auto items = hung();
  const PhotoYarn yarn = store_.photoYarn();

  QStringList parts;
  for (size_t i = 0; i < items.size(); ++i)
    parts << (items[i].file.isEmpty() ? QStringLiteral("empty") : items[i].file) + "/" + shapeName(items[i].shape) +
                 "/" + nameAt(yarn, int(i));
  QString look = parts.join('|');
  if (store_.photoLights()) look += "|lights";
  look += "|" + QString::number(b);  // the frames' pictures are held at this side

  std::vector<QPointF> points;
  Transaction::withoutActions([&] {
    if (look != lookNow_) {
      lookNow_ = look;
      for (const auto& h : holders_) h->removeFromSuperlayer();
      holders_.clear();
      shapes_.clear();
      parts_.clear();
      steps_.clear();
      snowing_.reset();
      for (size_t i = 0; i < items.size(); ++i) {
        auto holder = makeHolder(items[i], nameAt(yarn, int(i)), b);
        root_->insertSublayerAbove(holder, holders_.empty() ? pins_.get() : holders_.back().get());
        holders_.push_back(std::move(holder));
        shapes_.push_back(items[i].shape);
      }
    }

    const double W = size.width(), H = size.height();
    const double sag = std::min(0.06 * W, 46.0);
    const double baseY = H - endDrop(b);
    auto y = [&](double x) { return baseY - sag * std::sin(std::numbers::pi * x / W); };
    points.push_back({5, y(5)});
    double cursor = 0.25 * b;
    for (size_t i = 0; i < holders_.size() && i < items.size(); ++i) {
      const double s = slot(shapes_[i]) * b;
      const double px = cursor + s / 2;
      cursor += s;
      points.push_back({px, y(px)});
      const Geometry g = geometry(shapes_[i]);
      Layer& holder = *holders_[i];
      // Bounds in the square's own points, so the pictures keep their places inside, out to
      // whole backing pixels, so its bitmap lies on the same pixel grid as the whole square's.
      // A point of room more: scaling the pictures smears their edges a little.
      const QRectF share = parts_[i];
      auto snap = [&](double v, double by, bool up) {
        return (up ? std::ceil((v * b + by) * scale_) : std::floor((v * b + by) * scale_)) / scale_;
      };
      const QRectF part(QPointF(snap(share.left(), -1, false), snap(share.top(), -1, false)),
                        QPointF(snap(share.right(), 1, true), snap(share.bottom(), 1, true)));
      holder.setBounds(part);
      holder.setAnchorPoint({(0.5 * b - part.x()) / part.width(), (g.A * b - part.y()) / part.height()});
      holder.setPosition(points.back());
      Layer& body = *holder.sublayers().front();
      body.setBounds(part);
      body.setAnchorPoint({0.5, 0.5});
      body.setPosition(part.center());
      child(holder, "photo")->setFrame(QRectF(g.L * b, (1 - g.B) * b, (g.R - g.L) * b, (g.B - g.T) * b));
      child(holder, "frame")->setFrame(QRectF(0, 0, b, b));
      auto snow = child(holder, "snow");
      snow->setFrame(QRectF(0, 0, b, b));
      const double factor = capHeightFactor(store_.snowDepth());
      const std::pair<double, double> spans[] = {{g.C1, 0.465}, {0.535, g.C2}};
      for (size_t c = 0; c < 2 && c < snow->sublayers().size(); ++c) {
        const auto [from, to] = spans[c];
        const double width = (to - from) * b;
        Layer& cap = *snow->sublayers()[c];
        cap.setBounds(QRectF(0, 0, width, std::min(0.06 * b, 0.26 * width) * factor));
        cap.setPosition({(from + to) / 2 * b, (1 - g.F) * b - 0.022 * b});
      }
    }
    points.push_back({W - 5, y(W - 5)});

    layLights(points, b, look);

    // A region of its own spares the panel from working out, every frame of the sway,
    // which pixels are drawn. The band along the string reaches over the lights' glow.
    grips_.clear();
    const auto down = [&](const QRectF& r) { return QRectF(r.x(), H - r.bottom(), r.width(), r.height()); };
    for (const auto& h : holders_) {
      const QRectF f = h->frame();
      const double room = 0.03 * std::hypot(f.width(), f.height()) + 1;
      grips_.push_back(down(f.adjusted(-room, -room, room, room)).toAlignedRect());
    }
    const double band = store_.photoLights() ? std::max(2.75 * std::max(0.024 * b, 3.5), 6.0) : 6.0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
      grips_.push_back(
          down(QRectF(points[i], points[i + 1]).normalized().adjusted(-band, -band, band, band)).toAlignedRect());

    QPainterPath line(points.front());
    for (size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);
    string_->setFrame(root_->bounds());
    string_->setPath(line);
    QPainterPath pins;
    for (const QPointF& end : {points.front(), points.back()}) pins.addEllipse(end, 4, 4);
    pins_->setFrame(root_->bounds());
    pins_->setPath(pins);
  });

  const bool snowOn = store_.isShowing(Day::snow);
  if (snowing_ != snowOn) {
    snowing_ = snowOn;
    const double over = snowOn ? 40 / settlingDivisor(store_.snowDepth()) : 12;
    for (const auto& h : holders_) settle(*child(*h, "snow"), snowOn, over);
  }

  reach_.assign(holders_.size(), 0);
  for (size_t i = 0; i < parts_.size() && i < shapes_.size() && i < holders_.size(); ++i) {
    const QPointF peg(0.5, geometry(shapes_[i]).A);
    const QRectF& p = parts_[i];
    for (const QPointF c : {p.topLeft(), p.topRight(), p.bottomLeft(), p.bottomRight()})
      reach_[i] = std::max(reach_[i], b * QLineF(peg, c).length());
  }
  if (steps_.size() != holders_.size()) steps_.assign(holders_.size(), std::numeric_limits<int>::min());
  if (!sways()) {
    Transaction::withoutActions([&] {
      for (size_t k = 0; k < holders_.size(); ++k) {
        holders_[k]->setValue("transform.rotation.z", 0.0);
        steps_[k] = 0;
      }
    });
  }
}

bool PhotoGarlandView::sways() const { return store_.photoSway() && !reduceMotion() && !holders_.empty(); }

bool PhotoGarlandView::swayTo(double time) {
  if (!sways()) return false;
  const MediaTimingFunction ease = MediaTimingFunction::easeInEaseOut();
  bool turned = false;
  Transaction::withoutActions([&] {
    for (size_t k = 0; k < holders_.size() && k < reach_.size() && k < steps_.size(); ++k) {
      // There and back: from one side to the other on even ways, back on odd ones.
      const double u = (time + 0.7 * double(k)) / swayDuration(k);
      const double way = std::floor(u);
      const double e = ease.evaluate(u - way);
      const double angle = kSwing * (std::fmod(way, 2) == 0 ? 2 * e - 1 : 1 - 2 * e);
      const double step = reach_[k] > 0 ? swayStep(scale_) / reach_[k] : kSwing;
      const int n = int(std::lround(angle / step));
      if (n == steps_[k]) continue;
      steps_[k] = n;
      holders_[k]->setValue("transform.rotation.z", std::clamp(n * step, -kSwing, kSwing));
      turned = true;
    }
  });
  return turned;
}

double PhotoGarlandView::pace(double step) const {
  const double reach = reach_.empty() ? 0 : *std::max_element(reach_.begin(), reach_.end());
  // The quickest sway crosses its 0.05 radian in 2.6 s, eased: at most 1.72 times the mean speed.
  const double fastest = 2 * kSwing / swayDuration(0) * 1.72 * reach;
  return fastest > 0 ? std::clamp(step / fastest, 1.0 / 30, 1.0 / 5) : 1.0 / 5;
}

double PhotoGarlandView::swayInterval() const { return pace(swayStep(scale_)); }

double PhotoGarlandView::loopInterval() const {
  // The lights' twinkle steps are shown as promptly as a half-point sway would step, so
  // their rhythm stays even however seldom the photos turn.
  return strands_.empty() ? swayInterval() : pace(0.5);
}

double PhotoGarlandView::frameInterval() const {
  for (const auto& h : holders_)
    if (h->animationForKey("swing")) return 1.0 / 30;
  return loopInterval();
}

void PhotoGarlandView::layLights(const std::vector<QPointF>& points, double b, const QString& look) {
  const bool reduced = reduceMotion();
  const QSizeF size = root_->bounds().size();
  const QString key = !store_.photoLights()
                          ? QString()
                          : look + "|" + QString::number(size.width()) + "x" + QString::number(size.height()) + "|" +
                                QString::number(b) + "|" + (reduced ? "reduced" : "moving");
  if (key == litFor_) return;
  litFor_ = key;
  for (const auto& s : strands_) s->removeFromSuperlayer();
  strands_.clear();
  if (key.isEmpty() || points.size() < 2) return;

  const double spacing = std::max(0.115 * b, 16.0);
  const double bulb = std::max(0.024 * b, 3.5);
  const double glow = 5.5 * bulb;
  // Where each strand's lights sit: the strands take the lights in turn along the string.
  // Each strand is laid as pieces, one over each stretch of string between pegs, which
  // twinkle together: a piece's box follows the string's sag, so a step repaints about
  // half of what one box over the whole strand would.
  std::vector<std::vector<QPointF>> pieces[3];
  int laid = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const QLineF segment(points[i], points[i + 1]);
    const int n = int(std::floor(segment.length() / spacing));
    for (auto& p : pieces) p.emplace_back();
    for (int j = 0; j < n; ++j) pieces[(laid + j) % 3].back().push_back(segment.pointAt((j + 0.5) / n));
    laid += n;
  }
  const auto glowPicture = Art::picture("glow_gold");
  for (int i = 0; i < 3; ++i) {
    for (const auto& spots : pieces[i]) {
      if (spots.empty()) continue;
      // Each piece only as large as its lights, so a twinkle repaints no more than it must.
      QRectF area;
      for (const QPointF& at : spots) area |= QRectF(at.x() - glow / 2, at.y() - glow / 2, glow, glow);
      auto strand = Layer::make();
      strand->setFrame(area);
      strand->setZPosition(1);
      if (!reduced) {
        // A few brightness steps down and back, eased at the ends: the piece repaints only
        // when its step changes, not on every frame of a smooth fade.
        auto a = KeyframeAnimation::make("opacity");
        a->values = {1.0, 0.92, 0.7, 0.5, 0.4, 0.5, 0.7, 0.92};
        a->calculationMode = CalculationMode::Discrete;
        a->duration = 2 * (1.5 + 0.55 * i);
        a->repeatCount = std::numeric_limits<double>::infinity();
        a->timeOffset = 1.1 * i;
        strand->addAnimation(a, "twinkle");
      }
      for (const QPointF& spot : spots) {
        const QPointF at = spot - area.topLeft();
        auto halo = Layer::make();
        if (glowPicture) halo->setContents(*glowPicture);
        halo->setContentsGravity(ContentsGravity::Resize);
        halo->setBounds(QRectF(0, 0, glow, glow));
        halo->setOpacity(0.75);
        halo->setPosition(at);
        auto dot = Layer::make();
        dot->setBounds(QRectF(0, 0, bulb, bulb));
        dot->setCornerRadius(bulb / 2);
        dot->setBackgroundColor(kBulb);
        dot->setPosition(at);
        strand->addSublayer(halo);
        strand->addSublayer(dot);
      }
      root_->addSublayer(strand);
      strands_.push_back(std::move(strand));
    }
  }
}

void PhotoGarlandView::settle(Layer& snow, bool on, double over) {
  const auto& caps = snow.sublayers();
  const double target = on ? 1 : 0;
  double current = 0;
  if (!caps.empty()) {
    const auto shown = caps.front()->presentation();
    const LayerValue v = (shown ? *shown : *caps.front()).value("transform.scale.y");
    if (const double* d = std::get_if<double>(&v)) current = *d;
  }
  Transaction::withoutActions([&] {
    snow.removeAnimationForKey("settle");
    snow.setOpacity(target);
    for (const auto& cap : caps) {
      cap->removeAnimationForKey("settle");
      cap->setValue("transform.scale.y", target);
    }
  });
  if (reduceMotion() || current == target) return;
  const double duration = std::max(over * std::abs(target - current), 0.2);
  for (const auto& cap : caps) {
    auto a = BasicAnimation::make("transform.scale.y");
    a->fromValue = current;
    a->toValue = target;
    a->duration = duration;
    cap->addAnimation(a, "settle");
  }
  if (!on) {
    // The caps stay visible while they shrink and vanish at the end.
    auto hold = BasicAnimation::make("opacity");
    hold->fromValue = 1.0;
    hold->toValue = 1.0;
    hold->duration = duration;
    snow.addAnimation(hold, "settle");
  }
}

void PhotoGarlandView::pointerMoved(QPointF at) {
  std::optional<int> over;
  for (size_t i = 0; i < holders_.size(); ++i)
    if (holders_[i]->frame().contains(at)) {
      over = int(i);
      break;
    }
  if (over && over != hovered_ && store_.photoSway() && !reduceMotion()) {
    auto swing = SpringAnimation::make("transform.rotation.z");
    swing->additive = true;
    swing->fromValue = at.x() >= lastPointerX_ ? 0.16 : -0.16;
    swing->toValue = 0.0;
    swing->mass = 1;
    swing->stiffness = 26;
    swing->damping = 2.2;
    swing->initialVelocity = 0;
    swing->duration = swing->settlingDuration();
    holders_[size_t(*over)]->addAnimation(swing, "swing");
  }
  hovered_ = over;
  lastPointerX_ = at.x();
}

void PhotoGarlandView::setHighlighted(bool on) {
  Transaction::withoutActions([&] {
    if (!on) return restingShadow(*string_);
    string_->setShadowColor(kHighlight);
    string_->setShadowOpacity(1);
    string_->setShadowRadius(7);
    string_->setShadowOffset({0, 0});
  });
}

}  // namespace bk
