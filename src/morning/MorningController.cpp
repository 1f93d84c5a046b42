#include "morning/MorningController.h"

#include <malloc.h>

#include "morning/CardFaces.h"
#include "morning/CardVideo.h"
#include "morning/Keepsake.h"
#include "morning/KeepsakePanel.h"
#include "morning/MorningStage.h"
#include "morning/OpeningCard.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/WindowSource.h"
#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Displays.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Notices.h"

namespace bk {

// The stage moves the card across the screen: 30 frames a second keeps it smooth at a
// cost a large screen can bear; the veil's snow drifts slowly and needs fewer.
constexpr double kStageFrame = 1.0 / 30, kVeilFrame = 1.0 / 24;
// The veil fades in over 0.9 s from its first frame; the card is chosen and its faces begun
// once it is in, so that no long turn of the main thread makes the fade jump.
constexpr double kVeilFade = 0.9;
// The greeting and the names fade out over this, gone as the next step begins.
constexpr double kTextsFade = 0.9;
static_assert(MorningController::Times::fade + kTextsFade <= MorningController::Times::envelopeIn + 1e-9 &&
              MorningController::Times::stillFade + kTextsFade <= MorningController::Times::stillCard + 1e-9);

template <class P, class T>
void MorningController::lower(P& property, T value) {
  if (property() != value) property.set(value);
}

MorningController::MorningController(AdventStore& store, std::function<std::optional<QImage>()> treePicture,
                                     DrawnFaces::Runner drawFaces)
    : store_(store),
      treePicture_(std::move(treePicture)),
      drawFaces_(std::move(drawFaces)),
      showsSeen_(store.morningShows()) {}

MorningController::~MorningController() {
  cancelSteps();
  if (veilPanel_) veilPanel_->orderOut();
  if (panel_) panel_->orderOut();
}

void MorningController::refresh() {
  const int shows = store_.morningShows();
  if (shows == showsSeen_) return;
  showsSeen_ = shows;  // used up, whether it plays or not
  if (!store_.isShowing(Day::morning) || playing_) return;
  playing_ = true;
  later(0.05, &MorningController::prepare);
}

// Steps -------------------------------------------------------------------------------------

void MorningController::later(double seconds, void (MorningController::*step)()) {
  later(seconds, [this, step] { (this->*step)(); });
}

void MorningController::later(double seconds, std::function<void()> step) {
  // The id is known only once queued: the task drops itself from the list when it runs.
  auto id = std::make_shared<RunLoop::TaskId>(0);
  *id = RunLoop::after(seconds, [this, id, step = std::move(step)] {
    std::erase(pending_, *id);
    step();
  });
  pending_.push_back(*id);
}

void MorningController::cancelSteps() {
  for (auto id : pending_) RunLoop::cancel(id);
  pending_.clear();
}

bool MorningController::reduceMotion() const { return bk::reduceMotion(); }

std::optional<QRectF> MorningController::chooseScreen(double* scale) const {
  const auto screens = Screens::shared().all();
  if (screens.empty()) return std::nullopt;
  const QPointF pointer = Events::shared().pointer();
  const Screen* chosen = &screens.front();
  for (const auto& s : screens)
    if (s.frame.contains(pointer)) {
      chosen = &s;
      break;
    }
  if (scale) *scale = chosen->scale;
  return chosen->frame;
}

void MorningController::makeVeilPanel(const QRectF& frame) {
  if (veilPanel_) return;
  veilPanel_ = DecorationPanel::make(frame, true, veilLevel);
  veilPanel_->setDrawnWhole(true);  // the night covers the screen
  veilPanel_->setContentLayer(stage_->veil(), kVeilFrame);
}

void MorningController::makeStagePanel() {
  // A window the size of the screen, its backing memory new to the process: made once the
  // veil is in, not in the turn that brings the veil.
  if (panel_) return;
  panel_ = DecorationPanel::make(screen_, true, stageLevel);
  // The greeting, the fireworks and the card come to cover most of the screen within seconds:
  // its backing taken in large pages too, each area's first drawing faults once every 2 MB.
  panel_->setDrawnWhole(true);
  panel_->setContentLayer(stage_->root(), kStageFrame);
}

void MorningController::watchScreens() {
  // A show whose screen goes away ends at once, rather than playing on nowhere.
  screensWatch_ = Screens::shared().changed.connect([this] {
    if (!playing_) return;
    for (const auto& s : Screens::shared().all())
      if (s.frame == screen_) return;
    stopShow();
  });
}

void MorningController::prepare() {
  lower(store_.morningPlaying, true);
  const auto frame = chooseScreen(&scale_).value_or(screen_.isEmpty() ? QRectF(0, 0, 1440, 900) : screen_);
  screen_ = frame;
  // The show's windows and layers exist only while it plays: a desktop that never sees
  // one keeps no screen-sized windows, backing or pictures for it.
  if (!stage_) {
    stage_ = std::make_unique<MorningStage>();
    card_ = std::make_unique<OpeningCard>();
  }
  const bool clear = store_.morningClear();
  // The veil is laid out whole, its sky one picture, before its window is made: the window
  // draws it as it is made, so it maps with its first frame in it and the fade begins from
  // clear on what shows, not behind a frame still being drawn.
  stage_->layOutVeil(frame.size(), scale_, clear, !reduceMotion());
  stage_->flattenVeilSky();
  Transaction::withoutActions([&] { stage_->veil()->setOpacity(1); });
  makeVeilPanel(frame);
  veilPanel_->setFrame(frame);
  // The veil fades as a window: the compositor blends it, and no screen-sized layer is
  // drawn again for each step of the fade.
  veilPanel_->setAlpha(0);
  veilPanel_->orderFrontRegardless();
  veilPanel_->animateAlpha(1, kVeilFade, Panel::Timing::linear);
  watchScreens();
  // The card's faces, longer than a frame each to draw, are drawn off the main thread (their
  // views, which read the art, made here) and laid in the card one a turn once they are done.
  later(kVeilFade, &MorningController::compose);
  later(clear ? 1.0 : 0.3, &MorningController::begin);
}

void MorningController::compose() {
  makeStagePanel();
  if (cardInfo_) return;  // the stage came up first and chose it
  cardInfo_ = store_.playOwnCard() ? CardInfo::theirs(store_, treePicture_) : CardInfo::ours(store_, treePicture_);
  // The faces' views read their pictures as they are made, a moment's work each: the cover's
  // now, the others' a turn later, with the drawing begun.
  faceViews_ = {CardCoverFace(*cardInfo_), {}, {}};
  later(kStageFrame, &MorningController::beginFaces);
}

void MorningController::beginFaces() {
  if (faces_ || !cardInfo_) return;
  faceViews_.message = CardMessagePage(*cardInfo_);
  faceViews_.room = CardRoom(*cardInfo_);
  if (!faceViews_.cover.node()) faceViews_.cover = CardCoverFace(*cardInfo_);
  // The faces are drawn at the pixels they show at on the show's screen.
  faces_ = std::make_unique<DrawnFaces>(std::exchange(faceViews_, {}), OpeningCard::faceScale(screen_.size(), scale_),
                                        drawFaces_);
  facesLaid_ = 0;
  later(kStageFrame, &MorningController::takeFaces);
}

void MorningController::takeFaces() {
  if (!faces_ || facesLaid_ == 3) return;
  if (faces_->ready()) layFace();
  if (facesLaid_ < 3) later(kStageFrame, &MorningController::takeFaces);
}

void MorningController::layFace() {
  const DrawnFaces::Pictures& faces = faces_->get();
  switch (facesLaid_++) {
    case 0:
      coverImage_ = faces.cover;
      card_->fillCover(coverImage_);
      // The envelope, once built, holds the card with its cover.
      if (stage_->envelopeCard())
        Transaction::withoutActions([&] { stage_->envelopeCard()->setContents(coverImage_); });
      break;
    case 1: card_->fillMessage(faces.message); break;
    case 2: card_->fillRoom(faces.room); break;
  }
}

void MorningController::layAllFaces() {
  beginFaces();
  while (facesLaid_ < 3) layFace();
}

void MorningController::begin() {
  double scale = scale_;
  const auto frame = chooseScreen(&scale).value_or(screen_);
  if (frame != screen_) {
    // The pointer moved to another screen: the whole show follows it there.
    screen_ = frame;
    scale_ = scale;
    veilPanel_->setFrame(frame);
    stage_->layOutVeil(frame.size(), scale_, store_.morningClear(), !reduceMotion());
    stage_->flattenVeilSky();
  }
  makeStagePanel();
  panel_->setFrame(frame);
  const QSizeF size = frame.size();

  if (!cardInfo_) compose();
  const CardInfo& card = *cardInfo_;
  QStringList names;
  if (card.kind.isOurs()) {
    if (!card.to.isEmpty()) names = {card.to};
  } else {
    names = store_.morningNames();
  }
  names_ = MorningStage::joinNames(names);
  const QString greeting = card.greeting.isEmpty() ? QStringLiteral("Merry Christmas") : card.greeting;
  const bool still = reduceMotion();

  stage_->layOutGreeting(size, scale_, greeting, names_, still);
  stage_->buildEnvelope(MorningStage::envelopeWidth(size.width()), QPointF(0.5 * size.width(), 0.48 * size.height()),
                        card, coverImage_);
  card_->build(size, scale_);
  // The card is drawn over the envelope it leaves.
  if (!card_->stage()->superlayer()) Transaction::withoutActions([&] { stage_->root()->addSublayer(card_->stage()); });

  panel_->orderFrontRegardless();
  lower(store_.morningPlaying, true);
  lower(store_.presentOpened, true);
  focusWas_ = Events::shared().activeWindow();
  showCloseButton(frame);

  if (still) {
    later(Times::stillFade, &MorningController::fade);
    later(Times::stillCard, &MorningController::cardOpenNow);
    return;
  }
  if (store_.opened().contains(Day::santa)) store_.santaFlights.set(store_.santaFlights() + 1);
  later(Times::greet - 0.4, [this] { stage_->drawGreetingWords(); });
  later(Times::greet - 0.2, [this] { stage_->drawGreetingGlow(); });
  later(Times::greet, &MorningController::greet);
  for (int i = 0; i < 4; ++i) {
    const double at = MorningStage::sky[i].at;
    later(at - 0.6, [this, i] { stage_->climb(i); });
    later(at, [this, i] { stage_->burstOpen(i); });
    later(at + 0.08, [this, i] { stage_->burstShut(i); });
  }
  later(Times::fade, &MorningController::fade);
  later(Times::fade, [this] { card_->drawBack(); });  // while little else moves
  later(Times::envelopeIn, &MorningController::envelopeIn);
  later(Times::breakSeal, &MorningController::breakSeal);
  later(Times::openFlap, &MorningController::openFlap);
  later(Times::cardRises, &MorningController::cardRises);
  later(Times::cardForward, &MorningController::cardForward);
  later(Times::openCover, &MorningController::openCover);
  later(Times::openDoor, &MorningController::openDoor);
  later(Times::offerKeep, &MorningController::offerKeep);
}

void MorningController::greet() {
  stage_->greet();
  lower(store_.morningParty, true);
  later(Times::names - Times::greet, &MorningController::showNames);
}

void MorningController::showNames() { stage_->showNames(); }

void MorningController::fade() {
  stage_->fadeTexts(kTextsFade);
  lower(store_.morningParty, false);
}

void MorningController::envelopeIn() {
  // The greeting has faded by now: its pictures (words and glow a screen wide) go before the
  // card's and the envelope's are made.
  stage_->dropGreeting();
  layAllFaces();  // the card shows from here on
  card_->drawBack();
  stage_->envelopeIn();
}
void MorningController::breakSeal() { stage_->breakSeal(); }

void MorningController::openFlap() {
  stage_->openFlap();
  later(Times::flapBehind - Times::openFlap, &MorningController::flapBehind);
}

void MorningController::flapBehind() { stage_->flapBehind(); }
void MorningController::cardRises() { stage_->cardRises(); }

void MorningController::cardForward() {
  const auto& envelope = stage_->envelope();
  const auto& inside = stage_->envelopeCard();
  const QRectF b = envelope->bounds();
  const QPointF from = envelope->position() - QPointF(0.5 * b.width(), 0.5 * b.height()) + inside->position();
  const double s0 = inside->bounds().width() / card_->pageSize().width();
  stage_->envelopeAway(scale_);
  later(MorningStage::awaySeconds + kStageFrame, [this] { stage_->dropEnvelope(); });
  card_->forward(from, s0);
}

void MorningController::openCover() { card_->openCover(); }

void MorningController::openDoor() {
  card_->openDoor();
  lower(store_.morningParty, true);
  later(Times::partyOver - Times::openDoor, &MorningController::partyOver);
}

void MorningController::partyOver() { lower(store_.morningParty, false); }

void MorningController::cardOpenNow() {
  stage_->dropGreeting();  // faded by now
  layAllFaces();
  card_->openNow();
  offerKeep();
}

// Buttons ------------------------------------------------------------------------------------

void MorningController::showCloseButton(const QRectF& screen) {
  if (closePanel_) closePanel_->hide();
  std::weak_ptr<bool> alive = alive_;
  closePanel_ = std::make_unique<KeepsakePanel>([this, alive] {
    return ShowCloseButton([this, alive] {
      if (alive.lock())
        RunLoop::nextTurn([this, alive] {
          if (alive.lock()) stopShow();
        });
    });
  });
  const ui::Size fit = closePanel_->fittingSize();
  closePanel_->setFrame(QRectF(screen.right() - fit.w - 24, screen.bottom() - fit.h - 48, fit.w, fit.h));
  closePanel_->show();
}

void MorningController::offerKeep() {
  if (!cardInfo_) return;
  std::weak_ptr<bool> alive = alive_;
  CardButtonActions actions;
  const CardInfo card = *cardInfo_;
  actions.ours = card.kind.isOurs();
  // A button's action runs on the next turn: the panel that holds the button may go with it.
  auto soon = [this, alive](void (MorningController::*step)()) {
    return [this, alive, step] {
      RunLoop::nextTurn([this, alive, step] {
        if (alive.lock()) (this->*step)();
      });
    };
  };
  actions.onMakeOwn = soon(&MorningController::makeOwnCard);
  actions.onDone = soon(&MorningController::closeKeepsake);
  actions.onSave = [card] { return Keepsake::savePicture(card).has_value(); };
  actions.onVideo = [card](std::function<void(bool)> done) { CardVideo::save(card, false, std::move(done)); };
  // With no file manager to show the copy, the button says where it lies, and the row
  // widens for it.
  actions.onShare = [this, alive, card] {
    Keepsake::sharePicture(card, [this, alive](bool shown) {
      if (shown || !alive.lock() || !cardPanel_ || !sharedUnseenIn_.isEmpty()) return;
      sharedUnseenIn_ = Keepsake::shareFolder();
      placeKeepsake();
      cardPanel_->rebuild();
    });
  };
  sharedUnseenIn_.clear();
  auto content = [this, actions] {
    CardButtonActions now = actions;
    now.sharedUnseenIn = sharedUnseenIn_;
    return CardButtons(now);
  };

  cardPanel_ = std::make_unique<KeepsakePanel>(content);
  placeKeepsake();
  cardPanel_->show(0.45);
  prepareFade();
}

void MorningController::placeKeepsake() {
  const ui::Size fit = cardPanel_->fittingSize();
  const double W = fit.w + 160, H = fit.h;
  // Stage coordinates are the screen's, from its bottom left.
  const QPointF centre = card_->centre();
  const double cardBottom = centre.y() - 0.5 * card_->pageSize().height();
  const double top = std::max(cardBottom - 18, 24 + H);
  cardPanel_->setFrame(QRectF(screen_.left() + centre.x() - 0.5 * W, screen_.top() + top - H, W, H));
}

void MorningController::prepareFade() {
  // A band a frame while the keepsake waits, until its buttons close the card.
  if (cardPanel_ && !card_->prepareFade()) later(kStageFrame, &MorningController::prepareFade);
}

void MorningController::giveFocusBack() {
  if (focusWas_) WindowSource::shared().activate(focusWas_);
  focusWas_ = 0;
}

void MorningController::closeKeepsake() {
  closePanel_.reset();
  if (!cardPanel_) return;
  leavingPanel_ = std::move(cardPanel_);
  leavingPanel_->fadeOut(0.3);
  giveFocusBack();
  card_->fadeOut(0.5);
  stage_->shutBursts();
  lower(store_.morningParty, false);
  later(0.6, &MorningController::hideShow);
  if (store_.isShowing(Day::gifts) && !store_.gifts().empty() && !reduceMotion()) {
    lower(store_.morningEncore, true);
    later(7.0, &MorningController::finish);
  } else {
    later(0.3, &MorningController::finish);
  }
}

void MorningController::stopShow() {
  cancelSteps();
  closePanel_.reset();
  cardPanel_.reset();
  leavingPanel_.reset();
  giveFocusBack();
  stage_->shutBursts();
  lower(store_.morningParty, false);
  lower(store_.morningEncore, false);
  card_->fadeOut(0.3);
  Transaction::animate(0.3, [&] {
    stage_->envelope()->setOpacity(0);
    stage_->greeting()->setOpacity(0);
    stage_->namesLine()->setOpacity(0);
  });
  later(0.35, &MorningController::hideShow);
  finish();
}

void MorningController::makeOwnCard() {
  stopShow();
  std::weak_ptr<bool> alive = alive_;
  RunLoop::after(0.5, [alive] {
    if (alive.lock()) Notifications::post(kOpenCardMaker);
  });
}

// Ending ---------------------------------------------------------------------------------------

void MorningController::hideShow() {
  if (panel_) panel_->orderOut();
}

void MorningController::finish() {
  lower(store_.morningEncore, false);
  stage_->stopSnow();
  if (veilPanel_) veilPanel_->animateAlpha(0, 0.9, Panel::Timing::linear);
  later(1.0, &MorningController::veilGone);
}

void MorningController::veilGone() {
  // Whatever is still queued belongs to the show that is over.
  cancelSteps();
  closePanel_.reset();
  cardPanel_.reset();
  leavingPanel_.reset();
  screensWatch_ = {};
  // The windows go, and with them their backing, the layers and every picture they kept.
  for (auto* p : {&veilPanel_, &panel_})
    if (*p) {
      (*p)->orderOut();
      p->reset();
    }
  faces_.reset();
  faceViews_ = {};
  card_.reset();
  stage_.reset();
  coverImage_ = QImage();
  playing_ = false;
  lower(store_.morningPlaying, false);
  lower(store_.playOwnCard, false);
  cardInfo_.reset();
  // What was freed goes back to the system rather than staying with the process.
  malloc_trim(0);
}

}  // namespace bk
