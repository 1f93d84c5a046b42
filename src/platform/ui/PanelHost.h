#pragma once
#include <functional>

#include "platform/Panel.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Stage.h"

namespace bk::ui {

// Views shown in a decoration's panel, as the host widget shows them in a page window:
// rebuilt on the next turn after their state changes, laid out at the panel's size,
// repainted only where their drawing changed, and fed the panel's clicks; a tooltip
// shows when the pointer rests on a view that has one. While something moves and the
// panel shows, frames come every `frameInterval`; once all is still, none.
// A frame is painted in the wake that takes it and put on screen straight from the
// picture, with what the wake puts in other panels.
//
//   PanelHost host(panel->window(), [&] { return NoteView(model); });
//   panel->orderFrontRegardless();
//   host.refresh();   // a panel just shown is brought up to date at once
class PanelHost {
 public:
  PanelHost(Panel& panel, std::function<View()> root, double frameInterval = 1.0 / 30);
  ~PanelHost();
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  Stage& stage() { return stage_; }
  const Canvas& canvas() const { return canvas_; }
  // Rebuilds when asked for, lays out and takes a frame now.
  void refresh();

  // Frames on the owner's beat rather than on a timer of the host's own, so they share its
  // wakes: `wantFrames` is called when something starts to move, and the owner then calls
  // frame() at its own rate for as long as that returns true.
  void paceBy(std::function<void()> wantFrames);
  // Draws what changed; true while something still moves.
  bool frame();

 private:
  void scheduleRebuild();
  void scheduleFrame();
  void show(const QRegion& changed);
  void mouse(const Panel::MouseEvent& e);
  void showTooltip(Point at, QPointF global);
  Size size() const;

  Panel& panel_;
  Stage stage_;
  Canvas canvas_;
  double frameInterval_;
  std::function<void()> wantFrames_;
  RunLoop::TaskId rebuildTask_ = 0, frameTask_ = 0, tooltipTask_ = 0;
  Subscription mouse_, left_;
};

}  // namespace bk::ui
