#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <deque>
#include <vector>

#include "platform/layers/Layer.h"

namespace bk {

struct RunBitmap;
class KeptTurn;
class StillBitmap;

// Draws layer trees with QPainter. World transforms map a layer's coordinates
// (y up) to device pixels (y down); the parent world of a root is the device
// transform of the space it sits in.
class LayerRenderer {
 public:
  // The tree must not change while one renderer draws it: presentations are reused for the pass.
  LayerRenderer(bool modelOnly, double mediaTime);
  // A new pass at `mediaTime`, as a renderer made afresh, keeping the memory of the last
  // pass's plans: a host draws every frame with its own renderer, which would otherwise
  // allocate and free them all on every frame (on two threads, at that).
  void restart(double mediaTime);

  // Drawing a host's frame: only `area` of the host's `image` needs drawing, and
  // subtrees still since before `frame` are composited from bitmaps kept on their layers.
  void setDeviceRegion(const QRect& area, const QRect& image, std::uint64_t frame);
  // Drawing a host's frame: runs of still siblings are kept in `runs` as single bitmaps;
  // `paintedFrame` counts the frames the host painted.
  void setRunBitmaps(std::vector<RunBitmap>* runs, std::uint64_t paintedFrame) {
    runs_ = runs;
    paintedFrame_ = paintedFrame;
  }
  // Draws `layer` as a sublayer of a space whose device transform is `parentWorld`
  // and whose time is `parentTime`.
  void draw(QPainter& painter, const Layer& layer, const Transform3D& parentWorld, double parentTime);
  // Draws `layer` as draw() does into the device area set, which holds the last frame: the
  // area is cleared only just before something is drawn on it, and a bitmap drawn first,
  // at full strength, is copied in rather than blended over the cleared pixels.
  void drawArea(QPainter& painter, const Layer& layer, const Transform3D& parentWorld, double parentTime);
  // Draws `layer` with `world` as its own transform (its position and transform ignored).
  void drawAt(QPainter& painter, const Layer& layer, const Transform3D& world, double layerTime);
  // Draws the next band of rows of the bitmap `l` keeps while it fades as a group, as its
  // host last painted it (set the host's whole image as the device region); true once whole.
  bool keepAhead(const Layer& l);
  // Bounding box in device pixels of everything `layer` draws.
  QRectF extent(const Layer& layer, const Transform3D& parentWorld, double parentTime);
  bool frontFacingSign(const Transform3D& world) const;

  const Layer& presentation(const Layer& layer, double layerTime);
  static double layerTime(const Layer& layer, double parentTime) {
    return (parentTime - layer.beginTime_) * layer.speed_ + layer.timeOffset_;
  }
  static Transform3D childParentWorld(const Layer& parent, const Layer& presentation, const Transform3D& world);
  static double deviceScale(const Transform3D& world);
  static QRectF mapRect(const Transform3D& m, const QRectF& r);
  static QPainterPath roundedBounds(const Layer& p);
  // Whether clearing much of the host's backing may give its pages back (not when the frame
  // before cleared as much: a panel drawn whole frame after frame would fault every page in
  // again each time), and whether this pass cleared as much.
  void setGivesPagesBack(bool v) { givesPagesBack_ = v, clearedMuch_ = false; }
  bool clearedMuch() const { return clearedMuch_; }
  // Whether this pass drew onto the host through a turned (rotated or sheared) transform:
  // Qt's painter slices such a drawing's many edge spans across the pool, unless it runs on
  // a pool thread, however few rows it covers.
  bool drewTurned() const { return drewTurned_; }
  // The smallest rectangle holding every pixel of `image` that is not fully transparent.
  static QRect paintedBounds(const QImage& image);

 private:
  // The bitmaps a layer keeps, made empty at first need.
  static Layer::Cache& cacheOf(const Layer& l);
  void drawLayer(QPainter& q, const Layer& l, const Transform3D* parentWorld, const Transform3D* ownWorld,
                 double parentTime, double opacity);
  void drawPresented(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double alpha);
  bool drawFromDeviceCache(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double alpha);
  bool drawKeptIntoRun(QImage& run, QPoint origin, const Layer& l, const Transform3D& parentWorld, double t,
                       double opacity);
  bool drawKeptBlur(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double alpha);
  static void releaseDeviceBelow(const Layer& l);
  // Whether `l` is laid as it is drawn: no mask, shadow, filter, rasterizing or blend mode.
  static bool laidPlainly(const Layer& l, const Layer& p);
  // Whether `l`, laid plainly, keeps its bitmap at full strength and lays it at its opacity of
  // the moment: a lone picture that only fades (a twinkling bulb), or a group fading as one.
  static bool keepsFading(const Layer& l, const Layer& p, bool plain, bool picture);
  // Where `l`'s kept bitmap lies on the host.
  QRect keptRect(const Layer& l) const;
  // Draws rows `band` of `l`'s kept bitmap (the whole of it, or a band as the host draws an area).
  void drawIntoDevice(StillBitmap& still, const Layer& l, const Layer& p, const Transform3D& w, double t, double baked,
                      const QRect& band);
  // Whether `l` at opacity below one is drawn offscreen and laid at its opacity as one.
  static bool fadesAsGroup(const Layer& l, const Layer& p);
  // Whether `l` draws nothing but one sublayer laid as one picture: faded, that picture is
  // laid at the opacity, as the group would be.
  static bool holdsOnePicture(const Layer& l, const Layer& p);
  void drawBody(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double opacity,
                bool withShadow);
  void drawSublayers(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double opacity);
  void sortSublayers(const Layer& l, const Layer& p, std::vector<const Layer*>& order);
  // Sublayers order[from, to): one layer drawn as itself (run < 0), or a run of still ones
  // drawn from the bitmap runs_[run].
  struct Piece {
    size_t from, to;
    int run;
  };
  struct Plan {
    const Layer* parent;
    Transform3D world;
    double opacity;
    std::vector<const Layer*> order;
    std::vector<Piece> pieces;
  };
  bool joinsRun(const Layer& l) const;
  const Plan& planFor(const Layer& l, const Layer& p, const Transform3D& cw, double opacity);
  void drawRun(QPainter& q, const Plan& plan, const Piece& piece, double t);
  void blit(QPainter& q, QPoint at, const QImage& image, double opacity);
  // The pixels `part` of `image` drawn scaled or turned by `toDevice` (from its pixels to the
  // painter's device) at the painter's opacity straight onto the image; false, drawing
  // nothing, where the painter must draw it.
  bool drawTurned(QPainter& q, const QTransform& toDevice, const QImage& image, const QRect& part);
  // A soft bitmap (a shadow, clear at its rim) that `toDevice` lays upright, or so nearly that
  // no corner strays more than half of `blur` device pixels, laid flat and magnified over the
  // rectangle its corners land about; false, drawing nothing, otherwise.
  bool drawUpright(QPainter& q, const QTransform& toDevice, const QImage& image, double blur);
  // Clears the device area if `q` is about to draw the first pixels on it.
  void settle(QPainter& q);
  // The presentation drawn this pass: a layer held where it was last painted shows that time.
  const Layer& shown(const Layer& l, double layerTime) {
    return presentation(l, l.heldPass_ == pass_ ? l.drawnTime_ : layerTime);
  }
  void drawShadow(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double opacity);
  void drawRasterized(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w, double t, double opacity);
  // The part `part` of a layer's picture (its raster or its contents, told apart by `key`)
  // laid by `m` (its pixels to the device, a turn of it scaled along its own axes) from a kept
  // turn; false, drawing nothing, where it is to be turned exactly.
  bool drawKeptTurn(QPainter& q, const Layer& l, KeptTurn& turn, const QImage& source, const QRect& part,
                    std::uint64_t key, const QTransform& m, double opacity);
  // The part `part` of a layer's picture laid by `toDevice` (its pixels to the device) from a
  // drawing kept of it there; false, drawing nothing, where it is drawn afresh.
  bool drawKeptSize(QPainter& q, const QTransform& toDevice, const QImage& image, const QRect& part);
  // Where a layer's contents land: the part `src` of its picture (pixels) over `rect` (layer
  // coordinates), and from its pixels to the device `m`; `asItIs` where `m` lays them at their
  // own size on whole pixels (a copy, no sampling).
  struct PlacedContents {
    bool valid = false;
    bool asItIs = false;
    QRectF src, rect;
    QTransform toDevice, m;
  };
  static PlacedContents placeContents(const Layer& p, const Transform3D& w);
  void drawContents(QPainter& q, const Layer& l, const Layer& p, const Transform3D& w);
  void noteTurned(const QTransform& m) { drewTurned_ |= direct_ && m.type() > QTransform::TxScale; }
  QRectF ownExtent(const Layer& l, const Layer& p) const;  // layer coordinates, shadow included
  // How far a layer's drawing reaches, in device pixels, given where it and its sublayers
  // draw (`drawn`): the shadow it casts of all of it and its blur of all of it included.
  static QRectF withSubtreeReach(const Layer& p, const Transform3D& w, const QRectF& drawn);
  friend class LayerHost;
  QRectF extentIn(const Layer& l, const Layer& p, const Transform3D& w, double t);
  bool animatingBelow(const Layer& l) const;
  // Whether what `l` draws in its own coordinates (its subtree, at full opacity) changes as
  // time goes: its own animations of where it lies or how strongly it shows do not change it.
  bool drawingAnimates(const Layer& l) const;
  static QImage scratch(int slot, QSize size);

  bool modelOnly_;
  std::uint64_t pass_;
  // Set while drawing straight onto a host's image (not into a bitmap of a layer).
  bool direct_ = false;
  bool drewTurned_ = false;
  bool givesPagesBack_ = true;
  bool clearedMuch_ = false;
  int clipped_ = 0;                 // layers drawn inside whose bounds clip what they hold
  QRect area_;                      // of the host's image, drawn on in this pass
  QPainter* uncleared_ = nullptr;   // the host's painter while the device area awaits its clearing
  const QPainter* host_ = nullptr;  // the host's painter while an area is drawn, clipped to clip_
  QRect hostRect_;
  std::uint64_t frame_ = 0;
  std::vector<RunBitmap>* runs_ = nullptr;
  std::deque<Plan> plans_;  // deque: plans stay in place while sublayers' own are made
  size_t plansUsed_ = 0;    // this pass's plans: the first of plans_
  std::uint64_t paintedFrame_ = 0;
  double mediaTime_;
  QRect clip_{-1000000, -1000000, 2000000, 2000000};
  int frontSign_ = -1;
  int depth_ = 0;
  std::deque<std::vector<const Layer*>> order_;  // per depth; deque: references stay valid
};

}  // namespace bk
