#pragma once
#include <functional>

namespace bk {

// Runs `paint` so that the painter draws every span itself. Qt's raster painter hands any
// drawing of more than about a hundred spans to the global thread pool in slices, unless
// it already runs on a pool thread; for the many small drawings of a frame those hand-offs
// cost far more than the drawing. So a whole frame is painted on one pool thread while the
// caller waits: one hand-off a frame instead of hundreds.
void paintInOneThread(const std::function<void()>& paint);

}  // namespace bk
