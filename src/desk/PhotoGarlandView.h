#pragma once
// The photo garland's content: a sagging yarn string pinned at both ends, one holder per
// photo (the photo, its knitted frame and two snow caps) pegged along it, and three
// strands of fairy lights. sync() brings the layers in line with the store; the costly
// parts are rebuilt only when their key changes, so a plain pass just repositions.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "store/DecorationOptions.h"

namespace bk {

class AdventStore;
class Layer;
class ShadowedShape;
class ShapeLayer;

class PhotoGarlandView {
 public:
  // What hangs on the string: a kept photo's file (empty for a blank frame) and its shape.
  struct Item {
    QString file;
    PhotoShape shape;
  };

  explicit PhotoGarlandView(AdventStore& store);
  ~PhotoGarlandView();
  PhotoGarlandView(const PhotoGarlandView&) = delete;
  PhotoGarlandView& operator=(const PhotoGarlandView&) = delete;

  static double side(PhotoSize size);
  // Slot width along the string, as a share of the holder's side.
  static double slot(PhotoShape shape);
  // How far below the panel's top the string's ends hang.
  static double endDrop(double b) { return 0.19 * b + 6; }

  std::vector<Item> hung() const;
  QSizeF wanted() const;

  const std::shared_ptr<Layer>& layer() const { return root_; }
  void setSize(QSizeF size);
  // Pixels per point each photo is drawn at once, so a sway turns one bitmap.
  void setBackingScale(double scale);
  void sync();
  // Whether the photos sway now (the setting on, motion not reduced, photos hung).
  bool sways() const;
  // Turns each photo to its sway at `time` (media seconds), in steps that move its drawn
  // point farthest from the peg a pixel of the panel (half a point at least): a photo is
  // drawn again only when its step changes, so the others keep their pixels. Whether any
  // photo turned.
  bool swayTo(double time);
  // How often the sway needs stepping: as seldom as keeps the drawn point farthest from
  // its peg moving about a pixel (half a point at least) a step.
  double swayInterval() const;
  // How often the endless motion needs drawing: the sway's pace, or the lights' twinkle
  // when they hang.
  double loopInterval() const;
  // How often the view needs drawing while something finite moves: 30 frames a second for a
  // pointer's swing; otherwise only the snow caps settle (at most a point or two a second),
  // which the sway's pace draws smoothly, and the lights' twinkle steps.
  double frameInterval() const;

  // Pointer motion over the view (view points, y up): a photo swings once as the pointer arrives.
  void pointerMoved(QPointF at);
  void pointerExited() { hovered_.reset(); }
  // A drop hovering over the string lights it up.
  void setHighlighted(bool on);
  // Where the garland takes clicks and drops, in y-down view points: each holder with
  // room for its sway, and a band along the string as wide as its lights.
  const std::vector<QRect>& grips() const { return grips_; }

  // For tests and the benchmark.
  const std::vector<std::shared_ptr<Layer>>& holders() const { return holders_; }
  // The lights' strands, each in pieces between the pegs.
  const std::vector<std::shared_ptr<Layer>>& strands() const { return strands_; }
  const std::shared_ptr<ShadowedShape>& string() const { return string_; }
  std::optional<int> hovered() const { return hovered_; }

 private:
  std::shared_ptr<Layer> makeHolder(const Item& item, const QString& colour, double side);
  void layLights(const std::vector<QPointF>& points, double b, const QString& look);
  void settle(Layer& snow, bool on, double over);
  // The interval that keeps the drawn point farthest from its peg moving `step` points a step.
  double pace(double step) const;

  AdventStore& store_;
  std::shared_ptr<Layer> root_;
  std::shared_ptr<ShadowedShape> string_;
  std::shared_ptr<ShapeLayer> pins_;
  std::vector<std::shared_ptr<Layer>> holders_;
  std::vector<PhotoShape> shapes_;  // of each holder
  std::vector<QRectF> parts_;       // of each holder: its drawn part, as shares of its side
  std::vector<double> reach_;       // of each holder: its drawn point farthest from the peg, in points
  std::vector<int> steps_;          // of each holder: the sway step it is turned to
  std::vector<std::shared_ptr<Layer>> strands_;
  std::vector<QRect> grips_;
  QString litFor_, lookNow_;
  std::optional<bool> snowing_;
  std::optional<int> hovered_;
  double lastPointerX_ = 0;
  double scale_ = 2;
};

}  // namespace bk
