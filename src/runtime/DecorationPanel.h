#pragma once
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/Panel.h"
#include "platform/Signal.h"

namespace bk {

class Layer;
class LayerHost;
class Pacer;
class Timer;

enum class CardRole { tree, presents };

// The window every decoration draws in: borderless, transparent, never focused, on every
// workspace, off the taskbar, click-through when asked. On top of the platform panel it
// lifts itself to just below the popover while its settings page is open, freezes its
// layer animations while hidden, fades in when first shown within the welcome window
// after a door opens, and stays behind the popover when clicked. Copies on further
// displays are always click-through.
//
//   auto p = DecorationPanel::make(rect, /*clickThrough*/ true, WindowLevel::floating);
//   p->setContentLayer(root);
//   p->orderFront();
//   p->lift(editing, WindowLevel::floating);   // on every refresh; cheap when unchanged
class DecorationPanel : public std::enable_shared_from_this<DecorationPanel> {
 public:
  // The popover's window as the panels see it.
  class MenuWindow {
   public:
    virtual ~MenuWindow() = default;
    virtual bool isVisible() const = 0;
    virtual int level() const = 0;
    virtual std::uint32_t windowNumber() const = 0;
  };

  static std::shared_ptr<DecorationPanel> make(const QRectF& contentRect, bool clickThrough, int level);
  ~DecorationPanel();
  DecorationPanel(const DecorationPanel&) = delete;
  DecorationPanel& operator=(const DecorationPanel&) = delete;

  // Set by the decorations after creation.
  bool followsDesktopDisplay = false;
  bool leftOffCard = false;
  std::optional<CardRole> cardRole;
  bool steppedOut = false;
  bool pausesWhenHidden = false;
  bool followsWindows = false;
  int displayIndex = 0;
  std::optional<std::string> mirrorKey;
  bool staysWherePut = false;  // no platform constraint applies on X11; kept for the callers
  bool isLifted() const { return isLifted_; }

  void lift(bool lifted, int restingAt);
  // On a visible panel only resumes frozen animations; on a hidden one shows it in front
  // of its level (fading in within the welcome window).
  void orderFront();
  // Always brings the panel to the front of its level.
  void orderFrontRegardless();
  void order(Panel::Ordering mode, std::uint32_t relativeTo);
  void orderOut();

  bool ignoresMouseEvents() const { return window_->ignoresMouseEvents(); }
  void setIgnoresMouseEvents(bool ignore);
  QRectF frame() const { return window_->frame(); }
  void setFrame(const QRectF& frame);
  void setFrameOrigin(QPointF origin) { setFrame(QRectF(origin, frame().size())); }
  bool isVisible() const { return window_->isVisible(); }
  // Whether anyone can see the panel: shown, not covered whole by opaque windows in front
  // of it, on screens that are awake, unlocked and without a screen saver. While nobody
  // can, its layer loops draw nothing (they show the moment's state again once somebody
  // can), and neither does any Pacer that follows it. Windows are looked at again after
  // activations, workspace switches and button releases, and each second while a panel
  // is covered.
  bool isSeen() const;
  double alpha() const { return window_->alpha(); }
  void setAlpha(double alpha) { window_->setAlpha(alpha); }
  void animateAlpha(double to, double duration, Panel::Timing timing, std::function<void()> done = {}) {
    window_->animateAlpha(to, duration, timing, std::move(done));
  }
  int level() const { return window_->level(); }
  unsigned collectionBehavior() const { return window_->collectionBehavior(); }
  std::uint32_t windowNumber() const { return window_->windowNumber(); }
  Panel& window() { return *window_; }

  // The content view's layer tree, filling the panel. While the panel shows, it is drawn
  // at most every `frameInterval` while it animates, every `loopInterval` (or
  // `frameInterval` when longer) while only endless loops run, and only when it changed
  // otherwise; its animations freeze while the panel is hidden when `pausesWhenHidden` is set.
  void setContentLayer(std::shared_ptr<Layer> layer, double frameInterval = 1.0 / 60, double loopInterval = 1.0 / 20);
  // The content draws every pixel of the panel (a veil over the screen): see
  // LayerHost::setDrawnWhole. Asked before the content is set, it holds for it.
  void setDrawnWhole(bool whole);
  // Draws the content at most every `frameInterval` from now on. Slow soft motion needs
  // fewer frames: a decoration sets it from its fastest motion, so that nothing moves more
  // than a few pixels between frames, and the engine draws at most that often and only
  // while something runs.
  void setFrameInterval(double frameInterval);
  // Draws the endless loops at most every `loopInterval` from now on (a loop whose pace
  // follows the content's size).
  void setLoopInterval(double loopInterval);
  const std::shared_ptr<Layer>& contentLayer() const { return content_; }

  // Every live decoration panel, in order of creation.
  static std::vector<std::shared_ptr<DecorationPanel>> all();

  static void setMenuWindow(std::weak_ptr<MenuWindow> window) { menuWindow_ = std::move(window); }
  static bool hiddenFromSharing() { return hiddenFromSharing_; }
  static void setHiddenFromSharing(bool hidden);
  // Panels shown before this time fade in: a door's decoration has just arrived.
  static void setWelcomeUntil(std::optional<Date> until) { welcomeUntil_ = until; }
  // Looks at the window list now for panels covered or uncovered (tests; otherwise on events).
  static void lookAtWindows();

 private:
  DecorationPanel(std::unique_ptr<Panel> window, bool clickThrough);
  bool inWelcome() const;
  void fadeIn();
  void pauseAnimations();
  void resumeAnimations();
  void stayBehindMenu();
  void showContent();
  void contentChanged();
  void drawContent();
  void frameDue();
  void pace();
  // Brings the panels' backings up to date, painted in one go, and shows what changed.
  static void drawContents(const std::vector<DecorationPanel*>& panels);
  static void drawFramesDue();
  void seenChanged();
  void watchSight();
  void letGoSoon();
  void letGoOfBacking();
  void takeBackBacking();
  static void lookSoon(double after);

  std::unique_ptr<Panel> window_;
  std::shared_ptr<Layer> content_;
  std::unique_ptr<LayerHost> host_;
  std::unique_ptr<Pacer> frames_;
  double frameInterval_ = 0;
  double loopInterval_ = 1.0 / 20;
  double drawnAt_ = -1e9;  // media time of the last frame drawn
  std::shared_ptr<Timer> wake_;
  // A panel hidden for a while gives up its backing image and draws it whole when shown.
  std::shared_ptr<Timer> letGo_;
  bool backingLetGo_ = false;
  bool drawnWhole_ = false;
  bool isLifted_ = false;
  std::optional<std::int64_t> liftedAgainst_;
  bool animationsPaused_ = false;
  bool covered_ = false;
  std::vector<Subscription> sight_;
  Subscription clicks_;

  static std::weak_ptr<MenuWindow> menuWindow_;
  static inline std::vector<std::weak_ptr<DecorationPanel>> framesDue_;
  static bool hiddenFromSharing_;
  static inline std::optional<Date> welcomeUntil_;
};

}  // namespace bk
