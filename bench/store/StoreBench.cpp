#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// A settings file holding every key, as after a season of use, with every list at its limit.
QString fullDefaultsFile(const QTemporaryDir& dir) {
  const QString path = dir.filePath("defaults.json");
  auto d = Defaults::atPath(path);
  AdventStore s(*d);
  s.forEachPublished([](auto& p) {
    if (p.isSaved()) p.set(p());
  });
  for (const Day::Id day : everyDay()) s.opened.edit([day](DaySet& o) { o.insert(day); });
  Ornaments tree;
  for (int i = 0; i < 50; ++i)
    tree.push_back(PlacedOrnament{QUuid::createUuid(), AdventStore::ornamentArt[i % 25], 0.02 * i, 0.3, true, {}});
  s.ornaments.set(tree);
  SavedTrees trees;
  for (int i = 0; i < 5; ++i) trees.push_back(SavedTree{QUuid::createUuid(), "Tree " + QString::number(i + 1), tree});
  s.savedTrees.set(trees);
  Gifts gifts;
  for (int i = 0; i < 40; ++i)
    gifts.push_back(GiftItem{QUuid::createUuid(), "Person", "An idea", GiftStatus::bought, QUuid::createUuid()});
  s.gifts.set(gifts);
  Photos photos;
  for (int i = 0; i < 8; ++i) {
    const QUuid id = QUuid::createUuid();
    photos.push_back(PhotoItem{id, json::uuidText(id) + ".jpg", PhotoShape::wide});
  }
  s.photos.set(photos);
  Stockings stockings;
  for (int i = 0; i < 10; ++i) stockings.push_back(Stocking{QUuid::createUuid(), "Name", "st_classic", 0.1 * i, {}});
  s.stockings.set(stockings);
  Setups setups;
  for (int i = 0; i < 4; ++i) {
    setups.push_back(SavedSetup{QUuid::createUuid(), "Setup", {Day::tree, Day::snow, Day::countdown}, {}, {}});
    setups.back().values = s.setupValues();
  }
  s.setups.set(setups);
  s.extraWreaths.set({AdventStore::freshWreaths.begin(), AdventStore::freshWreaths.end()});
  d->flush();
  return path;
}

void quiet() {
  Clock::useVirtual(Date{1764583200}, "Europe/London");
  setLogSink([](const std::string&) {});
}

void BM_LoadStoreFromFullFile(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  const QString path = fullDefaultsFile(dir);
  for (auto _ : state) {
    auto d = Defaults::atPath(path);
    AdventStore s(*d);
    benchmark::DoNotOptimize(s.opened().size());
    RunLoop::reset();
  }
}
BENCHMARK(BM_LoadStoreFromFullFile)->Unit(benchmark::kMillisecond);

void BM_LoadStoreFromReadDefaults(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  auto d = Defaults::atPath(fullDefaultsFile(dir));
  for (auto _ : state) {
    AdventStore s(*d);
    benchmark::DoNotOptimize(s.opened().size());
  }
  RunLoop::reset();
}
BENCHMARK(BM_LoadStoreFromReadDefaults)->Unit(benchmark::kMillisecond);

// 1,000 assignments of settings of several kinds, each saving itself, then the one
// run-loop turn that writes the file.
void BM_BurstOf1000Assignments(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  auto d = Defaults::atPath(fullDefaultsFile(dir));
  AdventStore s(*d);
  RunLoop::drain();
  int writes = 0;
  for (auto _ : state) {
    const int before = d->writeCount();
    for (int i = 0; i < 1000; ++i) {
      switch (i % 4) {
        case 0: s.treeStar.set(i % 8 == 0); break;
        case 1: s.focusMinutes.set(i); break;
        case 2: s.treeSize.set(i % 3 == 0 ? TreeSize::large : TreeSize::small); break;
        case 3: s.yourName.set(QStringLiteral("Robin")); break;
      }
    }
    RunLoop::drain();
    writes = d->writeCount() - before;
  }
  state.counters["disk writes per burst"] = writes;
  state.counters["per assignment"] =
      benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BurstOf1000Assignments)->Unit(benchmark::kMillisecond);

// One assignment as a page makes it: the setting saves itself into the domain, and
// the file is written on the next run-loop turn, outside the assignment.
void BM_OneAssignment(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  auto d = Defaults::atPath(fullDefaultsFile(dir));
  AdventStore s(*d);
  bool on = false;
  for (auto _ : state) {
    s.treeStar.set(on = !on);
    state.PauseTiming();
    RunLoop::drain();
    state.ResumeTiming();
  }
}
// The write is left out of the timing; a fixed count keeps the untimed writes few.
BENCHMARK(BM_OneAssignment)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Times the write each assignment of one setting brings, with the file's size.
void timeWritesAfterOneAssignment(benchmark::State& state, AdventStore& s, const QString& path) {
  bool on = false;
  for (auto _ : state) {
    state.PauseTiming();
    s.treeStar.set(on = !on);
    state.ResumeTiming();
    RunLoop::drain();
  }
  state.counters["file bytes"] = static_cast<double>(QFileInfo(path).size());
}

// That run-loop turn: the whole file encoded and written atomically (fsync included).
void BM_TheWriteAfterOneAssignment(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  const QString path = fullDefaultsFile(dir);
  auto d = Defaults::atPath(path);
  AdventStore s(*d);
  timeWritesAfterOneAssignment(state, s, path);
}
BENCHMARK(BM_TheWriteAfterOneAssignment)->Unit(benchmark::kMillisecond);

// The same write after a launch that cut an over-long list (50,000 ornaments, 6.4 MB) to
// its limit: the original is kept aside, and the saves after it should cost what they
// cost for a normal file.
void BM_TheWriteAfterAListCutAtLoad(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  const QString path = fullDefaultsFile(dir);
  {
    QJsonArray many;
    for (int i = 0; i < 50000; ++i)
      many.append(PlacedOrnament{QUuid::createUuid(), "o_red", 0.5, 0.01 * (i % 100), true, {}}.toJson());
    auto d = Defaults::atPath(path);
    d->set("ornaments", Data{QJsonDocument(many).toJson(QJsonDocument::Compact).toStdString()});
  }
  auto d = Defaults::atPath(path);
  AdventStore s(*d);
  RunLoop::drain();
  timeWritesAfterOneAssignment(state, s, path);
}
BENCHMARK(BM_TheWriteAfterAListCutAtLoad)->Unit(benchmark::kMillisecond);

// Editing one ornament re-encodes the whole list of 50.
void BM_OrnamentListAssignment(benchmark::State& state) {
  quiet();
  QTemporaryDir dir;
  auto d = Defaults::atPath(fullDefaultsFile(dir));
  AdventStore s(*d);
  for (auto _ : state) s.ornaments.edit([](Ornaments& o) { o[0].x = 0.5; });
  RunLoop::reset();
}
BENCHMARK(BM_OrnamentListAssignment)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bk
