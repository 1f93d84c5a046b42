#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace bk::test {

// The largest difference of any channel between two images of one size.
inline int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return most;
}

// Runs Qt's event loop until `done` holds (work finished on another thread lands through
// it); false when ten seconds go by first.
inline bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 10000) return false;
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
  return true;
}

// Virtual time in a chosen zone, an empty run loop and captured log lines.
class VirtualTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startAt("2025-12-01T10:00:00", "Europe/London");
    setLogSink([this](const std::string& l) { logLines.push_back(l); });
  }
  void TearDown() override {
    RunLoop::reset();
    setLogSink({});
    Clock::useReal();
  }
  // Local date-time text ("2025-12-05T09:30:00") in the IANA zone.
  static void startAt(const char* local, const char* zone) {
    RunLoop::reset();
    const QTimeZone tz(zone);
    const QDateTime t = QDateTime::fromString(local, Qt::ISODate);
    const QDateTime z(t.date(), t.time(), tz);
    Clock::useVirtual(Date{static_cast<double>(z.toMSecsSinceEpoch()) / 1000.0}, zone);
  }
  std::vector<std::string> logLines;
};

}  // namespace bk::test
