#pragma once
// Christmas morning: a short show over the desktop, asked for through the store (the
// morning page or the reveal card adds one to `morningShows`). A dark starry veil falls
// under the pointer with snow on it; a greeting and the names appear while four
// fireworks burst; an envelope numbered 25 rises, opens, and its card flies forward and
// opens on a room with the user's tree; then the keepsake buttons offer to save, share or
// make one's own card. Every step is a delayed call owned by the controller, so stopping
// the show cancels the rest in one go. The show speaks to the other decorations only
// through the store's flags (`morningPlaying`, `morningParty`, `morningEncore`,
// `santaFlights`).
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "morning/CardInfo.h"
#include "morning/DrawnFaces.h"
#include "platform/RunLoop.h"
#include "platform/Signal.h"
#include "runtime/Decoration.h"

namespace bk {

class AdventStore;
class DecorationPanel;
class KeepsakePanel;
class MorningStage;
class OpeningCard;

class MorningController : public Decoration {
 public:
  static constexpr int veilLevel = 4, stageLevel = 26, buttonsLevel = 27;
  // Seconds after the stage comes up at which each step runs.
  struct Times {
    static constexpr double greet = 0.6, names = 1.3, fade = 5.4, envelopeIn = 6.3, breakSeal = 8.0, openFlap = 8.4,
                            flapBehind = 8.82, cardRises = 9.3, cardForward = 10.6, openCover = 13.4, openDoor = 17.0,
                            offerKeep = 20.6, partyOver = 21.0;
    static constexpr double stillFade = 3.5, stillCard = 4.4;  // reduced motion
  };

  // `drawFaces` runs the drawing of the card's faces (the application's pool unless given).
  MorningController(AdventStore& store, std::function<std::optional<QImage>()> treePicture = {},
                    DrawnFaces::Runner drawFaces = {});
  ~MorningController() override;
  MorningController(const MorningController&) = delete;
  MorningController& operator=(const MorningController&) = delete;

  void refresh() override;

  // What is going on (tests, benchmark); the stage and the card exist while a show plays.
  bool playing() const { return playing_; }
  const std::optional<CardInfo>& cardInfo() const { return cardInfo_; }
  const std::shared_ptr<DecorationPanel>& veilPanel() const { return veilPanel_; }
  const std::shared_ptr<DecorationPanel>& stagePanel() const { return panel_; }
  KeepsakePanel* closePanel() const { return closePanel_.get(); }
  KeepsakePanel* cardPanel() const { return cardPanel_.get(); }
  MorningStage& stage() const { return *stage_; }
  OpeningCard& card() const { return *card_; }
  const QString& namesText() const { return names_; }
  std::size_t pendingSteps() const { return pending_.size(); }
  // The buttons of the keepsake panel, as the user would press them.
  void closeKeepsake();
  void stopShow();
  void makeOwnCard();

 private:
  void later(double seconds, void (MorningController::*step)());
  void later(double seconds, std::function<void()> step);
  void cancelSteps();
  bool reduceMotion() const;
  // The screen under the pointer, else the first; none without screens.
  std::optional<QRectF> chooseScreen(double* scale = nullptr) const;
  void makeVeilPanel(const QRectF& frame);
  void makeStagePanel();
  void showCloseButton(const QRectF& screen);
  void giveFocusBack();
  void watchScreens();
  // Chooses the card and makes its faces' views, then starts drawing them off the main thread.
  void compose();
  void beginFaces();
  // Lays the next drawn face into the card once the drawing is done, one a turn; all that
  // are left at once (waiting for them) when the card is about to be seen.
  void takeFaces();
  void layFace();
  void layAllFaces();

  // The steps, in the order they run.
  void prepare();
  void begin();
  void greet();
  void showNames();
  void fade();
  void envelopeIn();
  void breakSeal();
  void openFlap();
  void flapBehind();
  void cardRises();
  void cardForward();
  void openCover();
  void openDoor();
  void partyOver();
  void cardOpenNow();
  void offerKeep();
  void placeKeepsake();
  void prepareFade();
  void hideShow();
  void finish();
  void veilGone();

  template <class P, class T>
  void lower(P& property, T value);

  AdventStore& store_;
  std::function<std::optional<QImage>()> treePicture_;
  DrawnFaces::Runner drawFaces_;
  std::unique_ptr<MorningStage> stage_;
  std::unique_ptr<OpeningCard> card_;
  std::shared_ptr<DecorationPanel> veilPanel_, panel_;
  std::unique_ptr<KeepsakePanel> closePanel_, cardPanel_;
  QString sharedUnseenIn_;                       // where the shared picture lies when nothing showed it
  std::unique_ptr<KeepsakePanel> leavingPanel_;  // the keepsake fading out after Done
  int showsSeen_ = 0;
  bool playing_ = false;
  std::optional<CardInfo> cardInfo_;
  QImage coverImage_;
  DrawnFaces::Views faceViews_;        // made ahead of the drawing
  std::unique_ptr<DrawnFaces> faces_;  // the card's faces being drawn
  int facesLaid_ = 0;                  // cover, message, room: how many are in the card
  QString names_;
  QRectF screen_;               // the frame of the screen the show plays on
  double scale_ = 2;            // its backing scale
  std::uint32_t focusWas_ = 0;  // the window that had the keyboard before the buttons took it
  std::vector<RunLoop::TaskId> pending_;
  Subscription screensWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
