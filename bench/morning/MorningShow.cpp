// The whole application on the X display, as a user runs it, with a Christmas-morning
// show asked for a few seconds after launch, the way the morning page asks (the store's
// request), so the show can be watched and measured (morning-vs-xsnow).
//   bench_morning_show <seconds before the show> [own] [done]
// "own" plays the user's own card; "done" presses the keepsake's Done two seconds after
// it is offered, so the show ends by itself.
#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "platform/Defaults.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/Timer.h"
#include "shell/AppDelegate.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QApplication::setApplicationName("BrambleknotChristmas");
  QApplication::setQuitOnLastWindowClosed(false);
  const double wait = argc > 1 ? std::atof(argv[1]) : 5;
  bool own = false, done = false;
  for (int i = 2; i < argc; ++i) {
    own = own || !std::strcmp(argv[i], "own");
    done = done || !std::strcmp(argv[i], "done");
  }
  bk::x11::installDesktop();
  auto defaults = bk::Defaults::atPath(bk::Defaults::standardPath());
  bk::AppDelegate delegate(*defaults);
  delegate.applicationDidFinishLaunching();
  auto ask = bk::Timer::make(wait, false, [&](bk::Timer&) {
    auto& store = delegate.store();
    store.playOwnCard.set(own);
    store.morningShows.set(store.morningShows() + 1);
  });
  ask->schedule();
  // Done, pressed as Escape would: the keepsake panel's window takes the keyboard.
  auto press = bk::Timer::make(wait + 0.05 + 1.0 + 20.6 + 2, false, [&](bk::Timer&) {
    if (done) std::system("xdotool key Escape");
  });
  press->schedule();
  return app.exec();
}
