#pragma once
// The greeting card of the Christmas-morning show, in depth on the stage: it flies out of
// the envelope to the middle of the screen, its cover turns open like a book, and the
// little door on the inside page swings open on the room with the desktop tree, filled
// with one card and laid out for one screen.
//
//   OpeningCard card;  stageRoot->addSublayer(card.stage());
//   card.build({1920, 1080}, info, cover);   card.forward(from, s0);   card.openCover();
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <memory>

#include "morning/CardInfo.h"

namespace bk {

class GradientLayer;
class Layer;
class TransformLayer;

class OpeningCard {
 public:
  OpeningCard();
  ~OpeningCard();
  OpeningCard(const OpeningCard&) = delete;
  OpeningCard& operator=(const OpeningCard&) = delete;

  // One page's size on a screen: as large as fits 36 % of the width across two pages'
  // height ratio or 62 % of the height, in the card's 360 by 504 proportions.
  static QSizeF pageSize(QSizeF screen);

  const std::shared_ptr<Layer>& stage() const { return stage_; }
  QSizeF pageSize() const { return pageSize_; }
  QPointF centre() const { return centre_; }

  // The pixels a point of the card's faces takes on a screen of `screenScale` pixels a point:
  // faces drawn so are laid as they are, not resampled every frame.
  static double faceScale(QSizeF screen, double screenScale);

  // Lays the card's drawn faces into it (`renderFace` of `CardCoverFace`, `CardMessagePage`
  // and `CardRoom`), before or after it is built but before it moves; a null cover shows
  // nothing. Each costs a moment, so the show can lay them in separate frames.
  void fillCover(const QImage& cover);
  void fillMessage(const QImage& message);
  void fillRoom(const QImage& room);
  // Lays the card out closed and hidden for a screen of `screenScale` pixels a point.
  void build(QSizeF screen, double screenScale = 1);
  // Draws the cover's back as one flat picture (the room, porch and shut door) once the card
  // is built and its room is in: a moment's work, done ahead in a quiet frame of the show,
  // else as the cover begins to turn.
  void drawBack();
  // From the envelope's card (its centre on the stage, its scale to a full page) to the
  // middle of the screen, with a shine across the cover.
  void forward(QPointF from, double startScale);
  void openCover();
  void openDoor();
  // The open card at once, fading in (reduced motion).
  void openNow();
  // While the card rests open: makes, a band a call, the picture of the whole card its fade
  // out lays at each step (else drawn in the fade's first frame); true once it is made.
  bool prepareFade();
  void fadeOut(double seconds);

  // The layers, for tests.
  const std::shared_ptr<TransformLayer>& base() const { return base_; }
  const std::shared_ptr<TransformLayer>& cover() const { return cover_; }
  const std::shared_ptr<Layer>& door() const { return door_; }
  const std::shared_ptr<Layer>& room() const { return room_; }
  const std::shared_ptr<Layer>& rightPage() const { return rightPage_; }

 private:
  std::shared_ptr<Layer> stage_;
  std::shared_ptr<TransformLayer> base_, cover_;
  std::shared_ptr<Layer> rightPage_, coverFront_, coverShade_, coverBack_, room_, porch_, door_, doorShade_;
  std::shared_ptr<GradientLayer> pageShade_, shimmer_;
  // The page's picture is left out while an opaque cover lies closed over it.
  void showPage(bool shown);
  // While the cover turns, its back is one picture: the room, porch and shut door drawn
  // flat once, then in perspective as one, not each of them under a turned clip.
  void flattenBack(bool flat);

  QImage message_, coverFace_, backFace_;
  bool coverHides_ = false;
  QSizeF pageSize_{360, 504};
  double screenScale_ = 0;  // 0 until built
  QPointF centre_;
};

}  // namespace bk
