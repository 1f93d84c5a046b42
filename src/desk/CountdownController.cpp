#include "desk/CountdownController.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

#include "desk/CountdownView.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "runtime/DrawnPart.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {
namespace {

// A layer for a picture of the whole square, shown once it is laid out (showAt).
std::shared_ptr<Layer> pictureLayer(const char* name) {
  auto layer = Layer::make();
  layer->setName(name);
  layer->setContentsGravity(ContentsGravity::Resize);
  return layer;
}

// The picture held at the side it is drawn at, not its larger file, and only where it draws
// on `square`, the layer's frame were it whole.
void showAt(Layer& layer, const QRectF& square) { showDrawnPart(layer, QString::fromStdString(layer.name()), square); }

std::shared_ptr<TextLayer> textLayer(QColor colour) {
  auto line = TextLayer::make();
  line->setAlignmentMode(TextAlignment::Center);
  line->setTruncationMode(TruncationMode::End);
  line->setForegroundColor(colour);
  return line;
}
}  // namespace

double CountdownController::side(CountdownSize size) {
  switch (size) {
    case CountdownSize::small: return 280;
    case CountdownSize::large: return 400;
    case CountdownSize::medium: break;
  }
  return 340;
}

CountdownController::CountdownController(AdventStore& store, int displayIndex)
    : store_(store), displayIndex_(displayIndex) {
  panel = MovablePiece::makePanel(QSizeF(220, 220), desktopLevel, displayIndex_, "countdown");
  piece_.emplace(*panel, displayIndex_, [this](const QRectF& frame) {
    store_.countdownX.set(frame.x());
    store_.countdownY.set(frame.y());
  });

  root_ = Layer::make();
  stand_ = pictureLayer("cal_stand");
  pages_ = pictureLayer("cal_pages");
  page_ = Layer::make();
  pageArt_ = pictureLayer("cal_page");
  binding_ = pictureLayer("cal_binding");
  greens_ = pictureLayer("cal_greens");
  flakes_ = Layer::make();
  flakes_->setAnchorPoint({0, 0});  // no size of its own: only the flakes in it repaint
  header_ = textLayer(QColor::fromRgbF(0.7, 0.16, 0.14));
  number_ = textLayer(QColor::fromRgbF(0.7, 0.16, 0.14));
  words_ = textLayer(QColor::fromRgbF(0.42, 0.29, 0.17));
  peek_ = textLayer(QColor::fromRgbF(0.55, 0.42, 0.29));
  peek_->setOpacity(0);
  makeSnowBeds();
  for (const auto& layer : {pageArt_, std::shared_ptr<Layer>(header_), std::shared_ptr<Layer>(number_),
                            std::shared_ptr<Layer>(words_), std::shared_ptr<Layer>(peek_)})
    page_->addSublayer(layer);
  for (const auto& layer : {stand_, pages_, page_, binding_, greens_, flakes_}) root_->addSublayer(layer);
  root_->setSublayerTransform(Transform3D::perspective(-1.0 / 600));
  // Flutters, glides and flakes are short layer animations: a modest pace draws them smoothly.
  panel->setContentLayer(root_, 1.0 / 20);

  view_ = std::make_unique<CountdownView>(*this, panel->window());
  watchers_.push_back(Notifications::observe(kClearSnow, [this] { clearSnow(); }));
  watchForBeingSeen();
}

CountdownController::~CountdownController() {
  for (auto* timer : {&ticker_, &revealTimer_, &tearClock_})
    if (*timer) (*timer)->invalidate();
}

double CountdownController::size() const { return side(store_.countdownSize()); }

QRectF CountdownController::rect(const QRectF& art) const {
  const double k = scale();
  return {art.x() * k, (kDesign - art.y() - art.height()) * k, art.width() * k, art.height() * k};
}

double CountdownController::tickInterval() const { return ticker_ ? ticker_->interval() : 0; }

bool CountdownController::onBody(QPointF global) const {
  if (!panel->isVisible()) return false;
  return bodyFrame().contains(global);
}

QRectF CountdownController::bodyFrame() const { return rect(bodyRect).translated(panel->frame().topLeft()); }

void CountdownController::layoutIfNeeded() {
  const double s = size();
  if (laidOutWidth_ == s) return;
  laidOutWidth_ = s;
  panel->setFrame(QRectF(panel->frame().topLeft(), QSizeF(s, s)));
  // Clicks beside the calendar go to the desktop: only its body takes them.
  const double k = scale();
  panel->window().setInputRegion(std::vector<QRect>{
      QRectF(bodyRect.x() * k, bodyRect.y() * k, bodyRect.width() * k, bodyRect.height() * k).toAlignedRect()});
  Transaction::withoutActions([&] {
    root_->setFrame(QRectF(0, 0, s, s));
    for (const auto& layer : {stand_, pages_, binding_, greens_}) showAt(*layer, QRectF(0, 0, s, s));
    // The page hangs from the middle of its top edge; its picture spans the whole canvas
    // so that it lines up with the others at rest and turns with the page.
    const QRectF p = rect(pageRect);
    page_->setAnchorPoint({0.5, 1});
    page_->setBounds(QRectF(0, 0, p.width(), p.height()));
    page_->setPosition({p.center().x(), p.bottom()});
    showAt(*pageArt_, QRectF(-p.x(), -p.y(), s, s));
    for (SnowBed& bed : snowBeds_) {
      for (const auto& layer :
           {bed.layer, std::shared_ptr<Layer>(bed.shade), bed.dust, std::shared_ptr<Layer>(bed.dustMask)})
        layer->setFrame(QRectF(0, 0, s, s));
      bed.drawnLevel = -1;
    }
  });
  drawSnow();
  shownPage_.reset();
}

QPointF CountdownController::clamped(QPointF origin) const {
  std::optional<QRectF> frame;
  for (const Screen& screen : Screens::shared().all())
    if (screen.frame.contains(origin)) {
      frame = screen.frame;
      break;
    }
  if (!frame) {
    const auto screens = Displays::all();
    if (displayIndex_ < 0 || displayIndex_ >= int(screens.size())) return origin;
    frame = screens[size_t(displayIndex_)].frame;
  }
  const double s = size(), m = 0.2 * s;
  return {std::clamp(origin.x(), frame->left() - m, frame->right() - s + m),
          std::clamp(origin.y(), frame->top() - m, frame->bottom() - s + m)};
}

void CountdownController::placePanel() {
  const auto screens = Displays::all();
  if (displayIndex_ < 0 || displayIndex_ >= int(screens.size())) return;
  // Copies are moved to the first calendar's relative place by the runtime; placing
  // them again on every refresh would only make them jump there and back.
  if (displayIndex_ > 0 && panel->isVisible()) return;
  QPointF wanted(store_.countdownX(), store_.countdownY());
  if (wanted == QPointF(0, 0)) {
    const QRectF visible = screens[size_t(displayIndex_)].visibleFrame;
    wanted = {visible.left() + 40, visible.bottom() - size() - 10};
  }
  panel->setFrameOrigin(clamped(wanted));
}

void CountdownController::refresh() {
  const auto screens = Displays::all();
  if (!store_.isShowing(Day::countdown) || displayIndex_ < 0 || displayIndex_ >= int(screens.size())) {
    stop();
    return;
  }
  layoutIfNeeded();
  placePanel();
  panel->lift(store_.isLifted(Day::countdown), desktopLevel);
  panel->orderFront();
  start();
  view_->setTracking(displayIndex_ == 0);
  updatePage(shownPage_.has_value());
  settleSnow(0);
}

void CountdownController::setTicker(double interval) {
  if (ticker_) ticker_->invalidate();
  ticker_ = Timer::make(interval, true, [this](Timer&) { step(); });
  Quiet::add(ticker_);
}

void CountdownController::start() {
  if (ticker_) return;
  lastTick_ = Clock::media();
  lastOrigin_ = panel->frame().topLeft();
  setTicker(restingPace());
}

// While a new day waits the windows are looked at four times a second, so the tear starts
// about 1.5 s after the calendar is uncovered; otherwise once a second is enough.
double CountdownController::restingPace() const { return newDayWaiting_ ? 0.25 : 1; }

void CountdownController::paceTicker() {
  if (ticker_ && !piece_->isPressed() && ticker_->interval() != restingPace()) setTicker(restingPace());
}

void CountdownController::stop() {
  for (auto* timer : {&revealTimer_, &ticker_})
    if (*timer) {
      (*timer)->invalidate();
      timer->reset();
    }
  view_->setTracking(false);
  panel->orderOut();
}

void CountdownController::beginDrag(QPointF pointer) {
  piece_->press(pointer);
  dragged_ = false;
  // Stepping fast while pressed lets a quick drag throw the snow off.
  if (ticker_) setTicker(1.0 / 30);
}

void CountdownController::drag(QPointF pointer) {
  if (!piece_->isPressed()) return;
  if (!dragged_ && QLineF(pointer, piece_->pressedAt()).length() < 3) return;
  dragged_ = true;
  piece_->moveTo(clamped(piece_->dragged(pointer)));
  view_->setTracking(displayIndex_ == 0);
}

void CountdownController::endDrag(QPointF) {
  if (!piece_->isPressed()) return;
  piece_->release();
  if (ticker_) setTicker(restingPace());
  if (dragged_) {
    dragged_ = false;
    return;
  }
  flutter();
  if (snowBeds_.size() > 1) shakeOff(snowBeds_[1], 0.6);
}

void CountdownController::flutter() {
  auto swing = KeyframeAnimation::make("transform.rotation.z");
  swing->values = {0.0, 0.045, -0.03, 0.016, -0.006, 0.0};
  swing->keyTimes = {0, 0.18, 0.42, 0.64, 0.84, 1};
  swing->calculationMode = CalculationMode::Cubic;
  swing->duration = 0.9;
  page_->addAnimation(swing, "flutter");
}

void CountdownController::hover(bool inside) {
  if (displayIndex_ > 0) inside = false;  // copies never show a note
  if (inside == peeking_) return;
  peeking_ = inside;
  if (inside) pickPeekMessage();
  if (shownPage_) write(*shownPage_, true);
}

void CountdownController::updatePage(bool animated) {
  const Date now = Clock::now();
  const QDate today = toDateTime(now, Clock::zone()).date();
  const Date todayStart = toDate(today.startOfDay(Clock::zone()));
  const Date pad = dayOnPad();
  if (toDateTime(pad, Clock::zone()).date() < today) {
    // Yesterday's page hangs on until the calendar is seen.
    const Page old = page(pad);
    if (shownPage_ != old) {
      write(old, false);
      shownPage_ = old;
    }
    newDayWaiting_ = true;
    paceTicker();
    revealIfSeen();
    return;
  }
  newDayWaiting_ = false;
  paceTicker();
  const Page fresh = page(todayStart);
  if (shownPage_ == fresh) return;
  bool fade = false;
  if (!shownPage_) {
    fade = animated;
  } else if (shownPage_->header != fresh.header) {
    if (animated) tearOff();
  } else if (shownPage_->number != fresh.number) {
    const bool hours = shownPage_->words.contains("hour") && fresh.words.contains("hour");
    if (animated && hours)
      fade = true;
    else if (animated)
      tearOff();
  } else {
    fade = animated;
  }
  if (fade) page_->addAnimation(Transition::fade(0.25), "rewrite");
  shownPage_ = fresh;
  setDayOnPad(todayStart);
  write(fresh, false);
}

void CountdownController::step() {
  const double now = Clock::media();
  const double dt = std::clamp(now - lastTick_, 1.0 / 240, 2.0);
  const double before = lastTick_;
  lastTick_ = now;
  const int hour = toDateTime(Clock::now(), Clock::zone()).time().hour();
  if (hour != hourWritten_ && !newDayWaiting_ && !tear_) {
    updatePage(true);
    hourWritten_ = hour;
  } else if (peeking_ && shownPage_ && std::floor(now / 30) != std::floor(before / 30)) {
    // Every 30 s the note's page follows the time left (the note itself stays).
    write(*shownPage_, false);
  }
  snowClock_ += dt;
  if (snowClock_ >= 1) {
    settleSnow(snowClock_);
    snowClock_ = 0;
  }
  const QPointF origin = panel->frame().topLeft();
  const double moved = QLineF(origin, lastOrigin_).length();
  lastOrigin_ = origin;
  const double speed = moved / dt;
  if (dragged_ && speed > 250)
    for (SnowBed& bed : snowBeds_)
      if (bed.level > 0.02) shakeOff(bed, 1 - std::min(speed / 4000 * dt * 10, 0.5));
  // Windows moving over or off the calendar send us nothing: look while a page waits.
  if (newDayWaiting_) revealIfSeen();
}

}  // namespace bk
