#pragma once
#include <limits>
#include <map>
#include <set>

#include "platform/Clock.h"
#include "platform/DockSource.h"
#include "platform/Events.h"
#include "platform/Screens.h"
#include "platform/WindowSource.h"

namespace bk::fake {

// Screens set by the test; `set` fires `changed`.
//   FakeScreens s; s.set({{"DP-1", {0,0,1512,982}, {0,0,1512,944}}}); Screens::install(&s);
class FakeScreens final : public Screens {
 public:
  std::vector<Screen> all() const override { return screens; }
  void set(std::vector<Screen> list) {
    screens = std::move(list);
    changed.send();
  }
  std::vector<Screen> screens;
};

// Windows set by the test, front to back; counts the reads.
class FakeWindowSource final : public WindowSource {
 public:
  std::vector<WindowInfo> onScreen() override {
    ++reads;
    return windows;
  }
  std::vector<WindowInfo> describe(const std::vector<std::uint32_t>& numbers) override {
    ++describes;
    lastDescribed = numbers;
    std::vector<WindowInfo> out;
    for (auto n : numbers)
      for (const auto& w : windows)
        if (w.number == n) out.push_back(w);
    return out;
  }
  std::optional<MainWindowHints> hints(std::uint32_t number) override {
    auto it = hintsByNumber.find(number);
    if (it == hintsByNumber.end()) return std::nullopt;
    return it->second;
  }
  void activate(std::uint32_t number) override { activated.push_back(number); }
  std::optional<WindowIcon> icon(std::uint32_t number, int pixels) override {
    auto it = icons.find(number);
    if (it == icons.end()) return std::nullopt;
    return it->second;
  }
  bool seeThrough(std::uint32_t number) override { return overlays.count(number) > 0; }
  std::vector<WindowInfo> windows;
  std::set<std::uint32_t> overlays;
  std::map<std::uint32_t, MainWindowHints> hintsByNumber;
  std::map<std::uint32_t, WindowIcon> icons;
  std::vector<std::uint32_t> activated;
  std::vector<std::uint32_t> lastDescribed;
  int reads = 0, describes = 0;
};

class FakeDockSource final : public DockSource {
 public:
  std::optional<DockInfo> dock() override { return info; }
  DockPreferences preferences() override { return prefs; }
  std::optional<DockInfo> info;
  DockPreferences prefs;
};

// Pointer, buttons, idle time, the last key press and focus set by the test; the signals
// are sent by the test. A key press counts only while a key watch is held.
class FakeEvents final : public Events {
 public:
  QPointF pointer() override { return pointerAt; }
  unsigned pressedButtons() override { return buttons; }
  double idleSeconds() override { return idle; }
  double keyDownSeconds() override { return Clock::media() - keyDownAt; }
  void pressKey() {
    if (!isWatchingKeys()) return;
    keyDownAt = Clock::media();
    keyDown.send(0);
  }
  std::uint32_t activeWindow() override { return active; }
  std::int64_t activePid() override { return pid; }
  int workspace() override { return desk; }
  QPointF pointerAt;
  unsigned buttons = 0;
  double idle = 0;
  double keyDownAt = -std::numeric_limits<double>::infinity();  // media time
  std::uint32_t active = 0;
  std::int64_t pid = 0;
  int desk = 0;
};

}  // namespace bk::fake
