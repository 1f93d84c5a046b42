#pragma once
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <unordered_map>

#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Stage.h"

namespace bk::ui {

class TextFieldNode;

// One per window that shows views (the popover, small popups, panels with views).
// Rebuilds on the next turn of the run loop after view state or the watched store
// changes (coalesced), lays out at the widget's size, and repaints only where the
// page's drawing changed; while something animates and the widget is shown it
// takes frames, and once everything is still it takes none. It also places the
// text fields' line edits.
class HostWidget : public QWidget {
 public:
  explicit HostWidget(QWidget* parent = nullptr);
  ~HostWidget() override;

  Stage& stage() { return stage_; }
  void setRoot(std::function<View()> root) { stage_.setRoot(std::move(root)); }
  void setEnvironment(const Environment& env) { stage_.setEnvironment(env); }
  // Rebuild after every emission of the store's change signal.
  void rebuildOn(Signal<>& objectWillChange);
  // While hidden, rebuilds wait until the widget is shown or refreshed: for a window that
  // stays hidden most of the time while what it shows changes often.
  void holdWhileHidden() { holdsWhileHidden_ = true; }
  // For a window that is see-through where its page draws nothing: without a compositor
  // those parts would show black, so the window is then cut to what the page draws at
  // least half opaque, after every paint, and whole again when a compositor comes.
  void cutWhereClear();
  // The content's ideal height at the widget's width, reported when it changes.
  std::function<void(double height)> onContentHeight;
  // Rebuilds, lays out and repaints now (normally done on the next turn), shown or not.
  void refresh();
  // The editor standing in for a text field (a line edit, or a plain text edit for a
  // field of several lines).
  QWidget* fieldEditor(std::uint64_t fieldKey) const;
  const Canvas& canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool event(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Seconds between frames while a change plays, and at least while only endless repeats
  // run; and the device pixels a repeat moves its view before a frame shows it.
  static constexpr double kChangeFrame = 1.0 / 60, kRepeatingFrame = 1.0 / 30, kSeenStep = 0.5;
  void scheduleRebuild();
  void scheduleFrame(double interval);
  // Records the page as it stands now and puts what changed into the window, or asks
  // Qt for a repaint of it.
  void frame();
  // Paints what changed and puts it straight into the window; false: Qt has to.
  bool putStraight(const QRegion& changed);
  Size pageSize() const { return {double(width()), double(height())}; }
  void syncFields();
  void placeFields();
  std::uint64_t fieldKeyOf(QObject* o) const;
  QWidget* makeEditor(const TextFieldNode& f);

  Stage stage_;
  Canvas canvas_;
  std::unordered_map<std::uint64_t, QWidget*> fields_;
  void cut();
  Subscription storeChange_, compositorChange_;
  bool cuts_ = false;
  RunLoop::TaskId rebuildTask_ = 0, frameTask_ = 0;
  double reportedHeight_ = -1;
  bool holdsWhileHidden_ = false;
  bool heldWhileHidden_ = false;     // a rebuild waited while hidden
  QRegion stale_;                    // put straight, so older in Qt's store
  QPointer<QObject> exposeWatched_;  // the window whose exposes say where
};

// A tooltip's text as Qt should show it: always as plain text, whatever it holds.
QString tooltipText(const QString& tip);

}  // namespace bk::ui
