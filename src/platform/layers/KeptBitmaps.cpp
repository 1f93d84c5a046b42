#include "platform/layers/KeptBitmaps.h"

#include "platform/ProcessState.h"
#include "platform/layers/LayerRendererDetail.h"

namespace bk {

using namespace detail;

KeptBitmaps& KeptBitmaps::shared() {
  static KeptBitmaps kept;
  return kept;
}

namespace {
[[maybe_unused]] const bool keptBitmapsReset = ProcessState::onReset([] { KeptBitmaps::shared().clear(); });
}  // namespace

// A blur or a mask drawn now and then (a fog cleared, a window dressed) does not hold its
// bitmap between times; a stocking brushed again every few seconds swings through the same
// turns.
void KeptBitmaps::releaseIdle(double now) {
  const double stale = now - 2;
  for (Scratch& b : scratch)
    if (b.data && b.used < stale) {
      b.data.reset();
      b.bytes = 0;
    }
  if (!blur.image.isNull() && blur.used < stale) blur = Blur();
  std::erase_if(turns, [&](const Turn& k) { return k.used < stale - 8; });
  std::erase_if(sizes, [&](const Size& k) { return k.used < stale - 8; });
}

qsizetype KeptBitmaps::turnBytes() const { return keptBytes(turns); }

qsizetype KeptBitmaps::sizeBytes() const { return keptBytes(sizes); }

}  // namespace bk
