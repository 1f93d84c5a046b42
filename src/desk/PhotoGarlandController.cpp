#include "desk/PhotoGarlandController.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/Pacer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {
// The default top edge, below the top of the display's work area.
constexpr double kDefaultDrop = 90;
}  // namespace

PhotoGarlandController::PhotoGarlandController(AdventStore& store, int displayIndex)
    : store_(store), garland_(std::make_unique<PhotoGarlandView>(store)), displayIndex_(displayIndex) {
  panel = DecorationPanel::make(QRectF(0, 0, 400, 220), false, WindowLevel::normal);
  panel->pausesWhenHidden = true;
  panel->displayIndex = displayIndex_;
  if (displayIndex_ > 0) {
    panel->setIgnoresMouseEvents(true);
  } else {
    drops_ = std::make_unique<PhotoDrops>(store_, *garland_);
    panel->window().setDropTarget(drops_.get());
  }
  panel->mirrorKey = "photos";
  piece_.emplace(*panel, displayIndex_, [this](const QRectF& frame) {
    if (!placed_) return;
    store_.defaults().set("garlandMidX", frame.center().x());
    if (!store_.photoOnMenuBar()) store_.defaults().set("garlandTop", frame.y() + frame.height());
  });
  panel->staysWherePut = true;
  garland_->setSize(QSizeF(400, 220));
  // A swing springs at 30 frames a second; the snow caps settling are drawn as seldom as
  // keeps each frame's step about a pixel, at the sway's pace (set once the photos
  // hang). The sway itself is stepped here and drawn only where a photo turned.
  panel->setContentLayer(garland_->layer(), 1.0 / 30, 1.0 / 10);
  mouse_ = panel->window().mouse.connect([this](const Panel::MouseEvent& e) { handleMouse(e); });
}

PhotoGarlandController::~PhotoGarlandController() { panel->window().setDropTarget(nullptr); }

void PhotoGarlandController::keepSwaying(bool on) {
  // Looked at on the panel's own beat, so the two share the frame clock's ticks; a photo
  // turns only when its pixel step comes.
  const double every = garland_->loopInterval();
  if (!on || every != swayEvery_) sway_.reset();
  if (!on) return;
  garland_->swayTo(Clock::media());
  if (sway_) return;
  swayEvery_ = every;
  sway_ = std::make_unique<Pacer>([this](Timer&) { garland_->swayTo(Clock::media()); }, every, every, 1);
  sway_->follow(panel);
  sway_->stepsWithoutPointer();
  sway_->start();
}

void PhotoGarlandController::place() {
  const QSizeF want = garland_->wanted();
  const double b = PhotoGarlandView::side(store_.photoSize());
  const QRectF now = panel->frame();
  double mid = now.center().x();
  double top = now.y() + now.height();  // y up: the top edge
  const Defaults& defaults = store_.defaults();
  const auto screens = Displays::all();
  if (!placed_) {
    if (defaults.has("garlandMidX")) {
      mid = defaults.number("garlandMidX");
      if (defaults.has("garlandTop"))
        top = defaults.number("garlandTop");
      else if (displayIndex_ < int(screens.size())) {
        const QRectF v = screens[size_t(displayIndex_)].visibleFrame;
        top = v.y() + v.height() - kDefaultDrop;
      }
    } else if (displayIndex_ < int(screens.size())) {
      const QRectF v = screens[size_t(displayIndex_)].visibleFrame;
      mid = v.center().x();
      top = v.y() + v.height() - kDefaultDrop;
    }
  }
  double x = mid;
  if (store_.photoOnMenuBar()) {
    const auto all = Screens::shared().all();
    const Screen* on = nullptr;
    for (const Screen& s : all)
      if (s.frame.left() <= mid && mid <= s.frame.right()) {
        on = &s;
        break;
      }
    if (!on && !all.empty()) on = &all.front();
    if (on) {
      const QRectF v = on->visibleFrame;
      // The string's ends come to lie 2 points above the work area's top: hooked on the top panel.
      top = v.y() + v.height() + 0.19 * b + 8;
      x = v.width() > want.width() ? std::min(std::max(mid, v.left() + want.width() / 2), v.right() - want.width() / 2)
                                   : v.center().x();
    }
  } else if (placed_ && defaults.has("garlandTop") && defaults.number("garlandTop") != top) {
    top = defaults.number("garlandTop");
  }
  QRectF target(x - want.width() / 2, top - want.height(), want.width(), want.height());
  // A saved place on a screen that is gone is brought back onto this display.
  if (!placed_) target.moveTopLeft(piece_->onScreen(target.topLeft(), target.size()));
  if (panel->frame() != target) panel->setFrame(target);
  garland_->setBackingScale(panel->window().backingScale());
  garland_->setSize(target.size());
  placed_ = true;
  panel->lift(store_.isLifted(Day::photoGarland), WindowLevel::normal);
}

void PhotoGarlandController::refresh() {
  if (store_.isShowing(Day::photoGarland) && displayPresent) {
    place();
    garland_->sync();
    if (displayIndex_ == 0) panel->window().setInputRegion(garland_->grips());
    panel->setLoopInterval(garland_->loopInterval());
    panel->setFrameInterval(garland_->frameInterval());
    panel->orderFront();
    followPointer(displayIndex_ == 0);
    keepSwaying(garland_->sways());
    return;
  }
  keepSwaying(false);
  followPointer(false);
  panel->orderOut();
}

void PhotoGarlandController::followPointer(bool follow) {
  if (!follow) {
    if (!reach_) return;
    pointer_ = {};
    reach_.reset();
    garland_->pointerExited();
    return;
  }
  // Only motion over the garland is asked for; its reach moves with it.
  std::vector<QRectF> zones{panel->frame()};
  if (reach_) {
    reach_->setZones(std::move(zones));
    return;
  }
  Events& events = Events::shared();
  pointer_ = events.pointerMoved.connect([this](QPointF p) { pointerMoved(p); });
  reach_ = events.watchPointerWithin(std::move(zones));
}

void PhotoGarlandController::pointerMoved(QPointF global) {
  const QRectF frame = panel->frame();
  if (piece_->isPressed() || !panel->isVisible()) return;
  if (!frame.contains(global)) {
    if (garland_->hovered()) garland_->pointerExited();
    return;
  }
  garland_->pointerMoved(global - frame.topLeft());
  panel->setFrameInterval(garland_->frameInterval());
}

void PhotoGarlandController::handleMouse(const Panel::MouseEvent& e) {
  if (displayIndex_ != 0) return;
  // Hung from the top panel, it only slides along it.
  if (e.type == Panel::MouseEvent::Type::down) slide_ = store_.photoOnMenuBar();
  piece_->follow(e, slide_);
  if (reach_) followPointer(true);
}

}  // namespace bk
