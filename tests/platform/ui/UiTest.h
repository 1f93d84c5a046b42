#pragma once
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "StageSearch.h"
#include "TestSupport.h"
#include "platform/ui/Host.h"
#include "platform/ui/Stage.h"

namespace bk::test {

// A Qt application with the bundled fonts, made once for all view tests.
inline void ensureUiApp() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    bk::ui::registerFonts(BK_FONTS_DIR);
    return a;
  }();
  (void)app;
}

// Every free thread of Qt's global pool kept busy while it lives: a drawing the raster
// painter slices across the pool waits for its slices until a watchdog frees the pool, so a
// drawing that ends before then drew every span itself.
class PoolHeld {
 public:
  PoolHeld() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int busy = pool->maxThreadCount() - pool->activeThreadCount();
    for (int i = 0; i < busy; ++i)
      pool->start([this] {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return freed_; });
      });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ == busy; });
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return freed_; })) return;
      waitedFor_ = freed_ = true;
      changed_.notify_all();
    });
  }
  ~PoolHeld() {
    {
      const std::lock_guard lock(mutex_);
      freed_ = true;
    }
    changed_.notify_all();
    watchdog_.join();
  }
  // Whether something waited for the pool (and the watchdog freed it).
  bool waitedFor() {
    const std::lock_guard lock(mutex_);
    return waitedFor_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  bool freed_ = false, waitedFor_ = false;
  std::thread watchdog_;
};

class UiTest : public VirtualTimeTest {
 protected:
  void SetUp() override {
    ensureUiApp();
    VirtualTimeTest::SetUp();
  }
  static void click(QWidget& w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
  }
  static void move(QWidget& w, QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
  }
  static void key(QObject* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &e);
  }
  // What the host draws (on transparency), at one point.
  static QColor pixel(bk::ui::HostWidget& host, int x, int y) {
    QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    host.stage().draw(p, 1, true);
    p.end();
    return img.pixelColor(x, y);
  }
};

// Where a view marked with .id(tag) was placed, in root coordinates.
inline bk::ui::Rect frameOf(const bk::ui::Stage& s, int tag) {
  if (bk::ui::Node* n = withId(s, tag)) return s.absoluteFrame(n);
  ADD_FAILURE() << "no view with id " << tag;
  return {};
}

}  // namespace bk::test
