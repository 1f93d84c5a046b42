// Pictures drawn turned.
#include <gtest/gtest.h>

#include <QPainter>

#include "UiTest.h"

namespace bk::test {
namespace {

using namespace bk::ui;

// A soft red disc at twice the point size, with (`margin`) or without a clear edge around it.
QImage disc(int margin) {
  QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(40, 40), 40 - margin);
  g.setColorAt(0, QColor(230, 60, 50));
  g.setColorAt(1, QColor(230, 60, 50, margin ? 0 : 255));
  p.fillRect(image.rect(), Qt::transparent);
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(margin, margin, 80 - 2 * margin, 80 - 2 * margin));
  p.end();
  image.setDevicePixelRatio(2);
  return image;
}

QImage drawn(const View& view, double scale) {
  Stage stage;
  stage.setRoot([view] { return view; });
  stage.rebuild();
  stage.layout({60, 60});
  QImage image(QSize(60, 60) * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  stage.draw(p, scale, false, Clock::media());
  return image;
}

// A turned picture looks as the same picture drawn antialiased, at each scale and turn, and
// is drawn without Qt's painter slicing it across the pool: one with a clear edge is drawn
// without antialiasing its edge, which changes no pixel; one without, in bands of rows
// (whose clipped edges Qt rounds a little differently).
TEST_F(UiTest, ATurnedPictureLooksAsDrawnAntialiasedAndIsNotSliced) {
  for (const int margin : {0, 6})
    for (const double scale : {1.0, 2.0})
      for (const double turn : {5.0, -5.0, 30.0}) {
        const QImage picture = disc(margin);
        const View view = Image(picture).scaleEffect(1.07).rotationEffect(turn).frame(60.0, 60.0);
        QImage shown;
        {
          PoolHeld pool;
          shown = drawn(view, scale);
          EXPECT_FALSE(pool.waitedFor()) << "margin " << margin << " scale " << scale << " turn " << turn;
        }
        QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(scale);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.translate(30, 30);
        p.rotate(turn);
        p.scale(1.07, 1.07);
        p.drawImage(QRectF(-20, -20, 40, 40), picture);
        p.end();
        const int worst = test::largestDifference(shown, expected);
        EXPECT_LE(worst, margin ? 1 : 4) << "margin " << margin << " scale " << scale << " turn " << turn;
      }
}

}  // namespace
}  // namespace bk::test
