#pragma once
// What the Christmas-morning show draws, except the card itself: the night veil with its
// stars and snow (on the veil panel), and on the stage panel the four fireworks, the
// greeting with the names under it, and the envelope numbered 25 that the card comes
// from. The controller makes one for each show and decides when each step runs.
//
//   MorningStage stage;
//   stage.layOutVeil({1600, 1000}, /*scale*/ 2, /*starry*/ true, /*snow*/ true);
//   stage.buildEnvelope(420, {800, 480}, card, cover);   stage.envelopeIn();
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <array>
#include <memory>

#include "morning/CardInfo.h"

namespace bk {

class EmitterCell;
class EmitterLayer;
class Layer;
class ShapeLayer;
class TextLayer;

// One firework: where it bursts (fractions of the screen from its bottom left), when
// (seconds after the stage comes up), and its colour (an index into the palette).
struct Firework {
  double across, up, at;
  int colour;
};

class MorningStage {
 public:
  static const std::array<Firework, 4> sky;
  static const std::array<QColor, 5> palette;  // red, green, gold, cream, white
  static const QColor nightColour;

  MorningStage();
  ~MorningStage();
  MorningStage(const MorningStage&) = delete;
  MorningStage& operator=(const MorningStage&) = delete;

  // The 20 by 20 pixel glow dot of snow, sparks and climbers (made once), and the star
  // field: 1600 by 1000, the same at every show and every launch, filling a picture of
  // `pixels` as it would fill it stretched.
  static const QImage& glowDot();
  static QImage starryNight(QSize pixels = {1600, 1000});
  static std::vector<std::shared_ptr<EmitterCell>> flakes(double height);
  static std::vector<std::shared_ptr<EmitterCell>> sparks(const QColor& colour, double height);
  // "", "Ann", "Ann and Ben", "Ann, Ben and Cleo".
  static QString joinNames(const QStringList& names);
  // The greeting's size on a screen of `width` by `height` points: at most 150, and
  // shrunk so the text measures no more than 82 % of the width; the names' size follows.
  static double greetingSize(const QString& greeting, double width, double height);
  static double namesSize(double greetingSize) { return std::max(18.0, 0.24 * greetingSize); }
  static double envelopeWidth(double screenWidth) { return std::min(0.32 * screenWidth, 420.0); }

  // Veil -----------------------------------------------------------------------------
  const std::shared_ptr<Layer>& veil() const { return veil_; }
  const std::shared_ptr<EmitterLayer>& snowfall() const { return snowfall_; }
  // `scale`: the screen's backing scale, the veil's pixels a point.
  void layOutVeil(QSizeF screen, double scale, bool starry, bool snow);
  // The veil's sky made one picture, its look unchanged: cheaper under the snow.
  void flattenVeilSky();
  // The show is ending: no more snow.
  void stopSnow();

  // Stage ----------------------------------------------------------------------------
  const std::shared_ptr<Layer>& root() const { return root_; }
  const std::array<std::shared_ptr<EmitterLayer>, 4>& bursts() const { return bursts_; }
  // The greeting as it shows: it settles and fades; its words and glow are drawn inside.
  const std::shared_ptr<Layer>& greeting() const { return greeting_; }
  const std::shared_ptr<TextLayer>& namesLine() const { return namesLine_; }
  // Places the greeting, the names and the fireworks for a screen; `scale` is the
  // screen's backing scale; `still` shows the texts at once (reduced motion).
  void layOutGreeting(QSizeF screen, double scale, const QString& greeting, const QString& names, bool still);
  // The greeting's words, then its glow, drawn ahead of showing (each a frame's work at a
  // large size), in quiet frames before `greet`.
  void drawGreetingWords();
  void drawGreetingGlow();
  void greet();
  void showNames();
  void fadeTexts(double seconds);
  // Once the greeting has faded: its layers and the large pictures they keep go, an empty
  // greeting in their place.
  void dropGreeting();
  void climb(int i);
  void burstOpen(int i);
  void burstShut(int i);
  void shutBursts();

  // Envelope -------------------------------------------------------------------------
  const std::shared_ptr<Layer>& envelope() const { return envelope_; }
  const std::shared_ptr<Layer>& envelopeCard() const { return envelopeCard_; }
  const std::shared_ptr<Layer>& envelopeSeal() const { return envelopeSeal_; }
  const std::shared_ptr<ShapeLayer>& envelopeFlap() const { return envelopeFlap_; }
  const std::shared_ptr<ShapeLayer>& envelopeLining() const { return envelopeLining_; }
  const std::shared_ptr<TextLayer>& addressLine() const { return addressLine_; }
  double envelopeHeight() const { return envelopeHeight_; }
  // Lays the envelope out closed, `width` wide and centred at `centre`, hidden, with the
  // card's cover (or the card's plain paper when `cover` is null) inside.
  void buildEnvelope(double width, QPointF centre, const CardInfo& card, const QImage& cover);
  void envelopeIn();
  void breakSeal();
  void openFlap();
  void flapBehind();
  void cardRises();
  // The envelope drops away over `awaySeconds`; `scale` is the stage's backing scale for its
  // rasterising.
  static constexpr double awaySeconds = 0.9;
  void envelopeAway(double scale);
  // Once it has gone: its layers and their pictures go, an empty envelope in their place.
  void dropEnvelope();

 private:
  void makeGreeting();
  void makeEnvelope();

  std::shared_ptr<Layer> veil_;
  std::shared_ptr<EmitterLayer> snowfall_;
  std::shared_ptr<Layer> root_;
  std::array<std::shared_ptr<Layer>, 4> climbers_;
  std::array<std::shared_ptr<EmitterLayer>, 4> bursts_;
  std::shared_ptr<Layer> greeting_, greetingGlow_;
  std::shared_ptr<TextLayer> greetingText_, namesLine_;
  double scale_ = 1;
  std::shared_ptr<Layer> envelope_, envelopeBack_, envelopeCard_, envelopeSeal_;
  std::shared_ptr<ShapeLayer> envelopeLining_, envelopePocket_, envelopeFlap_;
  std::shared_ptr<TextLayer> sealNumber_, addressLine_;
  std::shared_ptr<Layer> backGrain_, pocketGrain_, flapGrain_;
  std::shared_ptr<ShapeLayer> pocketGrainMask_, flapGrainMask_;
  double envelopeHeight_ = 280;
  QSizeF screen_{1440, 900};
};

}  // namespace bk
