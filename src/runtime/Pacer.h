#pragma once
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Signal.h"
#include "runtime/Timer.h"

namespace bk {

class DecorationPanel;
class Events;
class FrameClock;

// One decoration's animation rhythm: a fast interval while something moves, a slow one
// at rest, and the grace time after the last activity before it slows down. The
// shared frame clock runs the step; the pacer owns no timer.
class Pacer {
 public:
  using Step = std::function<void(Timer&)>;
  Pacer(Step step, double fast, double slow, double grace);
  ~Pacer();
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  void start();
  void stop();
  // The decoration's report after a step: true keeps or makes it fast.
  void note(bool active);
  // Activity learned outside the step (clicks, application and workspace switches).
  void wake();
  // A new rest interval, taking effect from the last step without waking the pacer.
  void setSlow(double slow);
  // A new fast interval, taking effect from the last step; a resting pacer stays at rest.
  void setFast(double fast);

  // Steps only while one of the panels followed can be seen (DecorationPanel::isSeen), so a
  // loop drawing only there pauses while nobody can see it; with none followed, always.
  void follow(std::weak_ptr<DecorationPanel> panel);
  bool resting() const;

  bool isRunning() const { return running_; }
  bool isFast() const { return isFast_; }
  // How far to advance the animation in this step.
  double stepTime() const;
  double interval() const { return isFast_ ? fastNow_ : slow_; }

  // The steps never look at the pointer or the buttons: while only such pacers run, the
  // frame clock follows no pointer motion, and motion elsewhere wakes nothing.
  void stepsWithoutPointer() { readsPointer_ = false; }
  bool readsPointer() const { return readsPointer_ || near_ != nullptr; }

  // Quick steps for a pointer stirring near `rects()` grown by `margin`: from the next tick
  // after it moves or a button goes down there, for the grace time after that, and while a
  // button is held. A pointer resting nearby moves nothing, so it lets the steps slow down.
  void wakeNear(std::function<std::vector<QRectF>()> rects, double margin);

  // True while a mouse button is held, or when the pointer lies within `margin` of any rect.
  static bool pointerNear(const std::vector<QRectF>& rects, double margin);
  // True when `p` lies within `margin` of any rect.
  static bool pointerNear(QPointF p, const std::vector<QRectF>& rects, double margin);

 private:
  friend class FrameClock;
  void becomeFast(double now);
  void listenNear();

  Step step_;
  double fast_, slow_, grace_;
  bool running_ = false;
  double activeAt_ = 0;
  double fastNow_ = 0;
  bool isFast_ = true;
  bool readsPointer_ = true;
  double due_ = 0;
  double lastTick_ = 0;
  double stepped_ = 0;
  std::vector<std::weak_ptr<DecorationPanel>> followed_;
  std::function<std::vector<QRectF>()> near_;
  double nearMargin_ = 0;
  Subscription moved_, pressed_;
  std::shared_ptr<Pacer*> handle_;  // cleared on destruction, so the clock never steps a dead pacer
};

// The one timer behind every pacer, at the shortest interval any running pacer needs.
class FrameClock {
 public:
  static FrameClock& shared();
  void add(Pacer* pacer);
  void remove(Pacer* pacer);
  void retime();

  // While a tick steps its pacers, work handed here waits until every step has run.
  bool stepping() const { return stepping_; }
  void afterSteps(std::function<void()> work) { afterSteps_.push_back(std::move(work)); }

  double every() const { return every_; }
  const Timer* timer() const { return timer_.get(); }

 private:
  FrameClock() = default;
  void tick(Timer& timer);
  void letGoOfPointerSoon();

  static constexpr double kPointerLinger = 1;

  std::vector<std::shared_ptr<Pacer*>> entries_;
  std::shared_ptr<Timer> timer_;
  double every_ = 0;
  bool stepping_ = false;
  std::vector<std::function<void()>> afterSteps_;
  std::shared_ptr<void> pointerWatch_;
  Events* watched_ = nullptr;             // whose pointer the watch is on (tests install their own)
  std::weak_ptr<RunLoop::TaskId> letGo_;  // the pointer watch's end, while no pacer runs
};

}  // namespace bk
