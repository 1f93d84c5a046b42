#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/Node.h"

namespace bk::ui {

// Holds one live view tree: rebuilds it from the root function, keeps view state
// by identity, lays it out, draws it, and turns pointer and key input into the
// actions of the views under the pointer. The host widget drives it; tests and
// pictures can drive it directly.
class Stage {
 public:
  Stage();
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  void setRoot(std::function<View()> root);
  void setEnvironment(const Environment& env);
  const Environment& environment() const { return env_; }

  // Asks for a rebuild (state or store changed); the animation running now, if
  // any, animates it. The host schedules the rebuild through onInvalidate.
  void invalidate();
  std::function<void()> onInvalidate;
  std::function<void()> onRepaint;  // something moved without a rebuild
  bool dirty() const { return dirty_; }

  // The window showing the tree was hidden or shown again: every view on it disappears
  // (its onDisappear runs) and, once shown, appears again (its onAppear runs).
  void windowHidden();
  void windowShown();

  // Without `animated`, every change lands at once, even one made in an animation.
  void rebuild(bool animated = true);
  void layout(Size size);
  Size measure(Proposal p);
  // Draws the tree as it stands at media time `now` (default: the present). With a
  // recorder, `p` is the recorder's painter and nothing is rasterised.
  // `frames` carries what a canvas knows of its recordings (Renderer::previous, damage).
  void draw(QPainter& p, double scale, bool liveFields, std::optional<double> now = std::nullopt,
            Recorder* recorder = nullptr, const Renderer* frames = nullptr);
  // Counts rebuilds and layouts: views keep their places and looks while it stays.
  std::uint64_t version() const { return version_; }
  // Whether anything still moves (the host keeps drawing frames while it does).
  bool animating() const;
  bool animating(double now) const;
  // Whether what moves is only endless repeats (a swing, a spin): the host then draws
  // them at the frame rate of repeating effects, below the display's.
  bool onlyRepeating(double now) const;
  // While only endless repeats run, drawn as they stood at media time `shown`: the first
  // time from `earliest` on at which one has carried a corner of its view `pixels` device
  // pixels (at `scale`) from where it stood then or turns back short of that, or `earliest`
  // at once when one changes more than places (a colour, an opacity). A second at most
  // after `earliest`.
  double nextRepeatStep(double shown, double earliest, double scale, double pixels) const;
  Node* root() const { return root_.get(); }
  Node* find(std::uint64_t key) const;
  std::vector<Node*> fields() const { return fields_; }
  Rect absoluteFrame(const Node* n) const;

  // Input, in root coordinates (points).
  void pointerMoved(Point p);
  void pointerLeft();
  void pointerPressed(Point p, int clicks = 1);
  void pointerReleased(Point p);
  bool wheel(Point p, double dx, double dy);
  // Return / Escape not taken by a text field; true when a button took it.
  bool shortcut(KeyboardShortcut k);
  // Closes the frontmost open popover (Escape); false when none is open.
  bool dismissPopover();
  // Where open popovers' content is, in root coordinates, back to front.
  std::vector<Rect> popoverFrames() const;
  QString tooltipAt(Point p);
  std::uint64_t pressedKey() const { return pressed_; }

  // The colour scheme the tree asks its window for, if any (the last asked wins).
  std::optional<ColorScheme> preferredColorScheme() const { return preferredScheme_; }
  void preferColorScheme(ColorScheme s) { preferredScheme_ = s; }

  // Accessibility labels of the tree in drawing order (hidden ones left out).
  std::vector<QString> accessibilityLabels() const;

  // Used by components and scroll views.
  std::shared_ptr<void>* slot(std::uint64_t key, int index);
  std::weak_ptr<std::function<void()>> invalidator() const { return invalidator_; }
  double& scrollOffset(std::uint64_t key) { return scroll_[key]; }
  // After the next layout, the scroll view around the view of `key` scrolls the least
  // that shows that view whole (its top when it is taller than the scroll view).
  void scrollIntoView(std::uint64_t key) { reveal_.push_back(key); }
  Node* parentOf(const Node* n) const;

 private:
  struct Hit {
    Node* node;
    Point local;
  };
  std::vector<Hit> hitPath(Point p) const;
  // Scrolls for the views asked to be shown; whether any scroll view moved.
  bool revealViews();
  // The open popover whose content holds `p`, frontmost first.
  class PopoverNode* popoverAt(Point p) const;
  template <class T>
  T* innermost(const std::vector<Hit>& path, Point* local = nullptr) const;

  std::function<View()> rootFn_;
  Environment env_;
  NodePtr root_;
  std::unordered_map<std::uint64_t, Node*> current_;
  std::unordered_map<const Node*, Node*> parents_;
  std::vector<Node*> fields_;
  std::vector<class PopoverNode*> popovers_;
  struct Slots {
    std::vector<std::shared_ptr<void>> v;
    std::uint64_t epoch = 0;
  };
  std::unordered_map<std::uint64_t, Slots> slots_;
  std::unordered_map<std::uint64_t, double> scroll_;
  std::vector<std::uint64_t> reveal_;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> disappear_;
  std::vector<std::function<void()>> appear_;
  bool hidden_ = false;
  std::shared_ptr<std::function<void()>> invalidator_;
  std::uint64_t epoch_ = 0, pass_ = 0, version_ = 0;
  bool dirty_ = true;
  std::optional<Animation> pendingAnimation_;
  std::optional<ColorScheme> preferredScheme_;
  Size size_;

  // Pointer state.
  std::uint64_t pressed_ = 0;   // button or toggle being pressed
  std::uint64_t dragging_ = 0;  // drag gesture or slider being dragged
  Point dragStart_;
  bool dragMoved_ = false;
  std::vector<std::uint64_t> hovered_;
  Point lastPointer_;
  bool pointerInside_ = false;
};

}  // namespace bk::ui
