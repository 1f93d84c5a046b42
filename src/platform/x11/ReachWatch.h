#pragma once
#include <xcb/xcb.h>

#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bk::x11 {

// Raw pointer motion read on a thread with a connection of its own, so that motion far
// from every zone never wakes the main thread. Each burst of motion is answered by one
// pointer query (at most 60 a second, the last place always asked); a place inside a
// zone, or the first one outside after being inside, is handed to `moved` on the main
// thread. With no zones, no motion is selected and the thread sleeps.
class ReachWatch {
 public:
  // rootX, rootY in root pixels; mask the core button and modifier state.
  using Moved = std::function<void(double rootX, double rootY, std::uint16_t mask)>;
  explicit ReachWatch(Moved moved);
  ~ReachWatch();
  ReachWatch(const ReachWatch&) = delete;
  ReachWatch& operator=(const ReachWatch&) = delete;

  bool works() const { return c_ != nullptr; }
  // Root pixels, top-left.
  void setZones(std::vector<QRect> zones);

  // Whether a place lies in any zone (the thread's test, for tests).
  static bool within(const std::vector<QRect>& zones, QPoint p);

 private:
  void run();
  void select(bool motion);
  void post(std::int16_t x, std::int16_t y, std::uint16_t mask);

  Moved moved_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  int wake_[2] = {-1, -1};  // a pipe: a byte on it stops the thread
  std::mutex lock_;
  std::vector<QRect> zones_;  // under lock_
  bool selected_ = false;
  bool inside_ = false;  // the thread's: the last place asked lay in a zone
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread thread_;
};

}  // namespace bk::x11
