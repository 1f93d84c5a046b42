#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Cursors.h"
#include "platform/Signal.h"

namespace bk::x11 {

// The shown cursor from the XFixes extension, and the cursor theme's arrow from the
// theme's files (libXcursor), in the theme and size the desktop sets: XSETTINGS
// ("Gtk/CursorThemeName", "Gtk/CursorThemeSize"), else the "Xcursor.theme" and
// "Xcursor.size" resources, else the environment. Changes of the shown cursor come as
// XFixes cursor events on the root while watched.
class X11Cursors final : public Cursors {
 public:
  bool tellsChanges() override;
  std::optional<CursorImage> current() override;
  std::vector<CursorImage> arrows() override;
  std::optional<double> desktopSize() override;
  double pixelsPerPoint() override;

 private:
  struct Wanted {
    std::string theme;
    std::optional<int> size;
    bool operator==(const Wanted&) const = default;
  };
  Wanted wanted();
  void askVersion();
  void watchingChanged(bool watching) override;
  bool versionAsked_ = false;
  int xfixesEvents_ = -1;  // the extension's first event; -1 until asked, 0 without it
  Subscription events_;
  std::optional<Wanted> loadedFor_;
  std::vector<CursorImage> arrows_;
};

// A GetCursorImageAndName reply of `bytes` bytes as received: the picture, or none when
// the reply is shorter than the picture and name it announces, or the picture is empty
// or larger than 256 x 256 pixels (no pointer is that large).
std::optional<CursorImage> cursorFromReply(const void* reply, std::size_t bytes);

// A value from an X resource database text ("Xcursor.size:\t32" lines); none when absent.
std::optional<std::string> resourceValue(const std::string& database, const std::string& name);

}  // namespace bk::x11
