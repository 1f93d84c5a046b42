#pragma once
// One present Santa dropped that has landed: a wrapped box (or a lump of coal) in a panel
// of its own, twinkling while it waits. A click on the box pops the lid off in a burst of
// sparkles and the present fades away; coal shakes and dusts off instead. Its owner keeps
// it alive in its lists; the click and every delayed step hold it weakly. All presents
// share one pointer watch that makes a panel take clicks only while the pointer is over
// its box.
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

#include "platform/Signal.h"

namespace bk {

class DecorationPanel;
class EmitterLayer;
class Layer;

class SantaPresent : public std::enable_shared_from_this<SantaPresent> {
 public:
  static std::shared_ptr<SantaPresent> make(const QString& paper, double side, int level);
  ~SantaPresent();
  SantaPresent(const SantaPresent&) = delete;
  SantaPresent& operator=(const SantaPresent&) = delete;

  std::shared_ptr<DecorationPanel> panel;
  const QString paper;  // "coal" makes a lump of coal
  const double side;    // the base size every measure scales with
  int slot = 0;         // the place by the tree its owner gave it
  std::function<void(SantaPresent&)> onGone;
  QRectF giftRect;  // clickable area, panel coordinates
  std::shared_ptr<Layer> root, box, lid;
  std::shared_ptr<EmitterLayer> sparkles;
  bool going = false;

  void open();
  void fadeAway();
  void fadeAway(double after);
  void popOpen(double after);
  void remove();

  // Kept just above `parent` in the stacking order, as a child window is.
  void keepAbove(const std::shared_ptr<DecorationPanel>& parent);
  bool isAbove(const DecorationPanel& parent) const;
  void detach();

  // The shared pointer watch (tests look at it).
  static void pointerMoved();
  static bool watching();

 private:
  SantaPresent(const QString& paper, double side, int level);
  void dustOff();
  void fade(Layer& layer, double after, double duration);
  // Runs `step` on this present after `seconds`, unless it is gone by then.
  void later(double seconds, std::function<void(SantaPresent&)> step);
  static void watchPointer();

  std::weak_ptr<DecorationPanel> parent_;
  Subscription clicks_;
};

}  // namespace bk
