#pragma once
// Decoration 17: while wrapping is on, the main windows of other applications are each
// covered by a pane of gift paper with ribbons, a bow and a tag; a click on a pane
// unwraps its window. One controller for the whole process; the shell starts it while
// the decoration shows and stops it otherwise.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "platform/Panel.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/WindowSlots.h"
#include "store/DecorationOptions.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class GradientLayer;
class Layer;
class Pacer;
class ReplicatorLayer;
class ShapeLayer;
class TextLayer;
class Timer;
struct WindowInfo;

class WrapController : public Decoration {
 public:
  // One half of the paper sheet: each half lays out the whole sheet and shows only its
  // part. `slide` moves the half on and off; `clip`, still inside it, is kept as one bitmap
  // of that part, so a sliding half is copied, not drawn again, each frame.
  struct Half {
    Half();
    std::shared_ptr<Layer> slide, clip, content, paper, wrinkle, wrinkleLarge;
    std::shared_ptr<GradientLayer> light;
    std::vector<std::shared_ptr<Layer>> creases;
    std::shared_ptr<GradientLayer> seamShade;
    std::shared_ptr<Layer> seamLight;
    std::vector<std::shared_ptr<Layer>> tapes, corners;
    std::vector<std::shared_ptr<GradientLayer>> edges;
  };

  // One wrapped window.
  struct Pane {
    Pane();
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> root, sheet;
    Half left, right;
    std::shared_ptr<Layer> bowGroup, across, down, leftTail, rightTail, tag;
    std::shared_ptr<Layer> tagIcon;
    int iconPixels = 0;  // the size the tag's icon was read for
    std::shared_ptr<TextLayer> tagName;
    std::shared_ptr<GradientLayer> acrossSatin, downSatin;
    std::shared_ptr<Layer> bow;
    QRectF window;  // null until laid out
    QString look;
    BowStyle style = BowStyle::classic;
    std::int64_t pid = 0;
    QString app;
    std::optional<Date> goneAt;
    std::uint32_t windowID = 0;
    bool hovering = false;
    Subscription mouse;
  };

  // The band of paper around a window left unwrapped.
  struct Trim {
    Trim();
    std::shared_ptr<DecorationPanel> panel;
    std::shared_ptr<Layer> root, paper;
    std::vector<std::shared_ptr<ReplicatorLayer>> edges;  // top, bottom, left, right
    std::vector<std::shared_ptr<Layer>> tiles;
    std::vector<std::shared_ptr<ShapeLayer>> mitres;
    std::shared_ptr<ShapeLayer> band, inner, outer;
    QRectF window;
    QString look;
    bool hidden = true;
    double movedAt = 0;
  };

  explicit WrapController(AdventStore& store);
  ~WrapController();
  WrapController(const WrapController&) = delete;
  WrapController& operator=(const WrapController&) = delete;

  // Runs while the store shows it, stops otherwise.
  void refresh() override;
  void start();
  void stop();
  void readWindows();
  void step(Timer&);

  // Whether wrapping is on now: a running timer, `always`, or a preview.
  bool wrapping() const;
  bool previewing() const;
  // Which applications are wrapped.
  static bool wants(const QString& app, std::int64_t pid, std::optional<std::int64_t> front,
                    std::optional<std::int64_t> top, const std::set<QString>& chosen, bool showAll, WrapApps apps);
  QString lookKey() const;

  // The look (paper, ribbons, bow, tag) of a pane.
  static constexpr BowStyle papers[] = {BowStyle::classic, BowStyle::holly, BowStyle::snowflake, BowStyle::candy,
                                        BowStyle::blue};
  void layout(Pane& pane, const QRectF& rect);
  static void layoutPaper(Half& half, QSizeF size, double scale, BowStyle style);
  static QString partner(BowStyle style, bool bow);
  // The tag's picture for a paper, and the ink of the application's name on it.
  static QString tagArt(BowStyle style);
  static QColor tagInk(BowStyle style);
  // The window's own icon, read from the desktop, at most `pixels` wide; null without one.
  static QImage windowIcon(std::uint32_t window, int pixels);
  BowStyle style(std::uint32_t window);
  static bool isOutOfPlace(const DecorationPanel& panel, std::uint32_t target,
                           const std::map<std::uint32_t, int>& place, const std::vector<bool>& ours);

  // Trims of the qualifying windows not in `wrapped`, while the trim setting is on.
  void readTrims(const std::set<std::uint32_t>& wrapped);
  static void layoutTrim(Trim& trim, const QRectF& rect, BowStyle style);

  // Motions and input of a pane.
  void fadeIn(Pane& pane);
  void putOn(Pane& pane);
  void takeOff(const std::shared_ptr<Pane>& pane);
  void slipOff(const std::shared_ptr<Pane>& pane);
  void unwrap(std::uint32_t window);
  void hover(std::uint32_t window, bool entering);

  // State read by tests and the benchmark.
  const std::map<std::uint32_t, std::shared_ptr<Pane>>& panes() const { return panes_; }
  const std::vector<std::shared_ptr<Pane>>& leaving() const { return leaving_; }
  const std::map<std::uint32_t, std::int64_t>& unwrapped() const { return unwrapped_; }
  const std::map<std::uint32_t, std::shared_ptr<Trim>>& trims() const { return trims_; }
  const std::map<std::uint32_t, BowStyle>& mixPapers() const { return mixPapers_; }
  bool isRunning() const;
  static constexpr double kWait = 0.7;

 private:
  std::shared_ptr<Pane> makePane(std::uint32_t window);
  void handleMouse(std::uint32_t window, const Panel::MouseEvent& e);
  void hurry();
  static void orderOut(Pane& pane);
  static void stackAbove(DecorationPanel& panel, std::uint32_t window);
  // A main window of another application, large and visible enough for paper.
  static bool qualifies(const WindowInfo& w, std::int64_t self);

  AdventStore& store_;
  double hurryUntil_ = 0;
  std::optional<Subscription> clickWatcher_;
  std::map<std::uint32_t, std::shared_ptr<Trim>> trims_;
  std::map<std::uint32_t, std::shared_ptr<Pane>> panes_;
  WindowSlots trimSlots_, paneSlots_;
  std::vector<std::shared_ptr<Pane>> leaving_;
  std::map<std::uint32_t, std::int64_t> unwrapped_;
  std::optional<std::pair<std::int64_t, Date>> broughtForward_;
  std::optional<std::set<std::uint32_t>> lastOnScreen_;
  std::vector<Subscription> watchers_;
  std::optional<Subscription> pointerSub_;
  std::shared_ptr<void> pointerWatch_;
  Date desktopChanged_{-1e12};
  std::map<std::uint32_t, Date> firstSeen_;
  std::unique_ptr<Pacer> ticker_;
  long ticks_ = 0;
  std::optional<std::int64_t> lastFront_;
  std::map<std::uint32_t, BowStyle> mixPapers_;
  std::shared_ptr<WrapController*> self_ = std::make_shared<WrapController*>(this);
};

}  // namespace bk
