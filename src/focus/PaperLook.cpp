// What a wrap looks like: the pane's layers, their layout over a window rectangle, the
// pictures and inks of each paper, the paper of each window and the stacking test.
#include <QFont>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "focus/WrapController.h"
#include "platform/Random.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/WindowSource.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"
#include "runtime/Art.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Fonts.h"
#include "runtime/PictureLayer.h"
#include "runtime/SeeThrough.h"
#include "runtime/Shadows.h"
#include "store/AdventStore.h"

namespace bk {

namespace {

double round(double v) { return std::round(v); }  // halves away from zero

// A name with no picture empties the layer, so a pane that changes its paper can't go on showing
// the previous style's picture.
void setPicture(Layer& layer, const QString& name) {
  if (auto image = Art::picture(name))
    layer.setContents(*image);
  else
    layer.setContents(QImage());
}

void setPattern(Layer& layer, const QString& name, QSizeF tile) {
  // The layer engine keeps one scaled tile per picture and size, shared by every pane.
  if (auto image = Art::picture(name))
    layer.setBackgroundPattern(*image, tile);
  else
    layer.setBackgroundColor(Qt::transparent);
}

std::shared_ptr<GradientLayer> gradient(std::vector<QColor> colours, QPointF from, QPointF to) {
  auto g = GradientLayer::make();
  g->setColors(std::move(colours));
  g->setStartPoint(from);
  g->setEndPoint(to);
  return g;
}

QColor white(double a) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(a)); }
QColor black(double a) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(a)); }

// Mirrors about the layer's own centre: corner 0 as drawn, 1 left-right, 2 top-bottom, 3 both.
Transform3D mirror(int corner) { return Transform3D::scale(corner % 2 == 1 ? -1 : 1, corner >= 2 ? -1 : 1); }

// Gives the centre of a corner picture whose outer sides touch the sheet's edges. y grows upwards,
// so corners 0 and 1 are at the top. A 120 x 86 picture on a 900 x 600 sheet is centred at (60,
// 557) for corner 0 and at (840, 43) for corner 3.
QPointF cornerPosition(int corner, QSizeF size, double w, double h) {
  const double x = corner % 2 == 0 ? size.width() / 2 : w - size.width() / 2;
  const double y = corner < 2 ? h - size.height() / 2 : size.height() / 2;
  return {x, y};
}

void placeCorner(Layer& l, int corner, QSizeF size, double w, double h) {
  l.setTransform(Transform3D::identity());
  l.setBounds(QRectF(QPointF(0, 0), size));
  l.setPosition(cornerPosition(corner, size, w, h));
  l.setTransform(mirror(corner));
}

QFont tagFont(double size) {
  QFont f = Fonts::headingFace(size);
  f.setWeight(QFont::DemiBold);
  return f;
}

}  // namespace

// Both halves are built as full sheets, and `clip` later cuts each to its side of the vertical
// ribbon. Layers are drawn in the order they are added, so the order here is the stacking: paper,
// wrinkles, light, creases, seam, tapes, corners and last the shading of the edges.
WrapController::Half::Half()
    : slide(Layer::make()),
      clip(Layer::make()),
      content(Layer::make()),
      paper(Layer::make()),
      wrinkle(Layer::make()),
      wrinkleLarge(Layer::make()),
      light(gradient({white(0.12), Qt::transparent, black(0.14)}, {0, 1}, {1, 0})),
      seamShade(gradient({Qt::transparent, black(0.26)}, {0.5, 0}, {0.5, 1})),
      seamLight(Layer::make()) {
  slide->addSublayer(clip);
  clip->setMasksToBounds(true);
  // The clipped stack is kept as one bitmap, so sliding a half doesn't mean blending its twenty
  // layers again. `layout` sets the bitmap's scale to suit the screens.
  clip->setShouldRasterize(true);
  clip->addSublayer(content);
  for (const auto& l : {paper, wrinkle, wrinkleLarge}) content->addSublayer(l);
  light->setLocations({0, 0.5, 1});
  content->addSublayer(light);
  for (int i = 0; i < 4; ++i) {
    creases.push_back(pictureLayer(QStringLiteral("wrap_crease")));
    content->addSublayer(creases.back());
  }
  seamLight->setBackgroundColor(white(0.26));
  content->addSublayer(seamShade);
  content->addSublayer(seamLight);
  for (int i = 0; i < 2; ++i) {
    tapes.push_back(pictureLayer(QStringLiteral("wrap_tape")));
    content->addSublayer(tapes.back());
  }
  for (int i = 0; i < 4; ++i) {
    corners.push_back(pictureLayer(QStringLiteral("wrap_corner")));
    content->addSublayer(corners.back());
  }
  // Top, left, bottom, right: `layoutPaper` sets the frames by these indices. Light comes from the
  // upper left, so the first two strips are pale at their outer edge and the last two dark.
  edges = {gradient({Qt::transparent, white(0.18)}, {0.5, 0}, {0.5, 1}),
           gradient({white(0.11), Qt::transparent}, {0, 0.5}, {1, 0.5}),
           gradient({black(0.28), Qt::transparent}, {0.5, 0}, {0.5, 1}),
           gradient({Qt::transparent, black(0.2)}, {0, 0.5}, {1, 0.5})};
  for (const auto& e : edges) content->addSublayer(e);
}

WrapController::Pane::Pane()
    : root(Layer::make()),
      sheet(Layer::make()),
      bowGroup(Layer::make()),
      across(Layer::make()),
      down(Layer::make()),
      leftTail(Layer::make()),
      rightTail(Layer::make()),
      tag(Layer::make()),
      tagIcon(Layer::make()),
      tagName(TextLayer::make()),
      acrossSatin(GradientLayer::make()),
      downSatin(GradientLayer::make()),
      bow(Layer::make()),
      window() {
  Transaction::withoutActions([&] {
    panel = DecorationPanel::make(QRectF(0, 0, 200, 200), false, WindowLevel::normal);
    panel->followsWindows = true;
    panel->staysWherePut = true;
    panel->setContentLayer(root);
    SeeThrough::shared().add(root, panel);

    sheet->setMasksToBounds(true);
    sheet->setCornerRadius(10);
    root->addSublayer(sheet);
    sheet->addSublayer(left.slide);
    sheet->addSublayer(right.slide);
    for (auto [ribbon, satin] : {std::pair{across, acrossSatin}, std::pair{down, downSatin}}) {
      satin->setColors({black(0.26), white(0.26), Qt::transparent, Qt::transparent, black(0.3)});
      satin->setLocations({0, 0.3, 0.52, 0.72, 1});
      satin->setStartPoint({0.5, 1});
      satin->setEndPoint({0.5, 0});
      ribbon->addSublayer(satin);
      ribbon->setShadowColor(Qt::black);
      ribbon->setShadowOpacity(0.35);
      ribbon->setShadowRadius(4);
      ribbon->setShadowOffset({0, -3});
      keepDrawnWithShadow(*ribbon);
      sheet->addSublayer(ribbon);
    }
    for (const auto& l : {tag, leftTail, rightTail, bow}) {
      l->setContentsGravity(ContentsGravity::Resize);
      l->setShadowColor(Qt::black);
      l->setShadowOpacity(0.38);
      l->setShadowRadius(5);
      l->setShadowOffset({2, -5});
      keepDrawnWithShadow(*l);
      bowGroup->addSublayer(l);
    }
    sheet->addSublayer(bowGroup);
    tagIcon->setContentsGravity(ContentsGravity::ResizeAspect);
    tag->addSublayer(tagIcon);
    tagName->setAlignmentMode(TextAlignment::Center);
    tagName->setTruncationMode(TruncationMode::End);
    tagName->setContentsScale(2);
    tag->addSublayer(tagName);
  });
}

// Null when there is no icon or its buffer doesn't hold exactly one entry per pixel. That check
// must come first, because QImage reads width x height x 4 bytes without knowing the buffer's
// length.
QImage WrapController::windowIcon(std::uint32_t window, int pixels) {
  const auto icon = WindowSource::shared().icon(window, pixels);
  if (!icon || icon->width <= 0 || icon->height <= 0 ||
      icon->pixels.size() != std::size_t(icon->width) * std::size_t(icon->height))
    return {};
  // This image only borrows the icon's memory, so it must not be returned itself. Asked for 87
  // pixels, an icon 128 wide comes back 87 wide, while one 64 wide keeps its size.
  QImage image(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width, icon->height, icon->width * 4,
               QImage::Format_ARGB32_Premultiplied);
  // Scaled down when larger, which also copies the pixels out of `icon`.
  return icon->width > pixels ? image.scaledToWidth(pixels, Qt::SmoothTransformation) : image.copy();
}

// `bow` matters for one style: candy paper takes a candy bow over classic ribbon, while the others
// use one name for both.
QString WrapController::partner(BowStyle style, bool bow) {
  switch (style) {
    case BowStyle::classic: return QStringLiteral("snowflake");
    case BowStyle::holly: return QStringLiteral("classic");
    case BowStyle::snowflake: return QStringLiteral("holly");
    case BowStyle::candy: return bow ? QStringLiteral("candy") : QStringLiteral("classic");
    default: return QStringLiteral("blue");
  }
}

QString WrapController::tagArt(BowStyle style) {
  const QString base = QStringLiteral("winbow_tag_blank");
  return style == BowStyle::snowflake ? base : base + QLatin1Char('_') + rawText(style);
}

QColor WrapController::tagInk(BowStyle style) {
  if (style == BowStyle::snowflake) return QColor::fromRgbF(0.36f, 0.22f, 0.13f);
  if (style == BowStyle::candy) return QColor::fromRgbF(0.69f, 0.15f, 0.16f);
  return QColor::fromRgbF(0.98f, 0.94f, 0.86f);
}

// Sets the geometry from the window rectangle alone, so it can run again after a resize or a
// change of paper. The caller fills in `style`, `app` and `windowID` first. The ribbons cross at
// (kx, ky), which is (630, 360) on a 900 x 600 window, and the bow, tails and tag hang from there.
void WrapController::layout(Pane& pane, const QRectF& rect) {
  pane.window = rect;
  if (pane.panel->frame() != rect) pane.panel->setFrame(rect);
  const double w = rect.width(), h = rect.height();
  // Full size from 900 x 560 points up, then shrinking with the tighter side, but not below 0.55.
  // A 720 x 560 window gives 0.8 and so a ribbon 32 points wide.
  const double s = std::max(0.55, std::min({1.0, h / 560, w / 900}));
  Transaction::withoutActions([&] {
    pane.root->setFrame(QRectF(0, 0, w, h));
    pane.sheet->setBounds(QRectF(0, 0, w, h));
    pane.sheet->setPosition({w / 2, h / 2});
    const double kx = round(0.7 * w), ky = round(0.6 * h);
    // Kept sharp on the densest screen the window may be moved to.
    double backing = pane.panel->window().backingScale();
    for (const Screen& screen : Screens::shared().all()) backing = std::max(backing, screen.scale);
    for (const Half* half : {&pane.left, &pane.right}) {
      half->slide->setTransform(Transform3D::identity());
      half->slide->setFrame(QRectF(0, 0, w, h));
      half->clip->setRasterizationScale(backing);
    }
    // The right content is shifted back by kx, so pattern, seam and light join at the cut, which
    // the vertical ribbon covers. On a sheet 900 wide the two clips are 630 and 270 wide.
    pane.left.clip->setFrame(QRectF(0, 0, kx, h));
    pane.left.content->setFrame(QRectF(0, 0, w, h));
    layoutPaper(pane.left, {w, h}, s, pane.style);
    pane.right.clip->setFrame(QRectF(kx, 0, w - kx, h));
    pane.right.content->setFrame(QRectF(-kx, 0, w, h));
    layoutPaper(pane.right, {w, h}, s, pane.style);

    const double r = round(40 * s);
    const QString ribbon = QStringLiteral("ribbon_") + partner(pane.style, false);
    for (const auto& l : {pane.across, pane.down}) {
      l->setTransform(Transform3D::identity());
      setPattern(*l, ribbon, {2 * r, r});
    }
    pane.across->setBounds(QRectF(0, 0, w, r));
    pane.across->setPosition({w / 2, ky});
    // This ribbon is laid out lying down, h long and r high, and turned about its centre
    // afterwards, so pattern, satin and shadow need no upright version.
    pane.down->setBounds(QRectF(0, 0, h, r));
    pane.down->setPosition({kx, h / 2});
    for (const auto& l : {pane.across, pane.down}) {
      QPainterPath path;
      path.addRect(l->bounds());
      l->setShadowPath(path);
    }
    pane.down->setTransform(Transform3D::rotation(M_PI / 2, 0, 0, 1));
    pane.acrossSatin->setFrame(pane.across->bounds());
    pane.downSatin->setFrame(pane.down->bounds());

    pane.bowGroup->setTransform(Transform3D::identity());
    // The group covers the sheet but is anchored at the knot, so a scale or turn given to it
    // starts from the ribbons' crossing. The floor of 1 avoids dividing by zero on an empty
    // rectangle.
    pane.bowGroup->setAnchorPoint({kx / std::max(w, 1.0), ky / std::max(h, 1.0)});
    pane.bowGroup->setBounds(QRectF(0, 0, w, h));
    pane.bowGroup->setPosition({kx, ky});

    // The bow takes 42 percent of the shorter side, within 130 and 300 points. At 900 x 600 it is
    // 252 wide and 173.25 high, and u, about 1.33, carries that scale to the tails and the tag.
    const double b = std::clamp(0.42 * std::min(w, h), 130.0, 300.0), u = b / 190, bh = 440 * b / 640;
    const QString bowName = QStringLiteral("bow_") + partner(pane.style, true);
    setPicture(*pane.bow, bowName);
    pane.bow->setFrame(QRectF(kx - 0.5 * b, ky - 0.53 * bh, b, bh));
    const double tw = 58 * u, th = 448 * tw / 220;
    for (const auto& tail : {pane.leftTail, pane.rightTail}) {
      setPicture(*tail, bowName + QStringLiteral("_tail"));
      tail->setTransform(Transform3D::identity());
      tail->setAnchorPoint({0.5, 1});
      tail->setBounds(QRectF(0, 0, tw, th));
      tail->setPosition({kx, ky + 3 * u});
    }
    pane.leftTail->setTransform(Transform3D::rotation(-0.32, 0, 0, 1));
    pane.rightTail->setTransform(Transform3D::scale(-1, 1) * Transform3D::rotation(0.32, 0, 0, 1));

    // The tag carries the wrapped application's icon and name.
    pane.tag->setTransform(Transform3D::identity());
    pane.tag->setAnchorPoint({0.5, 1});
    setPicture(*pane.tag, tagArt(pane.style));
    pane.tagName->setForegroundColor(tagInk(pane.style));
    const double tg = 72 * u, t = tg / 70;
    pane.tag->setBounds(QRectF(0, 0, tg, 450 * tg / 210));
    pane.tagIcon->setFrame(QRectF(19 * t, 36 * t, 32 * t, 32 * t));
    const int pixels = int(std::lround(32 * t * pane.panel->window().backingScale()));
    // Layout runs again as a window is resized, so the icon is fetched only when its pixel size
    // changes. At 900 x 600 it is about 43.7 points, or 87 pixels on a screen of scale 2.
    if (pane.iconPixels != pixels) {
      pane.iconPixels = pixels;
      pane.tagIcon->setContents(windowIcon(pane.windowID, pixels));
    }
    pane.tagName->setString(pane.app);  // plain text: another program's name is never markup
    pane.tagName->setFont(tagFont(10 * t));
    pane.tagName->setFontSize(10 * t);
    pane.tagName->setFrame(QRectF(9 * t, 20 * t, 52 * t, 13 * t));
    pane.tag->setPosition({kx - 10 * u, ky});
    // Depth decides here, not the order of adding: the tag lies over the tails and the bow over
    // the tag, hiding the point where they are tied.
    pane.tag->setZPosition(1);
    pane.bow->setZPosition(2);
    pane.tag->setTransform(Transform3D::rotation(-0.46, 0, 0, 1));
  });
}

void WrapController::layoutPaper(Half& half, QSizeF size, double s, BowStyle style) {
  const double w = size.width(), h = size.height();
  const QRectF all(0, 0, w, h);
  half.paper->setFrame(all);
  setPattern(*half.paper, QStringLiteral("paper_") + rawText(style), {96, 96});
  half.wrinkle->setFrame(all);
  setPattern(*half.wrinkle, QStringLiteral("wrap_wrinkle"), {320, 320});
  half.wrinkleLarge->setFrame(all);
  // The same wrinkles at a second size hide the repeat: tiles of 320 and 560 points line up again
  // only after 2240 points.
  setPattern(*half.wrinkleLarge, QStringLiteral("wrap_wrinkle"), {560, 560});
  half.wrinkleLarge->setOpacity(0.7);
  half.light->setFrame(all);
  const QSizeF crease(std::min(0.3 * w, 200.0), std::min(0.25 * h, 110.0));
  for (int i = 0; i < 4; ++i) placeCorner(*half.creases[static_cast<size_t>(i)], i, crease, w, h);
  const double y = round(0.2 * h);
  half.seamLight->setFrame(QRectF(0, y, w, 2));
  half.seamShade->setFrame(QRectF(0, y - 10, w, 10));
  const double tapeX[2] = {0.2 * w + 28, 0.52 * w + 28}, tapeTurn[2] = {-0.05, 0.07};
  for (int i = 0; i < 2; ++i) {
    Layer& tape = *half.tapes[static_cast<size_t>(i)];
    tape.setTransform(Transform3D::identity());
    tape.setBounds(QRectF(0, 0, 56, 24));
    tape.setPosition({tapeX[i], y});
    tape.setTransform(Transform3D::rotation(tapeTurn[i], 0, 0, 1));
  }
  for (int i = 0; i < 4; ++i) placeCorner(*half.corners[static_cast<size_t>(i)], i, QSizeF(120 * s, 86 * s), w, h);
  half.edges[0]->setFrame(QRectF(0, h - 16, w, 16));
  half.edges[1]->setFrame(QRectF(0, 0, 16, h));
  half.edges[2]->setFrame(QRectF(0, 0, w, 16));
  half.edges[3]->setFrame(QRectF(w - 16, 0, 16, h));
}

// A fixed style is returned as it is. With `mix`, a window keeps the paper it was first given for
// as long as it has a pane or a trim, so repeated reads don't change it.
BowStyle WrapController::style(std::uint32_t window) {
  const BowStyle chosen = store_.wrapStyle();
  if (chosen != BowStyle::mix) return chosen;
  // Papers of windows with neither pane nor trim are released first, so they don't weigh in the
  // count below. The window asked about is spared, as it may have neither yet.
  std::erase_if(mixPapers_,
                [&](const auto& e) { return e.first != window && !panes_.count(e.first) && !trims_.count(e.first); });
  if (auto it = mixPapers_.find(window); it != mixPapers_.end()) return it->second;
  std::map<BowStyle, int> uses;
  for (const auto& [w, p] : mixPapers_) ++uses[p];
  int least = 1 << 30;
  // Looking up `uses[p]` counts a paper nobody has as 0, so it wins over used ones. With counts of
  // 2, 1 and 1, chance picks between the last two.
  for (BowStyle p : papers) least = std::min(least, uses[p]);
  std::vector<BowStyle> candidates;
  for (BowStyle p : papers)
    if (uses[p] == least) candidates.push_back(p);
  const BowStyle pick = candidates[randomIndex(candidates.size())];
  mixPapers_[window] = pick;
  return pick;
}

// `place` holds each window's index in the list, front to back, and `ours` is indexed by the same
// numbers. A panel is in place when it is ahead of its target with only our own windows between:
// panel, frost, target passes, but panel, another program's window, target doesn't. An unknown
// target gives false, as there is nothing to stack against.
bool WrapController::isOutOfPlace(const DecorationPanel& panel, std::uint32_t target,
                                  const std::map<std::uint32_t, int>& place, const std::vector<bool>& ours) {
  const auto j = place.find(target);
  if (place.empty() || j == place.end()) return false;
  const auto i = place.find(panel.windowNumber());
  if (i == place.end() || i->second >= j->second) return true;
  for (int k = i->second; k < j->second; ++k)
    if (!ours[static_cast<size_t>(k)]) return true;
  return false;
}

}  // namespace bk
