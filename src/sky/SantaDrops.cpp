// Santa's drops: the presents (or coal) he lets go of during a flight on the first
// display, each falling under a parachute from where his load is to a landing point
// beside the tree, on top of the Dock or on the bottom edge of the screen, where a landed
// present in its own panel takes over.
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Events.h"
#include "platform/layers/Animation.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "sky/ReindeerTeam.h"
#include "sky/SantaController.h"
#include "sky/SantaPresent.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Held at the size it shows: the papers' pictures are ten times larger than a falling
// present, and eighteen of them at full size would not stay in the picture cache.
void setPicture(Layer& layer, const QString& name, QSizeF drawn) {
  if (const auto art = Art::picture(name, drawn)) layer.setContents(*art);
  layer.setContentsGravity(ContentsGravity::Resize);
}

bool christmasDay() {
  const QDate d = QDateTime::fromMSecsSinceEpoch(qint64(Clock::now().seconds * 1000), Clock::zone()).date();
  return d.month() == 12 && d.day() == 25;
}

// Where a box of `width` aimed at `x` stands clear of the boxes `taken` (centre, width)
// within [lo, hi]: the nearest such place, or `x` itself when there is no room.
double standApart(double x, double width, const std::vector<std::pair<double, double>>& taken, double lo, double hi) {
  // Clear means a gap of a tenth of the box's width to each neighbour. The 0.01 slack lets a place
  // at exactly that distance pass despite rounding.
  const auto clear = [&](double c) {
    if (c < lo - 0.01 || c > hi + 0.01) return false;
    return std::all_of(taken.begin(), taken.end(), [&](const auto& t) {
      return std::abs(c - t.first) >= (width + t.second) / 2 + 0.1 * width - 0.01;
    });
  };
  if (clear(x)) return x;
  // Tries the two places at the smallest allowed distance from each taken box. For a box 40 wide
  // aimed at 510 with another 40 wide at 500, the centres must be 44 apart, which gives 456 and
  // 544; 544 is nearer and wins if it is clear.
  std::optional<double> best;
  for (const auto& t : taken)
    for (const double c :
         {t.first - (width + t.second) / 2 - 0.1 * width, t.first + (width + t.second) / 2 + 0.1 * width})
      if (clear(c) && (!best || std::abs(c - x) < std::abs(*best - x))) best = c;
  return best.value_or(x);
}

}  // namespace

// Queues each dropPresent for the moment the load is over its target. A show flight drops nothing
// once the morning show is off; fly makes the same test to decide whether the panel reaches the
// ground, so the two have to agree.
void SantaController::scheduleDrops(const std::array<QPointF, 4>& curve, double W, double unit, double duration) {
  const bool morning = store_.morningPlaying();
  if (showFlight_ && !morning) return;
  if (!morning) {
    auto& defaults = store_.defaults();
    // A count no flying reaches (or below zero) is a damaged file: counting starts again.
    const std::int64_t stored = defaults.integer("santaPresentRuns");
    // Every third run brings coal, except on Christmas Day: a stored 2 becomes 3, and 3 % 3 is 0.
    // A stored -5 counts as 0 and gives 1.
    const std::int64_t runs = (stored >= 0 && stored < 1'000'000'000 ? stored : 0) + 1;
    defaults.set("santaPresentRuns", runs);
    coalRun_ = runs % 3 == 0 && !christmasDay();
    flightPapers_.assign(papers.begin(), papers.end());
    // Shuffles from the back, so the three papers used in a flight differ. The min keeps the index
    // in range should random() give 1.
    for (int i = int(flightPapers_.size()) - 1; i > 0; --i)
      std::swap(flightPapers_[i], flightPapers_[std::min(i, int(random() * (i + 1)))]);
    treeDrop_.reset();
    const std::vector<double> across{W / 3, W / 2, 2 * W / 3};
    const auto tree = treeWindow ? treeWindow() : nullptr;
    const auto screens = Displays::all();
    if (!coalRun_ && store_.isShowing(Day::tree) && !store_.isShowing(Day::gifts) && tree && tree->isVisible() &&
        !screens.empty() && tree->frame().intersects(screens[0].frame)) {
      // Picks the drop nearest the tree. With W 1500 they are at 500, 750 and 1000, so a tree
      // centred at 1100 takes index 2; on a mirrored flight the rightmost comes first, and the
      // index becomes 2 - 2 = 0.
      const double d = tree->frame().center().x() - screens[0].frame.x();
      int best = 0;
      for (int i = 1; i < 3; ++i)
        if (std::abs(across[i] - d) < std::abs(across[best] - d)) best = i;
      treeDrop_ = flipped_ ? 2 - best : best;
    }
    std::vector<double> targets;
    // The load trails the team's position by 185 * unit, as in loadOnScreen, so the team has to be
    // that far past x.
    for (double x : across) targets.push_back(x + 185 * unit);
    const auto times = dropTimes(curve, targets, duration);
    for (int i = 0; i < 3; ++i) later(times[i], [this, i] { dropPresent(i); });
    return;
  }
  // Five clusters of 4 or 5 presents, 0.07 s apart within a cluster, make 20 to 25 in all. The
  // number -1 marks them as festive.
  std::vector<double> targets;
  for (double f : {0.18, 0.36, 0.54, 0.72, 0.88}) targets.push_back(f * W + 185 * unit);
  for (double time : dropTimes(curve, targets, duration)) {
    const int n = random() < 0.5 ? 4 : 5;
    for (int k = 0; k < n; ++k) later(time + 0.07 * k, [this] { dropPresent(-1); });
  }
}

// Turns the load's offset by the team's heading as animated at this moment. Flying level at (700,
// 500) with unit 1, the load is at (515, 495); mirrored on a screen 1500 wide, its x becomes 985.
std::optional<QPointF> SantaController::loadOnScreen(double unit) const {
  const auto now = team_->team->presentation();
  if (!now) return {};
  const LayerValue turn = now->value("transform.rotation.z");
  const double a = std::holds_alternative<double>(turn) ? std::get<double>(turn) : 0;
  const QPointF offset(-185 * unit, -5 * unit);
  QPointF load = now->position() + QPointF(offset.x() * std::cos(a) - offset.y() * std::sin(a),
                                           offset.x() * std::sin(a) + offset.y() * std::cos(a));
  if (flipped_) load.setX(root_->bounds().width() - load.x());
  return load;
}

void SantaController::dropPresent(int number) {
  const double unit = SantaController::unit(store_.santaSize());
  const double W = root_->bounds().width();
  const auto screens = Displays::all();
  if (!flying_ || displayIndex_ >= int(screens.size())) return;
  const Screen& screen = screens[displayIndex_];
  const auto load = loadOnScreen(unit);
  // The negated test also refuses a position that isn't a number.
  if (!load || !(load->x() > 40 && load->x() < W - 40)) return;

  auto drop = std::make_shared<Drop>();
  drop->layer = Layer::make(), drop->chute = Layer::make(), drop->parcel = Layer::make();
  const bool coal = coalRun_ && number >= 0 && !store_.morningPlaying();
  drop->paper = number >= 0 && number < int(flightPapers_.size()) ? flightPapers_[number]
                                                                  : QString(papers[std::min(8, int(random() * 9))]);
  if (coal) drop->paper = "coal";
  drop->festive = number == -1;
  drop->side = 40 * unit * (drop->festive ? 0.8 + 0.25 * random() : 1);

  const auto tree = treeWindow ? treeWindow() : nullptr;
  // Checked again because seconds have passed since the start: if the tree has been hidden
  // meanwhile, the present goes to the Dock or the ground.
  if (treeDrop_ && number == *treeDrop_ && !coal && store_.isShowing(Day::tree) && tree && tree->isVisible()) {
    const QRectF t = tree->frame();
    const double size = std::clamp(0.16 * t.width(), 32.0, 84.0);
    const double y = t.y() + 0.012 * t.height();
    std::optional<int> slot;
    // With three presents standing, the newcomer takes the slot of the oldest, which presentLanded
    // fades. Otherwise it gets the first slot that is free and on the screen; if none is, it lands
    // as if there were no tree.
    if (treePresents_.size() >= 3) {
      slot = treePresents_.front()->slot;
    } else {
      for (int i = 0; i < 4 && !slot; ++i) {
        const double x = t.center().x() + t.width() * besidePot[i];
        const bool fits = x > screen.frame.x() + size && x < screen.frame.right() - size && y >= screen.frame.y();
        const bool held =
            std::any_of(treePresents_.begin(), treePresents_.end(), [i](auto& p) { return p->slot == i; });
        if (fits && !held) slot = i;
      }
    }
    if (slot) {
      drop->slot = slot;
      drop->side = size;
      drop->base = QPointF(t.center().x() + t.width() * besidePot[std::min(*slot, 3)], y);
    }
  }
  if (!drop->slot) {
    const double side = drop->side;
    // Aims 30 to 90 units ahead in the direction of flight; festive presents scatter by up to 70
    // more either way.
    double x = load->x() + (30 + 60 * random()) * unit * (flipped_ ? -1 : 1) +
               (drop->festive ? (-70 + 140 * random()) * unit : 0);
    x = std::clamp(x, 1.5 * side, std::max(1.5 * side, W - 1.5 * side));
    const auto outline = DockGeometry::outline(screen);
    if (!DockHiding::autohides() && DockGeometry::side() == DockGeometry::Side::bottom && outline &&
        outline->center().x() > screen.frame.x() && outline->center().x() < screen.frame.right() &&
        outline->y() < screen.frame.y() + 200) {
      const double inset = std::min(1.2 * side, 0.3 * outline->width());
      const double usable = std::max(0.0, outline->width() - 2 * inset);
      // Maps the place across the screen to the same share of the Dock. With W 1500, side 40 and x
      // 405, r is 345 / 1380 = 0.25; on a Dock 700 wide starting at 400, inset 48 at each end,
      // that is 400 + 48 + 0.25 * 604 = 599.
      const double r = std::clamp((x - 1.5 * side) / std::max(1.0, W - 3 * side), 0.0, 1.0);
      const double width = side * 431 / 408;
      std::vector<std::pair<double, double>> taken;  // centre and width of the boxes already on it
      // y grows upwards, so bottom(), which is y plus height, is the Dock's upper edge. Boxes on
      // it are known by exact height, landed ones 6 lower because presentLanded puts them there;
      // the two offsets have to stay equal.
      for (const auto& d : drops_)
        if (!d->slot && !d->festive && d->base.y() == outline->bottom())
          taken.push_back({d->base.x(), d->side * 431 / 408});
      for (const auto& p : groundPresents_)
        if (p->panel->frame().y() == outline->bottom() - 6)
          taken.push_back({p->panel->frame().center().x(), p->side * 431 / 408});
      const double at = standApart(outline->x() + inset + r * usable, width, taken, outline->x() + width / 2,
                                   outline->right() - width / 2);
      drop->base = QPointF(at, outline->bottom());
    } else {
      drop->base = QPointF(screen.frame.x() + x, screen.frame.y());
    }
  }
  // Drops hang from root_ and not from the mirrored sky_, so the global point needs only the
  // screen's origin taken off.
  const QPointF local = drop->base - screen.frame.topLeft();

  const double side = drop->side;
  const double pw = side * 431 / 408, ph = side * 451 / 408;
  Transaction::begin();
  Transaction::setDisableActions(true);
  drop->layer->setBounds(QRectF(0, 0, 2 * side, 1.7 * side + 0.72 * ph));
  // Anchored at the bottom middle, so the layer's position is the landing point, and the opening
  // and the sway pivot about it.
  drop->layer->setAnchorPoint(QPointF(0.5, 0));
  setPicture(*drop->parcel, drop->paper == "coal" ? QString("flyby_coal") : "gift_" + drop->paper + "_cube",
             QSizeF(pw, ph));
  drop->parcel->setFrame(QRectF((2 * side - pw) / 2, 0, pw, ph));
  setPicture(*drop->chute, "flyby_chute", QSizeF(2 * side, 1.7 * side));
  drop->chute->setFrame(QRectF(0, 0.72 * ph, 2 * side, 1.7 * side));
  drop->layer->setSublayers({drop->chute, drop->parcel});
  drop->layer->setPosition(local);
  root_->addSublayer(drop->layer);
  Transaction::commit();
  drops_.push_back(drop);

  double landing = 0.6;
  if (reduceMotion()) {
    auto appear = BasicAnimation::make("opacity");
    appear->fromValue = 0.0;
    appear->toValue = 1.0;
    appear->duration = 0.6;
    drop->layer->addAnimation(appear, "appear");
  } else {
    const double dist = std::hypot(local.x() - load->x(), local.y() - load->y());
    // About 230 points a second within limits: 690 points take 3 s, 200 points still 2.2 s.
    landing = std::clamp(dist / 230, 2.2, 4.2);
    QPainterPath path(*load);
    // The second control point lies straight above the landing point, so the fall ends vertically.
    path.cubicTo(QPointF(load->x() + (flipped_ ? -60 : 60) * unit, load->y() - 0.08 * dist),
                 QPointF(local.x(), local.y() + 0.45 * dist), local);
    auto fall = KeyframeAnimation::make("position");
    fall->path = path;
    fall->duration = landing;
    fall->timingFunction = MediaTimingFunction::easeOut();
    drop->layer->addAnimation(fall, "fall");
    auto open = BasicAnimation::make("transform.scale");
    open->fromValue = 0.25;
    open->toValue = 1.0;
    open->duration = 0.5;
    open->timingFunction = MediaTimingFunction::easeOut();
    drop->layer->addAnimation(open, "open");
    auto sway = BasicAnimation::make("transform.rotation.z");
    sway->fromValue = -0.1;
    sway->toValue = 0.1;
    sway->duration = 0.9;
    sway->autoreverses = true;
    sway->repeatCount = std::numeric_limits<double>::infinity();
    sway->timingFunction = MediaTimingFunction::easeInEaseOut();
    drop->layer->addAnimation(sway, "sway");
  }
  later(landing, [this, drop] { presentLanded(drop); });
}

void SantaController::presentLanded(const std::shared_ptr<Drop>& drop) {
  if (std::find(drops_.begin(), drops_.end(), drop) == drops_.end()) return;
  auto present = SantaPresent::make(drop->paper, drop->side, drop->slot ? 0 : dockLevel());
  std::weak_ptr<bool> alive = alive_;
  present->onGone = [this, alive](SantaPresent& p) {
    if (alive.lock()) forget(p);
  };
  const QPointF origin(drop->base.x() - present->panel->frame().width() / 2, drop->base.y() - 6);
  if (present->panel->frame().topLeft() != origin) present->panel->setFrameOrigin(origin);
  const auto tree = treeWindow ? treeWindow() : nullptr;
  // A drop meant for the tree joins the ground presents if there is no tree panel by now.
  if (drop->slot && tree) {
    present->slot = *drop->slot;
    if (treePresents_.size() > 2) treePresents_.front()->fadeAway();
    present->panel->orderFront();
    present->keepAbove(tree);
    treePresents_.push_back(present);
    followTree();
  } else {
    (drop->festive ? partyPresents_ : groundPresents_).push_back(present);
    present->panel->orderFrontRegardless();
    present->sparkles->setValue("emitterCells.twinkle.birthRate", present->paper == "coal" ? 0.0 : 2.2);
    if (drop->festive)
      present->popOpen(6 + 8 * random());
    else
      present->fadeAway(60);
  }
  // The present's own panel now shows it in the same spot, so the parcel vanishes without a fade.
  // The chute's resting opacity is already 0 while the fold plays over 0.35 s, so it doesn't flash
  // back before putAway removes the layer at 0.4 s.
  Transaction::begin();
  Transaction::setDisableActions(true);
  drop->parcel->setHidden(true);
  drop->layer->removeAllAnimations();
  drop->chute->setOpacity(0);
  Transaction::commit();
  auto fold = BasicAnimation::make("opacity");
  fold->fromValue = 1.0;
  fold->toValue = 0.0;
  fold->duration = 0.35;
  drop->chute->addAnimation(fold, "fold");
  later(0.4, [this, drop] { putAway(drop); });
}

void SantaController::putAway(const std::shared_ptr<Drop>& drop) {
  drop->layer->removeFromSuperlayer();
  drops_.erase(std::remove(drops_.begin(), drops_.end(), drop), drops_.end());
}

// Erasing may release the last reference to the present, so it mustn't be read after the loop.
void SantaController::forget(SantaPresent& present) {
  for (auto* list : {&treePresents_, &groundPresents_, &partyPresents_})
    list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &present; }),
                list->end());
  if (treePresents_.empty()) followTree_.reset();
}

void SantaController::followTree() {
  if (followTree_) return;
  // The presents' own pointer watch keeps the motion coming; a move is looked at once a turn.
  followTree_ = Events::shared().pointerMoved.connect([this](QPointF) {
    // Moves arriving before the next turn share one tendPresents call. That task isn't in
    // pending_, so it checks alive_ before touching the controller.
    if (std::exchange(followPending_, true)) return;
    std::weak_ptr<bool> alive = alive_;
    RunLoop::nextTurn([this, alive] {
      if (!alive.lock()) return;
      followPending_ = false;
      tendPresents();
    });
  });
}

}  // namespace bk
