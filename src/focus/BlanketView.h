#pragma once
// The knitted blanket drawn from its cloth: the knit picture cut into 25 by 16 squares,
// each square's part of the picture bent onto the four cloth points at its corners, with
// the blanket's thickness, hem, drop shadow, 75 tassels and, while it unrolls, the roll
// the knit comes off. Only the areas the cloth moved through are drawn again.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "focus/BlanketController.h"
#include "platform/Signal.h"

class QPainter;

namespace bk {

class DecorationPanel;

class BlanketView {
 public:
  static constexpr int kSquareRows = 16, kSquareColumns = 25, kSquares = kSquareRows * kSquareColumns;

  explicit BlanketView(BlanketController& controller);
  ~BlanketView();

  // Draws into the panel and hands its presses and drags to the controller.
  void attach(DecorationPanel& panel);
  // Where changed areas go (y-down points of the view); the panel's repaint by default.
  std::function<void(const QRect&)> invalidate;

  void setSize(QSizeF size);  // the view fills the screen of the covered window
  void setPattern(const QString& key, QSizeF size);
  void update(const std::vector<BlanketController::Point>& points);
  void startUnrolling(const QString& pattern, QSizeF size, double left, double top);
  void unroll(double shown, double above);
  void finishUnrolling();
  void releasePicture();
  // Puts what lies in `dirty` (y-down points of the view) of the drawn frame in place.
  void paint(QPainter& g, const QRect& dirty) const;

  double restWidth = 1, restHeight = 1;
  double unrolledTo = std::numeric_limits<double>::infinity();

  static QColor tasselColour(const QString& key);
  static QColor rollEndColour(const QString& key);
  // How far tassel n curls sideways, in points.
  static double tasselCurl(int n) { return ((13 * n) % 9 - 4) * 0.9; }

  // What the drawing shows, for the controller's tests and the benchmark.
  bool isTurned(int square) const { return turned_[static_cast<size_t>(square)]; }
  double shade(int square) const { return shades_[static_cast<size_t>(square)]; }
  double glint(int square) const { return glints_[static_cast<size_t>(square)]; }
  double rollRadius() const { return rollRadius_; }
  bool rollShown() const { return rolling_; }
  double knitOpacity() const { return knitOpacity_; }
  const QImage& picture() const { return picture_; }
  QColor currentTasselColour() const { return tassel_; }
  const QPainterPath& lightTassels() const { return tasselsLight_; }

 private:
  struct Quad {
    QPointF a, b, c, d;  // view points, y down: top left, top right, bottom left, bottom right
  };
  void paintPicture(const QString& key, QSizeF size);
  void bakeKnit();
  void dirty(const QRectF& r, double margin = 40);
  void flush();
  void render(const std::vector<QRect>& areas);
  void draw(QPainter& g, const QRegion& dirty) const;
  void makeShadow();
  void makeTasselSprites();
  QRectF rollRect() const;
  void handleMouse(int type, QPointF at);

  BlanketController& controller_;
  QSizeF size_;
  QImage picture_;                        // the knit as painted, dropped after the unrolling
  QImage knit_;                           // the squares' bitmap: the knit with the ribs and the top fold worked in
  std::array<QRectF, kSquares> cells_{};  // each square's part of `knit_`, overlap included
  std::array<Quad, kSquares> quads_{};
  std::array<bool, kSquares> turned_{};
  std::array<double, kSquares> shades_{}, glints_{};
  bool laidOut_ = false;
  QPolygonF outline_;
  QRectF inner_;  // well inside the cloth while it is not folded over
  QPainterPath tasselsLight_, tasselsDark_;
  // Each tassel hangs from `base` along `down`; it is drawn from a bitmap of its curl and
  // shade, made once for the pattern's colours, turned to hang that way.
  struct Tassel {
    QPointF base, down;
    int look = 0;
  };
  std::array<Tassel, 3 * (BlanketController::kColumns - 1)> tassels_{};
  std::array<QImage, 18> tasselSprites_;  // nine curls, dark then light
  double tasselSpriteScale_ = 0;
  QImage shadow_;  // the drop shadow, small and blurred, scaled up when drawn
  QRectF shadowRect_;
  QPolygonF shadowOutline_;  // the outline the shadow was made for
  bool shadowStale_ = false;
  QColor tassel_, tasselDark_, underside_, back_, side_, hem_;
  bool coloured_ = false;
  // The roll.
  bool rolling_ = false;
  double rollLeft_ = 0, rollTop_ = 0;
  QSizeF rollSize_;
  double rollRadius_ = 17;
  double rollCentre_ = 0;
  double shown_ = 0;
  double knitOpacity_ = 1;
  QColor rollEnd_;
  // Areas to draw again, as marks on 16-point tiles: the squares that moved lie scattered
  // over the cloth, and a few rectangles around them would draw most of it again.
  std::vector<std::uint8_t> tiles_;
  int tileColumns_ = 0;
  bool dirtied_ = false;
  QImage frame_;  // what the panel shows, kept between frames
  double lastFrame_ = -1;
  std::uint64_t pendingFrame_ = 0;  // the run-loop task that draws changes held back
  double scale_ = 1;
  DecorationPanel* panel_ = nullptr;
  Subscription mouse_;
  bool holding_ = false;
};

}  // namespace bk
