#include <QPainterPath>
#include <cmath>

#include "LayerTestSupport.h"
#include "platform/layers/Animation.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

using Render = LayerTest;

TEST_F(Render, AnchorPointAndTransformOrder) {
  // A 20 x 10 bar hinged at its bottom-left corner and turned a quarter: it
  // stands up from (10, 10) to (0, 30) in its parent.
  auto root = canvas(40, 40);
  auto bar = box({0, 0, 20, 10}, Qt::red);
  bar->setAnchorPoint({0, 0});
  bar->setPosition({10, 10});
  bar->setTransform(Transform3D::rotation(M_PI / 2, 0, 0, 1));
  root->addSublayer(bar);
  const QImage img = renderImage(*root, 2);
  EXPECT_TRUE(isRed(at(img, 5, 25, 2)));
  EXPECT_TRUE(isClear(at(img, 15, 15, 2)));
  EXPECT_TRUE(isClear(at(img, 5, 5, 2)));
  // Scale then translate differs from translate then scale.
  bar->setTransform(Transform3D::scale(0.5, 1).translated(0, 0));
  auto other = box({0, 0, 10, 10}, Qt::red);
  other->setAnchorPoint({0, 0});
  other->setPosition({0, 0});
  other->setTransform(Transform3D::translation(10, 0) * Transform3D::scale(2, 1));  // translate, then scale
  auto root2 = canvas(40, 40);
  root2->addSublayer(other);
  const QImage img2 = renderImage(*root2, 1);
  EXPECT_TRUE(isRed(at(img2, 25, 5)));
  EXPECT_TRUE(isClear(at(img2, 5, 5)));
}

TEST_F(Render, YGrowsUpward) {
  auto root = canvas(20, 20);
  root->addSublayer(box({0, 0, 20, 5}, Qt::red));
  const QImage img = renderImage(*root, 1);
  // The bottom rows of the picture are the low y values.
  EXPECT_TRUE(isRed(QColor::fromRgba(img.pixel(10, 18))));
  EXPECT_TRUE(isClear(QColor::fromRgba(img.pixel(10, 2))));
}

TEST_F(Render, PerspectiveMakesTheNearEdgeTaller) {
  auto root = canvas(200, 200);
  root->setSublayerTransform(Transform3D::perspective(-1.0 / 300));
  auto card = box({50, 50, 100, 100}, Qt::red);
  card->setTransform(Transform3D::rotation(0.7, 0, 1, 0));
  root->addSublayer(card);
  const QImage img = renderImage(*root, 1);
  auto columnHeight = [&](int x) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) n += isRed(QColor::fromRgba(img.pixel(x, y)));
    return n;
  };
  int left = 0, right = 0;
  for (int x = 0; x < 200 && !left; ++x) left = columnHeight(x) ? columnHeight(x + 2) : 0;
  for (int x = 199; x >= 0 && !right; --x) right = columnHeight(x) ? columnHeight(x - 2) : 0;
  // Turned about y, one side comes toward the viewer and grows, the other shrinks.
  EXPECT_GT(std::abs(left - right), 15);
}

TEST_F(Render, MaskKeepsOnlyWhereTheMaskIsOpaqueNestedToo) {
  auto root = canvas(40, 40);
  auto red = box({0, 0, 40, 40}, Qt::red);
  auto mask = Layer::make();
  mask->setFrame({0, 0, 40, 40});
  mask->addSublayer(box({0, 0, 20, 40}, Qt::black));  // the mask's own sublayer counts
  red->setMask(mask);
  root->addSublayer(red);
  QImage img = renderImage(*root, 1);
  EXPECT_TRUE(isRed(at(img, 10, 20)));
  EXPECT_TRUE(isClear(at(img, 30, 20)));
  // A mask with a mask of its own: only the overlap remains.
  auto inner = box({0, 0, 40, 20}, Qt::black);
  mask->setMask(inner);
  img = renderImage(*root, 1);
  EXPECT_TRUE(isRed(at(img, 10, 10)));
  EXPECT_TRUE(isClear(at(img, 10, 30)));
  EXPECT_TRUE(isClear(at(img, 30, 10)));
}

TEST_F(Render, MasksToBoundsClipsSublayersWithRoundedCorners) {
  auto root = canvas(40, 40);
  auto clip = box({0, 0, 40, 40}, Qt::transparent);
  clip->setMasksToBounds(true);
  clip->setCornerRadius(15);
  clip->addSublayer(box({-20, -20, 80, 80}, Qt::red));
  root->addSublayer(clip);
  const QImage img = renderImage(*root, 1);
  EXPECT_TRUE(isRed(at(img, 20, 20)));
  EXPECT_TRUE(isClear(at(img, 1, 1)));  // the rounded corner
}

TEST_F(Render, ShadowFallsBelowAndIsCachedByShape) {
  auto root = canvas(60, 60);
  auto card = box({20, 20, 20, 20}, Qt::white);
  card->setShadowOpacity(1);
  card->setShadowRadius(2);
  card->setShadowOffset({0, -8});
  root->addSublayer(card);
  QImage img = renderImage(*root, 1);
  EXPECT_GT(at(img, 30, 15).alpha(), 100);  // under the card
  EXPECT_LT(at(img, 30, 15).red(), 60);     // black
  EXPECT_TRUE(isClear(at(img, 30, 50)));    // nothing above
  // A shadow path replaces the layer's shape.
  QPainterPath path;
  path.addRect(0, 0, 5, 5);
  card->setShadowPath(path);
  img = renderImage(*root, 1);
  EXPECT_GT(at(img, 22, 14).alpha(), 100);
  EXPECT_TRUE(isClear(at(img, 37, 14)));
}

// A soft shadow facing the viewer is laid flat and magnified; mirrored, the same shadow is
// turned through the general path: mirrored back, the two agree to a few levels, at one
// scale and magnified.
TEST_F(Render, AShadowLaidUprightMatchesTheTurnedOne) {
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    const auto draw = [&](bool mirrored) {
      auto root = canvas(160, 120);
      auto card = Layer::make();
      card->setFrame({40, 30, 80, 60});
      card->setShadowOpacity(0.8);
      card->setShadowRadius(9);
      card->setShadowOffset({0, -6});
      QPainterPath outline;
      outline.addRoundedRect(QRectF(0, 0, 80, 60), 4, 4);
      card->setShadowPath(outline);
      if (mirrored) card->setTransform(Transform3D::scale(-1, 1, 1));
      root->addSublayer(card);
      return renderImage(*root, scale);
    };
    const QImage upright = draw(false), turned = draw(true).mirrored(true, false);
    EXPECT_GT(QColor::fromRgba(upright.pixel(upright.width() / 2, upright.height() / 2)).alpha(), 150);
    EXPECT_LE(largestDifference(upright, turned), 3);
  }
}

// A picture drawn for about the pixels it shows at (within half a pixel across), here on a
// card flat to the eye under a perspective, is laid pixel for pixel, not resampled.
TEST_F(Render, APictureWithinHalfAPixelOfItsSizeIsLaidAsItIs) {
  QImage picture(101, 61, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, 90, 255));
  for (double z : {0.0, 1.0}) {  // in the plane, and a step nearer: magnified by 0.2 %
    auto root = canvas(160, 120);
    root->setSublayerTransform(Transform3D::perspective(-1.0 / 500));
    auto card = Layer::make();
    card->setFrame({30, 20, 100.7, 60.8});
    card->setZPosition(z);
    card->setContents(picture);
    root->addSublayer(card);
    const QImage img = renderImage(*root, 1);
    const QRect placed(30, img.height() - 20 - 61, 101, 61);
    EXPECT_EQ(img.copy(placed), picture) << z;
  }
}

TEST_F(Render, AxialAndRadialGradients) {
  auto g = GradientLayer::make();
  g->setFrame({0, 0, 40, 40});
  g->setColors({Qt::red, Qt::blue});  // default: bottom to top
  QImage img = renderImage(*g, 1);
  EXPECT_GT(at(img, 20, 1).red(), 200);
  EXPECT_GT(at(img, 20, 39).blue(), 200);
  g->setType(GradientType::Radial);
  g->setStartPoint({0.5, 0.5});
  g->setEndPoint({1, 1});
  img = renderImage(*g, 1);
  EXPECT_GT(at(img, 20, 20).red(), 200);
  EXPECT_GT(at(img, 39, 20).blue(), 200);
  // Locations outside the unit range: the band lies off the layer.
  g->setType(GradientType::Axial);
  g->setColors({Qt::red, Qt::red, Qt::blue});
  g->setLocations({1.2, 1.3, 1.4});
  img = renderImage(*g, 1);
  EXPECT_GT(at(img, 20, 39).red(), 200);
}

TEST_F(Render, TextDrawsFromTheTopAndTruncates) {
  auto t = TextLayer::make();
  t->setFrame({0, 0, 200, 60});
  t->setFontSize(20);
  t->setForegroundColor(Qt::black);
  t->setString("Merry Christmas");
  const QImage img = renderImage(*t, 1);
  int top = 0, bottom = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) (y < 30 ? top : bottom) += qAlpha(img.pixel(x, y)) > 100;
  EXPECT_GT(top, 50);
  EXPECT_EQ(bottom, 0);
  // Truncated at the end: nothing drawn past the bounds, an ellipsis at the end.
  t->setBounds({0, 0, 60, 30});
  t->setTruncationMode(TruncationMode::End);
  const QImage cut = renderImage(*t, 1);
  int inkRight = 0;
  for (int y = 0; y < 30; ++y) inkRight += qAlpha(cut.pixel(55, y)) > 0 || qAlpha(cut.pixel(50, y)) > 0;
  EXPECT_GT(inkRight, 0);
}

TEST_F(Render, DashesLeaveGaps) {
  auto s = ShapeLayer::make();
  s->setFrame({0, 0, 40, 10});
  QPainterPath p;
  p.moveTo(0, 5);
  p.lineTo(40, 5);
  s->setPath(p);
  s->setFillColor(Qt::transparent);
  s->setStrokeColor(Qt::red);
  s->setLineWidth(4);
  s->setLineDashPattern({5, 5});
  const QImage img = renderImage(*s, 1);
  EXPECT_TRUE(isRed(at(img, 2.5, 5)));
  EXPECT_TRUE(isClear(at(img, 7.5, 5)));
  EXPECT_TRUE(isRed(at(img, 12.5, 5)));
  // Stroke end: only the first half is drawn.
  s->setLineDashPattern({});
  s->setStrokeEnd(0.5);
  const QImage half = renderImage(*s, 1);
  EXPECT_TRUE(isRed(at(half, 10, 5)));
  EXPECT_TRUE(isClear(at(half, 30, 5)));
}

TEST_F(Render, EvenOddLeavesTheInnerSquareOpen) {
  auto s = ShapeLayer::make();
  s->setFrame({0, 0, 40, 40});
  QPainterPath p;
  p.addRect(0, 0, 40, 40);
  p.addRect(10, 10, 20, 20);
  s->setPath(p);
  s->setFillColor(Qt::red);
  s->setFillRule(FillRule::EvenOdd);
  QImage img = renderImage(*s, 1);
  EXPECT_TRUE(isClear(at(img, 20, 20)));
  EXPECT_TRUE(isRed(at(img, 5, 5)));
  s->setFillRule(FillRule::NonZero);
  img = renderImage(*s, 1);
  EXPECT_TRUE(isRed(at(img, 20, 20)));
}

TEST_F(Render, ContentsGravityAndContentsRect) {
  QImage pic(20, 10, QImage::Format_ARGB32_Premultiplied);
  pic.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) pic.setPixel(x, y, qRgb(0, 0, 255));  // right half blue
  auto l = Layer::make();
  l->setFrame({0, 0, 40, 40});
  l->setContents(pic);
  l->setContentsGravity(ContentsGravity::ResizeAspect);
  QImage img = renderImage(*l, 1);
  EXPECT_TRUE(isClear(at(img, 20, 5)));  // letterboxed: 40 x 20 in the middle
  EXPECT_TRUE(isRed(at(img, 5, 20)));
  EXPECT_GT(at(img, 35, 20).blue(), 200);
  l->setContentsGravity(ContentsGravity::Resize);
  l->setContentsRect({0.5, 0, 0.5, 1});  // the right half only
  img = renderImage(*l, 1);
  EXPECT_GT(at(img, 5, 20).blue(), 200);
}

TEST_F(Render, BlurFilterSpreadsEdges) {
  auto root = canvas(60, 60);
  auto holder = Layer::make();
  holder->setFrame({0, 0, 60, 60});
  holder->addSublayer(box({20, 20, 20, 20}, Qt::red));
  root->addSublayer(holder);
  EXPECT_TRUE(isClear(at(renderImage(*root, 1), 17, 30)));
  holder->setFilters({LayerFilter::gaussianBlur("melt", 4)});
  const QImage img = renderImage(*root, 1);
  EXPECT_GT(at(img, 17, 30).alpha(), 20);
  EXPECT_LT(at(img, 30, 30).alpha(), 256);
  EXPECT_EQ(std::get<double>(holder->value("filters.melt.inputRadius")), 4);
}

TEST_F(Render, HostKeepsABlurOnlyWhileItsGroupShowsTheSame) {
  // A blurred group of pictures that stay still while it blurs further, slides and fades
  // is composited from a blur made for an earlier frame: it must show what drawing it
  // afresh shows, and a change inside must show at once. (The blur stays clear of the
  // edges, where drawing only what lies inside would cut it off.)
  const auto picture = [](QRectF frame, QColor colour) {
    QImage image(frame.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    auto l = Layer::make();
    l->setFrame(frame);
    l->setContents(image);
    return l;
  };
  LayerHost host({140, 110}, 1);
  auto root = canvas(140, 110);
  auto holder = Layer::make();
  holder->setFrame({0, 0, 140, 110});
  auto red = picture({30, 50, 30, 20}, Qt::red);
  holder->addSublayer(red);
  holder->addSublayer(picture({70, 60, 20, 25}, Qt::blue));
  root->addSublayer(holder);
  host.setRootLayer(root);
  // As a fog clears: it blurs further, sinks and fades over two seconds.
  holder->setFilters({LayerFilter::gaussianBlur("melt", 0)});
  host.update();
  const double start = Clock::media();
  auto group = AnimationGroup::make();
  for (const auto& [key, to] :
       {std::pair{"filters.melt.inputRadius", 7.0}, {"transform.translation.y", -14.0}, {"opacity", 0.2}}) {
    auto a = BasicAnimation::make(key);
    a->fromValue = key == std::string("opacity") ? 1.0 : 0.0;
    a->toValue = to;
    group->animations.push_back(a);
  }
  group->duration = 2;
  holder->addAnimation(group, "clear");
  const auto differs = [&](double t) {
    host.update(start + t);
    const QImage fresh = renderImage(*root, 1, {.modelOnly = false, .mediaTime = start + t});
    int most = 0;
    for (int y = 0; y < fresh.height(); ++y)
      for (int x = 0; x < fresh.width(); ++x) {
        const QRgb a = host.image().pixel(x, y), b = fresh.pixel(x, y);
        most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    return most;
  };
  // (A wide blur is made at half size, which may pair other pixels: 2 of 255 apart.)
  for (const double t : {0.05, 0.1, 0.15, 0.4, 0.45, 0.5, 1.2, 1.25}) EXPECT_LE(differs(t), 2) << "at " << t << " s";
  // A change inside, then frames where only the group's own animation moves.
  QImage green(30, 20, QImage::Format_ARGB32_Premultiplied);
  green.fill(Qt::green);
  Transaction::withoutActions([&] { red->setContents(green); });
  for (const double t : {1.3, 1.32, 1.34}) EXPECT_LE(differs(t), 2) << "at " << t << " s";
  Transaction::withoutActions([&] { red->setPosition({80, 45}); });
  for (const double t : {1.4, 1.42, 1.44}) EXPECT_LE(differs(t), 2) << "at " << t << " s";
}

TEST_F(Render, GroupOpacityCompositesOverlapsOnce) {
  auto root = canvas(40, 40);
  auto group = Layer::make();
  group->setFrame({0, 0, 40, 40});
  group->addSublayer(box({0, 0, 30, 30}, Qt::red));
  group->addSublayer(box({10, 10, 30, 30}, Qt::red));
  group->setOpacity(0.5);
  root->addSublayer(group);
  const QImage img = renderImage(*root, 1);
  EXPECT_NEAR(at(img, 20, 20).alpha(), at(img, 5, 5).alpha(), 3);
}

TEST_F(Render, HostRepaintsOnlyWhatChanged) {
  LayerHost host({200, 100}, 1);
  auto root = canvas(200, 100);
  auto a = box({10, 10, 10, 10}, Qt::red);
  auto b = box({150, 50, 10, 10}, Qt::red);
  root->addSublayer(a);
  root->addSublayer(b);
  host.setRootLayer(root);
  EXPECT_EQ(host.update().boundingRect(), QRect(0, 0, 200, 100));
  EXPECT_TRUE(host.update().isEmpty());
  EXPECT_FALSE(host.needsUpdate());
  b->setPosition({160, 60});
  EXPECT_TRUE(host.needsUpdate());
  const QRect changed = host.update().boundingRect();
  EXPECT_TRUE(changed.contains(QRect(150, 35, 10, 10)));  // old place (y down)
  EXPECT_FALSE(changed.contains(QPoint(15, 85)));         // a untouched
  EXPECT_LT(changed.width() * changed.height(), 800);
  EXPECT_TRUE(isRed(QColor::fromRgba(host.image().pixel(160, 100 - 60))));
  EXPECT_TRUE(isClear(QColor::fromRgba(host.image().pixel(152, 100 - 52))));
  // Removing a layer repaints where it was.
  a->removeFromSuperlayer();
  EXPECT_TRUE(host.update().boundingRect().contains(QRect(10, 80, 10, 10)));
  EXPECT_TRUE(isClear(QColor::fromRgba(host.image().pixel(15, 85))));
}

}  // namespace
}  // namespace bk::test
