// Frame cost of the Christmas-morning show over a 1600 by 1000 and a 2560 by 1440 screen:
// the whole show on the virtual clock, one frame every 30th of a second, each frame the
// work of the run loop's turn (the steps and both panels' drawing). Per step of the show,
// the frames, their mean and their longest in milliseconds of CPU time; then what the
// show still costs once it has ended.
//   bench_morning_frames [shots folder]
//   bench_morning_frames --frames folder
// BK_SLOW_FRAME=<ms> in the environment lists each frame longer than that (wall time), and
// BK_TOUCHED_MB=<MB> each frame that touches more memory new to the process than that (its
// pages' first touch, which costs far more than drawing into them again);
// BK_SCALE=2 plays it on a screen of 2 pixels a point (pictures and backing at 2x);
// BK_SIZE=1600x1000 plays it on that screen only (ONLY_BIG=1: the 2560 by 1440 one only);
// BK_REAL_TIME=1 lets each frame take its 30th of a second of wall time at least, as on a
// desktop, so that work off the main thread has the time it would have there.
// With a folder it also writes the stage and veil over a plain desktop as the greeting
// rises, at rest and fading, the envelope opening, the card mid-flight, the open card with
// its door open, the card fading away and the end, at scale 1 and 2, and the stage's
// window as it shows the frame just drawn, to look at.
// With --frames it only plays the show at 1600 by 1000 and writes the middle of the screen
// every 0.2 s from the envelope to the open door, as four sheets (envelope, flight, cover, door) to set beside the same
// sheets of another build.
#include <sys/resource.h>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "morning/MorningController.h"
#include "morning/MorningStage.h"
#include "morning/OpeningCard.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePanel.h"
#include "platform/layers/Layer.h"
#include "platform/ui/View.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace {

using namespace bk;

double ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double cpuMs() { return ms(CLOCK_PROCESS_CPUTIME_ID); }  // every thread's, the painters' too
double wallMs() { return ms(CLOCK_MONOTONIC); }
// Pages the process touched for the first time so far (each a fault, costly on fresh memory).
long firstTouches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct Tally {
  int frames = 0;
  double cpu = 0, cpuMax = 0, wallMax = 0;
};

// The step of the show running at `t` seconds after the stage came up.
const char* stepAt(double t) {
  using T = MorningController::Times;
  if (t < 0) return "0 veil falls";
  if (t < T::fade) return "1 greeting, fireworks";
  if (t < T::envelopeIn) return "2 greeting fades";
  if (t < T::breakSeal) return "3 envelope rises";
  if (t < T::cardRises) return "4 seal, flap";
  if (t < T::cardForward) return "5 card rises";
  if (t < T::openCover) return "6 card flies forward";
  if (t < T::openDoor) return "7 cover opens";
  if (t < T::offerKeep) return "8 door opens";
  return "9 keepsake offered";
}

QImage shot(MorningController& show, QSizeF size, double scale) {
  QImage out((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  QLinearGradient desk(0, 0, out.width(), out.height());
  desk.setColorAt(0, QColor(70, 110, 150));
  desk.setColorAt(1, QColor(150, 170, 140));
  p.fillRect(out.rect(), desk);
  p.fillRect(QRectF(out.width() * 0.1, out.height() * 0.15, out.width() * 0.45, out.height() * 0.5),
             QColor(236, 236, 236));
  RenderOptions live;
  live.modelOnly = false;
  for (const auto& layer : {show.stage().veil(), show.stage().root()})
    p.drawImage(0, 0, renderImage(*layer, scale, live));
  return out;
}

// The sheets of --frames: each moment's middle of the screen, small, with its time.
struct Sheets {
  QString folder;
  struct Sheet {
    const char* name;
    double from, until;
    std::vector<std::pair<double, QImage>> tiles;
  };
  std::vector<Sheet> sheets;
  double next = 0;

  explicit Sheets(QString f) : folder(std::move(f)) {
    using T = MorningController::Times;
    sheets = {{"1-envelope", T::envelopeIn, T::cardForward, {}},
              {"2-flight", T::cardForward, T::openCover, {}},
              {"3-cover", T::openCover, T::openDoor, {}},
              {"4-door", T::openDoor, T::offerKeep, {}}};
    next = T::envelopeIn;
  }
  void take(MorningController& show, QSizeF size, double t) {
    if (t + 1e-6 < next) return;
    for (auto& s : sheets)
      if (next >= s.from - 1e-6 && next < s.until - 1e-6) {
        const QImage full = shot(show, size, 1);
        const QRect middle(int(size.width() / 2 - 550), int(size.height() / 2 - 400), 1100, 800);
        s.tiles.emplace_back(next, full.copy(middle).scaled(330, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        break;
      }
    next = std::round((next + 0.2) * 10) / 10;
  }
  void write() const {
    for (const auto& s : sheets) {
      const int columns = 6, rows = int(s.tiles.size() + columns - 1) / columns;
      QImage out(columns * 334, rows * 244, QImage::Format_RGB32);
      out.fill(Qt::black);
      QPainter p(&out);
      p.setPen(Qt::white);
      for (size_t i = 0; i < s.tiles.size(); ++i) {
        const int x = int(i % columns) * 334 + 2, y = int(i / columns) * 244 + 2;
        p.drawImage(x, y, s.tiles[i].second);
        p.drawText(x + 6, y + 16, QString::number(s.tiles[i].first, 'f', 1) + " s");
      }
      p.end();
      out.save(QStringLiteral("%1/frames-%2.png").arg(folder, QLatin1String(s.name)));
    }
  }
};

// The screen's pixels a point (BK_SCALE, 1 unless set).
double screenScale() {
  const double scale = qEnvironmentVariable("BK_SCALE").toDouble();
  return scale > 0 ? scale : 1;
}

void run(QSizeF size, const QString& shots, Sheets* sheets = nullptr) {
  Clock::useVirtual(Date{1.7666e9}, "UTC");
  RunLoop::reset();
  fake::FakeScreens screens;
  fake::FakeEvents events;
  fake::FakeWindowSource windows;
  Screens::install(&screens);
  Events::install(&events);
  WindowSource::install(&windows);
  screens.set(
      {Screen{"main", QRectF(QPointF(0, 0), size), QRectF(0, 0, size.width(), size.height() - 28), screenScale(), 0}});
  events.pointerAt = QPointF(size.width() / 2, size.height() / 2);
  auto defaults = Defaults::inMemory();
  {
    bk::AdventStore store(*defaults);
    store.opened.set({Day::morning, Day::santa});
    store.lastName.set("Smith");
    MorningController show(store);
    store.morningShows.set(1);
    show.refresh();

    const double frame = 1.0 / 30, startAt = 0.05 + 1.0;
    std::map<std::string, Tally> steps;
    const std::map<double, const char*> moments = {
        {1.0, "greeting-rising"},  {2.2, "greeting"},   {5.8, "greeting-fading"}, {8.7, "envelope-opening"},
        {11.3, "card-mid-flight"}, {20.0, "open-card"}, {22.3, "card-fading"}};
    auto nextShot = moments.begin();
    double t = -startAt;
    bool closed = false;
    double veilFirst = -1;  // the frame in which the veil came up
    double facesIn = 1e9;   // when the card's last face (its room) was in
    const double slowOver = qEnvironmentVariableIntValue("BK_SLOW_FRAME");
    const double touchedOver = qEnvironmentVariable("BK_TOUCHED_MB").toDouble();
    const bool realTime = qEnvironmentVariableIntValue("BK_REAL_TIME") != 0;
    while (show.playing()) {
      const double before = cpuMs(), wallBefore = wallMs();
      const long touchedBefore = firstTouches();
      RunLoop::advance(frame);
      const double cpu = cpuMs() - before, wall = wallMs() - wallBefore;
      const double touchedMb = double(firstTouches() - touchedBefore) * 4096 / 1e6;
      if (realTime && wall < frame * 1e3) QThread::usleep(static_cast<unsigned long>((frame * 1e3 - wall) * 1e3));
      t += frame;
      if (veilFirst < 0 && show.veilPanel() && show.veilPanel()->isVisible()) veilFirst = cpu;
      if (facesIn > t && show.veilPanel() && !show.card().room()->contents().isNull()) facesIn = t;
      if (sheets) sheets->take(show, size, t);
      auto& s = steps[closed ? "a show fades away" : stepAt(t)];
      s.frames++;
      s.cpu += cpu;
      s.cpuMax = std::max(s.cpuMax, cpu);
      s.wallMax = std::max(s.wallMax, wall);
      if ((slowOver > 0 && wall > slowOver) || (touchedOver > 0 && touchedMb > touchedOver))
        std::printf("  slow frame at %6.3f s (%s): %.2f ms wall, %.2f ms CPU, %.1f MB first touched\n", t, stepAt(t),
                    wall, cpu, touchedMb);
      if (!shots.isEmpty() && nextShot != moments.end() && t >= nextShot->first) {
        for (double scale : {1.0, 2.0})
          shot(show, size, scale)
              .save(QStringLiteral("%1/morning-%2-%3x%4@%5x.png")
                        .arg(shots, nextShot->second)
                        .arg(size.width())
                        .arg(size.height())
                        .arg(scale));
        // And the stage and the veil as their windows show them: the frames just drawn, at
        // the screen's scale.
        fake::FakePanel::of(show.stagePanel()->window())
            .render()
            .save(QStringLiteral("%1/morning-%2-%3x%4-shown.png")
                      .arg(shots, nextShot->second)
                      .arg(size.width())
                      .arg(size.height()));
        fake::FakePanel::of(show.veilPanel()->window())
            .render()
            .save(QStringLiteral("%1/morning-%2-%3x%4-veil-shown.png")
                      .arg(shots, nextShot->second)
                      .arg(size.width())
                      .arg(size.height()));
        ++nextShot;
      }
      if (!closed && t > MorningController::Times::offerKeep + 1.5) {
        show.closeKeepsake();
        closed = true;
      }
    }
    std::printf("\n%gx%g at %gx, one frame every %.1f ms:\n", size.width(), size.height(), screenScale(), frame * 1e3);
    std::printf("  %-26s %7s %12s %11s %12s\n", "step", "frames", "mean CPU ms", "max CPU ms", "max wall ms");
    double longest = 0;
    for (const auto& [name, s] : steps) {
      std::printf("  %-26s %7d %12.2f %11.2f %12.2f\n", name.c_str(), s.frames, s.cpu / s.frames, s.cpuMax, s.wallMax);
      longest = std::max(longest, s.wallMax);
    }
    std::printf("  longest frame %.2f ms of wall time (aim: within 33 ms)\n", longest);
    std::printf("  the veil's first frame %.2f ms of CPU time (aim: within 50 ms)\n", veilFirst);
    std::printf("  the card's faces all in at %.2f s (needed at %.2f s)\n", facesIn,
                MorningController::Times::envelopeIn);
    const double before = cpuMs();
    RunLoop::advance(5);
    std::printf("  after the end: %zu steps queued, 5 s cost %.2f ms\n", RunLoop::pending(), cpuMs() - before);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident so far %.1f MiB\n", usage.ru_maxrss / 1024.0);
  }
  Screens::install(nullptr);
  Events::install(nullptr);
  WindowSource::install(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The art store reads the @2x pictures on screens of a higher density, as in the application.
  if (screenScale() != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(screenScale()));
  QApplication app(argc, argv);
  // Panels back their windows at the screen's scale.
  bk::Panel::setFactory([](const QRectF& frame, bool clickThrough, int level) {
    auto panel = std::make_unique<bk::fake::FakePanel>(frame, clickThrough, level);
    panel->scale = screenScale();
    return panel;
  });
  bk::Fonts::registerFonts();
  // The card's faces draw their pictures from the art store, as in the application.
  bk::ui::setPictureSource([](const QString& name) {
    const bk::Art::Image image = bk::Art::picture(name);
    return image ? *image : QImage();
  });
  if (argc > 2 && QByteArray(argv[1]) == "--frames") {
    Sheets sheets(QString::fromLocal8Bit(argv[2]));
    run({1600, 1000}, {}, &sheets);
    sheets.write();
    return 0;
  }
  const QString shots = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (const QStringList size = qEnvironmentVariable("BK_SIZE").split('x'); size.size() == 2) {
    run({size[0].toDouble(), size[1].toDouble()}, shots);
    return 0;
  }
  if (!qEnvironmentVariableIsSet("ONLY_BIG")) run({1600, 1000}, shots);
  run({2560, 1440}, shots);
  return 0;
}
