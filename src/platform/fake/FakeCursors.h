#pragma once
#include "platform/Cursors.h"

namespace bk::fake {

// The shown cursor, the theme's arrows and the desktop's cursor size, set by the test;
// counts the reads of the shown cursor.
class FakeCursors final : public Cursors {
 public:
  std::optional<CursorImage> current() override {
    ++reads;
    return shown;
  }
  std::vector<CursorImage> arrows() override {
    ++arrowLoads;
    return themeArrows;
  }
  std::optional<double> desktopSize() override { return size; }
  double pixelsPerPoint() override { return scale; }
  bool tellsChanges() override { return tells; }

  std::optional<CursorImage> shown;
  std::vector<CursorImage> themeArrows;
  std::optional<double> size;
  double scale = 1;
  bool tells = false;  // tells of changes (send `changed` after changing `shown`)
  int reads = 0, arrowLoads = 0;
};

}  // namespace bk::fake
