#pragma once
// The layer engine: our stand-in for Core Animation, drawn with QPainter.
//
// How to use it
// - Build a tree of `std::shared_ptr<Layer>` (or ShapeLayer, GradientLayer,
//   TextLayer, EmitterLayer, ReplicatorLayer, TransformLayer) with addSublayer().
//   Geometry is Core Animation's: bounds, position, anchorPoint, zPosition,
//   transform, sublayerTransform; y grows upward inside every layer, and the
//   host panel (LayerHost) flips once.
// - Setting a property changes the model at once. It animates implicitly only
//   inside a Transaction that asks for it:
//       Transaction::animate(0.25, [&] { layer->setOpacity(0); });
//   Wrap plain changes in Transaction::withoutActions(...) where they must not
//   animate (outside a transaction nothing animates anyway).
// - Explicit animations are copied when added under a key; a later one under the
//   same key replaces it:
//       auto a = BasicAnimation::make("transform.rotation.z");
//       a->fromValue = -0.05; a->toValue = 0.06; a->duration = 0.23;
//       a->autoreverses = true; a->repeatCount = INFINITY;
//       layer->addAnimation(a, "rock");
//   Begin times are in the layer's own time: layer->localTime() + 1.4 starts in
//   1.4 s. Pause a subtree with speed 0 and timeOffset, as Core Animation does.
// - presentation() gives a copy with every running animation applied at the
//   current media time (Clock::media()); value("opacity") and friends read the
//   model, presentation()->value(...) what is on screen.
// - LayerHost renders a root layer into a backing image and reports the area
//   that changed; renderImage() draws any layer (model only, by default, like
//   Core Animation's render(in:)) into a QImage at a scale.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layers/Animation.h"
#include "platform/layers/LayerValue.h"
#include "platform/layers/Transform3D.h"

namespace bk {

class LayerRenderer;
class LayerHost;

enum class ContentsGravity {
  Resize,
  ResizeAspect,
  ResizeAspectFill,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

// Which corners a corner radius rounds (y up: "min y" is the bottom edge).
enum CornerMask : unsigned {
  MinXMinYCorner = 1,
  MaxXMinYCorner = 2,
  MinXMaxYCorner = 4,
  MaxXMaxYCorner = 8,
  AllCorners = 15
};

enum class BlendMode { Normal, Multiply, Screen, Plus, Overlay, Darken, Lighten };

// A Gaussian blur filter; its radius is animatable as "filters.<name>.inputRadius".
struct LayerFilter {
  std::string name;
  double inputRadius = 10;
  static LayerFilter gaussianBlur(std::string name, double radius) { return {std::move(name), radius}; }
  bool operator==(const LayerFilter&) const = default;
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> make() { return std::shared_ptr<Layer>(new Layer()); }
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Tree
  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
  void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
  void setSublayers(std::vector<std::shared_ptr<Layer>> layers);
  void removeFromSuperlayer();
  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask);
  Layer* root();

  // Geometry
  QRectF bounds() const { return bounds_; }
  void setBounds(const QRectF& r);
  QPointF position() const { return position_; }
  void setPosition(QPointF p);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z);
  QPointF anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(QPointF p);
  double anchorPointZ() const { return anchorPointZ_; }
  void setAnchorPointZ(double z);
  const Transform3D& transform() const { return transform_; }
  void setTransform(const Transform3D& t);
  QTransform affineTransform() const { return transform_.toQTransform(); }
  void setAffineTransform(const QTransform& t) { setTransform(Transform3D::fromAffine(t)); }
  const Transform3D& sublayerTransform() const { return sublayerTransform_; }
  void setSublayerTransform(const Transform3D& t);
  // The bounds as seen in the superlayer (bounding box of the transformed bounds).
  QRectF frame() const;
  // Sets the bounds' size and the position so that the layer covers `r`.
  void setFrame(const QRectF& r);
  void setDoubleSided(bool v);

  // Look
  const QImage& contents() const { return contents_; }
  void setContents(const QImage& image);
  ContentsGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(ContentsGravity g);
  QRectF contentsRect() const { return contentsRect_; }  // unit square, y up
  void setContentsRect(const QRectF& r);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s);
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c);
  // A picture repeated every `tileSize` points as the background (a pattern colour).
  void setBackgroundPattern(const QImage& tile, QSizeF tileSize);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  unsigned maskedCorners() const { return maskedCorners_; }
  void setMaskedCorners(unsigned corners);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& c);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool v);
  double opacity() const { return opacity_; }
  void setOpacity(double o);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h);
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  bool allowsGroupOpacity() const { return allowsGroupOpacity_; }
  void setAllowsGroupOpacity(bool v);
  BlendMode compositingFilter() const { return compositingFilter_; }
  void setCompositingFilter(BlendMode m);
  const std::vector<LayerFilter>& filters() const { return filters_; }
  void setFilters(std::vector<LayerFilter> f);

  // Shadow (Core Animation's defaults: black, opacity 0, radius 3, offset (0, -3))
  QColor shadowColor() const { return shadowColor_; }
  void setShadowColor(const QColor& c);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r);
  QPointF shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(QPointF o);
  const std::optional<QPainterPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<QPainterPath> p);

  // Rasterising: the layer and its sublayers (and shadow) are drawn once into a
  // bitmap at `rasterizationScale` pixels per point and reused while unchanged.
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool v);
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double s);
  // A layer that swings, rasterised or showing a picture: its bitmap (or picture) turned to
  // angles in steps (finer the slower it turns, down to half a pixel at its rim) and laid on
  // whole pixels, each turn kept a while, so a swing back and forth turns it again only now
  // and then. At the angle it was first drawn at (its rest) it is turned exactly.
  bool keepsTurns() const { return keepsTurns_; }
  void setKeepsTurns(bool v);
  // A picture that breathes through a few sizes again and again (a halo): each size it is
  // drawn at, where it lies, is kept a while and laid on whole pixels, not resampled.
  void setKeepsSizes(bool v);
  // A group about to fade as one keeps a bitmap of itself from the fade's first frame, which
  // draws it whole. While it rests as its host last painted it, this makes that bitmap ahead,
  // a band of rows a call, so the fade's first frame only lays it. True once it is whole;
  // false while rows are left, or while there is nothing to make it of (not painted yet, a
  // change not painted yet, moving).
  bool keepBitmapAhead();

  // Layer time: (parent time - beginTime) x speed + timeOffset.
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t);
  double speed() const { return speed_; }
  void setSpeed(double s);
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double t);
  // `t` in `from`'s time (none: media time) converted to this layer's time.
  double convertTime(double t, const Layer* from) const;
  double localTime() const;  // this layer's time now

  // Animations
  void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key = {});
  std::shared_ptr<const Animation> animationForKey(const std::string& key) const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }

  // Key-value access by key path ("opacity", "position.y", "transform.scale",
  // "filters.melt.inputRadius", "emitterCells.burst.birthRate", ...).
  LayerValue value(std::string_view keyPath) const;
  void setValue(std::string_view keyPath, const LayerValue& v);

  // A copy of this layer's properties with its animations applied at the current
  // media time (or, for presentationAt, at this layer's time `t`). No sublayers.
  std::shared_ptr<Layer> presentation() const;
  std::shared_ptr<Layer> presentationAt(double layerTime) const;
  bool isPresentation() const { return isPresentation_; }

  // Point conversion between layers of one tree (none: the root's superlayer space).
  QPointF convertPoint(QPointF p, const Layer* from) const;
  QPointF convertPointTo(QPointF p, const Layer* to) const;
  QRectF convertRect(const QRectF& r, const Layer* from) const;
  // The deepest visible layer under `p` (in the superlayer's coordinates), front first.
  std::shared_ptr<Layer> hitTest(QPointF p);
  virtual bool containsPoint(QPointF p) const;

  // The transform from this layer's coordinates to its superlayer's, without the
  // superlayer's sublayer transform.
  Transform3D transformToSuperlayer() const;
  // What a superlayer applies to its sublayers (sublayer transform about the anchor).
  Transform3D sublayerMatrix() const;
  virtual bool preservesDepth() const { return false; }

 protected:
  Layer();
  // A new layer of the same kind, and a copy of every property (not sublayers,
  // mask or animations) into one: what presentation copies are made of.
  virtual std::shared_ptr<Layer> makeEmpty() const { return std::shared_ptr<Layer>(new Layer()); }
  virtual void copyInto(Layer& into) const;
  virtual bool readKey(std::string_view key, LayerValue& out) const;
  virtual bool writeKey(std::string_view key, const LayerValue& v);
  // A kind names each key that stands for one plain field once, in a static
  // `withField(self, key, use)` that hands `use` the key's field (nothing for other keys);
  // readKey and writeKey pass it these.
  static auto reading(LayerValue& out) {
    return [&out](const auto& field) {
      out = field;
      return true;
    };
  }
  static auto writing(const LayerValue& v) {
    return [&v](auto& field) { return take(v, field); };
  }
  // Sets `field` from `v` when `v` holds the field's type.
  template <class T>
  static bool take(const LayerValue& v, T& field) {
    if (auto x = std::get_if<T>(&v)) {
      field = *x;
      return true;
    }
    return false;
  }
  // Draws what this kind of layer shows over its background and contents, in its
  // own coordinates (y up), reading its properties from `presentation` (this layer
  // or its presentation copy); `scale` is device pixels per point.
  virtual void drawContent(QPainter&, const Layer& presentation, double scale, double layerTime, bool modelOnly) const {
  }
  // The area drawContent may cover, in the layer's coordinates.
  virtual QRectF contentExtent(const Layer& presentation) const { return presentation.bounds_; }
  // For a layer whose content is many small separate pieces (particles): each piece's box
  // within contentExtent, or null where one box around them all is what there is.
  virtual const std::vector<QRectF>* contentPieces() const { return nullptr; }
  // Brings time-driven state (particles) up to `layerTime` before drawing.
  virtual void prepare(const Layer& presentation, double layerTime) const {}
  virtual bool drawsContent() const { return false; }
  // Whether the look changes with time even without animations (particles).
  virtual bool isLive() const { return false; }
  // Whether drawContent shows the sublayers as well, its own way: they are measured and
  // followed for changes as ever, but not drawn one by one.
  virtual bool drawsSublayersInContent() const { return false; }

  // Bitmaps kept between frames (LayerCache.h).
  struct Cache;
  Cache& cache() const;

  // Records a change of `key` from `old`: an implicit animation when the
  // transaction asks, and a repaint.
  void willChange(std::string_view key);
  // `looks` false: only the layer's own opacity changed (set, or a fade of it added), so what
  // it draws stays as it was.
  void changed(bool looks = true);
  template <class T>
  void assign(T& field, const T& v, std::string_view key, bool looks = true) {
    if (field == v) return;
    willChange(key);
    field = v;
    changed(looks);
  }

 private:
  friend class LayerRenderer;
  friend class LayerHost;
  friend class AnimationTracker;
  friend class Animation;
  friend class EmitterLayer;
  void attach(std::shared_ptr<Layer> layer, size_t index);
  void detachChild(Layer* child);
  // A sublayer left: the subtree changed, and only the area the sublayer covered needs
  // drawing again (not the whole of this layer's subtree).
  void sublayerLeft(const QRectF& covered);
  void applyAnimations(Layer& presentation, double layerTime) const;
  template <class Self, class Use>
  static std::optional<bool> withField(Self& self, std::string_view k, Use&& use);
  void endAnimation(const std::string& key, bool finished);
  void timingChanged();

  Layer* superlayer_ = nullptr;
  bool isMask_ = false;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::shared_ptr<Layer> mask_;

  QRectF bounds_;
  QPointF position_;
  double zPosition_ = 0;
  QPointF anchorPoint_{0.5, 0.5};
  double anchorPointZ_ = 0;
  Transform3D transform_;
  Transform3D sublayerTransform_;
  bool doubleSided_ = true;

  QImage contents_;
  ContentsGravity contentsGravity_ = ContentsGravity::Resize;
  QRectF contentsRect_{0, 0, 1, 1};
  double contentsScale_ = 1;
  QColor backgroundColor_ = Qt::transparent;
  QImage pattern_;
  QSizeF patternSize_;
  double cornerRadius_ = 0;
  unsigned maskedCorners_ = AllCorners;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::black;
  bool masksToBounds_ = false;
  double opacity_ = 1;
  bool hidden_ = false;
  std::string name_;
  bool allowsGroupOpacity_ = true;
  BlendMode compositingFilter_ = BlendMode::Normal;
  std::vector<LayerFilter> filters_;

  QColor shadowColor_ = Qt::black;
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  QPointF shadowOffset_{0, -3};
  std::optional<QPainterPath> shadowPath_;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 1;
  bool keepsTurns_ = false;
  bool keepsSizes_ = false;

  double beginTime_ = 0;
  double speed_ = 1;
  double timeOffset_ = 0;

  struct Entry {
    std::string key;
    std::shared_ptr<Animation> animation;
  };
  std::vector<Entry> animations_;
  std::uint64_t nextAnonymousKey_ = 0;

  bool isPresentation_ = false;
  mutable std::shared_ptr<Layer> presentationCache_;
  // Which renderer pass, layer time and model version the presentation cache was made for:
  // a frame asks for it once to measure and again for every area it draws.
  mutable std::uint64_t presentedPass_ = 0;
  mutable double presentedTime_ = 0;
  mutable std::uint64_t presentedVersion_ = 0;

  // Change tracking for hosts and caches.
  std::uint64_t version_ = 1;                                   // own properties
  std::uint64_t subtreeVersion_ = 1;                            // anything below too
  std::uint64_t seenVersion_ = 0;                               // what the host last painted
  std::uint64_t lookVersion_ = 1;                               // version_ as anything but opacity changed
  QRectF lastDeviceRect_;                                       // where the subtree was painted last
  std::vector<QRect> lastDevicePieces_;                         // its content's pieces then, when told apart
  bool piecesTold_ = false;                                     // whether they were
  double seenTime_ = std::numeric_limits<double>::quiet_NaN();  // layer time last painted
  double seenOpacity_ = -1;                                     // presented opacity last painted
  // A picture that only fades repaints where the fade shows (LayerHost::damageFade): the
  // opacity it was last painted at whole, and the device area painted since at others.
  double wholeOpacity_ = -1;
  QRectF fadedPart_;
  std::uint64_t stillSince_ = 0;       // the host frame since which nothing in the subtree changed
  std::uint64_t lookSince_ = 0;        // the same, but for the layer's own opacity
  bool blendsBelow_ = false;           // a blend mode in the subtree: not composited from a bitmap
  bool timedBelow_ = true;             // animations or live particles in the subtree, last measured
  std::uint64_t measuredSubtree_ = 0;  // subtreeVersion_ when last measured
  Transform3D measuredUnder_;          // the parent world it was last measured under
  // The span of parent time over which the subtree was last found to hold still (its loops
  // between their steps), the time rate it was measured at, and what it told the host then
  // of its animations, told again while it holds.
  double quietFrom_ = 0, quietUntil_ = 0;
  double quietRate_ = 0;
  bool quietMoving_ = false, quietRepeating_ = false;
  double quietNextStart_ = 0;
  LayerHost* host_ = nullptr;  // on a hosted root: told of every change below
  // A layer whose animation has carried it less than a device pixel's fraction since it was
  // last painted is drawn as it was then, at `drawnTime_`, during the renderer pass `heldPass_`.
  double drawnTime_ = std::numeric_limits<double>::quiet_NaN();
  Transform3D drawnWorld_;
  std::uint64_t heldPass_ = 0;
  const std::uint64_t serial_;            // tells layers apart in keys of bitmaps kept beyond their life
  mutable std::unique_ptr<Cache> cache_;  // its shadow, raster, text, kept turn, still subtree
};

// A layer whose sublayers keep their depth: they are not flattened into its plane,
// so a card's cover and pages turn in one 3-D space.
class TransformLayer : public Layer {
 public:
  static std::shared_ptr<TransformLayer> make() { return std::shared_ptr<TransformLayer>(new TransformLayer()); }
  bool preservesDepth() const override { return true; }

 protected:
  TransformLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new TransformLayer()); }
};

struct RenderOptions {
  bool modelOnly = true;  // Core Animation's render(in:): running animations do not show
  double mediaTime = -1;  // for the presentation; below 0: Clock::media()
};

// Renders `layer` and its sublayers into a transparent image of its bounds at
// `scale` pixels per point, the bounds' bottom-left at the image's bottom-left.
QImage renderImage(const Layer& layer, double scale, const RenderOptions& options = {});
// Draws `layer` (its bounds' origin at the painter's origin, y up) with `painter`,
// whose transform maps points to pixels y down; `heightPoints` is the height of the
// drawing surface in points.
void renderLayer(const Layer& layer, QPainter& painter, double scale, double heightPoints,
                 const RenderOptions& options = {});

}  // namespace bk
