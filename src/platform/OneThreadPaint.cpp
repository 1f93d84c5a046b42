#include "platform/OneThreadPaint.h"

#include <sched.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace bk {

namespace {
// One task of the global pool that never ends while the application runs, waiting for
// paints: handing it one is a wake on an atomic and the reply another, with none of the pool's
// queue, locks and condition variables between (which the painting thread and the caller
// used to contend for at every hand-off). It runs in the pool, so the painter slices
// nothing it draws; the pool gets a thread more, so others' slices lose none.
//
// It runs only while its caller waits, so it runs on the caller's core: there the frame's
// layers and bitmaps the caller has just measured are still in cache, and a wake on the
// same core needs no interrupt to another. The caller itself stays free to move.
class Painter {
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
    followCaller();
    state_.store(kPosted, std::memory_order_release);
    state_.notify_one();
    state_.wait(kPosted, std::memory_order_acquire);
    state_.store(kIdle, std::memory_order_relaxed);
    return true;
  }

  // Ends the task, so that the pool can be waited for; a later paint starts it again.
  void stop() {
    const std::lock_guard lock(mutex_);
    if (!running_) return;
    state_.store(kStop, std::memory_order_release);
    state_.notify_one();
    for (int s; (s = state_.load(std::memory_order_acquire)) != kStopped;) state_.wait(s, std::memory_order_acquire);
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

  // Keeps the painting thread to the core the caller runs on now (a call only when it moved).
  void followCaller() {
    const int cpu = sched_getcpu();
    const pid_t tid = tid_.load(std::memory_order_acquire);
    if (cpu < 0 || cpu == core_ || tid == 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(tid, sizeof(one), &one) == 0) core_ = cpu;
  }

  void serve() {
    // The pool thread is given back as it came, free to run anywhere it could.
    cpu_set_t allowed;
    const bool known = sched_getaffinity(0, sizeof(allowed), &allowed) == 0;
    tid_.store(gettid(), std::memory_order_release);
    for (;;) {
      int s;
      while ((s = state_.load(std::memory_order_acquire)) == kIdle || s == kDone)
        state_.wait(s, std::memory_order_acquire);
      if (s == kStop) break;
      (*work_)();
      state_.store(kDone, std::memory_order_release);
      state_.notify_one();
    }
    tid_.store(0, std::memory_order_release);
    core_ = -1;
    if (known) sched_setaffinity(0, sizeof(allowed), &allowed);
    state_.store(kStopped, std::memory_order_release);
    state_.notify_one();
  }

  std::mutex mutex_;  // one caller at a time
  std::atomic<int> state_{kIdle};
  const std::function<void()>* work_ = nullptr;
  std::atomic<pid_t> tid_{0};  // the painting thread, once it serves
  int core_ = -1;              // the core it is kept to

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
