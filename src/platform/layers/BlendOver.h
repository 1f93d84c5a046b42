#pragma once
// A premultiplied bitmap laid source-over onto a premultiplied bitmap at a whole-pixel
// place, at an opacity, to the bit as Qt's painter blends it. The painter hands each row
// of a small bitmap to a blend whose ends go through masked loads and stores, slow on
// some processors, and sets up its state for every bitmap: a frame composites a hundred
// small kept bitmaps (a tree's lights), each a few dozen pixels wide.
#include <QImage>
#include <QPoint>
#include <QRect>

namespace bk {

// `source` at `at` over `device` within `clip`, its strength `opacity`. Both are
// Format_ARGB32_Premultiplied.
void blendOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity);

// What blendOver() lays onto `clip` cleared, to the bit, for the memory traffic of a copy:
// `source` copied in at `opacity`, the rest of `clip` cleared.
void copyOver(QImage& device, QPoint at, const QImage& source, const QRect& clip, double opacity);

}  // namespace bk
