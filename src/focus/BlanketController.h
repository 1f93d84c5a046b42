#pragma once
// The knitted blanket: while its door shows it waits for the user to leave the computer
// alone, then unrolls a knitted cloth from the top edge of the front window; a key, a
// move of that window or a fling sends it sliding off. The cloth is a grid of points
// joined by sticks, stepped at 120 Hz while it moves and left alone while it rests.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "store/Notices.h"

namespace bk {

class AdventStore;
class BlanketView;
class DecorationPanel;
class Timer;

class BlanketController : public Decoration {
 public:
  struct Point {
    double x = 0, y = 0;    // panel points, y down from the top left of the covered window's screen
    double px = 0, py = 0;  // one step earlier
    int row = 0;
    bool onEdge = false;  // resting on the covered window's top edge
  };
  struct Stick {
    int a = 0, b = 0;
    double length = 0;
    double stiffness = 1;  // 1 for the grid, 0.07 for the springs that keep it from folding flat
  };
  enum class Pace { waiting, resting, moving };
  static constexpr int kRows = 17, kColumns = 26;

  explicit BlanketController(AdventStore& store);
  ~BlanketController();
  BlanketController(const BlanketController&) = delete;
  BlanketController& operator=(const BlanketController&) = delete;

  void refresh() override;
  void dropRequested();
  void tick();
  QString chosenPattern() const;
  // The blanket's size for the covered window on its screen.
  QSizeF size() const;
  double interval() const;  // of the running timer; 0 with none

  // The cloth.
  void build();
  void hang();
  void step(double dt);
  void brush(std::optional<QPointF> from, QPointF to, bool onCloth);
  bool grab(QPointF at);
  bool flung() const;
  void letGo();
  void slipOff();
  // Also called by the view as the user drags the cloth.
  void pace(Pace p);

  // The window the blanket would cover now: its number, its frame on its screen (y down
  // from the screen's top left) and that screen's top-left-origin frame.
  struct Front {
    std::uint32_t number;
    QRectF window;
    QRectF screen;
  };
  static std::optional<Front> frontWindow();

  std::shared_ptr<DecorationPanel> panel;
  std::unique_ptr<BlanketView> view;
  std::vector<Point> points;
  std::vector<Stick> sticks;
  std::optional<std::uint32_t> windowID;
  QRectF window;
  QRectF screenTop;
  bool showing = false;
  bool slipping = false;
  double shownAt = 0;
  bool needsActivity = false;
  double lastWindowCheck = -1e9;
  double stillFor = 0;
  std::vector<QPointF> stillAt;  // where the points were when they last moved
  std::optional<double> landedAt;
  std::optional<int> grabbed;
  QPointF mouse;
  std::optional<double> unrollStart;
  int heldFrom = std::numeric_limits<int>::max();
  double rollLine = 0;
  QString pattern = QStringLiteral("plaid");
  std::optional<Pace> currentPace;
  std::optional<QPointF> lastSpot;

 private:
  void settle();
  std::optional<QRectF> frameOf(std::uint32_t number) const;
  void keepInFront(std::uint32_t number);
  void showPanel(std::uint32_t number);
  void watchPointer();
  void stopWatchingPointer();
  void pointerMoved();
  void finishUnrolling();
  void putAway();
  void stopTimer();
  void takeClicks(bool onCloth);

  AdventStore& store_;
  std::shared_ptr<Timer> ticker_;
  std::shared_ptr<void> pointerWatch_;
  std::shared_ptr<void> keyWatch_;
  Subscription pointerMoves_;
  Subscription drops_;
  std::shared_ptr<BlanketController*> self_ = std::make_shared<BlanketController*>(this);
};

}  // namespace bk
