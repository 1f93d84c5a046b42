#pragma once
// The mistletoe (decoration 10): a sprig that grows in under the top panel of the first
// screen (at a camera notch, on a screen that has one), sways when the pointer brushes
// under it and sends hearts up while the pointer rests below; and, every one and a half
// to three hours while the user is at the computer, a love note offered in a panel of
// its own below the sprig. Made once at launch; there is one, on one screen.
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <string>

#include "menubar/LoveNoteSchedule.h"
#include "menubar/LoveNotes.h"
#include "menubar/MistletoeView.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Signal.h"
#include "platform/WindowLevel.h"
#include "runtime/Decoration.h"
#include "store/StoreOptions.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class Pacer;
class Timer;
namespace ui {
class PanelHost;
}

class MistletoeController : public Decoration {
 public:
  static constexpr int desktopLevel = WindowLevel::desktopIcon + 1;
  static constexpr double kNoteSide = 250;

  explicit MistletoeController(AdventStore& store);
  ~MistletoeController() override;
  MistletoeController(const MistletoeController&) = delete;
  MistletoeController& operator=(const MistletoeController&) = delete;

  void refresh() override;
  // The pacer's step: growth, swing, the reminder check and hearts.
  void step();

  // The note half.
  void showHeart();
  void hideNote();
  void openNote();
  void placeNote();

  static double pictureHeight(MistletoeSize size);
  // The screen that carries the mistletoe: the first with a notch, else the first.
  static std::optional<Screen> screen();

  // For tests and the benchmark.
  const std::shared_ptr<DecorationPanel>& panel() const { return panel_; }
  const std::shared_ptr<DecorationPanel>& notePanel() const { return notePanel_; }
  const MistletoeView& view() const { return view_; }
  LoveNoteModel& noteModel() { return noteModel_; }
  const LoveNoteSchedule& schedule() const { return schedule_; }
  ui::PanelHost& noteHost() { return *noteHost_; }
  QPointF hook() const { return hook_; }
  double grown() const { return grown_; }
  double angle() const { return angle_; }
  double spin() const { return spin_; }
  double waiting() const { return waiting_; }
  bool isRunning() const;
  bool isFast() const;
  int heartsSent() const { return heartsSent_; }

 private:
  void layout();
  void stop();
  void pose();
  MistletoeView::Size size() const;
  void cancelNoteSteps();
  void setNoteClicks();

  AdventStore& store_;
  MistletoeView view_;
  std::shared_ptr<DecorationPanel> panel_;
  std::unique_ptr<Pacer> ticker_;
  std::optional<QPointF> lastPointer_;
  double angle_ = 0, spin_ = 0, grown_ = 0, waiting_ = 0, sinceHeart_ = 0;
  std::string laidOut_;
  QPointF hook_;
  int heartsSent_ = 0;

  std::shared_ptr<DecorationPanel> notePanel_;
  LoveNoteModel noteModel_;
  LoveNoteSchedule schedule_;
  std::unique_ptr<ui::PanelHost> noteHost_;
  // The note's frames (its drifting hearts, its opening) on the shared frame clock, so they
  // come in the same wakes as the sprig's steps rather than between them.
  std::unique_ptr<Pacer> noteFrames_;
  int notesAsked_ = 0;
  RunLoop::TaskId closeTask_ = 0;
  Subscription screens_, noteWatch_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // delayed steps after our end do nothing
};

}  // namespace bk
