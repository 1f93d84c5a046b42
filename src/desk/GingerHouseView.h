#pragma once
// The gingerbread house's content: one layer tree with the house, its roof, door,
// trimmings, plaque and lit windows, the chimney smoke, and the family and candy cane
// of the visits. sync() draws the store's settings; a click on the door knocks, and a
// visit is key-frame animations built once per knock and ended by one delayed call.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "desk/GingerVisit.h"

namespace bk {

class AdventStore;
class EmitterLayer;
class GradientLayer;
class Layer;
class TextLayer;

class GingerHouseView {
 public:
  enum class Visit { family, snowFamily, caneErrand, reduced };

  explicit GingerHouseView(AdventStore& store);
  ~GingerHouseView();
  GingerHouseView(const GingerHouseView&) = delete;
  GingerHouseView& operator=(const GingerHouseView&) = delete;

  const std::shared_ptr<Layer>& layer() const { return root_; }
  double side() const;
  // The layout pass: a new size draws the house again.
  void setSize(QSizeF size);
  // Pixels per point the plaque's name is drawn at (the panel's backing scale).
  void setTextScale(double scale) { textScale_ = scale; }
  void sync();

  // The rectangle that takes knocks, in view points (y up).
  QRectF knockSpot() const;
  // Where the house takes clicks, in y-down view points: bands over what its still
  // pictures draw, worked out when the look changes rather than from every frame's pixels.
  const std::vector<QRect>& grips() const { return grips_; }
  void knock();
  bool isVisiting() const { return visiting_; }
  std::optional<Visit> lastVisit() const { return lastVisit_; }
  // The name as the plaque shows it: trimmed and cut to ten characters.
  static QString plaqueName(const QString& name);

  // Layers, for tests and the benchmark.
  const std::shared_ptr<Layer>& lit() const { return lit_; }
  const std::shared_ptr<Layer>& hinge() const { return hinge_; }
  const std::shared_ptr<Layer>& roof() const { return roof_; }
  const std::shared_ptr<Layer>& door() const { return door_; }
  const std::shared_ptr<Layer>& leftCane() const { return leftCane_; }
  const std::shared_ptr<Layer>& dad() const { return dad_; }
  const std::shared_ptr<Layer>& mom() const { return mom_; }
  const std::shared_ptr<Layer>& baby() const { return baby_; }
  const std::shared_ptr<GradientLayer>& room() const { return room_; }
  const std::shared_ptr<TextLayer>& sign() const { return sign_; }
  const std::shared_ptr<EmitterLayer>& smoke() const { return smoke_; }
  QString dadPicture() const { return dadPicture_; }

 private:
  void drawPlaque(const QString& name, double s);
  void findGrips(double s);
  void flickerAndParty();
  void makeSmoke(double s);
  void stage(double s);
  void walk(Layer& layer, QSizeF size, const GingerVisit::Track& track, double length, double k);
  void swing(const GingerVisit::DoorTrack& track, double length, double s);
  void playReduced(double k);
  void endVisit();

  AdventStore& store_;
  std::shared_ptr<Layer> root_;
  std::shared_ptr<EmitterLayer> smoke_;
  std::shared_ptr<Layer> base_, lit_, door_, hinge_;
  // The glow of each window, the first being lit_: apart, a flicker step repaints the
  // windows alone, not the wall between them.
  std::vector<std::shared_ptr<Layer>> lights_;
  std::shared_ptr<GradientLayer> room_;
  std::shared_ptr<Layer> dad_, mom_, baby_, leftCane_, outsideCane_, caneYard_, insideCane_, caneRoom_;
  int knocks_ = 0;
  bool visiting_ = false;
  int visitNumber_ = 0;
  double visitSide_ = 0;
  std::shared_ptr<Layer> roof_, plaque_;
  std::shared_ptr<TextLayer> sign_;
  std::shared_ptr<Layer> gumdrops_, canes_, mints_;
  QString doorNow_, roofNow_, dadPicture_, gripsFor_;
  double pictureSide_ = 0;  // the side the square pieces were loaded at
  std::vector<QRect> grips_;
  bool partyWas_ = false;
  double smokeSide_ = 0;
  double textScale_ = 2;
  std::optional<Visit> lastVisit_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace bk
