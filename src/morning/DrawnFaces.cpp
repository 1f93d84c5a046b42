#include "morning/DrawnFaces.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>

#include "morning/CardFaces.h"

namespace bk {

struct DrawnFaces::Job {
  enum class State { waiting, drawing, drawn };
  std::mutex mutex;
  std::condition_variable done;
  State state = State::waiting;
  ui::View cover, message, room;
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
    Pictures drawn{renderFace(cover, kPageSize, scale), renderFace(message, kPageSize, scale),
                   renderFace(room, kDoorSize, scale)};
    cover = message = room = ui::View();
    {
      const std::lock_guard lock(mutex);
      pictures = std::move(drawn);
      state = State::drawn;
    }
    done.notify_all();
  }
};

DrawnFaces::DrawnFaces(const CardInfo& info, double scale, const Runner& run) : job_(std::make_shared<Job>()) {
  job_->cover = CardCoverFace(info);
  job_->message = CardMessagePage(info);
  job_->room = CardRoom(info);
  job_->scale = scale;
  // The task holds the job: dropped faces are let go by whichever of the two ends last.
  std::function<void()> task = [job = job_] { job->drawIfWaiting(); };
  if (run) {
    run(std::move(task));
  } else if (QThreadPool* pool = QThreadPool::globalInstance()) {
    pool->start(std::move(task));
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
