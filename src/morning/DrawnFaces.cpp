#include "morning/DrawnFaces.h"

#include <sys/resource.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>

#include "morning/CardFaces.h"
#include "platform/SerialPool.h"

namespace bk {

namespace {
// A pool of one thread kept for this drawing, below the frames in priority: on a busy machine
// the faces wait for a core rather than a frame of the show waiting for them.
QThreadPool& drawer() {
  static QThreadPool& pool = newSerialPool();
  return pool;
}
}  // namespace

struct DrawnFaces::Job {
  enum class State { waiting, drawing, drawn };
  std::mutex mutex;
  std::condition_variable done;
  State state = State::waiting;
  Views views;
  double scale = 2;
  Pictures pictures;

  // Draws the faces unless another thread has taken them (or they were dropped).
  void drawIfWaiting() {
    {
      const std::lock_guard lock(mutex);
      if (state != State::waiting) return;
      state = State::drawing;
    }
    // Only this thread touches the views from here on.
    Pictures drawn{renderFace(views.cover, kPageSize, scale), renderFace(views.message, kPageSize, scale),
                   renderFace(views.room, kDoorSize, scale)};
    views = {};
    {
      const std::lock_guard lock(mutex);
      pictures = std::move(drawn);
      state = State::drawn;
    }
    done.notify_all();
  }
};

DrawnFaces::DrawnFaces(Views views, double scale, const Runner& run) : job_(std::make_shared<Job>()) {
  job_->views = std::move(views);
  job_->scale = scale;
  // The task holds the job: dropped faces are let go by whichever of the two ends last.
  std::function<void()> task = [job = job_] { job->drawIfWaiting(); };
  if (run) {
    run(std::move(task));
  } else {
    drawer().start([task = std::move(task)] {
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);  // this thread only; it stays so
      task();
    });
  }
}

DrawnFaces::~DrawnFaces() {
  const std::lock_guard lock(job_->mutex);
  if (job_->state == Job::State::waiting) job_->state = Job::State::drawn;
}

bool DrawnFaces::ready() const {
  const std::lock_guard lock(job_->mutex);
  return job_->state == Job::State::drawn;
}

const DrawnFaces::Pictures& DrawnFaces::get() {
  job_->drawIfWaiting();
  std::unique_lock lock(job_->mutex);
  job_->done.wait(lock, [&] { return job_->state == Job::State::drawn; });
  return job_->pictures;
}

}  // namespace bk
