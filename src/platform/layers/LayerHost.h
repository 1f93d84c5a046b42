#pragma once
#include <QImage>
#include <QRegion>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/layers/AlphaBoxes.h"
#include "platform/layers/Layer.h"

class QPainter;

namespace bk {

struct RunBitmap;
class LayerRenderer;
class ReplicatorLayer;

// The backing store of a panel that hosts a root layer. The host's space has its
// origin at the bottom left and y up (the one flip happens here); update() draws
// only what changed since the last frame and tells which pixels those were, so
// the panel repaints only while something changes and flushes only that area.
//
// A frame costs what changed: changed layers give a few tight rectangles, only the
// layers under them are drawn again, and subtrees that stay still are composited
// from bitmaps made once at the backing scale.
class LayerHost {
 public:
  LayerHost(QSizeF sizeInPoints, double scale);
  ~LayerHost();
  LayerHost(const LayerHost&) = delete;
  LayerHost& operator=(const LayerHost&) = delete;

  void setRootLayer(std::shared_ptr<Layer> root);
  void setSize(QSizeF sizeInPoints, double scale);
  // A tree that draws every pixel of the host (a veil over the screen): its backing is taken
  // in large pages, all of it being written at the first frame anyway.
  void setDrawnWhole(bool whole);
  QSizeF size() const { return size_; }
  double scale() const { return scale_; }

  // Brings the backing image up to the media time (Clock::media() when below 0)
  // and returns the device pixels repainted; empty when nothing changed.
  QRegion update(double mediaTime = -1);
  // The same for several hosts at once, painted in one go; each host's pixels in order, as
  // the rectangles painted (none overlapping another).
  static std::vector<std::vector<QRect>> update(std::span<LayerHost* const> hosts, double mediaTime = -1);

  // What the tree does after the last update, for pacing its frames.
  struct Activity {
    bool moving = false;              // one-off animations: every frame counts
    bool repeating = false;           // only endless loops (twinkles, breathing, particles): a slower rate serves
    std::optional<double> nextStart;  // media time a waiting animation begins
  };
  const Activity& activity() const { return activity_; }
  // Whether the next update may paint without any change to the tree.
  bool isAnimating() const { return activity_.moving || activity_.repeating; }
  // Whether anything changed since the last update.
  bool needsUpdate() const;
  // Called once after the first change to the tree since the last update.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  const QImage& image() const { return image_; }

  // Pixels repainted by the last update (benchmarks and tests).
  long long lastPaintedArea() const { return lastPaintedArea_; }
  // Bytes of the bitmaps kept of runs of still layers drawn together (benchmarks and tests).
  long long runBitmapBytes() const;
  // Bytes of the bitmaps kept of still subtrees (benchmarks and tests).
  long long stillBitmapBytes() const;
  // Bytes of every bitmap the tree's layers keep: still subtrees, rasters, shadows, text
  // (benchmarks and tests).
  long long keptBitmapBytes() const;

  // With BK_BITMAP_CENSUS set, logs now and then the bitmaps every host keeps, largest first.
  static void censusNow();

  // Many small rectangles as a few that waste little area; at most `most` of them.
  static std::vector<QRect> mergeDamage(std::vector<QRect> rects, size_t most = 12);

  // For panels that show a backing image made at `scale` device pixels a point: draws the
  // part under `dirty` (y-down points of the panel), and gives the points that cover
  // some device pixels of it (what to repaint when they changed).
  static void drawBacking(QPainter& painter, const QRect& dirty, const QImage& image, double scale);
  static QRect pointsCovering(const QRect& devicePixels, double scale);

 private:
  friend class Layer;
  struct Collected {
    QRectF rect;
    bool changed = false;
    bool blends = false;
    // The parent time over which the subtree holds still, as the layer's quiet span.
    double quietFrom = -std::numeric_limits<double>::infinity();
    double quietUntil = std::numeric_limits<double>::infinity();
  };
  Collected collect(const Layer& l, const Transform3D& parentWorld, double parentTime, double rate, bool record);
  // collect()'s steps, each adding to what collecting the layer works out.
  struct Collecting;
  // A subtree that has nothing to draw again: what it told when last measured.
  std::optional<Collected> asMeasured(const Layer& l, const Transform3D& parentWorld, double parentTime, double rate);
  void changeOf(const Layer& l, const Transform3D& parentWorld, double t, double rate, bool record, Collecting& c);
  void movedInTime(const Layer& l, double t, double rate, Collecting& c);
  void collectShown(const Layer& l, const Layer& p, const Transform3D& w, double t, double rate, bool record,
                    Collecting& c);
  void collectCopies(const Layer& l, const ReplicatorLayer& p, const Transform3D& cw, const QRectF& clip, double t,
                     double rate, Collecting& c);
  void collectSublayers(const Layer& l, const Layer& p, const Transform3D& cw, const QRectF& clip, double t,
                        double rate, bool record, Collecting& c);
  void tellPieces(const Layer& l, const Layer& p, const Transform3D& w, Collecting& c);
  void damageOf(const Layer& l, const Transform3D& parentWorld, const Collecting& c);
  // A picture that only fades damages only where its pixels change by more than a level;
  // false where the layer is more than that, and its whole area is damaged.
  bool damageFade(const Layer& l, const Collecting& c);
  void remember(const Layer& l, const Transform3D& parentWorld, double parentTime, double t, double parentRate,
                Collecting& c);
  void noteAnimations(const Layer& l, double t, double rate);
  // update()'s halves: what changed and where (false: nothing to paint), then the painting.
  bool prepare(double t, std::vector<QRect>& areas);
  void paint(double t, const std::vector<QRect>& areas);
  Transform3D deviceTransform() const;
  // The device pixels an area touches, within the backing.
  QRect devicePixels(const QRectF& r) const;
  void damage(const QRectF& r);
  // Damage between frames: a sublayer left from there.
  void vacated(const QRectF& r);
  void treeChanged();
  // See Layer::keepBitmapAhead.
  bool keepAhead(const Layer& l);
  static void enterCensus(const LayerHost* host, bool enter);

  std::shared_ptr<Layer> root_;
  QSizeF size_;
  double scale_;
  QImage image_;
  bool drawnWhole_ = false;
  bool fullRepaint_ = true;
  bool notified_ = false;
  Activity activity_;
  double now_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t seenSubtree_ = 0;
  std::uint64_t paintedFrames_ = 0;
  std::uint64_t releasedAt_ = 0;     // the painted frame after which clear pages were last given back
  std::uint64_t clearedMuchAt_ = 0;  // the last painted frame that cleared much of the backing; 0: none
  std::vector<RunBitmap> runs_;
  std::vector<QRect> damage_, vacated_;
  // This frame's damage from particles told apart: each one's places, and the boxes about them all.
  std::vector<QRect> pieces_, piecesWhole_;
  std::vector<std::string> keys_;
  std::unordered_map<qint64, AlphaBoxes> alphaBoxes_;  // of pictures that faded, by their cache key
  int inCopies_ = 0;  // depth of replicators being measured: their sublayers are walked once a copy
  long long lastPaintedArea_ = 0;
  bool paintedTurned_ = false;  // the last frame drew something turned
  std::function<void()> onChange_;
  // Measures and paints each frame, kept from frame to frame with its plans' memory.
  std::unique_ptr<LayerRenderer> renderer_;
};

}  // namespace bk
