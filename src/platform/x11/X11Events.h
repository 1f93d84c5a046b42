#pragma once
#include <xcb/xcb.h>

#include <bitset>
#include <limits>
#include <memory>

#include "platform/Events.h"
#include "platform/RunLoop.h"
#include "platform/x11/ReachWatch.h"

namespace bk::x11 {

// Clicks from XInput 2 raw button events on the root (button and time only, wheel steps
// included); while the pointer is watched, raw motion events too, and core motion on the
// root, and XI2 motion on the app's own windows. Over the bare desktop the core event, and
// over the app's clickable panels the XI2 one, read a moment after its raw one (the look
// waits for it), says where the pointer went; elsewhere each burst of raw motion is answered
// by one pointer query. The
// place is passed on at most 60 times a second and serves pointer() and pressedButtons()
// until the pointer moves again. Whichever look finds the pointer moved tells every
// pointerMoved reader. A warp makes no raw motion, so while the pointer is watched, a
// second after motion stops and for a few seconds after, one query a second notices it.
// While only reaches are held, motion is read on a thread of its own (ReachWatch) and
// reaches the main thread only within them. Idle time from the
// screen-saver extension (asked at most four times a second, input seen in between
// counting at once), and the active window and workspace from the root's EWMH
// properties. While keys are watched, raw key presses too, of which only the moment is
// kept; a modifier key alone (by the server's modifier map) counts as input, never as a
// key press.
class X11Events final : public Events {
 public:
  X11Events();
  QPointF pointer() override;
  unsigned pressedButtons() override;
  double idleSeconds() override;
  double keyDownSeconds() override;
  std::uint32_t activeWindow() override;
  std::int64_t activePid() override;
  int workspace() override;
  std::size_t queries() const { return queries_; }  // pointer queries sent so far

 private:
  void watchingChanged(bool watching) override;
  void watchingKeysChanged(bool watching) override;
  void reachChanged() override;
  void reachedAt(double rootX, double rootY, std::uint16_t mask);  // the reach watch's place
  void onEvent(const xcb_generic_event_t* e);
  void readActive();
  void readModifierKeys();
  void selectRaw();
  bool query();                                                  // reads pointer and buttons into the cache
  void take(double rootX, double rootY, std::uint16_t mask);     // a look's answer into the cache
  void movedTo(double rootX, double rootY, std::uint16_t mask);  // a motion event's place
  void motion();                                                 // the pointer moved: a look, or its passing on, is due
  void announce();  // tells pointerMoved readers where the pointer went, if it moved
  void announceSoon();
  void lookForWarps();
  std::uint32_t active_ = 0;
  std::int64_t activePid_ = 0;
  int workspace_ = 0;
  bool fresh_ = false;  // the cache below holds the pointer as it is
  QPointF pointer_;
  QPointF announced_{std::numeric_limits<double>::quiet_NaN(), 0};  // last position sent to readers
  bool announcePending_ = false;
  bool warpCheck_ = false;  // a look for a warp is armed
  double movedAt_ = -1;     // media time of the newest motion event
  unsigned buttons_ = 0;
  bool queryQueued_ = false;
  RunLoop::TaskId look_ = 0;  // the queued look, while queryQueued_
  double lookedAt_ = -1;      // media time the pointer was last queried or passed on
  std::size_t queries_ = 0;
  double inputAt_ = -1e9;  // media time of the newest input event seen
  double idleAt_ = -1e9;   // media time the server last saw input, as last asked
  double idleAskedAt_ = -1;
  double keyDownAt_ = -1;          // media time of the newest key press seen while watching; -1 none
  std::bitset<256> modifierKeys_;  // the key codes of the modifiers, read while keys are watched
  Subscription sub_;
  std::unique_ptr<ReachWatch> reach_;
  // Steps put off to a later turn do nothing once this is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk::x11
