/*
 * Tells where the Dock stands and how large it is at rest, from the dock's own window where there
 * is one and otherwise from its settings and the space the screen reserves. Answers are kept in
 * one State with a time stamp for each, and the magnification model works on the same State, so
 * its drape decides here whether a frame counts as zoomed. rest() gathers the result for a screen:
 * a flat strip, a bottom outline or a side bar. Coordinates are y-up throughout.
 */
#include "runtime/DockGeometry.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/DockSource.h"
#include "platform/Events.h"
#include "platform/ProcessState.h"
#include "runtime/Displays.h"
#include "runtime/DockHiding.h"
#include "runtime/DockState.h"

namespace bk {
namespace dock {

State& state() {
  static State s;
  return s;
}

DockPreferences prefs() { return DockSource::shared().preferences(); }

// A tile size below 16 counts as not set.
double tileSetting(double fallback) {
  const auto t = prefs().tileSize;
  return t && *t >= 16 ? *t : fallback;
}

// The result is never below the tile, so callers can take large - tile as a growth of zero or
// more.
double largeFor(double tile) {
  const auto large = prefs().largeSize;
  return large && *large > 0 ? std::max(*large, tile) : std::max(64.0, tile);
}

// A frame grown only upwards, by no more than the icons zoom: the dock shrinking back after
// the pointer left it, not a new resting frame.
bool zoomedFrom(const QRectF& frame, const QRectF& resting) {
  if (!prefs().magnification.value_or(false)) return false;
  const double tile = tileSetting(48);
  // The lower edge must have stayed within 1 unit. With a tile of 48 and a large size of 64, up to
  // 18 units of extra height pass as zoom.
  return std::abs(frame.y() - resting.y()) < 1 && frame.height() - resting.height() <= largeFor(tile) - tile + 2;
}

}  // namespace dock

using dock::state;

std::optional<QRectF> DockGeometry::listFrame() {
  auto& s = state();
  const double now = Clock::media();
  // exactKnown is separate from the frame so that "no dock" is remembered for the interval as
  // well.
  if (!s.exactKnown || now - s.exactAt >= 1.0 / 30) {
    s.exact = readExactFrame(now);
    s.exactAt = now;
    s.exactKnown = true;
  }
  return s.exact;
}

std::optional<QRectF> DockGeometry::readExactFrame(double) {
  auto& s = state();
  if (Screens::shared().all().empty()) return std::nullopt;
  const auto info = DockSource::shared().dock();
  if (!info) return std::nullopt;
  const QRectF frame = info->plate.value_or(info->frame);
  if (frame.isEmpty()) return std::nullopt;
  // Kept before any correction for zoom; sideBar() needs the frame as it was reported.
  s.rawListFrame = frame;
  if (frame.height() > frame.width()) return frame;  // a side Dock

  // Magnification makes a bottom Dock look larger than it rests: keep the resting frame.
  std::optional<QRectF> resting;
  if (s.restingList) {
    const QRectF& r = *s.restingList;
    // While a drape exists the model itself is magnifying, so the resting frame holds whatever the
    // window reports. Without one, a frame counts as zoomed only if it is over 2 units taller, its
    // centre moved less than 80 sideways, and either the pointer is near or the growth fits the
    // zoom. Anything else becomes the new resting frame.
    if (!s.drape.empty()) {
      resting = r;
    } else if (frame.height() > r.height() + 2 && std::abs(frame.center().x() - r.center().x()) < 80 &&
               (Events::shared().pointer().y() < frame.bottom() + 60 || dock::zoomedFrom(frame, r))) {
      resting = r;  // QRectF::bottom() is maxY in y-up terms
    }
  }
  if (!resting) {
    s.restingList = frame;
    return frame;
  }
  // A hiding dock slides, so its vertical place and height are live while its horizontal extent
  // stays at rest.
  if (DockHiding::autohides()) return QRectF(resting->x(), frame.y(), resting->width(), frame.height());
  return resting;
}

double DockGeometry::estimatedWidth() {
  const auto p = dock::prefs();
  const double tile = p.tileSize && *p.tileSize >= 16 ? *p.tileSize + 4 : 52;
  // With no settings known this counts 8 + 1 + 0 + 2 = 11 places of 52, plus 44, which makes 616.
  const double n = p.persistentApps.value_or(8) + p.persistentOthers.value_or(1) + p.recentApps.value_or(0) + 2;
  return tile * n + 44;
}

std::optional<QRectF> DockGeometry::outline(const Screen& screen) {
  const QRectF& f = screen.frame;
  const QRectF& v = screen.visibleFrame;
  if (DockHiding::autohides()) {
    const auto list = listFrame();
    const double w = std::min(list ? list->width() : estimatedWidth(), f.width() - 40);
    return QRectF(f.center().x() - w / 2, f.y(), w, 8);
  }
  if (auto list = listFrame()) return list->adjusted(-6, -5, 6, 5);
  // Without a window, the strip reserved at the lower edge stands in for the dock. A band of 70
  // gives an outline 60 high, starting 4 above the screen's edge; 30 or less is taken as no dock.
  const double band = v.y() - f.y();
  if (band <= 30) return std::nullopt;
  const double w = std::min(estimatedWidth(), f.width() - 40);
  return QRectF(f.center().x() - w / 2, f.y() + 4, w, band - 10);
}

DockGeometry::Side DockGeometry::side() {
  auto& s = state();
  const double now = Clock::media();
  if (s.sideAt < 0 || now - s.sideAt > 3) {
    s.sideAt = now;
    const auto o = dock::prefs().orientation;
    if (o) {
      // These numbers are cast to Side below and must match its values. An unknown orientation
      // counts as bottom.
      s.sideCached = *o == "left" ? 1 : *o == "right" ? 2 : 0;
    } else {
      // The dock says nothing of its settings: the edge its window stands at decides.
      const auto info = DockSource::shared().dock();
      s.sideCached = info ? static_cast<int>(info->side) : 0;
    }
  }
  return static_cast<Side>(s.sideCached);
}

DockGeometry::Rest DockGeometry::rest(const Screen& screen) {
  Rest r;
  const bool dockThere = DockSource::shared().dock().has_value();
  // Hiding comes first: a hidden dock gives a strip across the whole screen, whatever its side.
  r.flat = dockThere && DockHiding::autohides();
  if (r.flat) {
    r.outline = QRectF(screen.frame.x(), screen.frame.y(), screen.frame.width(), 8);
  } else if (dockThere) {
    r.outline = outline(screen);
    // A side Dock's own frame is taller than wide: it is no bottom Dock to lie along.
    if (r.outline && r.outline->height() > r.outline->width()) r.outline.reset();
    if (!r.outline) r.bar = sideBar(screen);
  }
  return r;
}

std::optional<QRectF> DockGeometry::sideBar(const Screen& screen) {
  const Side sd = side();
  if (sd == Side::bottom) return std::nullopt;
  const QRectF& f = screen.frame;
  const QRectF& v = screen.visibleFrame;
  const bool left = sd == Side::left;
  double inset = left ? v.x() - f.x() : (f.x() + f.width()) - (v.x() + v.width());
  double length = std::min(v.height() - 20, estimatedWidth());
  double centreY = v.center().y();
  auto& s = state();
  // Drops the cached frame so that listFrame() reads again now. If that read finds nothing,
  // rawListFrame stays empty and no old frame is taken for the current one.
  s.rawListFrame.reset();
  s.exactKnown = false;
  listFrame();
  if (s.sideStrength < 0.01 && s.rawListFrame && s.rawListFrame->height() > s.rawListFrame->width())
    s.sideRestList = s.rawListFrame;
  // Only a window standing at that edge: a dock moving to the other side is told of its
  // new side before its window gets there, and its old window would span the screen.
  const bool windowHere = s.sideRestList && s.sideRestList->height() > s.sideRestList->width() &&
                          (left ? s.sideRestList->left() - f.x() : f.right() - s.sideRestList->right()) < 2;
  // A dock that hides when a window covers it reserves nothing: its own window says how
  // far it reaches in from the edge.
  if (inset <= 30 && windowHere)
    inset = left ? s.sideRestList->right() - f.x() : f.x() + f.width() - s.sideRestList->left();
  // Neither reserved space nor a window at that edge reaches in far enough for a side Dock.
  if (inset <= 30) return std::nullopt;
  if (windowHere) {
    // The bar is centred on the window, so this leaves 6 units beyond each end.
    length = s.sideRestList->height() + 12;
    centreY = s.sideRestList->center().y();
  }
  return QRectF(left ? f.x() : f.x() + f.width() - inset, centreY - length / 2, inset, length);
}

double DockGeometry::dressScale() {
  const auto t = dock::prefs().tileSize;
  if (!t || *t < 16) return 48.0 / 31;
  // The scale is 1 at a tile of 31. A tile of 62 would give 2 and is held at 1.7.
  return std::clamp(*t / 31, 0.8, 1.7);
}

double DockGeometry::realTile(double tile) {
  auto& s = state();
  const double now = Clock::media();
  if (s.dockHeightAt < 0 || now - s.dockHeightAt > 2) {
    s.dockHeightAt = now;
    // Stays zero for a hiding dock or when there is no screen, and the tile setting is then used
    // as it is.
    s.dockHeightNow = 0;
    if (!DockHiding::autohides()) {
      auto screen = Displays::dock();
      if (!screen) {
        const auto all = Screens::shared().all();
        if (!all.empty()) screen = all.front();
      }
      if (screen) s.dockHeightNow = screen->visibleFrame.y() - screen->frame.y();
    }
  }
  // The icons cannot be larger than the reserved height allows: 56 units leave 35, so a setting of
  // 48 becomes 35.
  if (s.dockHeightNow > 30) return std::min(tile, std::max(s.dockHeightNow - 21, 16.0));
  return tile;
}

double DockGeometry::widestReach() {
  const double tile = realTile(dock::tileSetting(48));
  const double large = dock::largeFor(tile);
  // With a tile of 48 and a large size of 64 this is 16 * 3.4 + 40 = 94.4.
  if (dock::prefs().magnification.value_or(false) && large > tile + 1) return (large - tile) * 3.4 + 40;
  return 40;
}

bool DockGeometry::pointerMagnifying() {
  auto& s = state();
  const double now = Clock::media();
  // Only the setting is cached for 3 seconds; the pointer is tested on each call. Unlike
  // pointerIsMagnifying(), this uses the resting outline with a fixed margin of 8 and leaves the
  // easing alone.
  if (s.magnifyAt < 0 || now - s.magnifyAt > 3) {
    s.magnifyAt = now;
    s.magnifies = dock::prefs().magnification.value_or(false);
  }
  if (!s.magnifies) return false;
  auto screen = Displays::dock();
  if (!screen) {
    const auto all = Screens::shared().all();
    if (all.empty()) return false;
    screen = all.front();
  }
  const auto o = outline(*screen);
  if (!o) return false;
  const QPointF p = Events::shared().pointer();
  const QRectF grown = o->adjusted(-8, -8, 8, 8);
  return p.x() >= grown.left() && p.x() <= grown.right() && p.y() >= grown.top() && p.y() <= grown.bottom();
}

// Returns the bottom Dock to an unmeasured state at zero strength. The negative dockHeightAt makes
// realTile() measure on its next call, and the empty centres make update() rebuild the grid. The
// cached side and the side Dock's own easing are kept.
void DockGeometry::forgetDock() {
  auto& s = state();
  s.magnifying = false;
  s.strength = 0;
  s.drape.clear();
  s.reachNow.reset();
  s.restCentres.clear();
  s.restCheckedAt = -1;
  s.restingList.reset();
  s.rawListFrame.reset();
  s.exact.reset();
  s.exactKnown = false;
  s.dockHeightAt = -1;
}

void DockGeometry::resetForTesting() { state() = dock::State{}; }

namespace {
// The constant exists for its initializer, which registers the reset during static initialization.
[[maybe_unused]] const bool dockGeometryReset = ProcessState::onReset(&DockGeometry::resetForTesting);
}  // namespace

}  // namespace bk
