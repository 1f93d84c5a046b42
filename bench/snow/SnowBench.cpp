// The snow of one 1920 x 1080 display with 12 snowy windows at full blizzard: the
// simulation's tick (spawn, fall, settle, slump, shed, read windows) and the drawing of
// what one tick changed, as the panel repaints it (only the damaged area). And steady
// snow, alone and over the deep piles of a blizzard, each tick with its drawing put
// straight on screen as a window takes it.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QRegion>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Panel.h"
#include "platform/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "snow/SnowController.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// A panel that keeps what it was asked to repaint and paints it on request.
class BenchPanel final : public Panel {
 public:
  BenchPanel(const QRectF& frame, bool clickThrough, int level)
      : frame_(frame), level_(level), ignores_(clickThrough) {}
  QRectF frame() const override { return frame_; }
  void setFrame(const QRectF& f) override { frame_ = f; }
  int level() const override { return level_; }
  void setLevel(int l) override { level_ = l; }
  bool ignoresMouseEvents() const override { return ignores_; }
  void setIgnoresMouseEvents(bool i) override { ignores_ = i; }
  bool isVisible() const override { return visible_; }
  void orderFront() override { visible_ = true; }
  void orderOut() override { visible_ = false; }
  void order(Ordering mode, std::uint32_t) override { visible_ = mode != Ordering::out; }
  std::uint32_t windowNumber() const override { return number_; }
  void setPainter(Painter p) override { painter_ = std::move(p); }
  void setNeedsDisplay() override { dirty_ = QRect(QPoint(0, 0), frame_.size().toSize()); }
  void setNeedsDisplay(const QRect& r) override { dirty_ += r; }
  bool present(const std::vector<Piece>& pieces) override {
    if (!presents) return false;
    for (const Piece& p : pieces) {
      const QRect from = p.from.isNull() ? p.image->rect() : p.from;
      put += qint64(from.width()) * from.height();
      ++pieceCount;
      putAreas.emplace_back(p.at, from.size());
    }
    return true;
  }
  // One repaint of the damaged area, as the window system would ask for it.
  long long paint() {
    putAreas.clear();
    if (dirty_.isEmpty() || !painter_) return 0;
    if (image_.size() != frame_.size().toSize())
      image_ = QImage(frame_.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter g(&image_);
    g.setClipRegion(dirty_);
    painter_(g, dirty_.boundingRect());
    long long area = 0;
    for (const QRect& r : dirty_) area += qint64(r.width()) * r.height();
    dirty_ = {};
    return area;
  }
  static inline std::vector<BenchPanel*> all;
  static inline bool presents = false;
  long long put = 0, pieceCount = 0;
  // Where the pieces put since the last repaint went.
  std::vector<QRect> putAreas;
  // The damage they make on the server: a banded region, whose every rectangle the
  // server and the compositor handle on their own.
  int damageRects() const {
    QRegion damaged;
    for (const QRect& r : putAreas) damaged += r;
    return damaged.rectCount();
  }

 protected:
  void applyAlpha(double) override {}

 private:
  QRectF frame_;
  int level_;
  bool ignores_, visible_ = false;
  std::uint32_t number_ = 5000 + std::uint32_t(all.size());
  Painter painter_;
  QRegion dirty_;
  QImage image_;
};

struct Scene {
  fake::FakeScreens screens;
  fake::FakeWindowSource windows;
  fake::FakeEvents events;
  fake::FakeDockSource dock;
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  std::unique_ptr<AdventStore> store;
  std::unique_ptr<SnowController> snow;

  // `presents`: the snow's drawing goes straight on screen as it is made, else through the
  // panel's painter when asked.
  Scene(bool blizzard, bool presents) {
    BenchPanel::presents = presents;
    Clock::useVirtual(Date{1764576000}, "UTC");
    Panel::setFactory([](const QRectF& f, bool click, int level) {
      auto p = std::make_unique<BenchPanel>(f, click, level);
      BenchPanel::all.push_back(p.get());
      return p;
    });
    Screens::install(&screens);
    WindowSource::install(&windows);
    Events::install(&events);
    DockSource::install(&dock);
    screens.set({Screen{"main", {0, 0, 1920, 1080}, {0, 70, 1920, 986}, 1, 0}});
    // Twelve windows in a loose cascade, each partly over the one before.
    for (std::uint32_t i = 0; i < 12; ++i) {
      WindowInfo w;
      w.number = 100 + i;
      w.pid = 4242;
      w.bounds = QRectF(60 + 140.0 * i, 120 + 55.0 * (i % 6), 520, 360);
      windows.windows.insert(windows.windows.begin(), w);
      windows.hintsByNumber[w.number] = MainWindowHints{};
    }
    store = std::make_unique<AdventStore>(*defaults);
    store->opened.set({Day::snow});
    store->snowAmount.set(blizzard ? SnowAmount::heavy : SnowAmount::steady);
    snow = std::make_unique<SnowController>(*store, SnowPerches{}, 0);
    snow->seed(11);
    snow->refresh();
    if (!blizzard) {
      for (int i = 0; i < 900; ++i) tick();  // the first flakes have reached the bottom
      return;
    }
    store->blizzardStarts.set(1);
    snow->refresh();
    for (int i = 0; i < 240; ++i) tick();  // eight seconds in: full strength, the sky full
  }
  ~Scene() {
    snow.reset();
    store.reset();
    Screens::install(nullptr);
    WindowSource::install(nullptr);
    Events::install(nullptr);
    DockSource::install(nullptr);
    BenchPanel::all.clear();
    RunLoop::reset();
  }
  void tick() {
    events.pointerAt = QPointF(events.pointerAt.x() + 9 > 1900 ? 20 : events.pointerAt.x() + 9, 500);
    RunLoop::advance(1.0 / 30);
  }
  long long paintAll() {
    long long area = 0;
    for (BenchPanel* p : BenchPanel::all) area += p->paint();
    return area;
  }
};

void BM_SnowTickAtFullBlizzard(benchmark::State& state) {
  Scene scene(true, true);
  BenchPanel& panel = *BenchPanel::all.front();
  const long long put = panel.put, pieces = panel.pieceCount;
  long long damageRects = 0;
  for (auto _ : state) {
    scene.tick();
    state.PauseTiming();
    damageRects += panel.damageRects();
    scene.paintAll();
    if (!scene.snow->blizzardRunning()) {  // keep it at full strength
      scene.store->blizzardStarts.set(scene.store->blizzardStarts() + 1);
      scene.snow->refresh();
      for (int i = 0; i < 120; ++i) scene.tick();
      scene.paintAll();
    }
    state.ResumeTiming();
  }
  state.counters["flakes"] = double(scene.snow->flakes().size());
  state.counters["blizzard"] = scene.snow->blizzard();
  state.counters["put_px"] = double(panel.put - put) / double(state.iterations());
  state.counters["pieces"] = double(panel.pieceCount - pieces) / double(state.iterations());
  state.counters["damage_rects"] = double(damageRects) / double(state.iterations());
}
BENCHMARK(BM_SnowTickAtFullBlizzard)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_SnowFrameAtFullBlizzard(benchmark::State& state) {
  Scene scene(true, false);
  long long area = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.tick();
    if (!scene.snow->blizzardRunning()) {
      scene.store->blizzardStarts.set(scene.store->blizzardStarts() + 1);
      scene.snow->refresh();
      for (int i = 0; i < 120; ++i) scene.tick();
      scene.paintAll();
      scene.tick();
    }
    state.ResumeTiming();
    area = scene.paintAll();
  }
  state.counters["repainted_px"] = double(area);
}
BENCHMARK(BM_SnowFrameAtFullBlizzard)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// Steady snow, the pointer away: one tick and its drawing, put straight on screen.
void BM_SteadySnowTick(benchmark::State& state) {
  Scene scene(false, true);
  BenchPanel& panel = *BenchPanel::all.front();
  const long long put = panel.put, pieces = panel.pieceCount;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    state.PauseTiming();
    scene.paintAll();
    state.ResumeTiming();
  }
  state.counters["flakes"] = double(scene.snow->flakes().size());
  state.counters["put_px"] = double(panel.put - put) / double(state.iterations());
  state.counters["pieces"] = double(panel.pieceCount - pieces) / double(state.iterations());
}
BENCHMARK(BM_SteadySnowTick)->Unit(benchmark::kMicrosecond)->Iterations(900);

// Steady snow over the deep piles a whole blizzard left, from 32 s after its end, as the
// piles settle and the last gaps in them fill: one tick and its drawing, put on screen.
void BM_SteadySnowOverDeepPiles(benchmark::State& state) {
  Scene scene(true, true);
  scene.store->snowAmount.set(SnowAmount::steady);
  scene.snow->refresh();
  while (scene.snow->blizzardRunning()) scene.tick();
  for (int i = 0; i < 32 * 30; ++i) scene.tick();
  scene.paintAll();
  BenchPanel& panel = *BenchPanel::all.front();
  const long long put = panel.put, pieces = panel.pieceCount;
  long long drifts = 0;  // the window tops' piles, repainted through their panels
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    state.PauseTiming();
    drifts += scene.paintAll();
    state.ResumeTiming();
  }
  state.counters["deepHold"] = scene.snow->deepHold();
  state.counters["drift_px"] = double(drifts) / double(state.iterations());
  state.counters["put_px"] = double(panel.put - put) / double(state.iterations());
  state.counters["pieces"] = double(panel.pieceCount - pieces) / double(state.iterations());
}
BENCHMARK(BM_SteadySnowOverDeepPiles)->Unit(benchmark::kMicrosecond)->Iterations(900);

}  // namespace
}  // namespace bk
