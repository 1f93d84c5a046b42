#pragma once
// What flies across the screen in a Santa fly-by: the sleigh, three reindeer in a rising
// line ahead of it (the lead last), the traces joining them, the reins from Santa's hands
// and, at the bottom of the stack, the towed banner. The flight moves and turns `team`.
#include <QPainterPath>
#include <QPointF>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace bk {

class Layer;
class ShapeLayer;

class ReindeerTeam {
 public:
  // `banner` goes at the bottom of the team's stack.
  explicit ReindeerTeam(std::shared_ptr<Layer> banner);

  using Middles = std::array<QPointF, 3>;
  static constexpr double kCycle = 0.46;  // one gallop stride, seconds
  static Middles middles(double unit);
  static double traceWidth(double unit);
  static double shineWidth(double unit);
  static double reinWidth(double unit);

  // Team bounds, sleigh frame and reindeer, galloping unless `still`, and the harness.
  void layout(double unit, bool still);
  // The traces and reins at `t` seconds into the gallop.
  static std::pair<QPainterPath, QPainterPath> harnessPaths(const Middles& middles, double unit, double t);
  static void gallop(Layer& deer, bool lead, int order, double unit);
  void layoutHarness(const Middles& middles, double unit, bool still);
  // Takes every animation off the reindeer and the harness.
  void stop();

  std::shared_ptr<Layer> team, sleigh;
  std::vector<std::shared_ptr<Layer>> deer;  // nearest the sleigh first, the lead last
  std::shared_ptr<ShapeLayer> traces, traceShine, reins;
};

}  // namespace bk
