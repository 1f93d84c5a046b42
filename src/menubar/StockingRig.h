#pragma once
// One hanging stocking of the menu-bar stockings: a gold hook just under the top panel, a
// short string and the stocking picture with its owner's name on a stitched plate. It
// swings as a double pendulum: the string and everything below it about the hook, the
// body again about the string's end, settling into a slight tilt. The hook glides towards
// its resting place; that sideways acceleration, a pointer brushing past and a drag set
// the pendulum going. Coordinates are the overlay's: points from the bottom left of the
// display, y up.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "store/StoreOptions.h"

namespace bk {

class Layer;
struct Stocking;

namespace Swing {
// The motion of one stocking: the container's angle about the hook and the body's angle
// about the end of the string, with their rates (radians, radians per second).
struct State {
  double theta = 0;
  double omega = 0;
  double phi = -0.27;
  double phiVelocity = 0;
  bool operator==(const State&) const = default;
};
}  // namespace Swing

struct StockingRig {
  // The four colours of a name plate.
  struct LabelColors {
    QColor fill, edge, stitch, ink;
  };
  // What the name plate measures: its height, font size and width, in points.
  struct Plate {
    QString text;
    double height = 0;
    double fontSize = 0;
    double width = 0;
    QFont font;
  };

  static constexpr double stringLength = 16;

  QUuid id;
  QPointF hook;
  double side = 110;
  std::shared_ptr<Layer> container;
  std::shared_ptr<Layer> body;
  double lastHookX = 0;
  double hookVelocity = 0;
  double home = 0;
  double aside = 0;
  // What the layers show.
  QPointF shownHook;
  Swing::State shownSwing;

  // The side of the square stocking picture by size: 92, 110 or 132 points.
  static double sideOf(StockingSize size);
  // A rig for a stocking whose hook is at `hook`, its layers built but added nowhere.
  static std::shared_ptr<StockingRig> make(const Stocking& stocking, QPointF hook, double side, double scale);
  // The plate of a name, in body points; none for a blank name.
  static std::shared_ptr<Layer> makeNameLabel(const QString& name, const QString& design, double side, double scale);
  static std::optional<Plate> plateFor(const QString& name, double side);
  static LabelColors labelColors(const QString& design);
  static std::shared_ptr<Layer> makeHook(double scale);

  // The middle of the stocking for a swing state.
  QPointF centre(const Swing::State& s) const;
  // One frame of `dt` seconds (already clamped): glides the hook (unless dragged), pushes
  // the pendulum with the pointer (x speed `vx`, place `pointer`) and integrates it.
  // Returns whether the rig moved; a still rig snaps exactly to rest.
  bool step(Swing::State& s, double dt, double vx, QPointF pointer, bool dragged);
  // Writes the hook and the angles into the layers.
  void apply(const Swing::State& s);
  // The same, unless no point of the stocking would show more than `unseen` points from
  // where it shows now: the slow ends of a swing and its dying tail are then drawn less
  // often. With 0 it writes any change, so a stocking comes to rest exactly.
  void place(const Swing::State& s, double unseen);
};

}  // namespace bk
