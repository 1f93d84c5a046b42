#pragma once
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bk {

// One on-screen window as the window list describes it.
struct WindowInfo {
  std::uint32_t number = 0;  // unique while the window exists (the X client window's id)
  std::int64_t pid = 0;      // owning process; 0 when the window does not say
  int layer = 0;             // window level: 0 ordinary windows, 3 keep-above, 20 docks, ...
  QRectF bounds;             // frame incl. decorations, points, top-left origin of the primary screen, y down
  double alpha = 1;
  bool ours = false;        // one of this process's panels
  bool fullScreen = false;  // its state says it fills its screen (_NET_WM_STATE_FULLSCREEN)
  // The owning application's name: its WM_CLASS class, else its process name; another
  // program's text, kept to plain printable characters, at most 64. Empty when unreadable.
  QString owner;
};

// A window's own icon: premultiplied ARGB pixels, rows from the top.
struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// What the window manager says about a window, in place of asking the application.
struct MainWindowHints {
  enum class Type { normal, dialog, utility, toolbar, menu, splash, notification, other };
  Type type = Type::normal;
  bool modal = false;
  std::uint32_t transientFor = 0;  // the window it belongs to, 0 for none

  // The main-window verdict: a modal window, a dialog, utility, toolbar, menu, splash or
  // notification is not main; a normal window that is transient for another is a dialog
  // in all but name and is not main either; an ordinary normal window is main.
  bool isMain() const { return !modal && transientFor == 0 && type == Type::normal; }
};

// The window list backend.
//
//   for (const WindowInfo& w : WindowSource::shared().onScreen()) ...   // front to back
//   auto batch = WindowSource::shared().describe({a, b});                // those still there
//   if (auto h = WindowSource::shared().hints(n)) bool main = h->isMain();
//
// Every call reads the desktop anew: the caller caches (the window list's age limits).
// Desktop-type windows (the wallpaper, desktop icons) are never listed.
class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // Visible windows of every process, ours included, front to back.
  virtual std::vector<WindowInfo> onScreen() = 0;
  // The listed windows among `numbers` (visible or not), in the order asked.
  virtual std::vector<WindowInfo> describe(const std::vector<std::uint32_t>& numbers) = 0;
  // None when the window is gone or the desktop cannot say.
  virtual std::optional<MainWindowHints> hints(std::uint32_t number) = 0;
  // Brings the window forward and gives it the keyboard, as the desktop's own pager would.
  virtual void activate(std::uint32_t number) = 0;
  // The window's own icon, of the sizes it offers the one nearest `pixels` wide; none
  // when it offers none.
  virtual std::optional<WindowIcon> icon(std::uint32_t number, int pixels) { return std::nullopt; }
  // Whether the window is an overlay rather than an application's face: its pixels may be
  // see-through (a visual with alpha) or it takes no clicks (an empty input shape).
  virtual bool seeThrough(std::uint32_t number) { return false; }

  static WindowSource& shared();
  static void install(WindowSource* source);  // not owned; nullptr: back to no windows
};

}  // namespace bk
