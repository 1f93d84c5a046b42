#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "platform/Clock.h"

namespace bk {
namespace {
struct Queue {
  // (due media time, sequence) -> task: earliest first, FIFO among equals.
  std::map<std::pair<double, RunLoop::TaskId>, RunLoop::Task> tasks;
  std::map<RunLoop::TaskId, double> dueOf;
  // (the latest media time it may run at: due time and tolerance, id)
  std::set<std::pair<double, RunLoop::TaskId>> deadlines;
  std::map<RunLoop::TaskId, double> deadlineOf;
  RunLoop::TaskId next = 1;
  std::unique_ptr<QTimer> timer;
};
// Never destroyed: timers and tasks held by other statics reach for it while the process exits.
Queue& queue() {
  static Queue* q = new Queue();
  return *q;
}

void forget(RunLoop::TaskId id) {
  auto& q = queue();
  q.dueOf.erase(id);
  const auto d = q.deadlineOf.find(id);
  q.deadlines.erase({d->second, id});
  q.deadlineOf.erase(d);
}

void runDue(double upTo) {
  auto& q = queue();
  while (!q.tasks.empty() && q.tasks.begin()->first.first <= upTo) {
    auto it = q.tasks.begin();
    auto task = std::move(it->second);
    forget(it->first.second);
    q.tasks.erase(it);
    task();
  }
}

void armRealTimer() {
  auto& q = queue();
  if (Clock::isVirtual() || !QCoreApplication::instance()) return;
  if (!q.timer) {
    q.timer = std::make_unique<QTimer>();
    q.timer->setSingleShot(true);
    q.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(q.timer.get(), &QTimer::timeout, [] {
      runDue(Clock::media());
      armRealTimer();
    });
  }
  if (q.tasks.empty()) {
    q.timer->stop();
    return;
  }
  // Woken once some task may wait no longer, to run every task due by then: a task with
  // room to wait shares the wake of one due after it, even of one queued after it.
  const double wait = q.deadlines.begin()->first - Clock::media();
  const int ms = wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000));
  q.timer->start(ms);
}
}  // namespace

RunLoop::TaskId RunLoop::after(double seconds, Task task, double tolerance) {
  auto& q = queue();
  const TaskId id = q.next++;
  double due = Clock::media() + std::max(0.0, std::isfinite(seconds) ? seconds : 0.0);
  if (tolerance > 0) {
    const auto joined = q.tasks.lower_bound({due, 0});
    if (joined != q.tasks.end() && joined->first.first <= due + tolerance) due = joined->first.first;
  }
  q.tasks.emplace(std::make_pair(due, id), std::move(task));
  q.dueOf[id] = due;
  const double deadline =
      std::max(due, Clock::media() + std::max(0.0, std::isfinite(seconds) ? seconds : 0.0) + std::max(0.0, tolerance));
  q.deadlines.emplace(deadline, id);
  q.deadlineOf[id] = deadline;
  armRealTimer();
  return id;
}

void RunLoop::cancel(TaskId id) {
  auto& q = queue();
  auto it = q.dueOf.find(id);
  if (it == q.dueOf.end()) return;
  q.tasks.erase({it->second, id});
  forget(id);
}

void RunLoop::advance(double seconds) {
  auto& q = queue();
  const double target = Clock::media() + std::max(0.0, seconds);
  while (!q.tasks.empty() && q.tasks.begin()->first.first <= target) {
    const double due = q.tasks.begin()->first.first;
    if (due > Clock::media()) Clock::advanceVirtual(due - Clock::media());
    runDue(Clock::media());
  }
  if (target > Clock::media()) Clock::advanceVirtual(target - Clock::media());
}

void RunLoop::reset() {
  auto& q = queue();
  q.tasks.clear();
  q.dueOf.clear();
  q.deadlines.clear();
  q.deadlineOf.clear();
  if (q.timer) q.timer->stop();
}

std::size_t RunLoop::pending() { return queue().tasks.size(); }

}  // namespace bk
