#include "tree/TreeView.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Workspace.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/MediaTimingFunction.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "runtime/Pacer.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"

namespace bk {
namespace {

// Names lie above every ornament picture but, like their ornaments, under the star and its
// light (5 and up); a held ornament rises over everything.
constexpr double kNameZ = 4, kHeldZ = 10;
// The width of the keepsake's band that a name fills, and the smallest name in points.
constexpr double kNameBand = 0.62, kNameLeast = 10.5;
// Smaller still only where a tree holds no room for a name any larger.
constexpr double kNameSmallest = 4;

// Motion constants, per 1/60 s step; the motion ticks with the panel's frames while things
// move, thirty times a second, two steps a tick (more when a tick comes late).
constexpr double kStep = 1.0 / 60;
constexpr int kStepsATick = 2;
constexpr double kSwingSpring = 30, kSwingDamping = 2.2, kSwingAngle = 0.7, kSwingSpeed = 7;
constexpr double kBendSpring = 70, kBendDamping = 7.5, kBendAngle = 0.38, kBendBrushSpeed = 5;
constexpr double kRestAngle = 0.0008, kRestSpeed = 0.01;
// The longest a change starts something that moves the tree's outline: the star's flare.
constexpr double kChangeRuns = 3;

double clamp(double v, double limit) { return std::clamp(v, -limit, limit); }
double randomSign() { return randomIndex(2) ? 1.0 : -1.0; }

std::shared_ptr<Layer> snowLayer(QPointF anchor = {0.5, 0.5}) {
  auto l = Layer::make();
  l->setContentsGravity(ContentsGravity::Resize);
  l->setAnchorPoint(anchor);
  l->setHidden(true);
  return l;
}

}  // namespace

bool TreeView::reduceMotion() { return bk::reduceMotion(); }

void TreeView::showPicture(Layer& layer, const QString& name, QSizeF drawn) {
  ++pictureLoads_;
  auto image = Art::picture(name, drawn);  // an empty `drawn`: the file's own size
  layer.setContents(image ? *image : QImage());
}

TreeView::TreeView(AdventStore& store) : store_(store), root_(Layer::make()) {
  treeLayer_ = Layer::make();
  starGlow_ = Layer::make();
  starHalo_ = Layer::make();
  starGlint_ = Layer::make();
  starSparks_ = EmitterLayer::make();
  potLayer_ = Layer::make();
  potBowLayer_ = Layer::make();
  ribbonLayer_ = Layer::make();
  starLayer_ = Layer::make();
  starBackLayer_ = Layer::make();
  lightsLayer_ = Layer::make();
  wireLayer_ = ShapeLayer::make();

  Transaction::withoutActions([&] {
    for (auto* star : {starBackLayer_.get(), starLayer_.get()}) {
      star->setContentsGravity(ContentsGravity::ResizeAspect);
      star->setHidden(true);
    }
    starLayer_->setZPosition(6);
    root_->addSublayer(starBackLayer_);
    root_->addSublayer(starLayer_);

    treeLayer_->setContentsGravity(ContentsGravity::ResizeAspect);
    root_->addSublayer(treeLayer_);

    potLayer_->setContentsGravity(ContentsGravity::Resize);
    potBowLayer_->setContentsGravity(ContentsGravity::Resize);
    root_->addSublayer(potLayer_);
    root_->addSublayer(potBowLayer_);

    // Snow layers are kept in perch order (branches, pot, dabs) but added to the
    // tree in drawing order: body dabs under the branches, edge dabs over everything.
    const auto& sprigs = Sprig::all();
    std::vector<std::shared_ptr<Layer>> branchSnow, potSnow, dabSnow;
    for (const auto& d : SnowDab::everywhere()) {
      auto l = snowLayer();
      dabSnow.push_back(l);
      (void)d;
    }
    for (size_t i = 0; i < SnowDab::all().size(); ++i) root_->addSublayer(dabSnow[i]);

    for (const auto& s : sprigs) {
      auto l = Layer::make();
      l->setContentsGravity(ContentsGravity::Resize);
      l->setAnchorPoint({0.125, 0.5});
      // Brushed, a sprig bends to and fro through the same angles: each is turned once.
      l->setKeepsTurns(true);
      showPicture(*l, QString::fromLatin1(s.art));
      root_->addSublayer(l);
      sprigLayers_.push_back(l);
      bends_.push_back({});
    }

    ribbonShown_ = store_.treeRibbonColour();
    ribbonLayer_->setContentsGravity(ContentsGravity::Resize);
    showPicture(*ribbonLayer_, QStringLiteral("tree_ribbon_") + rawText(ribbonShown_));
    ribbonLayer_->setHidden(true);
    root_->addSublayer(ribbonLayer_);

    wireLayer_->setFillColor(Qt::transparent);
    wireLayer_->setStrokeColor(QColor::fromRgbF(0.09f, 0.2f, 0.14f, 1));
    wireLayer_->setLineCap(LineCap::Round);
    // The wire lies with the tree's other still parts, not among the twinkling bulbs, so
    // the panel's frames draw it from the same bitmap as the branches under it.
    wireLayer_->setHidden(true);
    root_->addSublayer(wireLayer_);
    lightsLayer_->setHidden(true);
    root_->addSublayer(lightsLayer_);

    for (int i : snowSprigs()) {
      auto l = snowLayer();
      if (std::cos(sprigs[size_t(i)].rest) < 0) l->setTransform(Transform3D::scale(1, -1));
      l->setKeepsTurns(true);
      sprigLayers_[size_t(i)]->addSublayer(l);
      branchSnow.push_back(l);
    }
    for (size_t i = 0; i < potPerches().size(); ++i) {
      auto l = snowLayer({0.5, 0.14});
      root_->addSublayer(l);
      potSnow.push_back(l);
    }
    for (size_t i = SnowDab::all().size(); i < dabSnow.size(); ++i) root_->addSublayer(dabSnow[i]);

    const auto snowArt = Art::picture(QStringLiteral("sprigsnow"));
    const auto potArt = Art::picture(QStringLiteral("potsnow"));
    for (auto& l : branchSnow) l->setContents(snowArt ? *snowArt : QImage());
    for (auto& l : potSnow) l->setContents(potArt ? *potArt : QImage());
    const auto& dabs = SnowDab::everywhere();
    for (size_t i = 0; i < dabSnow.size(); ++i) {
      dabSnow[i]->setContents(potArt ? *potArt : QImage());
      dabSnow[i]->setTransform(Transform3D::rotation(dabs[i].tilt, 0, 0, 1));
    }
    perchLayers_ = branchSnow;
    perchLayers_.insert(perchLayers_.end(), potSnow.begin(), potSnow.end());
    perchLayers_.insert(perchLayers_.end(), dabSnow.begin(), dabSnow.end());
    perchAmounts_.assign(perchLayers_.size(), 0);
  });
}

TreeView::~TreeView() {
  RunLoop::cancel(sparkStart_);
  RunLoop::cancel(sparkStop_);
}

QSizeF TreeView::size() const { return root_->bounds().size(); }

void TreeView::setSize(QSizeF size) {
  Transaction::withoutActions([&] { root_->setFrame(QRectF(QPointF(0, 0), size)); });
  sync();
}

const std::vector<int>& TreeView::snowSprigs() {
  static const std::vector<int> list = [] {
    std::vector<int> l;
    const auto& all = Sprig::all();
    for (size_t i = 0; i < all.size(); ++i)
      if (std::abs(std::cos(all[i].rest)) >= 0.2) l.push_back(int(i));
    return l;
  }();
  return list;
}

const std::vector<QPointF>& TreeView::potPerches() {
  static const std::vector<QPointF> list{{0.415, 0.1524}, {0.5, 0.1524}, {0.585, 0.1524}};
  return list;
}

const std::vector<QPointF>& TreeView::snowPerches() {
  static const std::vector<QPointF> list = [] {
    std::vector<QPointF> l;
    for (int i : snowSprigs()) {
      const auto& s = Sprig::all()[size_t(i)];
      l.emplace_back(s.x + std::cos(s.rest) * s.length / 2, s.y + std::sin(s.rest) * s.length / 2 / tree::kAspect);
    }
    for (auto p : potPerches()) l.push_back(p);
    for (const auto& d : SnowDab::everywhere()) l.emplace_back(d.x, d.y);
    return l;
  }();
  return list;
}

void TreeView::sync() {
  const QSizeF view = size();
  const double W = view.width(), H = view.height();
  std::vector<QUuid> fresh;
  Transaction::withoutActions([&] {
    // Frames.
    treeLayer_->setFrame(QRectF(0, 0, W, H));
    // The tree's picture held at the size it is drawn at, not its larger file.
    if (view != treeDrawn_) {
      treeDrawn_ = view;
      showPicture(*treeLayer_, QStringLiteral("tree"), view);
    }
    lightsLayer_->setFrame(QRectF(0, 0, W, H));
    ribbonLayer_->setFrame(tree::fromReference(tree::kRibbonRef, view));
    potLayer_->setFrame(tree::fromReference(tree::kPotRef, view));
    potBowLayer_->setFrame(tree::fromReference(tree::kPotRef, view));

    // Pot and bow, redrawn only when chosen anew.
    const QString key = rawText(store_.potColour()) + '-' + rawText(store_.potRibbon());
    if (key != potKey_) {
      potKey_ = key;
      showPicture(*potLayer_, art(store_.potColour()));
      const auto bow = art(store_.potRibbon());
      if (bow)
        showPicture(*potBowLayer_, *bow);
      else
        potBowLayer_->setContents(QImage());
      potBowLayer_->setHidden(!bow);
    }

    // Ribbon.
    ribbonLayer_->setHidden(!store_.showsTreeRibbon());
    if (store_.treeRibbonColour() != ribbonShown_) {
      ribbonShown_ = store_.treeRibbonColour();
      showPicture(*ribbonLayer_, QStringLiteral("tree_ribbon_") + rawText(ribbonShown_));
    }

    // Star pictures.
    const QRectF star = tree::fromReference(tree::kStarRef, view);
    starLayer_->setFrame(star);
    starBackLayer_->setFrame(star);
    const QString starKey =
        QStringLiteral("tree_star_") +
        (store_.treeStarColour() == StarColour::silver ? QStringLiteral("silver") : QStringLiteral("gold"));
    if (starKey != starKey_) {
      starKey_ = starKey;
      showPicture(*starLayer_, starKey);
      showPicture(*starBackLayer_, starKey + QStringLiteral("_back"));
    }
    const bool starShows = store_.showsTreeStar();
    starLayer_->setHidden(!starShows);
    starBackLayer_->setHidden(!starShows);
    const bool newStar = hasSynced_ && starWasShown_ == false && starShows;
    starWasShown_ = starShows;

    updateLights();
    if (newStar && !reduceMotion()) crownTree(true);

    // The morning party shakes every ornament.
    if (store_.morningParty() && !partyWas_ && hasSynced_ && !reduceMotion()) {
      if (starShows && !newStar) crownTree(false);
      double push = 3.5;
      for (auto& [id, s] : swings_) {
        s.speed = clamp(s.speed + push, kSwingSpeed);
        push = -push;
      }
      startMotion();
    }
    partyWas_ = store_.morningParty();
    layoutStarLight();

    // Branches: the picture is 240 x 160 with its pivot one eighth along.
    const auto& sprigs = Sprig::all();
    for (size_t i = 0; i < sprigLayers_.size() && i < sprigs.size(); ++i) {
      const double L = sprigs[i].length * W * 240 / 150;
      sprigLayers_[i]->setBounds(QRectF(0, 0, L, L * 160 / 240));
      sprigLayers_[i]->setPosition({sprigs[i].x * W, sprigs[i].y * H});
    }
    layoutSnow();
    syncOrnaments(fresh);
  });
  applyMovement();
  if (hasSynced_ && !reduceMotion() && !fresh.empty()) {
    for (const auto& id : fresh) {
      auto& s = swings_[id];
      s.speed = clamp(s.speed + uniform(1.6, 2.4) * randomSign(), kSwingSpeed);
    }
    startMotion();
  }
  hasSynced_ = true;
  shapeChanged(kChangeRuns);
}

void TreeView::syncOrnaments(std::vector<QUuid>& fresh) {
  const double W = size().width();
  std::vector<QUuid> present;
  for (const auto& o : store_.ornaments()) {
    present.push_back(o.id);
    auto it = ornamentLayers_.find(o.id);
    const bool made = it == ornamentLayers_.end();
    if (made) {
      auto l = Layer::make();
      l->setContentsGravity(ContentsGravity::ResizeAspect);
      l->setAnchorPoint({0.5, 1});
      l->setKeepsTurns(true);
      root_->addSublayer(l);
      it = ornamentLayers_.emplace(o.id, l).first;
      swings_[o.id] = {};
      fresh.push_back(o.id);
    }
    const double s = tree::ornamentSide(W, o.name.has_value());
    if (made || it->second->bounds().size() != QSizeF(s, s)) {
      // Held at the size it hangs at: a swinging ornament is sampled every frame, and its
      // file is over twice that size each way, so every frame would fetch that many more pixels.
      showPicture(*it->second, o.art, {s, s});
      it->second->setBounds(QRectF(0, 0, s, s));
    }
    auto label = nameLayers_.find(o.id);
    if (o.name && !o.name->isEmpty()) {
      if (label == nameLayers_.end()) {
        auto l = Layer::make();
        l->setAnchorPoint({0.5, 1});
        l->setZPosition(kNameZ);
        root_->addSublayer(l);
        label = nameLayers_.emplace(o.id, l).first;
      }
      label->second->setBounds(QRectF(0, 0, s, s));
      write(o.name, *label->second);
    } else if (label != nameLayers_.end()) {
      label->second->removeFromSuperlayer();
      nameLayers_.erase(label);
    }
  }
  const auto gone = [&](const QUuid& id) { return std::find(present.begin(), present.end(), id) == present.end(); };
  for (auto it = ornamentLayers_.begin(); it != ornamentLayers_.end();) {
    if (gone(it->first)) {
      it->second->removeFromSuperlayer();
      swings_.erase(it->first);
      shownSwings_.erase(it->first);
      it = ornamentLayers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = nameLayers_.begin(); it != nameLayers_.end();) {
    if (gone(it->first)) {
      it->second->removeFromSuperlayer();
      it = nameLayers_.erase(it);
    } else {
      ++it;
    }
  }
  placeNames();
}

void TreeView::write(const std::optional<QString>& name, Layer& ornament) {
  std::shared_ptr<TextLayer> text;
  for (const auto& sub : ornament.sublayers())
    if (sub->name() == "name") text = std::dynamic_pointer_cast<TextLayer>(sub);
  if (!name || name->isEmpty()) {
    if (text) text->removeFromSuperlayer();
    return;
  }
  if (!text) {
    text = TextLayer::make();
    text->setName("name");
    text->setAlignmentMode(TextAlignment::Center);
    text->setTruncationMode(TruncationMode::End);
    text->setForegroundColor(QColor::fromRgbF(0.56f, 0.12f, 0.10f, 1));
    ornament.addSublayer(text);
  }
  text->setString(*name);
  text->setContentsScale(backingScale_);
}

namespace {

// A name written at `f` points, centred on `centre`: its text layer's frame and the box its
// line of letters fills (the text hangs from the frame's top).
struct Written {
  double f;
  QPointF centre;
  QRectF frame, letters;
};

Written written(const QString& name, double f, QPointF centre) {
  QFont face = Fonts::script(f);
  face.setPointSizeF(f);
  const QFontMetricsF m = Fonts::layerMetrics(face);
  const double wide = m.horizontalAdvance(name), top = centre.y() + 0.75 * f;
  const QRectF frame(centre.x() - wide / 2 - 1, centre.y() - 0.75 * f, wide + 2, 1.5 * f);
  return {
      f, centre, frame,
      QRectF(centre.x() - wide / 2, std::max(frame.y(), top - m.height()), wide, std::min(m.height(), frame.height()))};
}

}  // namespace

// Every name where it reads whole: on its ornament at its own size when that is clear of the
// names placed before it and inside the tree, else smaller, else moved aside; a name never
// hides another, nor hangs off the tree. Topmost ornament first: the one drawn over the others
// keeps its name where it hangs, and a name under it keeps off it where it can. Placed at
// rest: a swing turns a name with its ornament.
void TreeView::placeNames() {
  const QSizeF view = size();
  const double W = view.width(), H = view.height();
  if (W <= 0 || H <= 0) return;
  std::vector<QRectF> taken, over;
  const auto fits = [&](const QRectF& r, bool clearOfOver) {
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
      if (!tree::insideOutline(c, view)) return false;
    const auto hits = [&](const QRectF& t) { return t.intersects(r); };
    return std::none_of(taken.begin(), taken.end(), hits) &&
           (!clearOfOver || std::none_of(over.begin(), over.end(), hits));
  };
  // Spots over the whole tree, nearest first, for a name that finds no room on its ornament.
  std::vector<QPointF> grid;
  for (double y = 0; y <= H; y += H / 60)
    for (double x = 0; x <= W; x += W / 40) grid.emplace_back(x, y);
  // Most of an ornament's square, without the clear corners round its ball.
  const auto ball = [this](const PlacedOrnament& o) {
    const QRectF f = frameFor(o);
    return f.adjusted(0.15 * f.width(), 0.15 * f.height(), -0.15 * f.width(), -0.15 * f.height());
  };
  const auto& ornaments = store_.ornaments();
  for (auto o = ornaments.rbegin(); o != ornaments.rend(); ++o) {
    const auto label = nameLayer(o->id);
    std::shared_ptr<TextLayer> text;
    if (label && o->name && !o->name->isEmpty())
      for (const auto& sub : label->sublayers())
        if (sub->name() == "name") text = std::dynamic_pointer_cast<TextLayer>(sub);
    if (!text) {
      over.push_back(ball(*o));
      continue;
    }
    const double s = tree::ornamentSide(W, true);
    const QPointF home(o->x * W + 0.01 * s, o->y * H);
    // A long name shrinks to the keepsake's band, but not below a size that still reads at 1x
    // while there is room for it; then it may run past the band rather than be cut.
    double f = 0.22 * s;
    const double wide = written(*o->name, f, home).letters.width();
    if (wide > 0 && kNameBand * s < wide) f = std::max(kNameBand * s / wide * f, std::min(0.22 * s, kNameLeast));
    std::vector<double> readable{f}, small;
    while (readable.back() > kNameLeast + 0.01) readable.push_back(std::max(kNameLeast, 0.9 * readable.back()));
    for (double g = 0.9 * readable.back(); g >= kNameSmallest; g *= 0.9) small.push_back(g);
    std::optional<Written> spot;
    const auto tryAt = [&](const std::vector<double>& sizes, const std::vector<QPointF>& centres, bool clearOfOver) {
      for (double g : sizes)
        for (const QPointF& c : centres)
          if (auto w = written(*o->name, g, c); fits(w.letters, clearOfOver)) {
            spot = w;
            return true;
          }
      return false;
    };
    const std::vector<QPointF> near{home,
                                    home + QPointF(0, 0.2 * s),
                                    home - QPointF(0, 0.2 * s),
                                    home + QPointF(0, 0.4 * s),
                                    home - QPointF(0, 0.4 * s),
                                    home - QPointF(0.15 * s, 0),
                                    home + QPointF(0.15 * s, 0)};
    if (!tryAt(readable, near, true) && !tryAt(readable, near, false)) {
      std::vector<QPointF> aside = grid;
      std::sort(aside.begin(), aside.end(),
                [&](QPointF a, QPointF b) { return QLineF(a, home).length() < QLineF(b, home).length(); });
      if (!tryAt(readable, aside, false) && !tryAt(small, aside, false))
        spot = written(*o->name, small.empty() ? readable.back() : small.back(), home);
    }
    taken.push_back(spot->letters);
    over.push_back(ball(*o));
    text->setFont(Fonts::script(spot->f));
    text->setFontSize(spot->f);
    // In the ornament's own square, which hangs with its centre at the stored point.
    text->setFrame(spot->frame.translated(s / 2 - o->x * W, s / 2 - o->y * H));
  }
}

void TreeView::setBackingScale(double scale) {
  if (scale <= 0 || scale == backingScale_) return;
  backingScale_ = scale;
  for (auto& [id, label] : nameLayers_)
    for (const auto& sub : label->sublayers()) sub->setContentsScale(scale);
  shapeChanged(0);
}

void TreeView::layoutSnow() {
  const double W = size().width(), H = size().height();
  const auto& sprigs = Sprig::all();
  const auto& branches = snowSprigs();
  const auto& perches = snowPerches();
  const auto& dabs = SnowDab::everywhere();
  const size_t n = branches.size(), pots = potPerches().size();
  for (size_t k = 0; k < perchLayers_.size(); ++k) {
    Layer& l = *perchLayers_[k];
    const double a = perchAmounts_[k];
    l.setHidden(a < 0.04);
    if (k < n) {
      const QRectF b = sprigLayers_[size_t(branches[k])]->bounds();
      l.setBounds(QRectF(0, 0, b.width(), b.height()));
      l.setPosition(b.center());
      l.setOpacity(std::min(1.5 * a, 1.0));
      (void)sprigs;
    } else if (k < n + pots) {
      const double w = 0.115 * W;
      l.setBounds(QRectF(0, 0, w, w * 44 / 120 * std::min(a + 0.35, 1.0)));
      l.setPosition({perches[k].x() * W, perches[k].y() * H});
      l.setOpacity(std::min(2.2 * a, 1.0));
    } else {
      const auto& d = dabs[k - n - pots];
      const double w = d.size * W;
      l.setBounds(QRectF(0, 0, w, w * 44 / 120));
      l.setPosition({d.x * W, d.y * H});
      l.setOpacity(std::min(1.6 * a, 1.0));
    }
  }
}

void TreeView::setSnow(const std::vector<double>& amounts) {
  if (amounts.size() != perchLayers_.size()) return;
  perchAmounts_ = amounts;
  Transaction::animate(0.25, [&] { layoutSnow(); });
  shapeChanged(0.25);
}

QRectF TreeView::frameFor(const PlacedOrnament& o) const {
  const double W = size().width(), H = size().height(), s = tree::ornamentSide(W, o.name.has_value());
  return {o.x * W - s / 2, o.y * H - s / 2, s, s};
}

// Whether a layer turned to `shown` should be turned to `angle`: at rest exactly, and in
// motion once some point of it, at most `reach` from its pivot, moves a quarter of a device
// pixel. The last second or two of a dying swing moves nothing that shows, and draws nothing.
bool TreeView::turnShows(double angle, double shown, double reach) const {
  if (std::isnan(shown)) return true;
  if (angle == 0) return shown != 0;
  return std::abs(angle - shown) * reach * backingScale_ >= 0.25;
}

void TreeView::applyMovement() {
  const double W = size().width(), H = size().height();
  Transaction::withoutActions([&] {
    const auto& sprigs = Sprig::all();
    shownBends_.resize(sprigLayers_.size(), std::numeric_limits<double>::quiet_NaN());
    for (size_t j = 0; j < sprigLayers_.size(); ++j) {
      const QRectF b = sprigLayers_[j]->bounds();  // turning about a point one eighth along
      if (!turnShows(bends_[j].angle, shownBends_[j], std::hypot(0.875 * b.width(), 0.5 * b.height()))) continue;
      shownBends_[j] = bends_[j].angle;
      sprigLayers_[j]->setTransform(Transform3D::rotation(sprigs[j].rest + bends_[j].angle, 0, 0, 1));
    }
    for (const auto& o : store_.ornaments()) {
      auto it = ornamentLayers_.find(o.id);
      if (it == ornamentLayers_.end()) continue;
      auto sw = swings_.find(o.id);
      const double angle = sw == swings_.end() ? 0 : sw->second.angle;
      const double s = it->second->bounds().width();
      const QPointF top = dragging_ && dragging_->id == o.id ? QPointF(dragCentre_.x(), dragCentre_.y() + s / 2)
                                                             : QPointF(o.x * W, o.y * H + s / 2);
      it->second->setPosition(top);
      auto label = nameLayer(o.id);
      if (label) label->setPosition(top);
      // Hung by its top middle.
      const auto shown = shownSwings_.try_emplace(o.id, std::numeric_limits<double>::quiet_NaN()).first;
      if (!turnShows(angle, shown->second, std::hypot(0.5 * s, s))) continue;
      shown->second = angle;
      const auto turn = Transform3D::rotation(angle, 0, 0, 1);
      it->second->setTransform(turn);
      if (label) label->setTransform(turn);
    }
  });
}

bool TreeView::isMoving() const { return motion_ && motion_->isRunning(); }

void TreeView::startMotion() {
  if (!motion_)
    motion_ = std::make_unique<Pacer>([this](Timer&) { step(); }, kStepsATick * kStep, kStepsATick * kStep, 1);
  motion_->start();
}

void TreeView::step() {
  const int steps = motion_ && motion_->isRunning()
                        ? std::clamp(int(std::lround(motion_->stepTime() / kStep)), 1, 2 * kStepsATick)
                        : kStepsATick;
  double energy = 0;
  for (int k = 0; k < steps; ++k) energy = advance();
  if (energy > 0) endUnseenMotion();
  const bool still = std::all_of(bends_.begin(), bends_.end(), [](const Motion& m) { return m.atRest(); }) &&
                     std::all_of(swings_.begin(), swings_.end(), [](const auto& s) { return s.second.atRest(); });
  if (still && motion_) motion_->stop();
  applyMovement();
  // A swing or bend under way moves the outline by less than the mask's cells; it is drawn
  // again once at rest.
  if (still) shapeChanged(0);
}

// Whether a motion can end now: all that is left of it (its energy, which only falls) can no
// longer carry any point of its layer a quarter of a device pixel from rest, and it is drawn
// within a quarter pixel of rest. Its last seconds would draw nothing and only keep ticking.
bool TreeView::endsUnseen(const Motion& m, double spring, double shown, double reach) const {
  if (m.atRest() || std::isnan(shown)) return false;
  const double reachPx = reach * backingScale_;
  return std::hypot(m.angle, m.speed / std::sqrt(spring)) * reachPx < 0.25 && std::abs(shown) * reachPx < 0.25;
}

void TreeView::endUnseenMotion() {
  for (size_t j = 0; j < bends_.size() && j < shownBends_.size(); ++j) {
    const QRectF b = sprigLayers_[j]->bounds();
    if (endsUnseen(bends_[j], kBendSpring, shownBends_[j], std::hypot(0.875 * b.width(), 0.5 * b.height())))
      bends_[j] = {};
  }
  for (auto& [id, s] : swings_) {
    const auto shown = shownSwings_.find(id);
    const auto layer = ornamentLayers_.find(id);
    if (shown == shownSwings_.end() || layer == ornamentLayers_.end()) continue;
    const double side = layer->second->bounds().width();
    if (endsUnseen(s, kSwingSpring, shown->second, std::hypot(0.5 * side, side))) s = {};
  }
}

double TreeView::advance() {
  double energy = 0;
  for (auto& b : bends_) {
    if (b.atRest()) continue;
    b.speed += (-kBendSpring * b.angle - kBendDamping * b.speed) * kStep;
    const double next = b.angle + b.speed * kStep;
    if (next >= kBendAngle)
      b.angle = kBendAngle;
    else if (next < -kBendAngle)
      b.angle = -kBendAngle;
    else if (std::abs(next) < kRestAngle && std::abs(b.speed) < kRestSpeed)
      b = {};
    else
      b.angle = next;
    energy += 2 * std::abs(b.speed) + 20 * std::abs(b.angle);
  }
  for (auto& [id, s] : swings_) {
    if (s.atRest()) continue;
    s.speed = clamp(s.speed + (-kSwingSpring * s.angle - kSwingDamping * s.speed) * kStep, kSwingSpeed);
    s.angle = clamp(s.angle + s.speed * kStep, kSwingAngle);
    if (std::abs(s.angle) < kRestAngle && std::abs(s.speed) < kRestSpeed) s = {};
    energy += 20 * std::abs(s.angle) + 2 * std::abs(s.speed);
  }
  return energy;
}

bool TreeView::brushBranches(QPointF p, QPointF m) {
  const double W = size().width(), H = size().height();
  const auto& sprigs = Sprig::all();
  bool pushed = false;
  for (size_t i = 0; i < sprigs.size() && i < bends_.size(); ++i) {
    const auto& s = sprigs[i];
    const double L = s.length * W, theta = s.rest + bends_[i].angle;
    const double c = std::cos(theta), sn = std::sin(theta);
    const double dx = p.x() - s.x * W, dy = p.y() - s.y * H;
    const double along = c * dx + sn * dy, across = c * dy - sn * dx;
    if (along > L * 0.15 && along < L * 1.1 && std::abs(across) < 13) {
      const double push = clamp((c * m.y() - sn * m.x()) * 0.04 * along / L, 1.3);
      bends_[i].speed = clamp(bends_[i].speed + push, kBendBrushSpeed);
      pushed = true;
    }
  }
  return pushed;
}

void TreeView::pushOrnament(const QUuid& id, double by) {
  auto it = swings_.find(id);
  if (it != swings_.end()) it->second.speed = clamp(it->second.speed + by, kSwingSpeed);
}

void TreeView::mouseMoved(QPointF p, QPointF movement) {
  if (reduceMotion() || dragging_ || size().width() <= 0 || size().height() <= 0) return;
  const QPointF m(clamp(movement.x(), 14), clamp(movement.y(), 14));
  if (std::abs(m.x()) + std::abs(m.y()) <= 0.3) return;
  bool pushed = brushBranches(p, m);
  const auto& list = store_.ornaments();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (frameFor(*it).contains(p)) {
      pushOrnament(it->id, 0.09 * m.x());
      pushed = true;
      break;
    }
  }
  if (pushed) startMotion();
}

void TreeView::nudge(double dx) {
  if (reduceMotion() || std::abs(dx) <= 0.5 || swings_.empty()) return;
  const double kick = std::clamp(-dx, -18.0, 18.0) * 0.04;
  for (auto& [id, s] : swings_) s.speed = clamp(s.speed + kick * uniform(0.7, 1.3), kSwingSpeed);
  startMotion();
}

bool TreeView::mouseDown(QPointF p) {
  const auto& list = store_.ornaments();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const QRectF f = frameFor(*it);
    if (!f.contains(p)) continue;
    dragging_ = Held{it->id, p - f.center()};
    dragCentre_ = f.center();
    Transaction::withoutActions([&] {
      if (auto l = ornamentLayer(it->id)) l->setZPosition(kHeldZ);
      if (auto label = nameLayer(it->id)) label->setZPosition(kHeldZ + 0.5);
    });
    return true;
  }
  return false;
}

void TreeView::mouseDragged(QPointF p, double dx) {
  if (!dragging_) return;
  const double W = size().width(), H = size().height(), half = 0.15 * W / 2;
  const QPointF c = p - dragging_->offset;
  dragCentre_ = {std::clamp(c.x(), half, std::max(half, W - half)), std::clamp(c.y(), half, std::max(half, H - half))};
  auto l = ornamentLayer(dragging_->id);
  if (l && W > 0 && H > 0)
    Transaction::withoutActions([&] {
      const double opacity = tree::insideOutline(dragCentre_, size()) ? 1 : 0.45;
      l->setOpacity(opacity);
      if (auto label = nameLayer(dragging_->id)) label->setOpacity(opacity);
    });
  if (!reduceMotion()) {
    pushOrnament(dragging_->id, -0.05 * clamp(dx, 14));
    startMotion();
  }
  applyMovement();
}

void TreeView::mouseUp() {
  if (!dragging_) return;
  const QUuid id = dragging_->id;
  dragging_.reset();
  shapeChanged(kChangeRuns);
  Transaction::withoutActions([&] {
    if (auto l = ornamentLayer(id)) l->setZPosition(0);
    if (auto label = nameLayer(id)) label->setZPosition(kNameZ);
  });
  const double W = size().width(), H = size().height();
  if (W <= 0 || H <= 0) return;
  if (tree::insideOutline(dragCentre_, size())) {
    store_.moveOrnament(id, dragCentre_.x() / W, dragCentre_.y() / H);
    if (!reduceMotion()) {
      pushOrnament(id, uniform(0.8, 1.4) * randomSign());
      startMotion();
    }
    applyMovement();
  } else {
    fadeAway(id);
  }
}

void TreeView::fadeAway(const QUuid& id) {
  shapeChanged(0.5);
  std::vector<std::shared_ptr<Layer>> going;
  if (auto it = ornamentLayers_.find(id); it != ornamentLayers_.end()) {
    going.push_back(it->second);
    ornamentLayers_.erase(it);
    swings_.erase(id);
    shownSwings_.erase(id);
  }
  if (auto it = nameLayers_.find(id); it != nameLayers_.end()) {
    going.push_back(it->second);
    nameLayers_.erase(it);
  }
  for (const auto& layer : going) {
    if (reduceMotion()) {
      layer->removeFromSuperlayer();
    } else {
      Transaction::begin();
      Transaction::setDisableActions(true);
      Transaction::setCompletionBlock([layer] { layer->removeFromSuperlayer(); });
      auto fade = BasicAnimation::make("opacity");
      fade->fromValue = layer->presentation()->opacity();
      fade->toValue = 0.0;
      fade->duration = 0.5;
      fade->timingFunction = MediaTimingFunction::easeOut();
      layer->addAnimation(fade, "fade");
      layer->setOpacity(0);
      Transaction::commit();
    }
  }
  store_.removeOrnament(id);
}

std::shared_ptr<Layer> TreeView::ornamentLayer(const QUuid& id) const {
  auto it = ornamentLayers_.find(id);
  return it == ornamentLayers_.end() ? nullptr : it->second;
}

std::shared_ptr<Layer> TreeView::nameLayer(const QUuid& id) const {
  auto it = nameLayers_.find(id);
  return it == nameLayers_.end() ? nullptr : it->second;
}

std::optional<TreeView::Motion> TreeView::swing(const QUuid& id) const {
  auto it = swings_.find(id);
  if (it == swings_.end()) return std::nullopt;
  return it->second;
}

void TreeView::shapeChanged(double settles) { maskStaleUntil_ = std::max(maskStaleUntil_, Clock::media() + settles); }

bool TreeView::isDrawn(QPointF p) {
  const int mw = std::max(1, int(size().width() * 0.25)), mh = std::max(1, int(size().height() * 0.25));
  // Drawing the whole tree again costs more than a brushed frame: not while it is unchanged.
  const bool stale = maskDrawnAt_ && Clock::media() - *maskDrawnAt_ > 1 && *maskDrawnAt_ <= maskStaleUntil_;
  if (!maskDrawnAt_ || stale || mw != maskWidth_ || mh != maskHeight_) drawMask(mw, mh);
  const int px = int(std::floor(p.x() * 0.25)), py = int(std::floor(p.y() * 0.25));
  if (px < 0 || px >= maskWidth_ || py < 0 || py >= maskHeight_) return false;
  const int row = maskHeight_ - (py + 1);
  return static_cast<unsigned char>(drawnMask_[(px + row * maskWidth_) * 4 + 3]) > 12;
}

void TreeView::drawMask(int width, int height) {
  maskDrawnAt_ = Clock::media();
  maskWidth_ = width;
  maskHeight_ = height;
  drawnMask_ = QByteArray(qsizetype(width) * height * 4, '\0');
  QImage bitmap(reinterpret_cast<uchar*>(drawnMask_.data()), width, height, width * 4,
                QImage::Format_RGBA8888_Premultiplied);
  QPainter painter(&bitmap);
  renderLayer(*root_, painter, 0.25, height / 0.25);
}

}  // namespace bk
