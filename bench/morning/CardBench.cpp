// The greeting card's costs: composing and drawing the open spread at scale 2 (the saved
// picture), drawing one video frame, and writing the whole video, with its seconds, the
// process's peak memory and the longest the main thread waited between two turns while
// the video was written. Run with `taskset -c 0,1` to see it on two cores.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include "morning/CardFaces.h"
#include "morning/CardSpread.h"
#include "morning/CardVideo.h"
#include "platform/video/VideoWriter.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"

namespace bk {
namespace {

// A full card: a tree, four photos and a long message.
CardInfo fullCard() {
  static const bool ready = [] {
    Fonts::registerFonts();
    ui::setPictureSource([](const QString& name) {
      const Art::Image image = Art::image(name);
      return image ? *image : QImage();
    });
    return true;
  }();
  (void)ready;
  CardInfo c;
  c.kind = CardInfo::Kind::theirs(CardDesign::cottage);
  c.greeting = "Merry Christmas";
  c.message =
      QString("Wishing you a cozy, merry Christmas and a bright New Year. We miss you all and hope to see you soon.");
  c.signedBy = c.coverName = "The Hendersons";
  c.year = 2025;
  QImage tree(600, 840, QImage::Format_ARGB32_Premultiplied);
  tree.fill(QColor(40, 110, 70));
  tree.setDevicePixelRatio(2);
  c.tree = tree;
  for (int i = 0; i < 4; ++i) {
    QImage photo(900, 675, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 80, 120, 200));
    c.photos.push_back(photo);
  }
  return c;
}

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_ComposeAndRenderSpread(benchmark::State& state) {
  const CardInfo card = fullCard();
  for (auto _ : state) benchmark::DoNotOptimize(renderFace(CardSpread(card), kSpreadSize, 2));
}
BENCHMARK(BM_ComposeAndRenderSpread)->Unit(benchmark::kMillisecond);

void BM_DrawVideoFaces(benchmark::State& state) {
  const CardInfo card = fullCard();
  for (auto _ : state) benchmark::DoNotOptimize(CardVideo::faces(card));
}
BENCHMARK(BM_DrawVideoFaces)->Unit(benchmark::kMillisecond);

void BM_VideoFrame(benchmark::State& state) {
  const auto faces = CardVideo::faces(fullCard());
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(CardVideo::frame((i++ % CardVideo::kFrames) / 30.0, *faces));
}
BENCHMARK(BM_VideoFrame)->Unit(benchmark::kMillisecond);

// The whole video as the keepsake button writes it: faces on the main thread, frames and
// encoding on their own threads, the main thread's loop kept turning meanwhile.
void BM_WholeVideo(benchmark::State& state) {
  QTemporaryDir dir;
  const CardInfo card = fullCard();
  double longestTurn = 0, facesMs = 0;
  long before = 0;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const auto faces = CardVideo::faces(card);
    facesMs = clock.nsecsElapsed() / 1e6;
    auto shared = std::make_shared<const CardVideo::Faces>(*faces);
    before = peakKilobytes();
    bool done = false, ok = false;
    VideoWriter::write(
        dir.filePath(QString("v%1.mp4").arg(n++)), {}, [shared](int i) { return CardVideo::frame(i / 30.0, *shared); },
        [&](bool success, const QString&) {
          done = true;
          ok = success;
        });
    QElapsedTimer turn;
    turn.start();
    while (!done) {
      QCoreApplication::processEvents();
      longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
      QThread::msleep(1);
      turn.restart();
    }
    if (!ok) state.SkipWithError("the video failed");
  }
  state.counters["ms_per_frame"] = benchmark::Counter(
      CardVideo::kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["faces_ms"] = facesMs;
  state.counters["longest_main_turn_ms"] = longestTurn;
  state.counters["peak_MB"] = peakKilobytes() / 1024.0;
  state.counters["peak_before_writing_MB"] = before / 1024.0;
}
BENCHMARK(BM_WholeVideo)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace bk
