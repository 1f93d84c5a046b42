#include "platform/OneThreadPaint.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace bk {

namespace {
// One task of the global pool that never ends while the application runs, waiting for
// paints: handing it one is a futex wake and the reply another, with none of the pool's
// queue, locks and condition variables between (which the painting thread and the caller
// used to contend for at every hand-off). It runs in the pool, so the painter slices
// nothing it draws; the pool gets a thread more, so others' slices lose none.
class Painter {
  // The futex itself: a wait returns at a wake or when the state is no longer `seen`.
  void wait(int seen) { syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0); }
  void wake() { syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

 public:
  static Painter& shared() {
    static Painter painter;
    return painter;
  }

  // False when there is no pool to run in (the application closing down).
  bool paint(const std::function<void()>& work) {
    const std::lock_guard lock(mutex_);
    if (!running_ && !start()) return false;
    work_ = &work;
    state_.store(kPosted, std::memory_order_release);
    wake();
    for (int s; (s = state_.load(std::memory_order_acquire)) == kPosted;) wait(s);
    state_.store(kIdle, std::memory_order_relaxed);
    return true;
  }

  // Ends the task, so that the pool can be waited for; a later paint starts it again.
  void stop() {
    const std::lock_guard lock(mutex_);
    if (!running_) return;
    state_.store(kStop, std::memory_order_release);
    wake();
    for (int s; (s = state_.load(std::memory_order_acquire)) != kStopped;) wait(s);
    state_.store(kIdle, std::memory_order_relaxed);
    running_ = false;
    pool_->setMaxThreadCount(pool_->maxThreadCount() - 1);
  }

 private:
  enum : int { kIdle, kPosted, kDone, kStop, kStopped };

  Painter() { QThreadPool::globalInstance(); }  // made first, so it outlives this
  ~Painter() { stop(); }

  bool start() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return false;
    pool_ = pool;
    running_ = true;
    // The application's end waits for the pool: the task ends before that.
    if (QCoreApplication::instance() && !postRoutineAdded_) {
      postRoutineAdded_ = true;
      qAddPostRoutine([] {
        Painter::shared().stop();
        Painter::shared().postRoutineAdded_ = false;
      });
    }
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    pool->start([this] { serve(); });
    return true;
  }

  void serve() {
    for (;;) {
      int s;
      while ((s = state_.load(std::memory_order_acquire)) == kIdle || s == kDone) wait(s);
      if (s == kStop) break;
      (*work_)();
      state_.store(kDone, std::memory_order_release);
      wake();
    }
    state_.store(kStopped, std::memory_order_release);
    wake();
  }

  std::mutex mutex_;  // one caller at a time
  std::atomic<int> state_{kIdle};
  static_assert(sizeof(state_) == sizeof(int) && decltype(state_)::is_always_lock_free);
  const std::function<void()>* work_ = nullptr;
  QThreadPool* pool_ = nullptr;
  bool running_ = false;
  bool postRoutineAdded_ = false;
};
}  // namespace

void paintInOneThread(int mostSpans, const std::function<void()>& paint) {
  if (mostSpans <= kRowsNeverSliced) {
    paint();
    return;
  }
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->contains(QThread::currentThread()) || !Painter::shared().paint(paint)) paint();
}

}  // namespace bk
