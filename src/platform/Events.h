#pragma once
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Signal.h"
#include "platform/WatchCount.h"

namespace bk {

// The desktop's input and focus, seen from outside any window of ours.
//
//   QPointF p = Events::shared().pointer();            // global y-up points
//   if (Events::shared().pressedButtons() & Events::leftButton) ...
//   auto sub = Events::shared().click.connect([](const Events::Click& c) { ... });
//
// Clicks carry buttons and times only. Of the keyboard only the time of the newest key
// press is kept, and only while a key watch is held: never which key, never logged. A
// modifier key (Shift, Ctrl, Alt, ...) pressed alone is input, not a key press.
class Events {
 public:
  static constexpr unsigned leftButton = 1, rightButton = 2, middleButton = 4;
  struct Click {
    int button = 1;          // 1 left, 2 middle, 3 right; 4 to 7 a step of the wheel (up, down, left, right)
    bool down = true;        // press (true) or release
    std::uint32_t time = 0;  // server time, milliseconds
  };

  virtual ~Events() = default;
  virtual QPointF pointer() = 0;
  virtual unsigned pressedButtons() = 0;
  virtual double idleSeconds() = 0;          // since the last keyboard or pointer input
  virtual std::uint32_t activeWindow() = 0;  // 0 for none
  virtual std::int64_t activePid() = 0;      // the active window's process, 0 for none
  virtual int workspace() = 0;               // current workspace index

  Signal<const Click&> click;  // every button press and release, anywhere, wheel steps too
  // Pointer motion anywhere (global y-up points), reported only while a watch is held:
  // the one source every decoration that follows the pointer shares, instead of polling.
  Signal<QPointF> pointerMoved;
  [[nodiscard]] std::shared_ptr<void> watchPointer();
  bool isWatchingPointer() const { return pointerWatches_.any(); }
  // Pointer motion within reach only: while no full watch is held, pointerMoved is told
  // of motion inside any reach's zones (global y-up points) and of the first motion that
  // leaves them, and of nothing else, so a decoration that wakes only for a pointer near
  // it costs nothing while the pointer moves elsewhere. A full watch tells of every motion.
  class Reach {
   public:
    void setZones(std::vector<QRectF> zones);
    const std::vector<QRectF>& zones() const { return zones_; }

   private:
    friend class Events;
    std::weak_ptr<Events*> events_;
    std::vector<QRectF> zones_;
  };
  [[nodiscard]] std::shared_ptr<Reach> watchPointerWithin(std::vector<QRectF> zones);
  // Every zone of every reach held.
  std::vector<QRectF> reachZones() const;
  // Seconds since a key other than a modifier last went down while a key watch was held;
  // infinity before that.
  virtual double keyDownSeconds() { return std::numeric_limits<double>::infinity(); }
  [[nodiscard]] std::shared_ptr<void> watchKeys();
  // Each key press while a key watch is held: its server time (milliseconds), nothing else.
  Signal<std::uint32_t> keyDown;
  bool isWatchingKeys() const { return keyWatches_.any(); }
  Signal<std::uint32_t> activeWindowChanged;
  Signal<> applicationActivated;  // the active window's process changed
  Signal<int> workspaceChanged;

  static Events& shared();
  static void install(Events* events);  // not owned; nullptr: back to a still desktop

 protected:
  // The first watch was taken (true) or the last one dropped (false).
  virtual void watchingChanged(bool watching) {}
  virtual void watchingKeysChanged(bool watching) {}
  // A reach was taken, dropped or given other zones.
  virtual void reachChanged() {}

 private:
  WatchCount pointerWatches_{[this](bool watching) { watchingChanged(watching); }};
  WatchCount keyWatches_{[this](bool watching) { watchingKeysChanged(watching); }};
  std::vector<std::weak_ptr<Reach>> reaches_;
  std::shared_ptr<Events*> self_ = std::make_shared<Events*>(this);  // watches outliving us do nothing
};

}  // namespace bk
