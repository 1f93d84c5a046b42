// A settings page of 60 switch rows at the popover's width: build (mount the
// description), lay out and draw, as a store change makes the page do.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QPainter>

#include "platform/ui/Stage.h"

using namespace bk::ui;

namespace {

const Color pine(0.18, 0.408, 0.306);

View row(int i, bool on) {
  const Font text = Font::custom("Nunito", 14, Weight::semibold);
  return HStack(10,
                {
                    Symbol(i % 3 ? "snowflake" : "sparkles")
                        .font(Font::system(13, Weight::medium))
                        .foreground(Color::secondary())
                        .frame(20.0, std::nullopt),
                    VStack(HAlign::leading, 1,
                           {
                               HStack(6, {Text("Setting number " + QString::number(i)).font(text),
                                          If(i % 4 == 0, Text("DAY 9")
                                                             .font(Font::custom("Nunito", 9.5, Weight::bold))
                                                             .tracking(0.4)
                                                             .padding(EdgeInsets{1.5, 5, 1.5, 5})
                                                             .background(RoundedRectangle(5).fill(
                                                                 Color(0.808, 0.627, 0.275, 0.22))))}),
                               If(i % 2 == 0,
                                  Text("A note under the title that can wrap onto a second line when it is long enough")
                                      .font(Font::custom("Nunito", 11))
                                      .foreground(Color::secondary())),
                           }),
                    Spacer(),
                    Toggle("Setting", Binding<bool>::constant(on)).tint(pine),
                })
      .frame(Frame().minHeight(30))
      .padding(kTop, 7)
      .overlay(Rectangle().fill(Color::secondary().opacity(0.22)).frame(std::nullopt, 1.0), Alignment::top());
}

View page(int generation) {
  Children rows;
  for (int i = 0; i < 60; ++i) rows.push_back(row(i, (i + generation) % 3 == 0));
  return ScrollView(VStack(HAlign::leading, 6, std::move(rows))
                        .padding(EdgeInsets{4, 14, 10, 14})
                        .background(RoundedRectangle(12).fill(Color::white()))
                        .padding(EdgeInsets{14, 24, 22, 24})
                        .frame(460.0, std::nullopt))
      .font(Font::custom("Nunito", 14));
}

void app() {
  static int argc = 1;
  static char n[] = "ui_bench";
  static char* argv[] = {n, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* q = new QApplication(argc, argv);
    registerFonts(BK_FONTS_DIR);
    return q;
  }();
  (void)a;
}

// Everything a store change costs: rebuild, layout and draw the 460 x 900 window.
void BM_PageRebuildLayoutDraw(benchmark::State& state) {
  app();
  const double scale = state.range(0);
  Stage stage;
  int generation = 0;
  stage.setRoot([&] { return page(generation); });
  QImage img(int(460 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(scale);
  for (auto _ : state) {
    ++generation;
    stage.invalidate();
    stage.rebuild();
    stage.layout({460, 900});
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, scale, false);
  }
}
BENCHMARK(BM_PageRebuildLayoutDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PageBuild(benchmark::State& state) {
  app();
  Stage stage;
  int generation = 0;
  stage.setRoot([&] { return page(generation); });
  for (auto _ : state) {
    ++generation;
    stage.invalidate();
    stage.rebuild();
  }
}
BENCHMARK(BM_PageBuild)->Unit(benchmark::kMillisecond);

void BM_PageLayout(benchmark::State& state) {
  app();
  Stage stage;
  stage.setRoot([] { return page(0); });
  stage.rebuild();
  for (auto _ : state) stage.layout({460, 900});
}
BENCHMARK(BM_PageLayout)->Unit(benchmark::kMillisecond);

void BM_PageDraw(benchmark::State& state) {
  app();
  const double scale = state.range(0);
  Stage stage;
  stage.setRoot([] { return page(0); });
  stage.layout({460, 900});
  QImage img(int(460 * scale), int(900 * scale), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(scale);
  for (auto _ : state) {
    img.fill(Qt::transparent);
    QPainter p(&img);
    stage.draw(p, scale, false);
  }
}
BENCHMARK(BM_PageDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

// --- The popover's own pages -------------------------------------------------------

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/OneThreadPaint.h"
#include "platform/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "popover/PopoverContent.h"
#include "popover/PopoverView.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "shell/DecorationRegistry.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/PhotoShelf.h"

namespace {

// The popover on Christmas Day with every door open, on the home page (the full grid
// of open doors with their pictures) or on a door's page.
struct Popover {
  // `stored`: values of the settings file as the store loads them.
  explicit Popover(int day, const std::function<void(bk::AdventStore&)>& prepare = {},
                   const std::vector<std::pair<const char*, bk::DefaultsValue>>& stored = {}) {
    app();
    static const bool once = [] {
      bk::Fonts::registerFonts();
      setPictureSource([](const QString& name) {
        const bk::Art::Image image = bk::Art::image(name);
        return image ? *image : QImage();
      });
      return true;
    }();
    (void)once;
    const QDateTime t(QDate(2025, 12, 25), QTime(10, 0), QTimeZone("Europe/London"));
    bk::Clock::useVirtual(bk::Date{double(t.toMSecsSinceEpoch()) / 1000.0}, "Europe/London");
    defaults->set("startedOn", "2025-12-01");
    defaults->set("clickedOpenDoor", true);
    for (const auto& [key, value] : stored) defaults->set(key, value);
    store = std::make_unique<bk::AdventStore>(*defaults);
    for (const bk::Day::Id d : bk::AdventStore::doorOrder) store->open(d, true);
    store->revealDay.set(std::nullopt);
    if (prepare) prepare(*store);
    bk::RunLoop::advance(5);
    view = std::make_unique<bk::popover::PopoverView>(*store, bk::decorationDescriptors(),
                                                      [this](double h) { height = h; });
    if (day) view->content().openSettings(bk::Day::Id(day));
    Environment env;
    stage.setEnvironment(env);
    stage.setRoot(*view);
    for (int i = 0; i < 3; ++i) {
      stage.rebuild();
      stage.layout({460, 2000});
      bk::RunLoop::advance(1);
    }
  }
  Size size() const { return {460, height}; }
  std::unique_ptr<bk::Defaults> defaults = bk::Defaults::inMemory();
  std::unique_ptr<bk::AdventStore> store;
  std::unique_ptr<bk::popover::PopoverView> view;
  Stage stage;
  double height = 790;
};

// What a change to the store costs a page at most: rebuild, lay out and paint it whole
// (a fresh picture each time; group effects keep their pictures while unchanged, as
// they do in the window), after a first painting, handed to `warmed`.
void timeWholePages(benchmark::State& state, Popover& pop, double scale,
                    const std::function<void(Canvas&)>& warmed = {}) {
  {
    Canvas warm;
    warm.update(pop.stage, pop.size(), scale, false, bk::Clock::media());
    warm.render(pop.stage);
    if (warmed) warmed(warm);
  }
  for (auto _ : state) {
    pop.stage.invalidate();
    pop.stage.rebuild();
    pop.stage.layout(pop.size());
    Canvas canvas;
    canvas.update(pop.stage, pop.size(), scale, false, bk::Clock::media());
    canvas.render(pop.stage);
  }
}

void BM_PopoverPage(benchmark::State& state) {
  Popover pop(state.range(0));
  timeWholePages(state, pop, state.range(1));
  state.SetLabel(state.range(0) == 1 ? "door 1 page" : "home, 25 open doors");
}
BENCHMARK(BM_PopoverPage)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMillisecond);

// The home page (its greeting names the user) with a megabyte of first name: read from the
// settings file, or assigned past what the name field lets anyone type.
void BM_PopoverPageWithAMegabyteName(benchmark::State& state) {
  const QString name(1 << 20, 'N');
  const bool loaded = state.range(0) == 0;
  Popover pop(0,
              [&](bk::AdventStore& s) {
                if (!loaded) s.yourName.set(name);
              },
              {{"yourName", loaded ? name.toStdString() : std::string("Ann")}});
  timeWholePages(state, pop, 1);
  state.SetLabel(loaded ? "loaded from the file" : "assigned");
}
BENCHMARK(BM_PopoverPageWithAMegabyteName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Frames of a page where nothing changed, after the first; counts those that painted.
void timeIdleFrames(benchmark::State& state, Popover& pop) {
  Canvas canvas;
  canvas.update(pop.stage, pop.size(), 2, false, bk::Clock::media());
  canvas.render(pop.stage);
  const int painted = canvas.framesPainted();
  for (auto _ : state) {
    canvas.update(pop.stage, pop.size(), 2, false, bk::Clock::media());
    canvas.render(pop.stage);
  }
  state.counters["frames painted"] = canvas.framesPainted() - painted;
}

// A frame of a page where nothing changed: recorded and compared, nothing painted.
void BM_PopoverIdleFrame(benchmark::State& state) {
  Popover pop(state.range(0));
  timeIdleFrames(state, pop);
  state.SetLabel(state.range(0) == 1 ? "door 1 page" : "home, 25 open doors");
}
BENCHMARK(BM_PopoverIdleFrame)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A frame of the home page under the card a door just opened shows, its ornament swinging
// (1/60 s apart, after the card has faded in), at 1x and 2x: recorded, compared and painted
// as the window paints a small frame (in bands, on this thread); the area painted a frame is
// counted in square points.
void BM_RevealCardFrame(benchmark::State& state) {
  Popover pop(0, [](bk::AdventStore& store) { store.revealDay.set(bk::Day::wrap); });
  const double scale = double(state.range(0));
  Canvas canvas;
  for (int i = 0; i < 90; ++i) {  // the card's fade in and the first swings
    bk::RunLoop::advance(1.0 / 60);
    canvas.update(pop.stage, pop.size(), scale, false, bk::Clock::media());
    canvas.render(pop.stage);
  }
  const double area = canvas.areaPainted();
  const int painted = canvas.framesPainted();
  for (auto _ : state) {
    bk::RunLoop::advance(1.0 / 60);
    canvas.update(pop.stage, pop.size(), scale, false, bk::Clock::media());
    canvas.render(pop.stage, canvas.pendingPixels() <= bk::kPaintedInPlace ? bk::kRowsNeverSliced : 0);
  }
  state.counters["area a frame"] = (canvas.areaPainted() - area) / std::max(1, canvas.framesPainted() - painted);
  state.SetLabel(pop.stage.animating() ? "ornament swinging" : "nothing moves");
}
BENCHMARK(BM_RevealCardFrame)->MeasureProcessCPUTime()->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The morning page with the user's own card: four garland photos on it and a long message.
void ownCard(bk::AdventStore& store) {
  static QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  bk::Photos photos;
  for (int i = 0; i < 4; ++i) {
    QImage image(900, 675, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(60 * i, 160, 200));
    const QString file = data.filePath(QString("source%1.png").arg(i));
    image.save(file);
    if (auto kept = bk::PhotoShelf::keep(file)) photos.push_back(*kept);
  }
  store.photos.set(photos);
  store.presentOpened.set(true);
  store.lastName.set("Birch");
  store.morningNote.set("Thank you for a year of long walks, warm kitchens and laughing till midnight. See you soon!");
}

// The morning page (door 25) rebuilt, laid out and painted whole with its card preview,
// as a store change makes it: the makers' card, or the user's own with photos.
void BM_MorningPage(benchmark::State& state) {
  const bool own = state.range(0) == 1;
  Popover pop(bk::Day::morning, own ? ownCard : std::function<void(bk::AdventStore&)>());
  const double scale = state.range(1);
  timeWholePages(state, pop, scale, [&](Canvas& warm) {
    // BK_PAGE_SHOT=<prefix> keeps the painted page to look at.
    if (const QString prefix = qEnvironmentVariable("BK_PAGE_SHOT"); !prefix.isEmpty())
      warm.image().save(QString("%1-%2-%3x.png").arg(prefix, own ? "yours" : "ours").arg(scale));
  });
  state.SetLabel(own ? "your card, 4 photos" : "our card");
}
BENCHMARK(BM_MorningPage)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMillisecond);

// A frame of the morning page where nothing changed.
void BM_MorningIdleFrame(benchmark::State& state) {
  Popover pop(bk::Day::morning, ownCard);
  timeIdleFrames(state, pop);
  state.SetLabel("your card, 4 photos");
}
BENCHMARK(BM_MorningIdleFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
