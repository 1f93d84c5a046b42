#pragma once
// Writes a silent H.264 video in an MP4 file, its frames drawn and encoded off the main
// thread: one thread draws frames into a short queue, another encodes them, so memory
// stays flat however long the video.
//
//   VideoWriter::Settings s;                       // 1080 x 1350, 30 fps, 10 Mbit/s
//   VideoWriter::write(path, s, [](int i) { return frameAt(i); },
//                      [](bool ok, const QString& error) { ... });   // on the main thread
#include <QImage>
#include <QString>
#include <functional>

namespace bk {

class VideoWriter {
 public:
  struct Settings {
    int width = 1080, height = 1350;  // even
    int framesPerSecond = 30;
    int frames = 255;
    long long bitRate = 10'000'000;  // average, bits per second
    int queue = 4;                   // frames drawn ahead of the encoder at most
  };
  // Draws frame i (0-based) as an opaque picture of the settings' size, on the drawing
  // thread; a null picture stops the video as a failure.
  using Render = std::function<QImage(int frame)>;
  // Called exactly once, on the main thread: whether every frame was encoded and the
  // file finished, and why not.
  using Done = std::function<void(bool ok, const QString& error)>;

  // Starts writing and returns at once. The file at `path` is replaced; on any failure
  // it is removed. Needs a Qt application object for the main-thread call.
  static void write(const QString& path, const Settings& settings, Render render, Done done);

  // The encoder's own name (tests name one that does not exist to make it fail).
  static QString encoderName;
};

}  // namespace bk
