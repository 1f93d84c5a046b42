// The whole application on the X display, as a user runs it, with Santa sent across the
// screen again as soon as each flight has landed, for the first <seconds>; then it runs on
// with whatever landed. For measuring the whole process beside xsnow (santa-vs-xsnow).
//   bench_santa_flights <seconds of flights>
#include <QApplication>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/Timer.h"
#include "shell/AppDelegate.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);
  const double flying = argc > 1 ? std::atof(argv[1]) : 30;
  bk::x11::installDesktop();
  auto defaults = bk::Defaults::atPath(bk::Defaults::standardPath());
  bk::AppDelegate delegate(*defaults);
  delegate.applicationDidFinishLaunching();
  const double until = bk::Clock::media() + flying;
  auto again = bk::Timer::make(0.5, true, [&](bk::Timer&) {
    auto& store = delegate.store();
    if (bk::Clock::media() < until && !store.santaFlying()) store.santaFlights.set(store.santaFlights() + 1);
  });
  again->schedule();
  return app.exec();
}
