#pragma once
#include <QPoint>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Signal.h"
#include "platform/WatchCount.h"

namespace bk {

// One cursor picture: premultiplied ARGB pixels row by row from the top, and the hot spot
// in pixels from the top-left corner. `nominalSize` is the size a theme files it under
// (0 when unknown); `name` is the name it was loaded by, when the desktop says.
struct CursorImage {
  int width = 0, height = 0;
  QPoint hotSpot;
  int nominalSize = 0;
  std::vector<std::uint32_t> pixels;
  std::string name;
};

// The pointer's look as the desktop shows it.
//
//   auto now = Cursors::shared().current();        // none when it cannot be read
//   auto arrows = Cursors::shared().arrows();      // the theme's "left_ptr", every size
//
// The desktop backend installs itself at launch; without one no cursor can be read.
class Cursors {
 public:
  // The size a cursor theme's pictures are drawn for when the desktop asks for no other.
  static constexpr int baseSize = 24;

  virtual ~Cursors() = default;
  // The cursor shown now; none when it cannot be read (or is too large to be a pointer).
  virtual std::optional<CursorImage> current() = 0;
  // The cursor theme's arrow in each size the theme has, smallest first; empty when the
  // theme has none.
  virtual std::vector<CursorImage> arrows() = 0;
  // The cursor size the desktop asks for, in pixels; none when it does not say.
  virtual std::optional<double> desktopSize() = 0;
  // Cursor pixels per point.
  virtual double pixelsPerPoint() { return 1; }

  // Each change of the cursor shown while a watch is held, on a desktop that tells of
  // them (tellsChanges()); elsewhere a reader looks again itself.
  Signal<> changed;
  [[nodiscard]] std::shared_ptr<void> watchChanges();
  virtual bool tellsChanges() { return false; }

  static Cursors& shared();
  static void install(Cursors* cursors);  // not owned; nullptr: back to none

 protected:
  // The first watch was taken (true) or the last one dropped (false).
  virtual void watchingChanged(bool watching) {}

 private:
  WatchCount watches_{[this](bool watching) { watchingChanged(watching); }};
};

}  // namespace bk
