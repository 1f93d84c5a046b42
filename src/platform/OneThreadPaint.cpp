#include "platform/OneThreadPaint.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace bk {

void paintInOneThread(int mostSpans, const std::function<void()>& paint) {
  QThreadPool* pool = mostSpans < kPainterSlicesFrom ? nullptr : QThreadPool::globalInstance();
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
