#pragma once
// The numbers behind each northern-lights choice: what the sky and its controller turn
// the stored options into.
#include "store/DecorationOptions.h"

namespace bk {

// Multiplies each curtain's own opacity; it is the stir curtain's opacity.
double brightnessFactor(AuroraBrightness brightness);
// The sky's height as a fraction of the screen's full height.
double reachFactor(AuroraReach reach);
// Multiplies every drift, sway and breathing duration.
double paceFactor(AuroraPace pace);
// Multiplies the random gap between flares (the square root of the pace factor).
double flareGapFactor(AuroraPace pace);

}  // namespace bk
