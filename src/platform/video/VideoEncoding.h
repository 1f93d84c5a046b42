#pragma once
#include <QImage>
#include <QString>

namespace bk {

// One video file being encoded, made by the encoder module (see VideoWriter.cpp), used
// from one thread. Each step answers empty on success, else the reason.
class VideoEncoding {
 public:
  struct Settings {
    int width = 0, height = 0, framesPerSecond = 30;
    long long bitRate = 0;
    QString encoder;
  };
  virtual ~VideoEncoding() = default;
  virtual QString open() = 0;
  // Frame `index` (0-based), of the settings' size.
  virtual QString add(const QImage& image, int index) = 0;
  virtual QString finish() = 0;
};

// The module's one entry point, looked up by this name.
using MakeVideoEncoding = VideoEncoding* (*)(const QString& path, const VideoEncoding::Settings& settings);
inline constexpr const char* kMakeVideoEncoding = "bkMakeVideoEncoding";

}  // namespace bk
