/*
 * Redraws a component once a second while its view is on screen, by raising a state count from a
 * repeating timer that starts on appearing and stops on disappearing.
 */
#include "components/EverySecond.h"

#include <memory>

#include "runtime/Timer.h"

namespace bk {

ui::View everySecond(ui::Ctx& c, ui::View view) {
  auto ticks = c.state<int>(0);
  auto clock = c.state<std::shared_ptr<Timer>>(nullptr);
  return std::move(view)
      .onAppear([ticks, clock]() mutable {
        // A second appearance keeps the running timer, whose handle would otherwise be overwritten
        // before it was invalidated.
        if (clock.get()) return;
        auto timer = Timer::make(1, true, [ticks](Timer&) mutable { ticks.set(ticks.get() + 1); });
        timer->schedule();
        clock.set(timer);
      })
      .onDisappear([clock]() mutable {
        if (clock.get()) clock.get()->invalidate();
        clock.set(nullptr);
      });
}

}  // namespace bk
