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
  s.opened.set({Day::tree, Day::snow, Day::cursor, Day::wreath, Day::stockings, Day::countdown, Day::sleighs,
                Day::lights, Day::blanket, Day::mistletoe, Day::garland, Day::treeLights});
  s.saveSetup();
  const SavedSetup setup = s.setups()[0];
  for (auto _ : state) benchmark::DoNotOptimize(s.differs(setup));
}
BENCHMARK(BM_CompareWithASavedSetup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bk
