// The village by the time of day and the snow: each glow's minutes, the clock's hands
// and the roofs' snow caps.
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dock/VillageController.h"
#include "platform/Clock.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "store/AdventStore.h"
#include "store/Dates.h"
#include "store/Day.h"

namespace bk {
namespace {

// A small generator, so every window has a varied schedule that is the same on every
// rebuild and every launch.
struct Draws {
  std::uint64_t state;
  explicit Draws(int seed) : state(std::uint64_t(std::int64_t(seed)) * 2654435761ull + 97) {}
  std::uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  }
  int mod(int n) { return int(next() % std::uint64_t(n)); }
};

}  // namespace

bool VillageController::Light::litAt(int m, bool always) const {
  if (always) return true;
  if (morning && morning->first <= m && m <= morning->second) return true;
  const int g = m >= 420 ? m : m + 1440;
  return on <= g && g < off;
}

VillageController::Light VillageController::times(const QString& kind, int seed, std::shared_ptr<Layer> lit) {
  Draws d(seed);
  Light light{std::move(lit), 0, 0, {}};
  if (kind == "toys" || kind == "cakes") {
    light.on = 945 + d.mod(20);
    light.off = 1230 + d.mod(45);
  } else if (kind == "attic") {
    light.on = 1050 + d.mod(90);
    light.off = 1275 + d.mod(60);
  } else {
    light.on = 990 + d.mod(120);
    light.off = 1320 + d.mod(105);
    if (d.next() % 3 == 0) {
      const int first = 375 + d.mod(40);
      light.morning = std::pair(first, 460 + d.mod(20));
    }
  }
  return light;
}

int VillageController::minuteNow() {
  const QTime time = toDateTime(Clock::now(), Clock::zone()).time();
  return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

void VillageController::updateLights(bool animated) {
  const int m = minuteNow();
  const bool always = store_.villageLights() == VillageLights::always;
  Transaction::begin();
  Transaction::setDisableActions(!animated);
  Transaction::setAnimationDuration(1.6);
  for (const auto& light : lights_) {
    const double opacity = light.litAt(m, always) ? 1 : 0;
    if (light.layer->opacity() != opacity) light.layer->setOpacity(opacity);
  }
  Transaction::commit();
  updateClickArea();
  if (!hourHand_ || !minuteHand_) return;
  Transaction::begin();
  Transaction::setDisableActions(!animated);
  Transaction::setAnimationDuration(animated ? 0.6 : 0);
  const double hour = (m / 60) % 12, minute = m % 60;
  // Clockwise in y-up coordinates is a negative turn.
  const QTransform hourTurn = QTransform().rotateRadians(-((minute / 60 + hour) / 12) * 2 * M_PI);
  const QTransform minuteTurn = QTransform().rotateRadians(-(minute / 60) * 2 * M_PI);
  if (hourHand_->affineTransform() != hourTurn) hourHand_->setAffineTransform(hourTurn);
  if (minuteHand_->affineTransform() != minuteTurn) minuteHand_->setAffineTransform(minuteTurn);
  Transaction::commit();
}

void VillageController::stepSnow() {
  const double now = Clock::media();
  const double dt = lastSnowStep_ ? std::min(now - *lastSnowStep_, 1.0) : 0;
  lastSnowStep_ = now;
  const SnowDepth depth = store_.snowDepth();
  if (store_.isShowing(Day::snow)) {
    const double rate = depth == SnowDepth::deep ? 2.5 : 1;
    snowLevel_ = std::min(1.0, snowLevel_ + dt * rate / 90);
  } else {
    snowLevel_ = std::max(0.0, snowLevel_ - dt / 45);
  }
  const double cap = depth == SnowDepth::dusting ? 0 : depth == SnowDepth::medium ? 0.6 : 1;
  const double thin = std::min(1.0, snowLevel_ / 0.3);
  const double deep = std::clamp((snowLevel_ - 0.3) / 0.7, 0.0, cap);
  if (thin == snowShown_.first && deep == snowShown_.second) return;
  // Small changes wait to add up, but caps that have come to rest show exactly that: else
  // a faint film could stay on the roofs after the snow has melted, however the steps fell.
  const bool resting = (thin == 0 || thin == 1) && (deep == 0 || deep == cap);
  if (!resting && std::abs(thin - snowShown_.first) <= 0.01 && std::abs(deep - snowShown_.second) <= 0.01) return;
  snowShown_ = {thin, deep};
  Transaction::begin();
  Transaction::setDisableActions(true);
  for (const auto& [thinCap, deepCap] : roofSnow_) {
    thinCap->setOpacity(thin);
    deepCap->setOpacity(deep);
  }
  Transaction::commit();
  updateClickArea();
}

}  // namespace bk
