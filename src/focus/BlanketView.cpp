#include "focus/BlanketView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <map>

#include "focus/KnitPainter.h"
#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/Panel.h"
#include "platform/RunLoop.h"
#include "platform/layers/Blur.h"
#include "runtime/DecorationPanel.h"

namespace bk {
namespace {

using Point = BlanketController::Point;
constexpr int kCols = BlanketController::kColumns;
// Room around a moved square for the drop shadow, the thickness and the tassels.
constexpr double kMargin = 40;
constexpr double kShadowScale = 0.125;  // the shadow is soft enough to be kept this small
constexpr double kFrameInterval = 1.0 / 30;
const QColor kShadow = QColor::fromRgbF(0.04f, 0.05f, 0.12f);

QColor rgb(double r, double g, double b, double a = 1) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
QColor darker(const QColor& c, double fraction) {
  return rgb(c.redF() * (1 - fraction), c.greenF() * (1 - fraction), c.blueF() * (1 - fraction), c.alphaF());
}
QPointF pushed(QPointF p, QPointF m) { return p + 0.06 * (p - m); }
double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// The stretches of a closed outline whose hem of 5 could reach `area`, as open lines. A
// stretch ends at a corner whose next side lies well away from the area, so its round end
// there draws nothing inside the area that the closed outline's joint would not: the hem
// within the area is the same, at the cost of the sides near it rather than all 82.
QPainterPath hemNear(const QPolygonF& outline, const QRegion& area) {
  const qsizetype n = outline.size();
  std::vector<bool> reaches(static_cast<size_t>(n));
  for (qsizetype k = 0; k < n; ++k)
    reaches[size_t(k)] =
        area.intersects(QRectF(outline[k], outline[(k + 1) % n]).normalized().adjusted(-4, -4, 4, 4).toAlignedRect());
  QPainterPath path;
  const auto away = std::find(reaches.begin(), reaches.end(), false);
  if (away == reaches.end()) {
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
  }
  // From a side away from the area once round, so that no stretch is cut in two.
  const qsizetype start = away - reaches.begin();
  bool drawing = false;
  for (qsizetype j = 1; j <= n; ++j) {
    const qsizetype k = (start + j) % n;
    if (!reaches[size_t(k)]) {
      drawing = false;
      continue;
    }
    if (!drawing) path.moveTo(outline[k]);
    path.lineTo(outline[(k + 1) % n]);
    drawing = true;
  }
  return path;
}

}  // namespace

BlanketView::BlanketView(BlanketController& controller) : controller_(controller) {}

BlanketView::~BlanketView() {
  RunLoop::cancel(pendingFrame_);
  if (holding_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
}

QColor BlanketView::tasselColour(const QString& key) {
  static const std::map<QString, QColor> colours{
      {"plaid", rgb(0.72, 0.20, 0.17)},       {"pineplaid", rgb(0.18, 0.48, 0.33)},
      {"creamplaid", rgb(0.72, 0.20, 0.17)},  {"candy", rgb(0.96, 0.93, 0.86)},
      {"cable", rgb(0.96, 0.93, 0.86)},       {"snowfall", rgb(0.96, 0.93, 0.86)},
      {"uglyclassic", rgb(0.14, 0.57, 0.31)}, {"uglylights", rgb(0.91, 0.28, 0.60)},
      {"uglyparty", rgb(0.96, 0.82, 0.25)}};
  const auto it = colours.find(key);
  return it == colours.end() ? rgb(1.0, 0.23, 0.19) : it->second;  // the system red
}

QColor BlanketView::rollEndColour(const QString& key) {
  if (key == "snowfall") return rgb(0.14, 0.20, 0.37);
  if (key == "candy") return rgb(0.18, 0.48, 0.33);
  if (key == "plaid" || key == "pineplaid") return rgb(0.20, 0.17, 0.17);
  if (key == "cable") return rgb(0.90, 0.86, 0.77);
  if (key == "uglyclassic") return rgb(0.85, 0.19, 0.16);
  if (key == "uglylights") return rgb(0.55, 0.81, 0.25);
  if (key == "uglyparty") return rgb(0.49, 0.31, 0.71);
  return rgb(0.72, 0.20, 0.17);
}

void BlanketView::attach(DecorationPanel& panel) {
  panel_ = &panel;
  Panel& window = panel.window();
  scale_ = window.backingScale();
  window.setPainter([this](QPainter& g, const QRect& dirty) { paint(g, dirty); });
  invalidate = [&window](const QRect& r) { window.setNeedsDisplay(r); };
  mouse_ = window.mouse.connect([this](const Panel::MouseEvent& e) {
    if (e.button != 1) return;
    handleMouse(static_cast<int>(e.type), QPointF(e.location.x(), size_.height() - e.location.y()));
  });
}

void BlanketView::handleMouse(int type, QPointF at) {
  using T = Panel::MouseEvent::Type;
  switch (static_cast<T>(type)) {
    case T::down:
      if (controller_.grab(at) && !holding_) {
        holding_ = true;
        if (qGuiApp) QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
      }
      break;
    case T::dragged:
      controller_.mouse = at;
      controller_.stillFor = 0;
      controller_.pace(BlanketController::Pace::moving);
      break;
    case T::up:
      controller_.letGo();
      if (holding_) {
        holding_ = false;
        if (qGuiApp) QGuiApplication::restoreOverrideCursor();
      }
      break;
    case T::moved: break;
  }
}

void BlanketView::setSize(QSizeF size) {
  if (size == size_) return;
  size_ = size;
  dirty(QRectF(QPointF(), size_));
  flush();
}

void BlanketView::paintPicture(const QString& key, QSizeF size) {
  picture_ = KnitPainter::picture(key, QSizeF(size.width() / 1.7, size.height() / 1.7));
}

void BlanketView::setPattern(const QString& key, QSizeF size) {
  tassel_ = tasselColour(key);
  tasselDark_ = darker(tassel_, 0.22);
  tasselSpriteScale_ = 0;
  if (laidOut_) dirty(outline_.boundingRect());
  const QImage before = picture_;
  paintPicture(key, size);
  if (picture_.isNull()) {
    picture_ = before;  // nothing painted: the squares keep what they show
    flush();
    return;
  }
  const QImage one = picture_.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QColor average = QColor(one.pixel(0, 0)).toRgb();
  underside_ = darker(average, 0.45);
  back_ = darker(average, 0.20);
  side_ = darker(average, 0.25);
  hem_ = darker(average, 0.60);
  coloured_ = true;
  bakeKnit();
  flush();
}

// The squares' bitmap: the knit with the rib shading and the top row's fold drawn in
// once, since they bend with their squares.
void BlanketView::bakeKnit() {
  knit_ = picture_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double cw = knit_.width() / 25.0, ch = knit_.height() * 0.0625;
  for (int r = 0; r < kSquareRows; ++r)
    for (int c = 0; c < kSquareColumns; ++c) {
      // Each square is drawn 6 % larger than its place so that neighbours overlap; its
      // part of the knit grows with it, so the stitches run on across the seams.
      cells_[size_t(r * kSquareColumns + c)] =
          QRectF(c * cw, r * ch, cw, ch).adjusted(-0.03 * cw, -0.03 * ch, 0.03 * cw, 0.03 * ch);
    }
  {
    QPainter g(&knit_);
    for (int r = 0; r < kSquareRows; ++r) {
      // A band per row, edge to edge with the next, so no stitch is shaded twice.
      const int top = int(std::lround(r * ch)), bottom = int(std::lround((r + 1) * ch));
      const QRect band(0, top, knit_.width(), bottom - top);
      // Ribs line up with the waves of the hanging cloth, deeper lower down.
      const double depth = 0.45 + 0.55 * (r + 0.5) / 16;
      QLinearGradient rib(0, 0, knit_.width(), 0);
      for (int k = 0; k <= 2 * kSquareColumns; ++k) {
        const double u = 0.5 * k;
        const double D = 0.7 * std::sin(0.8 * u + 1.3) + 0.3 * std::sin(1.9 * u + 0.4);
        rib.setColorAt(u / kSquareColumns, D < 0 ? rgb(0, 0, 0, -0.42 * D * depth) : rgb(1, 1, 1, 0.13 * D * depth));
      }
      g.fillRect(band, rib);
      if (r == 0) {
        QLinearGradient fold(0, band.top(), 0, band.bottom() + 1);
        fold.setColorAt(0, rgb(1, 1, 1, 0.22));
        fold.setColorAt(0.2, rgb(1, 1, 1, 0.04));
        fold.setColorAt(0.32, rgb(0, 0, 0, 0));
        fold.setColorAt(0.5, rgb(0, 0, 0, 0.22));
        fold.setColorAt(1, rgb(0, 0, 0, 0));
        g.fillRect(band, fold);
      }
    }
  }
  // A knit without holes is stored without alpha: the painter then copies its squares
  // instead of blending them, the costliest part of a frame while the cloth moves.
  bool opaque = true;
  for (int y = 0; y < knit_.height() && opaque; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(knit_.constScanLine(y));
    for (int x = 0; x < knit_.width() && opaque; ++x) opaque = qAlpha(line[x]) == 255;
  }
  if (opaque) knit_ = std::move(knit_).convertToFormat(QImage::Format_RGB32);
}

void BlanketView::update(const std::vector<Point>& points) {
  if (points.size() < size_t(BlanketController::kRows * kCols)) return;
  const auto at = [&](int r, int c) {
    const Point& p = points[size_t(r * kCols + c)];
    return QPointF(p.x, p.y);
  };
  for (int r = 0; r < kSquareRows; ++r)
    for (int c = 0; c < kSquareColumns; ++c) {
      const size_t i = size_t(r * kSquareColumns + c);
      const Quad q{at(r, c), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)};
      Quad& old = quads_[i];
      // A square that moved less than half a point stays as drawn until it moves on: its
      // overlap with its neighbours hides the difference.
      const auto moved = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) > 0.5; };
      if (laidOut_ && !moved(q.a, old.a) && !moved(q.b, old.b) && !moved(q.c, old.c) && !moved(q.d, old.d)) continue;
      // Squares on the edge carry the shadow, the thickness and the tassels with them;
      // inner ones only overlap their neighbours a little.
      const bool edge = r == 0 || c == 0 || c == kSquareColumns - 1 || r >= kSquareRows - 2;
      const double margin = edge ? kMargin : 4;
      if (laidOut_) dirty(QPolygonF({old.a, old.b, old.d, old.c}).boundingRect(), margin);
      dirty(QPolygonF({q.a, q.b, q.d, q.c}).boundingRect(), margin);
      old = q;
      // Mirrored corners: the cloth has turned this square over.
      const QPointF ab = q.b - q.a, ac = q.c - q.a;
      turned_[i] = ab.x() * ac.y() - ab.y() * ac.x() < 0;
      const double squash = 1 - std::min(((length(q.a - q.c) + length(q.b - q.d)) / 2) / restHeight,
                                         ((length(q.a - q.b) + length(q.c - q.d)) / 2) / restWidth);
      const double tilt = ((q.b.y() - q.a.y()) + (q.d.y() - q.c.y())) / 2 / restWidth;
      shades_[i] = std::min(std::max(0.6 * squash, 0.0), 0.2) + 0.08 * std::max(tilt, 0.0);
      glints_[i] = std::min(std::max((squash <= 0 ? -0.15 * squash : 0) - 0.1 * tilt, 0.0), 0.06);
    }
  laidOut_ = true;

  outline_.clear();
  for (int c = 0; c < kCols; ++c) outline_ << at(0, c);
  for (int r = 1; r < BlanketController::kRows; ++r) outline_ << at(r, kCols - 1);
  for (int c = kCols - 2; c >= 0; --c) outline_ << at(BlanketController::kRows - 1, c);
  for (int r = BlanketController::kRows - 2; r >= 1; --r) outline_ << at(r, 0);

  // A rectangle well inside the cloth, where nothing under the squares can show.
  double x0 = -1e9, x1 = 1e9, y0 = -1e9, y1 = 1e9;
  for (int r = 0; r < BlanketController::kRows; ++r)
    x0 = std::max(x0, at(r, 0).x()), x1 = std::min(x1, at(r, kCols - 1).x());
  for (int c = 0; c < kCols; ++c)
    y0 = std::max(y0, at(0, c).y()), y1 = std::min(y1, at(BlanketController::kRows - 1, c).y());
  inner_ =
      x0 + 12 < x1 - 12 && y0 + 12 < y1 - 12 ? QRectF(QPointF(x0 + 12, y0 + 12), QPointF(x1 - 12, y1 - 12)) : QRectF();

  tasselsLight_ = QPainterPath();
  tasselsDark_ = QPainterPath();
  const int bottom = BlanketController::kRows - 1;
  for (int c = 0; c < kCols - 1; ++c)
    for (int k = 0; k < 3; ++k) {
      const int n = 3 * c + k;
      const double t = (1 + 2 * k) / 6.0;
      const QPointF base = at(bottom, c) + (at(bottom, c + 1) - at(bottom, c)) * t;
      const QPointF up = at(bottom - 2, c) + (at(bottom - 2, c + 1) - at(bottom - 2, c)) * t;
      const QPointF dir = (base - up) / std::max(length(base - up), 1.0);
      const QPointF tip = base + 15 * dir;
      const QPointF control = (base + tip) / 2 + tasselCurl(n) * QPointF(dir.y(), -dir.x());
      QPainterPath& path = n % 2 == 0 ? tasselsLight_ : tasselsDark_;
      path.moveTo(base);
      path.quadTo(control, tip);
      tassels_[size_t(n)] = {base, dir, (n % 2 == 0 ? 9 : 0) + (13 * n) % 9};
    }
  // The blurred shadow is soft enough that a cloth moved by a point or two keeps it.
  for (qsizetype k = 0; k < outline_.size() && !shadowStale_; ++k)
    shadowStale_ =
        shadowOutline_.size() != outline_.size() ||
        std::abs(outline_[k].x() - shadowOutline_[k].x()) + std::abs(outline_[k].y() - shadowOutline_[k].y()) > 2;
  flush();
}

void BlanketView::makeShadow() {
  const QRectF box = outline_.boundingRect().adjusted(-40, -40, 40, 40);  // room for the blur to fade out
  const QSize px(std::max(1, int(std::ceil(box.width() * kShadowScale))),
                 std::max(1, int(std::ceil(box.height() * kShadowScale))));
  shadow_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  shadow_.fill(Qt::transparent);
  {
    QPainter g(&shadow_);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(kShadowScale, kShadowScale);
    g.translate(-box.topLeft());
    g.setPen(Qt::NoPen);
    g.setBrush(kShadow);
    g.drawPolygon(outline_);
  }
  blurImage(shadow_, px, 7 * kShadowScale);
  shadowOutline_ = outline_;
  shadowRect_ = box.translated(4, 13);
}

namespace {
// A tassel hanging straight down from (0, 0), with room for its shadow.
const QRectF kTasselBox(-6, -4, 12, 24);
}  // namespace

void BlanketView::makeTasselSprites() {
  tasselSpriteScale_ = scale_;
  const QSize px = (kTasselBox.size() * scale_).toSize();
  for (int look = 0; look < 18; ++look) {
    const bool light = look >= 9;
    const double curl = (look % 9 - 4) * 0.9;
    QImage sprite(px, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter g(&sprite);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(scale_, scale_);
    g.translate(-kTasselBox.topLeft());
    QPainterPath path;
    path.quadTo(QPointF(curl, 7.5), QPointF(0, 15));
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(rgb(0, 0, 0, 0.18), 5.6, Qt::SolidLine, Qt::RoundCap));
    g.drawPath(path.translated(0.6, 0.8));
    g.setPen(QPen(light ? tassel_ : tasselDark_, 4.4, Qt::SolidLine, Qt::RoundCap));
    g.drawPath(path);
    QPen twist(rgb(1, 1, 1, 0.32), 1.3, Qt::CustomDashLine, Qt::RoundCap);
    twist.setDashPattern({2.2 / 1.3, 2.6 / 1.3});
    g.setPen(twist);
    g.drawPath(path);
    g.end();
    tasselSprites_[size_t(look)] = sprite;
  }
}

void BlanketView::startUnrolling(const QString& pattern, QSizeF size, double left, double top) {
  if (picture_.isNull()) paintPicture(pattern, size);
  rollLeft_ = left, rollTop_ = top, rollSize_ = size;
  rollEnd_ = darker(rollEndColour(pattern), 0.3);
  rolling_ = true;
  dirty(outline_.boundingRect());
  flush();
}

QRectF BlanketView::rollRect() const {
  return {rollLeft_, rollCentre_ - rollRadius_, rollSize_.width(), 2 * rollRadius_};
}

void BlanketView::unroll(double shown, double above) {
  if (picture_.isNull()) return;
  if (rolling_) dirty(rollRect().adjusted(-8, -4, 8, 16));
  rollRadius_ = std::max(std::sqrt(std::max(289 - 283 * shown / rollSize_.height(), 0.0)), 2.5);
  unrolledTo = rollTop_ + shown;
  rollCentre_ = rollTop_ + shown - above;
  // The knit appears as the roll comes down onto the window's edge.
  const double knitBefore = knitOpacity_;
  knitOpacity_ = above > 1 ? 0 : 1;
  if (knitBefore != knitOpacity_ || shown != shown_) {
    const double from = rollTop_ + std::max(std::min(shown_, shown), 6.0),
                 to = rollTop_ + std::max(std::max(shown_, shown), 6.0);
    const QRectF cloth = outline_.boundingRect();
    dirty(knitBefore != knitOpacity_ ? cloth : QRectF(cloth.left(), from, cloth.width(), to - from));
  }
  shown_ = shown;
  rolling_ = true;
  dirty(rollRect().adjusted(-8, -4, 8, 16));
  flush();
}

void BlanketView::finishUnrolling() {
  if (rolling_) {
    dirty(rollRect().adjusted(-8, -4, 8, 16));
    dirty(outline_.boundingRect());
  }
  rolling_ = false;
  knitOpacity_ = 1;
  picture_ = QImage();
  unrolledTo = std::numeric_limits<double>::infinity();
  flush();
}

void BlanketView::releasePicture() {
  if (laidOut_) dirty(outline_.boundingRect());
  if (rolling_) dirty(rollRect().adjusted(-8, -4, 8, 16));
  knit_ = QImage();
  picture_ = QImage();
  laidOut_ = false;
  flush();
  frame_ = QImage();  // nothing shows until the next drop
}

namespace {
constexpr int kTile = 16;
}  // namespace

void BlanketView::dirty(const QRectF& r, double margin) {
  if (r.isEmpty() && r.width() <= 0 && r.height() <= 0) return;
  const QRect area = r.adjusted(-margin, -margin, margin, margin).toAlignedRect() &
                     QRect(0, 0, int(std::ceil(size_.width())), int(std::ceil(size_.height())));
  if (area.isEmpty()) return;
  const int columns = (int(std::ceil(size_.width())) + kTile - 1) / kTile;
  const int rows = (int(std::ceil(size_.height())) + kTile - 1) / kTile;
  if (tileColumns_ != columns || tiles_.size() != size_t(columns) * size_t(rows)) {
    tileColumns_ = columns;
    tiles_.assign(size_t(columns) * size_t(rows), 0);
  }
  for (int y = area.top() / kTile; y <= area.bottom() / kTile; ++y)
    std::fill_n(tiles_.begin() + y * columns + area.left() / kTile, area.right() / kTile - area.left() / kTile + 1, 1);
  dirtied_ = true;
}

void BlanketView::flush() {
  if (!dirtied_ || pendingFrame_) return;
  // At most 30 frames a second, the last changes always drawn.
  const double now = Clock::media(), wait = lastFrame_ + kFrameInterval - now;
  if (wait > 0.001) {
    pendingFrame_ = RunLoop::after(wait, [this] {
      pendingFrame_ = 0;
      flush();
    });
    return;
  }
  lastFrame_ = now;
  // Runs of marked tiles along each row, a run joined to the same run in the row above.
  std::vector<QRect> areas;
  const int rows = int(tiles_.size()) / std::max(tileColumns_, 1);
  std::vector<size_t> open;  // areas whose run reached the row above
  for (int y = 0; y < rows; ++y) {
    std::vector<size_t> reached;
    const std::uint8_t* row = &tiles_[size_t(y) * size_t(tileColumns_)];
    for (int x = 0; x < tileColumns_;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < tileColumns_ && row[x]) ++x;
      const QRect run(from * kTile, y * kTile, (x - from) * kTile, kTile);
      const auto above = std::find_if(open.begin(), open.end(), [&](size_t k) {
        return areas[k].left() == run.left() && areas[k].right() == run.right();
      });
      if (above != open.end()) {
        areas[*above].setBottom(run.bottom());
        reached.push_back(*above);
      } else {
        reached.push_back(areas.size());
        areas.push_back(run);
      }
    }
    open = std::move(reached);
  }
  std::fill(tiles_.begin(), tiles_.end(), 0);
  dirtied_ = false;
  const QRect all(0, 0, int(std::ceil(size_.width())), int(std::ceil(size_.height())));
  for (QRect& r : areas) r &= all;
  render(areas);
  if (invalidate)
    for (const QRect& r : areas) invalidate(r);
}

// The frame is drawn once here, however many pieces the window then asks for.
void BlanketView::render(const std::vector<QRect>& areas) {
  const QSize px = (QSizeF(size_) * scale_).toSize();
  if (px.isEmpty()) return;
  if (frame_.size() != px) {
    frame_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    frame_.setDevicePixelRatio(scale_);
    frame_.fill(Qt::transparent);
  }
  if (shadowStale_) makeShadow();  // once a frame, not once a step
  if (coloured_ && tasselSpriteScale_ != scale_) makeTasselSprites();
  shadowStale_ = false;
  QRegion region;
  for (const QRect& r : areas) region += r;
  paintInOneThread(1000, [&] {
    QPainter g(&frame_);
    g.setClipRegion(region);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) g.fillRect(r, Qt::transparent);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(g, region);
  });
}

void BlanketView::paint(QPainter& g, const QRect& dirty) const {
  if (frame_.isNull()) return;
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.drawImage(QRectF(dirty), frame_, QRectF(QPointF(dirty.topLeft()) * scale_, QSizeF(dirty.size()) * scale_));
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void BlanketView::draw(QPainter& g, const QRegion& dirty) const {
  if (!laidOut_ || outline_.isEmpty()) return;
  g.save();
  const QRectF area(dirty.boundingRect());
  if (knitOpacity_ > 0) {
    g.save();
    // While unrolling, only what has come off the roll shows.
    if (rolling_) g.setClipRect(QRectF(0, rollTop_ - 40, size_.width(), std::max(shown_, 6.0) + 40), Qt::IntersectClip);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shadow, the thickness, the hem and the tassels show only around the edge: the
    // squares cover the rest. Areas well inside the cloth (a brush in its middle) need none.
    const QRegion edge = inner_.isEmpty() ? dirty : dirty.subtracted(QRegion(inner_.toAlignedRect()));
    g.save();
    if (!inner_.isEmpty()) g.setClipRegion(edge, Qt::IntersectClip);
    if (!edge.isEmpty() && !shadow_.isNull() && shadowRect_.intersects(area)) {
      g.setOpacity(0.5);
      g.drawImage(shadowRect_, shadow_);
      g.setOpacity(1);
    }
    if (!edge.isEmpty() && coloured_ && outline_.boundingRect().adjusted(-10, -10, 10, 20).intersects(area)) {
      // Moved down by at most 10, the thickness shows only within 10 below the outline: the
      // squares cover the cloth, and filling all of it under them cost as much as the squares'
      // shading.
      QRegion below;
      for (qsizetype k = 0; k < outline_.size(); ++k) {
        const QPointF from = outline_[k], to = outline_[(k + 1) % outline_.size()];
        below += QRectF(from, to).normalized().adjusted(-2, -2, 2, 12).toAlignedRect();
      }
      below &= edge;
      for (const auto& [shift, colour] : {std::pair{10.0, underside_}, std::pair{5.0, side_}}) {
        const QPolygonF moved = outline_.translated(0, shift);
        g.setRenderHint(QPainter::Antialiasing, false);  // its edge is under the stroke
        g.setPen(Qt::NoPen);
        g.setBrush(colour);
        g.save();
        g.setClipRegion(below, Qt::IntersectClip);
        g.drawPolygon(moved);
        g.restore();
        // Down the sides and along the bottom a line 7 wide with round ends and joints
        // rounds the band off (along the top the band lies under the squares). It is one
        // colour, so it is drawn as what it is made of, each piece a band and a dot at its
        // start: small shapes cost the painter a third of the long line's outline, and
        // pieces away from the area are left out.
        g.setRenderHint(QPainter::Antialiasing);
        QPolygonF sides = moved.mid(kCols - 1);
        sides << moved.front();
        for (qsizetype k = 0; k + 1 < sides.size(); ++k) {
          const QPointF from = sides[k], to = sides[k + 1], along = to - from;
          if (!edge.intersects(QRectF(from, to).normalized().adjusted(-5, -5, 5, 5).toAlignedRect())) continue;
          g.drawEllipse(from, 3.5, 3.5);
          if (k + 2 == sides.size()) g.drawEllipse(to, 3.5, 3.5);
          const double l = length(along);
          if (l <= 0) continue;
          const QPointF across = QPointF(-along.y(), along.x()) * (3.5 / l);
          g.drawPolygon(QPolygonF({from + across, to + across, to - across, from - across}));
        }
      }
    }
    g.restore();
    // The squares overlap a little, so they need no smoothing at their edges.
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(Qt::NoPen);
    const QTransform base = g.transform();
    for (int i = 0; i < kSquares && !knit_.isNull(); ++i) {
      const Quad& q = quads_[size_t(i)];
      const QRectF box = QPolygonF({q.a, q.b, q.d, q.c}).boundingRect();
      if (!dirty.intersects(box.adjusted(-4, -4, 4, 4).toAlignedRect())) continue;
      const QPointF m = (q.a + q.d) / 2;
      const QPointF a = pushed(q.a, m), b = pushed(q.b, m), c = pushed(q.c, m), d = pushed(q.d, m);
      const QPointF x = ((b - a) + (d - c)) / 2, y = ((c - a) + (d - b)) / 2;
      const QPointF o = (a + b + c + d) / 4 - (x + y) / 2;
      g.setTransform(QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y()) * base);
      const QRectF unit(0, 0, 1, 1);
      g.drawImage(unit, knit_, cells_[size_t(i)]);
      if (turned_[size_t(i)]) {
        g.setOpacity(0.86);
        g.fillRect(unit, back_);
      }
      // The glint and then the shade over it, laid as one grey: white at g and black at s over
      // a colour c give c (1 - g)(1 - s) + g (1 - s), a grey g (1 - s) / a at a = 1 - (1 - g)(1 - s).
      const double glint = glints_[size_t(i)] > 0.002 ? glints_[size_t(i)] : 0;
      const double shade = shades_[size_t(i)] > 0.002 ? std::min(shades_[size_t(i)], 1.0) : 0;
      if (const double alpha = 1 - (1 - glint) * (1 - shade); alpha > 0) {
        const double grey = glint * (1 - shade) / alpha;
        g.setOpacity(alpha);
        g.fillRect(unit, rgb(grey, grey, grey));
      }
      g.setOpacity(1);
    }
    g.setTransform(base);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(Qt::NoBrush);
    if (!edge.isEmpty() && coloured_) {
      g.setOpacity(0.6);
      g.setPen(QPen(hem_, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.drawPath(hemNear(outline_, dirty));
      g.setOpacity(1);
    }
    const QRectF fringe = (tasselsLight_.boundingRect() | tasselsDark_.boundingRect()).adjusted(-4, -4, 4, 4);
    if (!edge.isEmpty() && fringe.intersects(area) && !tasselSprites_.front().isNull()) {
      // Stroking 75 curves, their shadows and their dashed twists each frame cost more
      // than the rest of the edge: each tassel is its bitmap turned to hang as it does.
      for (const bool light : {false, true})
        for (const Tassel& t : tassels_) {
          if ((t.look >= 9) != light) continue;
          const QTransform hang(t.down.y(), -t.down.x(), t.down.x(), t.down.y(), t.base.x(), t.base.y());
          if (!dirty.intersects(hang.mapRect(kTasselBox).toAlignedRect())) continue;
          g.setTransform(hang * base);
          g.drawImage(kTasselBox, tasselSprites_[size_t(t.look)]);
        }
      g.setTransform(base);
    }
    g.restore();
  }
  if (rolling_ && !picture_.isNull() && rollRect().adjusted(-8, -4, 8, 16).intersects(area)) {
    const QRectF roll = rollRect();
    const double r = rollRadius_;
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.setPen(Qt::NoPen);
    for (int k = 1; k <= 3; ++k) {  // its soft shadow on the window below
      g.setBrush(rgb(kShadow.redF(), kShadow.greenF(), kShadow.blueF(), 0.4 / 4));
      g.drawRoundedRect(roll.translated(0, 6).adjusted(-2 * k, -k, 2 * k, 2 * k), r, r);
    }
    const double k = picture_.height() / rollSize_.height();
    const double y0 = k * std::min(shown_, rollSize_.height() - 1);
    const double h = std::max(std::min(2.8 * r * k, picture_.height() - y0), 1.0);
    g.drawImage(roll, picture_, QRectF(0, y0, picture_.width(), h).toAlignedRect());
    QLinearGradient shade(0, roll.top(), 0, roll.bottom());
    shade.setColorAt(0, rgb(0, 0, 0, 0.5));
    shade.setColorAt(0.24, rgb(0, 0, 0, 0.08));
    shade.setColorAt(0.36, rgb(1, 1, 1, 0.12));
    shade.setColorAt(0.62, rgb(0, 0, 0, 0.12));
    shade.setColorAt(1, rgb(0, 0, 0, 0.55));
    g.fillRect(roll, shade);
    for (const double x : {roll.left(), roll.right()}) {
      QPainterPath end;
      end.addEllipse(QRectF(x - 0.32 * r, roll.top(), 0.64 * r, 2 * r));
      g.setPen(Qt::NoPen);
      g.setBrush(rollEnd_);
      g.drawPath(end);
      // The rolled-up layers seen end on.
      end.moveTo(x + 0.32 * r, roll.top() + r);
      for (double a = 0; a < 14; a += 0.25) {
        const double rho = (1 - a / 14) * r;
        end.lineTo(x + std::cos(a) * rho * 0.32, roll.top() + r + std::sin(a) * rho);
      }
      g.setBrush(Qt::NoBrush);
      g.setPen(QPen(rgb(0.96, 0.93, 0.86, 0.7), 0.8));
      g.drawPath(end);
    }
  }
  g.restore();
}

}  // namespace bk
