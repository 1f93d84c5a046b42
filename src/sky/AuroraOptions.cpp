/*
 * Maps each choice to a plain multiplier; a brightness or reach outside its enum gets the middle
 * choice's number, and a lively pace cuts durations to 0.4 but flare gaps only to about 0.63.
 */
#include "sky/AuroraOptions.h"

namespace bk {

double brightnessFactor(AuroraBrightness brightness) {
  switch (brightness) {
    case AuroraBrightness::soft: return 0.45;
    case AuroraBrightness::medium: return 0.72;
    case AuroraBrightness::bright: return 1.0;
  }
  return 0.72;
}

double reachFactor(AuroraReach reach) {
  switch (reach) {
    case AuroraReach::low: return 0.4;
    case AuroraReach::half: return 0.6;
    case AuroraReach::high: return 0.85;
  }
  return 0.6;
}

double paceFactor(AuroraPace pace) { return pace == AuroraPace::lively ? 0.4 : 1.0; }

double flareGapFactor(AuroraPace pace) { return pace == AuroraPace::lively ? 0.6324555320336759 : 1.0; }

}  // namespace bk
