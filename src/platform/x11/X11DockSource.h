#pragma once
#include <QElapsedTimer>
#include <memory>

#include "platform/DockSource.h"

class QProcess;

namespace bk::x11 {

// The dock-type window at the bottom, left or right edge of a screen. When it is plank,
// its settings come from gsettings (read in the background every few seconds while
// someone asks) and its plate from its input shape, which plank keeps to the part that
// takes the pointer.
class X11DockSource final : public DockSource {
 public:
  X11DockSource();
  ~X11DockSource() override;
  std::optional<DockInfo> dock() override;
  DockPreferences preferences() override;

 private:
  void fetchSettings();
  std::uint32_t findDock(DockInfo& info);
  std::optional<QRectF> plateOf(std::uint32_t client, const QRect& frameGeometry);

  std::uint32_t dockWindow_ = 0;
  bool isPlank_ = false;
  std::optional<DockInfo> last_;
  bool plateStale_ = true;
  std::optional<QRectF> plate_;
  DockPreferences prefs_;
  QElapsedTimer fetchedAt_;
  std::unique_ptr<QProcess> process_;
  std::vector<Subscription> subs_;
};

}  // namespace bk::x11
