#pragma once
#include <gtest/gtest.h>

#include <QRectF>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace bk::test {

// The virtual desktop the whole test program runs on (started in main()).
struct Desktop {
  static bool running();
  // Runs a shell command on the desktop and returns its standard output, trimmed.
  static std::string sh(const std::string& command);
  // Window id of the xterm titled `title` ("bk-term-1").
  static std::uint32_t term(const std::string& title);
  // Spins the Qt event loop until `done` holds; returns done(). `seconds` is what it may
  // take on a quiet machine: the wait gives up only after ten times that, and never before
  // 20 seconds, so a busy machine slows a test down but does not fail it.
  static bool waitFor(const std::function<bool()>& done, double seconds = 3);
  // Spins the Qt event loop for `seconds`: for letting time pass (a fade, a hold), or before
  // checking that something stays as it is, never as a wait for something to happen.
  static void spin(double seconds);
  // Saves a screenshot as <test build folder>/shots/<name>.png and returns its path.
  static std::string screenshot(const std::string& name);
  // The root's children bottom to top (X ids).
  static std::vector<std::uint32_t> stacking();
  // Where a window is in the stacking order (its size when absent).
  static std::size_t indexIn(const std::vector<std::uint32_t>& stack, std::uint32_t window);
  // Whether the windows are all stacked, in this order from bottom to top.
  static bool stackedInOrder(std::initializer_list<std::uint32_t> bottomToTop);
  // Whether `upper` is stacked directly above `lower`.
  static bool justAbove(std::uint32_t upper, std::uint32_t lower);
  static std::uint32_t frameOf(std::uint32_t client);
  // A rectangle given top-left on the screen (as xdotool gives it), in global y-up points.
  static QRectF upRect(int x, int y, int w, int h);
  // The desktop's three xterms, moved to (100, 100), (300, 200) and (500, 300); 0 for a missing one.
  static std::array<std::uint32_t, 3> placeTerms();
  // Activates a window and waits until it is the active one, letting our stacking manager
  // answer the raise as the event loop of a running application would.
  static bool activate(std::uint32_t window);
  // Whether the desktop is whole: a window manager keeping its client list, a compositor, and
  // the top panel's tray and a dock mapped. Every test starts on a whole desktop (it is
  // waited for), so one that needs any of them finds it there.
  static bool whole();
  // Stops one of the desktop's programs ("xcompmgr", "tint2" or "openbox") and waits until it
  // has gone; on leaving scope starts it again and waits until it is back at work, however
  // the test ends, so no later test finds the desktop short of it.
  class Without {
   public:
    explicit Without(std::string program);
    ~Without();
    Without(const Without&) = delete;
    Without& operator=(const Without&) = delete;

   private:
    std::string program_;
  };
};

#define BK_NEED_DESKTOP() \
  if (!::bk::test::Desktop::running()) GTEST_SKIP() << "no virtual desktop (Xvfb missing?)"

}  // namespace bk::test
