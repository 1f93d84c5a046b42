#include "platform/video/VideoWriter.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/video/VideoEncoding.h"

namespace bk {

QString VideoWriter::encoderName = QStringLiteral("libx264");

namespace {

// The frames between the drawing thread and the encoder, at most `limit` of them.
struct FrameQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<QImage> frames;
  std::size_t limit = 4;
  bool drawn = false;    // the drawing thread has put its last frame
  bool stopped = false;  // the encoder gave up: the drawing thread stops too
  QString failure;       // why the drawing thread stopped early

  // Waits for room; false when the encoder has stopped.
  bool put(QImage frame) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return stopped || frames.size() < limit; });
    if (stopped) return false;
    frames.push_back(std::move(frame));
    cv.notify_all();
    return true;
  }
  // Waits for a frame; none once the drawing thread is done or has failed.
  std::optional<QImage> take() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return stopped || drawn || !frames.empty(); });
    if (frames.empty() || stopped) return std::nullopt;
    QImage f = std::move(frames.front());
    frames.pop_front();
    cv.notify_all();
    return f;
  }
  void finishDrawing(QString why = {}) {
    std::lock_guard lock(m);
    drawn = true;
    failure = std::move(why);
    cv.notify_all();
  }
  void stop() {
    std::lock_guard lock(m);
    stopped = true;
    frames.clear();
    cv.notify_all();
  }
};

// The encoder module, loaded once, the first time a video is written: beside the
// program, in its library folder, or where the build made it. Null with the reason.
MakeVideoEncoding loadEncoding(QString& why) {
  static std::mutex m;
  static MakeVideoEncoding make = nullptr;
  static QString failure;
  std::lock_guard lock(m);
  if (make || !failure.isEmpty()) {
    why = failure;
    return make;
  }
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  const QString name = QStringLiteral(BK_VIDEO_MODULE_NAME);
  QStringList candidates{program + QLatin1Char('/') + name, program + QStringLiteral("/../lib/brambleknot/") + name};
#ifdef BK_VIDEO_MODULE
  candidates << QStringLiteral(BK_VIDEO_MODULE);
#endif
  for (const QString& file : candidates) {
    if (!QFileInfo::exists(file)) continue;
    if (void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
      make = reinterpret_cast<MakeVideoEncoding>(dlsym(module, kMakeVideoEncoding));
      if (make) return make;
      failure = QStringLiteral("the video encoder module has no entry point");
    } else {
      failure = QStringLiteral("the video encoder module would not load: ") + QString::fromLocal8Bit(dlerror());
    }
    why = failure;
    return nullptr;
  }
  why = failure = QStringLiteral("no video encoder module (") + name + QStringLiteral(") beside the program");
  return nullptr;
}

// Runs `f` on the main thread's event loop; nothing once the application is gone.
void onMain(std::function<void()> f) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

// The videos being written. When the application quits they are stopped and waited for
// (each stops within a frame), so no writing thread outlives the program's objects; their
// unfinished files are removed as any failed video's are.
struct Running {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::shared_ptr<FrameQueue>> queues;

  void add(std::shared_ptr<FrameQueue> q) {
    static const bool hooked = [] {
      qAddPostRoutine([] { shared().stopAll(); });
      return true;
    }();
    (void)hooked;
    std::lock_guard lock(m);
    queues.push_back(std::move(q));
  }
  void remove(const std::shared_ptr<FrameQueue>& q) {
    std::lock_guard lock(m);
    std::erase(queues, q);
    cv.notify_all();
  }
  void stopAll() {
    std::unique_lock lock(m);
    for (auto& q : queues) q->stop();
    cv.wait(lock, [&] { return queues.empty(); });
  }
  static Running& shared() {
    static Running r;
    return r;
  }
};

}  // namespace

void VideoWriter::write(const QString& path, const Settings& settings, Render render, Done done) {
  auto queue = std::make_shared<FrameQueue>();
  queue->limit = std::size_t(std::max(1, settings.queue));
  Running::shared().add(queue);
  // The encoding thread owns the drawing thread and joins it before it reports, so
  // nothing of the job outlives the call of `done`.
  std::thread([=] {
    std::thread drawer([=] {
      for (int i = 0; i < settings.frames; ++i) {
        QImage frame = render(i);
        if (frame.isNull()) return queue->finishDrawing(QStringLiteral("frame %1 could not be drawn").arg(i));
        if (!queue->put(std::move(frame))) return;
      }
      queue->finishDrawing();
    });
    QString error;
    if (MakeVideoEncoding make = loadEncoding(error)) {
      const std::unique_ptr<VideoEncoding> made(
          make(path, {settings.width, settings.height, settings.framesPerSecond, settings.bitRate, encoderName}));
      VideoEncoding& encoder = *made;
      error = encoder.open();
      int index = 0;
      while (error.isEmpty()) {
        auto frame = queue->take();
        if (!frame) {
          std::lock_guard lock(queue->m);
          if (queue->stopped) error = QStringLiteral("the application quit");
          break;
        }
        error = encoder.add(*frame, index++);
      }
      if (error.isEmpty()) {
        std::lock_guard lock(queue->m);
        error = queue->failure;
      }
      if (error.isEmpty() && index != settings.frames) error = QStringLiteral("only %1 frames were drawn").arg(index);
      if (error.isEmpty()) error = encoder.finish();
    }
    queue->stop();
    drawer.join();
    if (!error.isEmpty()) QFile::remove(path);
    onMain([done, error] { done(error.isEmpty(), error); });
    Running::shared().remove(queue);
  }).detach();
}

}  // namespace bk
