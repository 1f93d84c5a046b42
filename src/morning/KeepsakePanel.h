#pragma once
// What the end of the Christmas-morning show offers: the row of card buttons (save the
// picture or the video, share, make your own card, done), the show's round close button,
// and the borderless window both stand in. The window stays above the show's stage
// (level 27) and takes the keyboard when shown, so Escape presses the cancel button,
// without any other window of the desktop being raised or activated.
//
//   KeepsakePanel panel([=] { return CardButtons(actions); });
//   panel.setFrame(rect);  panel.show();   ...   panel.hide();
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

#include "platform/RunLoop.h"

#include "platform/ui/View.h"

namespace bk {

namespace ui {
class HostWidget;
}

enum class Saving { idle, working, saved, failed };

struct CardButtonActions {
  bool ours = false;                // the makers' card is shown
  std::function<void()> onMakeOwn;  // "Make your own card"
  std::function<bool()> onSave;     // saves the picture now; whether it was written
  std::function<void(std::function<void(bool)>)>
      onVideo;  // saves the video; the outcome comes later, on the main thread
  std::function<void()> onShare;
  std::function<void()> onDone;
  // The folder holding the shared picture once sharing showed it nowhere: the share
  // button then reads "Saved in <folder>" (the home folder as "~").
  QString sharedUnseenIn;
};

// The row of buttons, centred in the width offered. Each save button reads its state
// ("Saving…", "Saved to Downloads", "Couldn't save"), ignores clicks until it is back to
// idle, and goes back 3 seconds after the outcome.
ui::View CardButtons(CardButtonActions actions);
// The round close button of the show (48 by 48 with its margin); Escape presses it.
ui::View ShowCloseButton(std::function<void()> close);

class KeepsakePanel {
 public:
  static constexpr int kLevel = 27;

  explicit KeepsakePanel(std::function<ui::View()> content);
  ~KeepsakePanel();
  KeepsakePanel(const KeepsakePanel&) = delete;
  KeepsakePanel& operator=(const KeepsakePanel&) = delete;

  // Global y-up points, as every panel's frame.
  void setFrame(const QRectF& frame);
  QRectF frame() const { return frame_; }
  // The content's own size (the show makes the buttons' window this high and 160 points wider).
  ui::Size fittingSize() const;
  // Shows it in front of its level and takes the keyboard, fading in over `fadeIn`
  // seconds (where a compositor blends windows; without one it shows whole).
  void show(double fadeIn = 0);
  void hide();
  // Fades out over `seconds` (where a compositor blends windows), then hides; the pointer
  // passes through it meanwhile.
  void fadeOut(double seconds);
  bool isVisible() const;
  // Builds the content again now: something it reads outside its own state changed.
  void rebuild();
  ui::HostWidget& host() { return *host_; }

 private:
  std::unique_ptr<ui::HostWidget> host_;
  QRectF frame_;
  std::function<ui::View()> content_;
  RunLoop::TaskId fadeStep_ = 0;

  // Steps the window's opacity from `from` to `to`; hides it when `to` is 0.
  void stepFade(double start, double seconds, double from, double to);
};

}  // namespace bk
