#pragma once
#include <cstdint>
#include <functional>

namespace bk {

// The main thread's run loop. Work is queued by media time; with the real clock a
// QTimer wakes the Qt event loop for it, with the virtual clock advance() runs it.
class RunLoop {
 public:
  using Task = std::function<void()>;
  using TaskId = std::uint64_t;

  // Runs `task` once `seconds` have passed (0: on the next turn of the loop). With a
  // tolerance it runs along with the first task already due within that much later, so
  // the two share one wake; with the real clock also with one queued later, due before
  // the tolerance runs out.
  static TaskId after(double seconds, Task task, double tolerance = 0);
  // Runs `task` on the next turn, after the work of this turn.
  static TaskId nextTurn(Task task) { return after(0, std::move(task)); }
  // Forgets a queued task; unknown or finished ids are ignored.
  static void cancel(TaskId id);

  // Virtual clock only: moves time forward by `seconds`, running every task that
  // falls due on the way, in order of due time, at its due time.
  static void advance(double seconds);
  // Virtual clock only: runs the tasks due now, including those they queue for now.
  static void drain() { advance(0); }
  // Drops every queued task (test isolation).
  static void reset();
  static std::size_t pending();
};

}  // namespace bk
