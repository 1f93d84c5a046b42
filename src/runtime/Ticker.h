#pragma once
#include <functional>
#include <memory>

namespace bk {

class Timer;

// A decoration's slow repeating step that runs only while the decoration shows: run() on
// every refresh that shows it (it starts once), stop() when it hides. Quiet holds it while
// nobody can see the screen, and it ends with its owner.
//
//   Ticker ticker_{60, [this] { tick(); }};
//   ticker_.run();   // showing
//   ticker_.stop();  // hidden
class Ticker {
 public:
  Ticker(double interval, std::function<void()> step);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  void run();
  void stop();
  bool isRunning() const { return static_cast<bool>(timer_); }

 private:
  double interval_;
  std::function<void()> step_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace bk
