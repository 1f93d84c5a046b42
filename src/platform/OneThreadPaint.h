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

// The raster painter slices a drawing of this many spans or more.
inline constexpr int kSpansSliced = 96;

// The most rows a drawing clipped to a rectangle may cover and still never be sliced: an
// antialiased edge gives a span for each edge pixel of a row besides its middle, about four
// a row.
inline constexpr int kRowsNeverSliced = kSpansSliced / 4 - 1;

// The most pixels a frame may have to be painted in the wake that asks for it, in bands of
// kRowsNeverSliced rows: up to this many, the hand-off to the painting thread (a wake there,
// one back and the caller asleep between) costs more than the bands' extra walks.
inline constexpr long long kPaintedInPlace = 16384;

}  // namespace bk
