#pragma once
#include "platform/WindowSource.h"

namespace bk::x11 {

// Windows from the root's stacking order (front to back), the window manager's clients
// (pid, type, state, opacity, client-side shadow extents) and our own panels.
// Bounds are the frame windows' geometry, so decorations included.
class X11WindowSource final : public WindowSource {
 public:
  std::vector<WindowInfo> onScreen() override;
  std::vector<WindowInfo> describe(const std::vector<std::uint32_t>& numbers) override;
  std::optional<MainWindowHints> hints(std::uint32_t number) override;
  void activate(std::uint32_t number) override;
  std::optional<WindowIcon> icon(std::uint32_t number, int pixels) override;
  bool seeThrough(std::uint32_t number) override;
};

}  // namespace bk::x11
