#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <sched.h>

#include "platform/OneThreadPaint.h"

namespace bk::test {
namespace {

// Frames go to one pool thread and back, every time the same one; a drawing too small to be
// sliced stays on the caller, and so does a paint asked for on the painting thread itself.
TEST(OneThreadPaint, FramesPaintOnOnePoolThreadAndNestedOnesInPlace) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const QThread* caller = QThread::currentThread();
  QThread* first = nullptr;
  for (int frame = 0; frame < 20; ++frame) {
    QThread* painter = nullptr;
    QThread* nested = nullptr;
    paintInOneThread(1000, [&] {
      painter = QThread::currentThread();
      paintInOneThread(1000, [&] { nested = QThread::currentThread(); });
    });
    ASSERT_NE(painter, caller);
    EXPECT_TRUE(pool->contains(painter));
    EXPECT_EQ(nested, painter);
    if (!first) first = painter;
    EXPECT_EQ(painter, first) << "frame " << frame;
  }
  const QThread* small = nullptr;
  paintInOneThread(10, [&] { small = QThread::currentThread(); });
  EXPECT_EQ(small, caller);
}

// The painting thread keeps one of the pool's threads: the rest still run others' tasks,
// a painter's slices among them, even while a frame paints.
TEST(OneThreadPaint, PoolKeepsItsThreadsForOthers) {
  QThreadPool* pool = QThreadPool::globalInstance();
  paintInOneThread(1000, [] {});
  const int others = QThread::idealThreadCount();
  ASSERT_GE(others, 1);
  QSemaphore ran;
  paintInOneThread(1000, [&] {
    for (int k = 0; k < others; ++k) pool->start([&] { ran.release(); });
    EXPECT_TRUE(ran.tryAcquire(others, 5000));
  });
  // A large antialiased drawing outside the painting thread is sliced across the pool and
  // still finishes.
  QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  paintInOneThread(1000, [&] {
    QPainter q(&image);
    q.setRenderHint(QPainter::Antialiasing);
    q.setBrush(Qt::red);
    q.drawEllipse(QRectF(10.5, 10.5, 580, 580));
  });
  QPainter q(&image);
  q.setRenderHint(QPainter::Antialiasing);
  q.setBrush(Qt::blue);
  q.drawEllipse(QRectF(20.5, 20.5, 560, 560));
  q.end();
  EXPECT_EQ(image.pixel(300, 300), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(15, 300), qRgb(255, 0, 0));
}

// The painting thread runs where its caller runs, and follows the caller when it moves.
TEST(OneThreadPaint, PaintsOnTheCallersCore) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  paintInOneThread(1000, [] {});  // the painting thread started: it is kept to a core from its next paint
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
    if (CPU_ISSET(c, &allowed)) cores.push_back(c);
  for (int round = 0; round < 2; ++round)
    for (int core : cores) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
      int ran = -1;
      paintInOneThread(1000, [&] { ran = sched_getcpu(); });
      EXPECT_EQ(ran, core);
    }
  sched_setaffinity(0, sizeof(allowed), &allowed);
}

}  // namespace
}  // namespace bk::test
