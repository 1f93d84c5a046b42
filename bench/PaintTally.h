#pragma once
// What a layer host painted frame after frame, reported as a benchmark's counters: pixels
// per frame and the share of the host's whole picture they are. Frame benchmarks are
// registered with MeasureProcessCPUTime(): painting runs on pool threads as well as on the
// calling one, so only the process's CPU time is the frame's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "platform/RunLoop.h"
#include "platform/layers/LayerHost.h"

namespace bk {

struct PaintTally {
  long long painted = 0, frames = 0;

  void add(const LayerHost& host) {
    painted += host.lastPaintedArea();
    ++frames;
  }
  void report(benchmark::State& state, const LayerHost& host) const {
    const double perFrame = double(painted) / double(std::max(1LL, frames));
    const double whole = double(host.image().width()) * host.image().height();
    state.counters["painted_px_per_frame"] = perFrame;
    state.counters["painted_share"] = perFrame / whole;
  }
};

// A frame `seconds` of virtual time after the last one in each iteration, tallied and
// reported; `beforeEach`, when given, acts ahead of each.
inline void timeFrames(benchmark::State& state, LayerHost& host, double seconds,
                       const std::function<void()>& beforeEach = {}) {
  PaintTally tally;
  for (auto _ : state) {
    if (beforeEach) beforeEach();
    RunLoop::advance(seconds);
    host.update();
    tally.add(host);
  }
  tally.report(state, host);
}

}  // namespace bk
