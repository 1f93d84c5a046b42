#pragma once
// The snowball fight: a click on the snowman throws a snowball that splats on him and
// makes him flinch; three quick hits and he winds up and throws one back at the pointer,
// out of his panel and across the screen, where it squashes on the glass, melts down it
// and fades. Nothing here is saved.
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

namespace bk {

class AdventStore;
class DecorationPanel;
class Layer;
class SnowmanView;
class Timer;
struct Screen;

class SnowmanFight {
 public:
  SnowmanFight(SnowmanView& view, AdventStore& store);
  ~SnowmanFight();
  SnowmanFight(const SnowmanFight&) = delete;
  SnowmanFight& operator=(const SnowmanFight&) = delete;

  // Throws the user's snowball at a view point; it lands 0.32 s later.
  void hit(QPointF at);
  // Counts the hit, splats, flinches and decides on a throw back.
  void landed(QPointF at);
  void splatOnHim(QPointF at, double u);
  void flinch();
  // His answer: the wind-up, his snowball across the screen and its splat on the glass.
  void throwBack();

  // A click-through panel over `frame`, and the layer his snowball flies in.
  struct Flight {
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> layer;
  };
  static Flight flightWindow(const QRectF& frame);
  // The control point of his snowball's arc from `start` to `target`.
  static QPointF arcControl(QPointF start, QPointF target);
  // What his snowball's arc and its splat on the glass can cover.
  static QRectF flightReach(QPointF start, QPointF target);
  // Calls body with the fraction 0...1 at 60 ticks a second for `duration`, then `then`;
  // the caller keeps the timer for as long as the steps may run.
  static std::shared_ptr<Timer> step(double duration, std::function<void(double)> body, std::function<void()> then);
  // The splat on the glass at a flight-layer point; done once it is gone (at once
  // without its pictures).
  static void splatOnGlass(QPointF at, const std::shared_ptr<Layer>& flight, std::function<void()> done);

  int hits() const { return hits_; }
  double lastThrow() const { return lastThrow_; }
  bool throwing() const { return throwing_; }
  const std::shared_ptr<DecorationPanel>& throwPanel() const { return throwPanel_; }

 private:
  SnowmanView& view_;
  AdventStore& store_;
  int hits_ = 0;
  double lastHit_ = 0;
  double lastThrow_ = 0;
  std::shared_ptr<DecorationPanel> throwPanel_;
  bool throwing_ = false;
  std::shared_ptr<Timer> flightTimer_;
  // Delayed steps hold this weakly: a fight gone by then does no more.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
