#pragma once
// The northern lights: one back sky just above the wallpaper and one faint front sky in
// front of windows for every decoration display. The controller shows, pauses and lifts
// them, lays them out again only when what they depend on changes, stirs them under the
// moving pointer and sends a flare every few minutes.
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/Signal.h"
#include "platform/WindowLevel.h"
#include "runtime/Decoration.h"

namespace bk {

class AdventStore;
class AuroraSky;
class Pacer;
class Timer;

class AuroraController final : public Decoration {
 public:
  // One above the wallpaper's window: below the desktop icons and every ordinary window.
  static constexpr int level = WindowLevel::desktop + 1;
  static constexpr int frontLevel = WindowLevel::floating;

  explicit AuroraController(AdventStore& store);
  ~AuroraController() override;
  AuroraController(const AuroraController&) = delete;
  AuroraController& operator=(const AuroraController&) = delete;

  void refresh() override;
  // One step of the paced loop: the periodic refresh, the stir and the flares.
  void step();

  const std::vector<std::unique_ptr<AuroraSky>>& backs() const { return backs_; }
  const std::vector<std::unique_ptr<AuroraSky>>& fronts() const { return fronts_; }
  const std::string& built() const { return built_; }
  Date nextFlare() const { return nextFlare_; }
  double stirred() const { return stirred_; }
  const Pacer* ticker() const { return ticker_.get(); }
  // The 22-second surge a flare adds to the flare curtain of every sky.
  static std::shared_ptr<class KeyframeAnimation> surge();

 private:
  void build();
  void orderOut();
  // The frames of the skies on show.
  std::vector<QRectF> shownFrames() const;
  void stirUnderPointer();
  void flareUp();
  static bool reduceMotion();

  AdventStore& store_;
  std::vector<std::unique_ptr<AuroraSky>> backs_, fronts_;
  std::string built_;
  std::unique_ptr<Pacer> ticker_;
  std::shared_ptr<Timer> stillRefresh_;  // a still sky's periodic refresh
  double lastRefresh_;
  Date nextFlare_;
  double stirred_ = 0;
  // Where the last step saw the pointer; none before the first step of a sky on show, so
  // a pointer resting over a sky just shown has not moved.
  std::optional<QPointF> lastPointer_;
  bool wallpaperChanged_ = true;
  Subscription screens_, wallpaper_;
};

}  // namespace bk
