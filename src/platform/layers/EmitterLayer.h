#pragma once
#include <QImage>
#include <QTransform>
#include <limits>
#include <map>
#include <random>
#include <unordered_map>

#include "platform/layers/Layer.h"

namespace bk {

// One kind of particle. Each "range" widens its value to value ± range; each
// "speed" changes it per second of a particle's life. Angles in radians, counter-
// clockwise from +x (y up: -pi/2 is straight down).
struct EmitterCell {
  static std::shared_ptr<EmitterCell> make() { return std::make_shared<EmitterCell>(); }
  std::string name;
  QImage contents;
  double contentsScale = 1;  // pixels per point of the picture
  double birthRate = 0;      // per second
  double lifetime = 0, lifetimeRange = 0;
  double velocity = 0, velocityRange = 0;
  double emissionLongitude = 0, emissionRange = 0;
  double xAcceleration = 0, yAcceleration = 0;
  double scale = 1, scaleRange = 0, scaleSpeed = 0;
  double spin = 0, spinRange = 0;
  QColor color = Qt::white;
  double redRange = 0, greenRange = 0, blueRange = 0, alphaRange = 0;
  double redSpeed = 0, greenSpeed = 0, blueSpeed = 0, alphaSpeed = 0;
};

enum class EmitterShape { Point, Line, Rectangle, Circle };
enum class EmitterMode { Points, Outline, Surface, Volume };
enum class EmitterRenderMode { Unordered, OldestFirst, OldestLast, Additive };

// Emits particles of its cells. Particles live in the emitter's own coordinates
// from birth: moving the emitter position moves only where new ones are born.
// The layer's birthRate, lifetime, velocity, scale and spin multiply the cells'.
// The simulation follows the layer's time, so pausing the layer pauses it.
class EmitterLayer : public Layer {
 public:
  static std::shared_ptr<EmitterLayer> make() { return std::shared_ptr<EmitterLayer>(new EmitterLayer()); }

  const std::vector<std::shared_ptr<EmitterCell>>& emitterCells() const { return cells_; }
  void setEmitterCells(std::vector<std::shared_ptr<EmitterCell>> cells);
  std::shared_ptr<EmitterCell> cellNamed(std::string_view name) const;
  QPointF emitterPosition() const { return emitterPosition_; }
  void setEmitterPosition(QPointF p);
  QSizeF emitterSize() const { return emitterSize_; }
  void setEmitterSize(QSizeF s);
  EmitterShape emitterShape() const { return shape_; }
  void setEmitterShape(EmitterShape s);
  EmitterMode emitterMode() const { return mode_; }
  void setEmitterMode(EmitterMode m);
  EmitterRenderMode renderMode() const { return renderMode_; }
  void setRenderMode(EmitterRenderMode m);
  double birthRate() const { return birthRate_; }
  void setBirthRate(double r);
  double lifetime() const { return lifetime_; }
  void setLifetime(double l);
  double velocity() const { return velocity_; }
  void setVelocity(double v);
  double scale() const { return scale_; }
  void setScale(double s);
  double spin() const { return spin_; }
  void setSpin(double s);
  // Restarts the random source: the same seed gives the same particles.
  void setSeed(std::uint32_t seed);

  // Runs the simulation up to `layerTime`; the renderer calls it each frame.
  void advance(const EmitterLayer& presentation, double layerTime) const;
  std::size_t particleCount() const { return particles_.size(); }

 protected:
  EmitterLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new EmitterLayer()); }
  void copyInto(Layer& into) const override;
  bool readKey(std::string_view key, LayerValue& out) const override;
  bool writeKey(std::string_view key, const LayerValue& v) override;
  void drawContent(QPainter&, const Layer& presentation, double scale, double layerTime, bool modelOnly) const override;
  QRectF contentExtent(const Layer& presentation) const override;
  const std::vector<QRectF>* contentPieces() const override;
  bool drawsContent() const override { return true; }
  void prepare(const Layer& presentation, double layerTime) const override;
  bool isLive() const override { return !particles_.empty() || (birthRate_ > 0 && !cells_.empty()); }

 private:
  struct Particle {
    const EmitterCell* cell;
    double born, life;
    double x, y, vx, vy, ax, ay;
    double scale, scaleSpeed, rotation, spin;
    float r, g, b, a, dr, dg, db, da;
  };
  void birth(const EmitterLayer& p, const EmitterCell& cell, double at, QPointF origin) const;
  // Brings the particles up to now at the rates that held so far, before a rate changes:
  // births owed since the last frame are not counted at the new rate (a trail switched on
  // after an hour off starts from nothing).
  void settle() const;
  double uniform() const { return std::uniform_real_distribution<double>(0, 1)(random_); }
  const QImage& tinted(const EmitterCell& cell, float r, float g, float b) const;
  // The particle picture scaled and turned, ready to blit without a transform.
  const QImage& sprite(const QImage& picture, std::uint64_t tintKey, double size, double angle) const;

  std::vector<std::shared_ptr<EmitterCell>> cells_;
  QPointF emitterPosition_;
  QSizeF emitterSize_;
  EmitterShape shape_ = EmitterShape::Point;
  EmitterMode mode_ = EmitterMode::Volume;
  EmitterRenderMode renderMode_ = EmitterRenderMode::Unordered;
  double birthRate_ = 1, lifetime_ = 1, velocity_ = 1, scale_ = 1, spin_ = 1;

  mutable std::mt19937 random_{0x5eed};
  mutable std::vector<Particle> particles_;
  mutable std::vector<double> owed_;  // births carried over, per cell
  mutable double simulatedTo_ = std::numeric_limits<double>::quiet_NaN();
  mutable QPointF lastOrigin_;
  mutable QRectF particleExtent_;
  mutable std::vector<QRectF> particleBoxes_;  // each drawing particle's, while they are few
  mutable bool boxesTold_ = false;
  // Where each particle reaches on the device, for the frame at `reachesAt_` drawn under `reachesUnder_`.
  mutable std::vector<QRect> reaches_;
  mutable double reachesAt_ = std::numeric_limits<double>::quiet_NaN();
  mutable QTransform reachesUnder_;
  mutable double extentAt_ = std::numeric_limits<double>::quiet_NaN();
  mutable std::map<std::pair<const EmitterCell*, std::uint32_t>, QImage> tints_;
  mutable std::unordered_map<std::uint64_t, QImage> sprites_;
};

}  // namespace bk
