#include <benchmark/benchmark.h>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// The application builds the map at every refresh, and the setup pages compare it with
// the setup in use: both must stay far below a frame.
void BM_BuildSetupValues(benchmark::State& state) {
  auto d = Defaults::inMemory();
  AdventStore s(*d);
  for (auto _ : state) benchmark::DoNotOptimize(s.setupValues());
}
BENCHMARK(BM_BuildSetupValues)->Unit(benchmark::kMicrosecond);

void BM_CompareWithASavedSetup(benchmark::State& state) {
  auto d = Defaults::inMemory();
  AdventStore s(*d);
  s.opened.set({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  s.saveSetup();
  const SavedSetup setup = s.setups()[0];
  for (auto _ : state) benchmark::DoNotOptimize(s.differs(setup));
}
BENCHMARK(BM_CompareWithASavedSetup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bk
