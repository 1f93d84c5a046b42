#include "platform/OneThreadPaint.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace bk {

namespace {
// The raster painter slices a drawing of n spans into (n + 32) / 64 segments, so from 96.
// An antialiased edge (the blanket's warped squares of knit, a panel repainted through
// its painter, a page of the popover or a popup) gives a span for each edge pixel of a
// row besides its middle: about four a row, so from 24 rows.
constexpr int kSlicedFrom = 96 / 4;
}  // namespace

void paintInOneThread(int mostSpans, const std::function<void()>& paint) {
  QThreadPool* pool = mostSpans < kSlicedFrom ? nullptr : QThreadPool::globalInstance();
  if (!pool || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  QSemaphore done;
  pool->start([&] {
    paint();
    done.release();
  });
  done.acquire();
}

}  // namespace bk
