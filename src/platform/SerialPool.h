#pragma once
#include <QThreadPool>

namespace bk {

// A pool of its own that runs one task at a time on one thread, apart from the
// application's pool. Never deleted: a task still queued at exit finds it standing.
//
//   static QThreadPool& pool = newSerialPool();
inline QThreadPool& newSerialPool() {
  auto* pool = new QThreadPool();
  pool->setMaxThreadCount(1);
  return *pool;
}

}  // namespace bk
