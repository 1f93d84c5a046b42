#pragma once
// One northern-lights sky: a click-through panel over a band of a screen holding a night
// gradient, a fixed star field and a light layer of three drifting, swaying, breathing
// curtains, a flare curtain that surges now and then and a stir patch that glows under
// the pointer. Everything moves by layer animations made once per lay.
#include <QImage>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "sky/AuroraLight.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class GradientLayer;
class Layer;

// A curtain of light: a gradient seen through a picture that slides sideways (two copies
// side by side in a strip) and stretches from its top edge.
class AuroraCurtain {
 public:
  explicit AuroraCurtain(const QString& art);

  // Covers `r` (in the parent's coordinates), the strip twice `repeatWidth` wide; every
  // animation of the curtain is removed.
  void fit(const QRectF& r, double repeatWidth);
  // The lower hem rises and falls by `amount` of the height, once every `duration` seconds.
  void sway(double amount, double duration);
  // Shows the picture already scaled to the pixels it is drawn at, `scale` per point:
  // the light is drawn small, and shrinking a large picture every frame costs more
  // than drawing the whole curtain. Nothing shows before the first call.
  void drawAt(double scale);

  std::shared_ptr<GradientLayer> colour;
  std::shared_ptr<Layer> shape, strip, first, second;

 private:
  QString art_;
};

// The fixed-seed generator of the star field: the same stars on every lay and launch.
class StarDraws {
 public:
  static constexpr std::uint64_t kSeed = 20261219;
  // A number in [0, 1) with five decimal places.
  double next();

 private:
  std::uint64_t state_ = kSeed;
};

class AuroraSky {
 public:
  // The soft light is drawn at this many pixels per device pixel and scaled up: a quarter
  // of the pixels looks the same, since nothing in the curtains is sharp.
  static constexpr double kLightScale = AuroraLight::kScale;
  // The sky is drawn as often as its fastest curtain needs to move no more than this
  // share of its repeat between frames (under two pixels of the light as it is drawn, a
  // quarter of the points at 1x, however wide the screen), within these bounds: soft light
  // that steps that little looks the same as light drawn at the display's rate, and
  // every frame repaints the whole sky.
  static constexpr double kStepShare = 1.0 / 300;
  static constexpr double kFastest = 1.0 / 15, kSlowest = 0.4;
  // The frame interval of a sky at the pace factor `pace`.
  static double frameInterval(double pace);

  explicit AuroraSky(int level);
  ~AuroraSky();
  AuroraSky(const AuroraSky&) = delete;
  AuroraSky& operator=(const AuroraSky&) = delete;

  // Fills the sky for `rect` (global screen coordinates) with the store's look: the faint
  // front sky has no night or stars and dimmer light; a still one has no animation.
  void lay(const AdventStore& store, const QRectF& rect, bool faint, bool still);
  void scatterStars(bool hidden, bool still);
  // What shows under the sky where no compositor blends it with the desktop: the
  // wallpaper's picture of the panel's area, or nothing.
  void setBackdrop(const QImage* wallpaper);

  std::shared_ptr<DecorationPanel> panel;
  std::shared_ptr<Layer> root, backdrop;
  std::shared_ptr<GradientLayer> night;
  std::shared_ptr<Layer> stars, lights;
  std::array<std::unique_ptr<AuroraCurtain>, 3> curtains;
  std::unique_ptr<AuroraCurtain> flare;
  std::shared_ptr<Layer> stirPatch;
  std::shared_ptr<GradientLayer> stirSpot;
  std::unique_ptr<AuroraCurtain> stir;
};

}  // namespace bk
