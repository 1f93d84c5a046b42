#pragma once
#include <functional>

namespace bk {

// Runs `paint` so that the painter draws every span itself. Qt's raster painter hands any
// drawing of more than about a hundred spans to the global thread pool in slices, unless
// it already runs on a pool thread; for the many small drawings of a frame those hand-offs
// cost far more than the drawing. So a whole frame is painted on one pool thread kept for it
// while the caller waits: one hand-off a frame instead of hundreds. A frame none of whose drawings
// can reach the spans the painter slices from (`mostSpans`: one a row under a rectangular
// clip) is painted right here, with no hand-off at all.
void paintInOneThread(int mostSpans, const std::function<void()>& paint);

}  // namespace bk
