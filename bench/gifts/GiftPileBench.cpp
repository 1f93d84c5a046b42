// The gift pile under a 300-point tree on a 1600 x 1000 screen: the layout of 60 presents
// (as at a change of the list), and each frame of the morning opening of all 60 at the
// panel's 30 frames a second on the virtual clock, with the pixels it paints. With
// BK_GIFTS_SHOT=<file.png> it saves the pile 1.2 s into the opening, at 2x, to look at.
#include <benchmark/benchmark.h>

#include "PaintTally.h"
#include "dock/DockDesk.h"
#include "gifts/GiftPileController.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "runtime/DecorationPanel.h"
#include "store/Day.h"

namespace {

using namespace bk;

struct PileDesk : DockDesk {
  std::shared_ptr<DecorationPanel> tree = DecorationPanel::make(QRectF(650, 70, 300, 420), false, WindowLevel::normal);
  GiftPileController pile{*store, 0};
  PileDesk() {
    store->opened.set({Day::tree, Day::gifts});
    std::vector<GiftItem> list;
    const char* people[] = {"Grandma", "Dad", "Mum", "Lily", "Sam", "Uncle Joe"};
    for (int i = 0; i < 60; ++i)
      list.push_back(
          {QUuid::createUuid(), people[i % 6], QString("Gift %1").arg(i + 1), GiftStatus(i % 3), QUuid::createUuid()});
    store->gifts.set(list);
    store->giftPileShowAll.set(true);
    tree->orderFront();
    pile.treeWindow = [this] { return tree; };
    pile.refresh();
  }
  // A change that lays every present out anew: every present turns to its next step.
  void turn() {
    auto list = store->gifts();
    for (auto& g : list) g.status = GiftStatus((int(g.status) + 1) % 3);
    store->gifts.set(list);
  }
};

void PileLayout60(benchmark::State& state) {
  PileDesk desk;
  for (auto _ : state) {
    state.PauseTiming();
    desk.turn();
    state.ResumeTiming();
    desk.pile.refresh();
  }
  state.counters["presents"] = double(desk.pile.presents().size());
}
BENCHMARK(PileLayout60)->Unit(benchmark::kMillisecond);

void OpeningFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  PileDesk desk;
  desk.pile.panel()->setContentLayer(Layer::make());  // drawn here, to count what each frame paints
  LayerHost host(desk.pile.panel()->frame().size(), scale);
  host.setRootLayer(desk.pile.root());
  host.update();
  const auto open = [&] {
    desk.store->morningEncore.set(false);
    desk.pile.refresh();
    desk.store->morningEncore.set(true);
    desk.pile.refresh();
  };
  open();
  const QByteArray shot = qgetenv("BK_GIFTS_SHOT");
  double since = 0;
  bool saved = false;
  PaintTally tally;
  for (auto _ : state) {
    RunLoop::advance(1.0 / 30);
    since += 1.0 / 30;
    if (desk.pile.openings() == 0) {
      state.PauseTiming();
      open();
      since = 0;
      state.ResumeTiming();
    }
    host.update();
    tally.add(host);
    if (!shot.isEmpty() && !saved && since >= 1.2 && scale == 2) {
      host.image().save(QString::fromLocal8Bit(shot));
      saved = true;
    }
  }
  tally.report(state, host);
}
BENCHMARK(OpeningFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
