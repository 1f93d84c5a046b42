#pragma once
#include <memory>

#include "platform/DockSource.h"

class QProcess;

namespace bk::x11 {

// The dock-type window at the bottom, left or right edge of a screen. When it is plank,
// its settings come from gsettings, read in the background when first asked for and again
// only when the settings store says plank's keys changed (dconf's change signal on the
// session bus); its plate comes from its input shape, which plank keeps to the part that
// takes the pointer.
class X11DockSource final : public DockSource {
 public:
  X11DockSource();
  ~X11DockSource() override;
  std::optional<DockInfo> dock() override;
  DockPreferences preferences() override;

 private:
  class SettingsWatch;
  void fetchSettings();
  void settingsChanged();
  std::uint32_t findDock(DockInfo& info);
  std::optional<QRectF> plateOf(std::uint32_t client, const QRect& frameGeometry);

  std::uint32_t dockWindow_ = 0;
  bool isPlank_ = false;
  std::optional<DockInfo> last_;
  bool stale_ = true;  // last_ may differ from the desktop now
  bool plateStale_ = true;
  std::optional<QRectF> plate_;
  DockPreferences prefs_;
  bool fetched_ = false;     // prefs_ hold what was read since the dock or its settings last changed
  bool fetchAgain_ = false;  // they changed while a read ran
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<SettingsWatch> watch_;
  std::vector<Subscription> subs_;
};

}  // namespace bk::x11
