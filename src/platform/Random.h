#pragma once
#include <QRandomGenerator>

namespace bk {

// A number drawn evenly from [lo, hi): the decorations' scatter and jitter.
inline double uniform(double lo = 0, double hi = 1) { return lo + (hi - lo) * QRandomGenerator::global()->generateDouble(); }

}  // namespace bk
