#pragma once
// The tear-off desk calendar of one display: a square panel resting just above the
// desktop, its page counting the sleeps (days, or on the last day hours) to Christmas,
// a festive note under the pointer, a flutter on a click, a drag to a remembered place
// (display 0 remembers), a page torn off once a day where the user can see it, and snow
// settling on its binding and ledge while the snow is up.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "platform/Signal.h"
#include "platform/WindowLevel.h"
#include "runtime/Decoration.h"
#include "runtime/MovablePiece.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class CountdownView;
class DecorationPanel;
class GradientLayer;
class Layer;
class ShapeLayer;
class TextLayer;
class Timer;

class CountdownController : public Decoration {
 public:
  // What a page says: the date line, the big count and the words under it.
  struct Page {
    QString header, number, words;
    bool operator==(const Page&) const = default;
  };

  // One heap of snow: on the ledge of the stand (0) or the top of the binding (1).
  struct SnowBed {
    std::vector<QPointF>
        corners;        // canvas points, y down: outer lower left, upper left, upper right, outer lower right
    double height = 0;  // heap height in canvas units at level 1
    double seed = 0;
    double lean = 0;
    QPointF leanCentre;
    double level = 0;
    double drawnLevel = -1;
    std::shared_ptr<Layer> layer;
    std::shared_ptr<GradientLayer> gradient;
    std::shared_ptr<ShapeLayer> mask, shade;
    std::shared_ptr<Layer> dust;
    std::shared_ptr<ShapeLayer> dustMask;
  };

  // The page that is falling now.
  struct Tear {
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> root, holder, page, shade;
    std::shared_ptr<Layer> scraps;  // above the page, holding the scraps
    QPointF topLeft;
    double width = 0, scale = 1, start = 0, lastScrap = 0;
  };

  static constexpr int desktopLevel = WindowLevel::desktopIcon + 1;
  static constexpr double kDesign = 400;
  // Art rectangles on the 400-unit canvas (y down).
  static constexpr QRectF pageRect{114, 122, 172, 152};
  static constexpr QRectF bodyRect{92, 88, 216, 224};

  CountdownController(AdventStore& store, int displayIndex);
  ~CountdownController();
  CountdownController(const CountdownController&) = delete;
  CountdownController& operator=(const CountdownController&) = delete;

  void refresh() override;
  static double side(CountdownSize size);

  // Pointer and buttons, in global y-up points (the view forwards them).
  void beginDrag(QPointF pointer);
  void drag(QPointF pointer);
  void endDrag(QPointF pointer);
  // The pointer is over the calendar's body (true) or left it.
  void hover(bool inside);
  // Whether a global point lies on the calendar's body.
  bool onBody(QPointF global) const;
  // The calendar's body where it stands (global y-up points).
  QRectF bodyFrame() const;

  // Page text.
  Page page(Date day) const;
  std::optional<double> timeLeft(Date from) const;
  QString hoursPhrase(int hours) const;
  void pickPeekMessage();
  void write(const Page& page, bool easing);
  static const std::vector<QString>& nearMessages();
  static const std::vector<QString>& soonMessages();
  static const std::vector<QString>& seasonMessages();

  // New day and tear-off.
  Date dayOnPad() const;
  void setDayOnPad(Date day);
  bool isSeen() const;
  void revealIfSeen();
  void tearOff();
  void stepTear();
  void finishTear();

  // Snow.
  void settleSnow(double seconds);
  void drawSnow();
  std::pair<QPainterPath, QPainterPath> snowShape(const SnowBed& bed) const;
  void shakeOff(SnowBed& bed, double keep);
  void clearSnow();

  // For tests and the benchmark.
  std::shared_ptr<DecorationPanel> panel;
  int displayIndex() const { return displayIndex_; }
  bool isTicking() const { return static_cast<bool>(ticker_); }
  double tickInterval() const;
  const std::optional<Page>& shownPage() const { return shownPage_; }
  const std::optional<QString>& peekMessage() const { return peekMessage_; }
  bool isPeeking() const { return peeking_; }
  bool newDayWaiting() const { return newDayWaiting_; }
  bool revealPending() const { return static_cast<bool>(revealTimer_); }
  const std::optional<Tear>& tear() const { return tear_; }
  std::vector<SnowBed>& snowBeds() { return snowBeds_; }
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::shared_ptr<Layer>& flakeLayer() const { return flakes_; }
  const std::shared_ptr<Layer>& pageLayer() const { return page_; }
  const std::shared_ptr<TextLayer>& headerLayer() const { return header_; }
  const std::shared_ptr<TextLayer>& numberLayer() const { return number_; }
  const std::shared_ptr<TextLayer>& wordsLayer() const { return words_; }
  const std::shared_ptr<TextLayer>& peekLayer() const { return peek_; }
  void step();

 private:
  double size() const;
  double scale() const { return size() / kDesign; }
  QRectF rect(const QRectF& art) const;
  void layoutIfNeeded();
  void placePanel();
  QPointF clamped(QPointF origin) const;
  void start();
  void stop();
  void setTicker(double interval);
  double restingPace() const;
  void paceTicker();
  void updatePage(bool animated);
  void flutter();
  void watchForBeingSeen();
  void reveal();
  void dropScrap(QPointF at, Layer& into, double k);
  void makeSnowBeds();
  void setLine(TextLayer& line, const QString& text, double size, double kerning, double maxWidth, QPointF centre);

  AdventStore& store_;
  std::unique_ptr<CountdownView> view_;
  std::shared_ptr<Layer> root_, stand_, pages_, page_, pageArt_, binding_, greens_;
  // Over the calendar, holding the flakes shaken off.
  std::shared_ptr<Layer> flakes_;
  std::shared_ptr<TextLayer> header_, number_, words_, peek_;
  bool peeking_ = false;
  int hourWritten_ = -1;
  std::optional<Page> shownPage_;
  double laidOutWidth_ = 0;
  std::vector<SnowBed> snowBeds_;
  double snowClock_ = 0;
  std::shared_ptr<Timer> ticker_;
  double lastTick_ = 0;
  QPointF lastOrigin_;
  std::optional<MovablePiece> piece_;
  bool dragged_ = false;
  int displayIndex_;
  std::optional<QString> peekMessage_;
  bool newDayWaiting_ = false;
  std::shared_ptr<Timer> revealTimer_;
  bool screensAwake_ = true, sessionActive_ = true;
  std::optional<Tear> tear_;
  std::shared_ptr<Timer> tearClock_;
  std::vector<Subscription> watchers_;
};

}  // namespace bk
