#include "menubar/MistletoeController.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "menubar/LoveNoteView.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PanelHost.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

constexpr double kGrowSeconds = 2.2;
constexpr double kTwineDrop = 46;
// The note's frames: its small hearts drift a pixel or two a frame, smooth at this rate.
constexpr double kNoteFrame = 1.0 / 30;
// The sprig's steps come display-smooth while it grows, swings or the pointer stirs near
// it, and its frames while it grows or swings faster than kSlowSwing; else both come at
// the rate of repeating effects, as for hearts rising under a resting pointer (a heart
// moves under three points a frame, and is faint while it moves most).
constexpr double kSwingFrame = 1.0 / 60;
constexpr double kHeartFrame = 1.0 / 30;
// The swing's pull (per second squared), and how fast its farthest point may move, in
// points a second, and still be drawn at the slower rate: half a point a frame.
constexpr double kPull = 2200.0 / 90;
constexpr double kSlowSwing = 15;

QString text(const QRectF& r) { return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

double MistletoeController::pictureHeight(MistletoeSize size) {
  switch (size) {
    case MistletoeSize::small: return 110;
    case MistletoeSize::large: return 200;
    case MistletoeSize::medium: break;
  }
  return 150;
}

std::optional<Screen> MistletoeController::screen() {
  const auto screens = Screens::shared().all();
  if (screens.empty()) return std::nullopt;
  for (const Screen& s : screens)
    if (s.safeAreaTop > 0) return s;
  return screens.front();
}

MistletoeController::MistletoeController(AdventStore& store)
    : store_(store), schedule_(Clock::now()), notesAsked_(store.loveNoteNow()) {
  panel_ = DecorationPanel::make(QRectF(0, 0, 200, 200), true, WindowLevel::floating);
  panel_->staysWherePut = true;
  panel_->mirrorKey = "mistletoe";
  panel_->setContentLayer(view_.root(), kSwingFrame);
  ticker_ = std::make_unique<Pacer>([this](Timer&) { step(); }, kSwingFrame, 0.2, 4);
  // Only a moving pointer pushes the sprig.
  ticker_->wakeNear(
      [this] {
        const double m = 1.6 * size().h;
        return std::vector<QRectF>{panel_->frame().adjusted(-m, -m, m, m)};
      },
      0);

  notePanel_ = DecorationPanel::make(QRectF(0, 0, kNoteSide, kNoteSide), false, 4);
  notePanel_->staysWherePut = true;
  notePanel_->mirrorKey = "loveNote";
  // Made once: the view looks its pictures up and prepares their glows when it is made.
  const ui::View note = LoveNoteView(
      noteModel_, [this] { openNote(); }, [this] { hideNote(); });
  noteHost_ = std::make_unique<ui::PanelHost>(notePanel_->window(), [note] { return note; });
  noteFrames_ = std::make_unique<Pacer>(
      [this](Timer&) {
        if (!noteHost_->frame()) noteFrames_->stop();
      },
      kNoteFrame, kNoteFrame, 0);
  noteFrames_->stepsWithoutPointer();
  noteFrames_->follow(notePanel_);
  noteHost_->paceBy([this] { noteFrames_->start(); });
  // The swing and the hearts' reminders are for someone looking: the step rests while
  // neither the sprig nor its note can be seen, and a due reminder is caught up after.
  ticker_->follow(panel_);
  ticker_->follow(notePanel_);
  noteWatch_ = noteModel_.objectWillChange.connect([this] { noteHost_->stage().invalidate(); });
  screens_ = Screens::shared().changed.connect([this] {
    laidOut_.clear();
    refresh();
  });
}

MistletoeController::~MistletoeController() {
  RunLoop::cancel(closeTask_);
  noteWatch_.reset();
  noteFrames_.reset();
  noteHost_.reset();
}

bool MistletoeController::isRunning() const { return ticker_->isRunning(); }
bool MistletoeController::isFast() const { return ticker_->isFast(); }

MistletoeView::Size MistletoeController::size() const { return {pictureHeight(store_.mistletoeSize())}; }

void MistletoeController::refresh() {
  if (!store_.isShowing(Day::mistletoe)) {
    stop();
    hideNote();
    return;
  }
  layout();
  if (store_.loveNoteNow() != notesAsked_) {
    notesAsked_ = store_.loveNoteNow();
    showHeart();
  }
  if (!store_.mistletoeNotes() && schedule_.isShowing()) hideNote();
  const int level = store_.morningPlaying()          ? WindowLevel::status
                    : store_.mistletoeAboveWindows() ? WindowLevel::floating
                                                     : desktopLevel;
  if (panel_->level() != level) panel_->lift(false, level);
  panel_->orderFront();
  if (!ticker_->isRunning()) {
    grown_ = angle_ = spin_ = 0;
    lastPointer_.reset();
    pose();
    // Growing from its first step on.
    ticker_->setFast(kSwingFrame);
    panel_->setFrameInterval(kSwingFrame);
    ticker_->start();
  }
}

void MistletoeController::stop() {
  ticker_->stop();
  panel_->orderOut();
}

void MistletoeController::layout() {
  const auto s = screen();
  if (!s) return;
  const MistletoeView::Size sz = size();
  const bool lightsOnTop = store_.isShowing(Day::lights) && store_.lightsOnTop();
  const std::string key = (text(s->frame) + "-" + text(s->visibleFrame) + "-" + QString::number(sz.h) + "-" +
                           (lightsOnTop ? "true" : "false"))
                              .toStdString();
  if (key == laidOut_) return;
  laidOut_ = key;

  const double hookX = s->auxiliaryTopLeftArea && s->auxiliaryTopRightArea
                           ? (s->auxiliaryTopLeftArea->right() + s->auxiliaryTopRightArea->left()) / 2
                           : s->frame.center().x();
  const double frameTop = s->frame.y() + s->frame.height();
  const double inset = std::max(s->safeAreaTop, frameTop - (s->visibleFrame.y() + s->visibleFrame.height()));
  const double drop = lightsOnTop ? kTwineDrop : 0;
  hook_ = {hookX, frameTop - inset + 3 - drop};
  const double W = sz.width(), H = sz.height();
  const QRectF frame(hook_.x() - W / 2, hook_.y() - H, W, H + drop);
  if (panel_->frame() != frame) panel_->setFrame(frame);
  view_.layout(sz, drop);
  pose();
  if (schedule_.isShowing()) placeNote();
}

void MistletoeController::pose() { view_.pose(grown_, angle_); }

void MistletoeController::step() {
  const double dt = ticker_->stepTime();
  const QPointF p = Events::shared().pointer();
  const bool first = !lastPointer_;
  const double moved = first ? 0 : p.x() - lastPointer_->x();
  const bool stirred = !first && p != *lastPointer_;
  lastPointer_ = p;

  const double g0 = grown_;
  if (grown_ < 1) grown_ = std::min(grown_ + dt / kGrowSeconds, 1.0);

  const double h = size().h;
  const double dx = p.x() - hook_.x(), dy = hook_.y() - p.y();
  double push = 0;
  if (dy > 0 && dy < 0.85 * h && std::abs(dx) < 0.5 * h && !first) push = std::clamp(0.018 * moved, -1.2, 1.2);

  if (angle_ == 0 && spin_ == 0 && push == 0) {
    if (g0 < 1) pose();
  } else {
    spin_ = std::clamp(spin_ + dt * (-2.4 * spin_ - kPull * std::sin(angle_)) + push, -4.0, 4.0);
    angle_ = std::clamp(angle_ + dt * spin_, -0.6, 0.6);
    if (std::abs(angle_) < 0.0008 && std::abs(spin_) < 0.008) angle_ = spin_ = 0;
    pose();
  }

  if (store_.mistletoeNotes() && grown_ >= 1) {
    const auto due =
        schedule_.check(Clock::now(), noteModel_.message().has_value(), [] { return Events::shared().idleSeconds(); });
    if (due == LoveNoteSchedule::Step::offer)
      showHeart();
    else if (due == LoveNoteSchedule::Step::leave)
      hideNote();
  }

  const bool inHeartZone = std::abs(dx) < 0.4 * h && dy > 0.25 * h && dy < 1.5 * h;
  const bool hearting = store_.mistletoeHearts() && inHeartZone && grown_ >= 1;
  if (hearting) {
    waiting_ += dt;
    sinceHeart_ += dt;
    if (waiting_ > 0.7 && sinceHeart_ > 0.45) {
      sinceHeart_ = 0;
      view_.sendHeart();
      ++heartsSent_;
    }
  } else {
    waiting_ = 0;
    sinceHeart_ = 0.45;
  }

  // A pointer resting under the sprig keeps the hearts coming, timed by quick steps.
  const bool swinging = g0 < 1 || angle_ != 0 || spin_ != 0;
  ticker_->setFast(swinging || stirred ? kSwingFrame : kHeartFrame);
  // The front picture's far corner sways fastest: the swing's amplitude, read from angle
  // and spin as a pendulum's, times its pace and that corner's reach.
  const double pace = std::sqrt(kPull);
  const double fastest = 1.15 * std::hypot(angle_, spin_ / pace) * pace * std::hypot(size().pictureWidth() / 2, h);
  panel_->setFrameInterval(g0 < 1 || fastest > kSlowSwing ? kSwingFrame : kHeartFrame);
  ticker_->note(swinging || hearting);
}

// --- The love note -------------------------------------------------------------

void MistletoeController::showHeart() {
  if (!store_.isShowing(Day::mistletoe)) return;
  noteModel_.setMessage(std::nullopt);
  schedule_.offer(Clock::now());
  placeNote();
  noteModel_.setVisible(true);
  setNoteClicks();
  notePanel_->setAlpha(0);
  notePanel_->orderFrontRegardless();
  noteHost_->refresh();
  notePanel_->animateAlpha(1, 0.8, Panel::Timing::standard);
}

void MistletoeController::openNote() {
  ui::withAnimation(ui::Animation::spring(0.4, 0.75), [&] { noteModel_.setMessage(noteModel_.pickNote()); });
  setNoteClicks();
  cancelNoteSteps();
  closeTask_ = RunLoop::after(LoveNoteSchedule::kClosesAfter, [this] {
    closeTask_ = 0;
    hideNote();
  });
}

void MistletoeController::cancelNoteSteps() {
  RunLoop::cancel(closeTask_);
  closeTask_ = 0;
}

void MistletoeController::hideNote() {
  cancelNoteSteps();
  if (!schedule_.end(Clock::now())) return;
  // A note offered while this one fades out is newer: the fade's end leaves it alone.
  const auto generation = schedule_.generation();
  std::weak_ptr<char> alive = alive_;
  notePanel_->animateAlpha(0, 0.5, Panel::Timing::standard, [this, alive, generation] {
    RunLoop::nextTurn([this, alive, generation] {
      if (alive.expired() || schedule_.generation() != generation) return;
      notePanel_->orderOut();
      noteModel_.setMessage(std::nullopt);
      noteModel_.setVisible(false);
    });
  });
}

void MistletoeController::setNoteClicks() {
  const QRectF area = noteModel_.message() ? LoveNoteLayout::envelope : LoveNoteLayout::heart;
  notePanel_->window().setInputRegion(std::vector<QRect>{area.toAlignedRect()});
}

void MistletoeController::placeNote() {
  layout();
  const double h = size().h;
  double x = hook_.x() - kNoteSide / 2, y = hook_.y() - 0.7 * h - kNoteSide;
  if (const auto s = screen()) {
    const QRectF& v = s->visibleFrame;
    x = std::max(x, v.left());
    x = std::min(x, v.right() - kNoteSide);
    y = std::min(y, v.y() + v.height() - kNoteSide);
  }
  const QRectF frame(x, y, kNoteSide, kNoteSide);
  if (notePanel_->frame() != frame) notePanel_->setFrame(frame);
}

}  // namespace bk
