// Where snow settles: window tops, the Dock, the bottom edge and the tree's perches;
// how flakes land, how piles slump and melt by the fire, and how the piles are drawn.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "platform/Events.h"
#include "platform/Screens.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"
#include "snow/SnowCanvas.h"
#include "snow/SnowController.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// A slump moving less than this (points a tick) is drawn at the slower pace of landing snow.
constexpr double kSlowSlump = 0.1;
constexpr double kColumn = 32;         // points: the width of a column of the surfaces' index
constexpr long kTreeGrowthTicks = 60;  // two seconds

// Cuts [from, to] out of every span.
void cut(std::vector<SnowController::Span>& spans, double from, double to) {
  std::vector<SnowController::Span> out;
  for (const auto& [a, b] : spans) {
    if (to <= a || from >= b) {
      out.emplace_back(a, b);
      continue;
    }
    if (from > a) out.emplace_back(a, from);
    if (to < b) out.emplace_back(to, b);
  }
  spans = std::move(out);
}

SnowController::Surface flat(double left, double right, double top, double cap,
                             std::vector<SnowController::Span> spans) {
  SnowController::Surface s;
  s.left = left;
  s.right = right;
  s.top = top;
  s.cap = cap;
  s.heights.assign(std::size_t(std::max(1, int((right - left) / 4))), 0.0);
  s.visible = std::move(spans);
  return s;
}

}  // namespace

double SnowController::Surface::capAt(int i) const {
  const double f = 0.5 * (std::sin(0.13 * i + 1.3) * 0.27 + 0.5 + std::sin(0.047 * i + 4.1) * 0.23) + 0.5;
  if (!rough) return f * cap;
  // A garland keeps the snow lower and lets it taper to nothing near the ends.
  const int count = int(heights.size());
  const double e = std::min(i, count - 1 - i);
  const double d = std::clamp((e - 11) / 16, 0.0, 1.0);
  return f * cap * 0.75 * d * d * (3 - 2 * d);
}

bool SnowController::Surface::reaches(double x) const {
  return std::any_of(visible.begin(), visible.end(), [x](const Span& s) { return x >= s.first && x <= s.second; });
}

SnowController::Depth SnowController::depth() const {
  switch (store_.snowDepth()) {
    case SnowDepth::dusting: return {0.5, 6, 1};
    case SnowDepth::medium: return {1.25, 2.4, 2};
    case SnowDepth::deep: return {2.4, 1.7, 5};
  }
  return {1.25, 2.4, 2};
}

double SnowController::depthScale() const {
  const Depth d = depth();
  return d.base * (deepHold_ ? d.hold : 1);
}

// After a blizzard new snow fills only up to the normal height, while the deep piles stay.
double SnowController::fillFactor() const { return deepHold_ && blizzard_ <= 0 ? 1 / depth().hold : 1; }

void SnowController::readWindows() {
  const auto screens = Displays::all();
  if (displayIndex_ < 0 || std::size_t(displayIndex_) >= screens.size()) return;
  const Screen& screen = screens[std::size_t(displayIndex_)];
  followFrame(screen.frame);
  const double W = screenFrame_.width(), H = screenFrame_.height();
  const auto all = Screens::shared().all();
  const double firstHeight = all.empty() ? H : all.front().frame.height();
  const double dockH = screen.visibleFrame.y() - screen.frame.y();
  const double visTop = screen.visibleFrame.y() + screen.visibleFrame.height() - screen.frame.y();

  std::map<std::int64_t, Surface> fresh;
  glidingWindows_.clear();
  lastList_.clear();
  if (store_.snowOnWindows()) {
    lastList_ = WindowList::onScreen();
    const std::int64_t own = QCoreApplication::applicationPid();
    std::vector<QRectF> inFront;  // display-local, y down from the display's top
    int made = 0;
    for (const WindowInfo& w : lastList_) {
      if (w.layer != 0 || w.number == 0 || w.alpha <= 0.05 || w.ours || w.pid == own || w.bounds.width() <= 160 ||
          w.bounds.height() <= 80)
        continue;
      const QRectF r(w.bounds.x() - screen.frame.x(), w.bounds.y() + screen.frame.y() + H - firstHeight,
                     w.bounds.width(), w.bounds.height());
      if (made < 12 && MainWindows::isMain(w)) {
        if (WindowGlide::gliding(w.number, w.bounds)) glidingWindows_.insert(w.number);
        if (auto s = windowSurface(w.number, r, inFront, W, H, visTop, dockH)) {
          fresh[w.number] = std::move(*s);
          ++made;
        }
      }
      inFront.push_back(r);  // covers the windows behind it, surface or not
    }
  }
  readBottom(fresh, screen, W, dockH);

  auto carried = carryOver(std::move(fresh));
  if (carried != surfaces_) pilesChanged_ = true;
  surfaces_ = std::move(carried);
  indexSurfaces();
  arrangeDrifts();
  if (!perchesShowing() && std::any_of(perchSnow_.begin(), perchSnow_.end(), [](double a) { return a > 0; })) {
    std::fill(perchSnow_.begin(), perchSnow_.end(), 0.0);
    treeChanged_ = true;
  }
}

std::optional<SnowController::Surface> SnowController::windowSurface(std::uint32_t number, const QRectF& r,
                                                                     const std::vector<QRectF>& inFront, double W,
                                                                     double H, double visTop, double dockH) {
  const double top = H - r.top() + WindowDressing::raise(number);
  if (!(top < visTop - 2 && top > dockH + 20)) return std::nullopt;
  const double L = std::max(r.left(), 0.0), R = std::min(r.right(), W);
  if (R - L <= 40) return std::nullopt;
  std::vector<Span> spans{{L, R}};
  for (const QRectF& f : inFront)
    if (f.top() <= r.top() && f.bottom() > r.top()) cut(spans, f.left(), f.right());
  std::erase_if(spans, [](const Span& s) { return s.second - s.first <= 24; });
  if (spans.empty()) return std::nullopt;
  Surface s;
  s.left = r.left();
  s.right = r.right();
  s.top = top;
  s.cap = depthScale() * 12;
  s.heights.assign(std::size_t(std::max(1, int(std::ceil((s.right - s.left) / 4)))), 0.0);
  s.visible = std::move(spans);
  s.rough = WindowDressing::on(WindowDressing::Dress::garland).count(number) > 0;
  return s;
}

void SnowController::readBottom(std::map<std::int64_t, Surface>& out, const Screen& screen, double W, double dockH) {
  const double ds = depthScale();
  const auto exact = DockGeometry::listFrame();
  const bool exactHere =
      exact && exact->center().x() > screen.frame.left() && exact->center().x() < screen.frame.right();
  // A Dock that reserves no band (or less than its plate) still shows a plate: snow lies on
  // the plate read from the Dock's window, and the edge beside it catches snow as beside a band.
  if (exactHere && DockGeometry::side() == DockGeometry::Side::bottom && !DockGeometry::rest(screen).flat)
    dockH = std::max(dockH, exact->bottom() - screen.frame.top() + 6);  // bottom() is maxY
  if (dockH > 30) {
    const double w = std::min(W - 40, DockGeometry::estimatedWidth());
    double le = (W - w) / 2, rs = W - le;
    if (exactHere) {
      le = exact->left() - screen.frame.left() - 4;
      rs = exact->right() - screen.frame.left() + 4;
    }
    std::vector<Span> spans;
    if (le > 1) spans.emplace_back(0, le);
    if (rs < W - 1) spans.emplace_back(rs, W);
    if (!spans.empty()) out[bottomKey] = flat(0, W, 0, ds * 9, std::move(spans));
  }
  if (!store_.snowOnDock()) return;
  if (dockH <= 30) {
    // No Dock band along this display's bottom: the whole bottom edge catches snow.
    out[dockKey] = flat(0, W, 0, ds * 9, {{0, W}});
    return;
  }
  double w = std::min(W - 40, DockGeometry::estimatedWidth());
  double left = (W - w) / 2;
  if (exactHere) {
    w = exact->width() + 8;
    left = exact->left() - screen.frame.left() - 4;
  }
  const bool garland = store_.opened().count(Day::dockGarland) && !store_.hidden().count(Day::dockGarland);
  if (garland || store_.dockDecorationOn(AdventStore::DockDecoration::lights)) return;
  out[dockKey] = flat(left, left + w, dockH - 6, ds * 20, {{left, left + w}});
}

bool SnowController::perchesShowing() const { return treePerches_ && store_.treeSnow() && store_.isShowing(Day::tree); }

std::vector<QPointF> SnowController::perchPoints() const {
  std::vector<QPointF> out;
  if (!treePerches_) return out;
  const QRectF F = treePerches_.frame();
  const auto& perches = treePerches_.points;
  out.reserve(perches.size());
  for (const QPointF& p : perches)
    out.emplace_back(F.left() - screenFrame_.left() + p.x() * F.width(),
                     F.top() - screenFrame_.top() + p.y() * F.height());
  return out;
}

const SnowController::Perches& SnowController::perchesNow() {
  static const Perches none;
  if (!perchesShowing()) return none;
  const QRectF tree = treePerches_.frame();
  if (perches_.tree == tree && perches_.screen == screenFrame_ && !perches_.points.empty()) return perches_;
  Perches& out = perches_;
  out = Perches{};
  out.tree = tree;
  out.screen = screenFrame_;
  out.points = perchPoints();
  // A flake lands on a perch it passes within 14 points of, from above to 6 points below.
  for (const QPointF& p : out.points) {
    out.left = std::min(out.left, p.x() - 14);
    out.right = std::max(out.right, p.x() + 14);
    out.low = std::min(out.low, p.y());
    out.high = std::max(out.high, p.y() + 6);
  }
  return out;
}

void SnowController::indexSurfaces() {
  columns_.assign(std::size_t(std::max(1.0, std::ceil(screenFrame_.width() / kColumn) + 1)), {});
  for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it)
    for (const auto& [a, b] : it->second.visible) {
      const int first = std::max(0, int(std::floor(std::max(a, it->second.left) / kColumn)));
      const int last = std::min(int(columns_.size()) - 1, int(std::floor(std::min(b, it->second.right) / kColumn)));
      for (int c = first; c <= last; ++c) {
        auto& here = columns_[std::size_t(c)];
        if (here.empty() || here.back().second != &it->second) here.emplace_back(it->first, &it->second);
      }
    }
}

bool SnowController::land(Flake& f, double oldY, const Perches& perches) {
  if (f.fall <= 0) return false;
  // Worked out for a flake that lands only: most ticks most flakes land nowhere.
  const auto gain = [&] { return f.mass * (f.gravity == 0 ? depth().landing : 1); };
  // Most flakes pass far from the tree: its perches' box rules them out at once.
  if (!f.front && f.x > perches.left && f.x < perches.right && oldY >= perches.low && f.y <= perches.high) {
    for (std::size_t i = 0; i < perches.points.size() && i < perchSnow_.size(); ++i) {
      const QPointF p = perches.points[i];
      if (std::abs(f.x - p.x()) >= 14 || oldY < p.y() || f.y > p.y() + 6) continue;
      const Depth d = depth();
      double room = std::min(1.0, d.base * 0.62);
      if (deepHold_) {
        const double c = std::min(1.0, d.base * d.hold * 0.62);
        room = blizzard_ > 0 ? c : c / d.hold;
      }
      double& amount = perchSnow_[i];
      if (amount >= room) continue;
      amount = std::min(amount + gain() * 0.035, std::min(1.0, depthScale() * 0.62) * fillFactor());
      treeGrew_ = true;
      return true;
    }
  }
  // Window tops first: a flake crossing a window and a pile behind it lands on the window.
  const double column = std::floor(f.x / kColumn);
  if (column < 0 || column >= double(columns_.size())) return false;
  for (const auto& [key, surface] : columns_[std::size_t(column)]) {
    Surface& s = *surface;
    // Snow shed by a window never lands back on it; snow brushed off the Dock or the bottom
    // edge falls back like any other snow.
    const bool ground = key == dockKey || key == bottomKey;
    if ((f.front && !ground) || (f.from == key && !ground)) continue;
    const int n = int(s.heights.size());
    if (n == 0 || f.x < s.left || f.x > s.right) continue;
    const int col = std::clamp(int((f.x - s.left) / 4), 0, n - 1);
    const double top = s.heights[std::size_t(col)] + s.top;
    // Brushed snow can start inside a pile beside the brushed columns: on the ground it
    // lands there rather than falling through. Whether the flake can reach the surface is
    // asked last: most flakes cross no surface this tick.
    if (!(oldY >= top && top >= f.y) && !(ground && f.y <= top && oldY >= s.top)) continue;
    if (!s.reaches(f.x)) continue;
    double& h = s.heights[std::size_t(col)];
    const double e = fillFactor();
    const double C = s.capAt(col) * e;
    if (h < C) {
      const double g = gain();
      h = std::min(h + g, C);
      for (int nb : {col - 1, col + 1}) {
        if (nb < 0 || nb >= n) continue;
        double& m = s.heights[std::size_t(nb)];
        m = std::max(m, std::min(m + g / 2, s.capAt(nb) * e));
      }
      pilesGrew_ = true;
    }
    return true;  // a flake that hits a full pile vanishes
  }
  return false;
}

void SnowController::slump() {
  for (auto& [key, s] : surfaces_) {
    auto& h = s.heights;
    double most = 0;  // the largest shift
    for (std::size_t j = 0; j + 1 < h.size(); ++j) {
      const double e = h[j] - h[j + 1];
      if (std::abs(e) <= 2.5) continue;
      const double m = (std::abs(e) - 2.5) / 4;
      most = std::max(most, m);
      if (e > 0) {
        h[j] -= m;
        h[j + 1] += m;
      } else {
        h[j] += m;
        h[j + 1] -= m;
      }
    }
    // A gap brushed into a pile closes visibly; the steady creep beside landing snow does not.
    if (most > kSlowSlump)
      pilesChanged_ = true;
    else if (most > 0)
      pilesGrew_ = true;
  }
}

std::optional<QRectF> SnowController::warmPatch() const {
  if (!fire) return std::nullopt;
  const auto warmth = fire();
  if (!warmth) return std::nullopt;
  const QRectF r = warmth->translated(-screenFrame_.topLeft());
  const double dx = r.width() * 0.12, dy = r.height() * 0.08;
  return r.adjusted(-dx, -dy, dx, dy);
}

void SnowController::meltByFire(double dt) {
  const auto R = warmPatch();
  if (!R) return;
  const double bottom = R->top(), top = R->bottom();  // y up: QRectF's top() is the lower edge
  for (auto& [key, s] : surfaces_) {
    if (!(s.top >= bottom - 30 && top >= s.top && R->left() <= s.right && R->right() >= s.left)) continue;
    const int n = int(s.heights.size());
    const int from = std::max(0, int((R->left() - s.left) / 4));
    const int to = std::min(n - 1, int((R->right() - s.left) / 4));
    bool changed = false;
    for (int i = from; i <= to; ++i) {
      double& h = s.heights[std::size_t(i)];
      if (h <= 0) continue;
      h = std::max(0.0, h - 26 * dt);
      changed = true;
    }
    if (changed) pilesChanged_ = true;
  }
}

void SnowController::draw() {
  // Piles change by a fraction of a point a tick: they are drawn ten times a second, and
  // five while only landing snow and settling by under a tenth of a point change them.
  const bool pilesDue = (pilesChanged_ && tickCount_ % 3 == 0) || (pilesGrew_ && tickCount_ % 6 == 0) ||
                        (!isRunning() && (pilesChanged_ || pilesGrew_));
  if (pilesDue) {
    pilesChanged_ = pilesGrew_ = false;
    drawDrifts();
  }
  // The Dock piles step aside with an auto-hidden Dock and under its magnification.
  const double target = DockHiding::steppedAside() || DockGeometry::pointerMagnifying() ? 0 : 1;
  if (target != dockTarget_) {
    dockFadeFrom_ = dockPileOpacity();
    dockFadeAt_ = media();
    dockTarget_ = target;
  }
  // The tree eases to new amounts anyway. Each new amount costs the tree a redraw of its
  // still parts, so snow landing there (a flake adds a little; a perch fills over minutes)
  // is handed over every two seconds; snow knocked off or cleared, at once.
  if ((treeChanged_ && tickCount_ % 3 == 0) || (treeGrew_ && tickCount_ % kTreeGrowthTicks == 0) ||
      (!isRunning() && (treeChanged_ || treeGrew_))) {
    treeChanged_ = treeGrew_ = false;
    if (treePerches_) treePerches_.settle(perchSnow_);
  }
  auto surface = [this](std::int64_t key) {
    auto it = surfaces_.find(key);
    return it == surfaces_.end() ? nullptr : &it->second;
  };
  canvas_->setHaze(hazeShown());
  canvas_->update(flakes_, vacated_, surface(bottomKey), surface(dockKey), dockPileOpacity(), pilesDue);
}

void SnowController::addPiles(const Surface& s, QPainterPath& path, double lift, int first, int last) {
  const auto& h = s.heights;
  const int n = std::min(int(h.size()), last < std::numeric_limits<int>::max() ? last + 1 : int(h.size()));
  for (int i = std::max(0, first); i < n;) {
    if (h[std::size_t(i)] <= 0.4) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < n && h[std::size_t(j + 1)] > 0.4) ++j;
    std::vector<QPointF> p;
    p.reserve(std::size_t(j - i + 3));
    p.emplace_back(s.left + 4 * i - 2, s.top);
    for (int k = i; k <= j; ++k) p.emplace_back(s.left + (k + 0.5) * 4, s.top + h[std::size_t(k)]);
    p.emplace_back(s.left + 4 * (j + 1) + 2, s.top);
    path.moveTo(p[0]);
    for (std::size_t k = 2; k < p.size(); ++k) path.quadTo(p[k - 1], (p[k - 1] + p[k]) / 2);
    path.lineTo(p.back());
    if (s.rough || lift > 0) {
      for (int k = j; k >= i; --k) {
        const double hk = h[std::size_t(k)];
        const double E =
            s.rough
                ? std::min(0.9 * hk, (std::sin(0.71 * k + 0.6) * 0.3 + 0.5 + std::sin(0.23 * k + 2.2) * 0.2) * 8 + 2)
                : 0;
        const QPointF to(s.left + (k + 0.5) * 4, s.top - E + (E + hk) * lift);
        path.quadTo(to + QPointF(2, 0), to);
      }
      path.lineTo(p[0]);
    }
    path.closeSubpath();
    i = j + 1;
  }
}

}  // namespace bk
