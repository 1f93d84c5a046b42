#pragma once
// Cards drawn offscreen with the application's own pictures and fonts, from contents
// made here rather than from a store.
#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "morning/CardInfo.h"
#include "platform/ui/View.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"

namespace bk::test {

class CardTest : public VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    static const bool fonts = [] {
      Fonts::registerFonts();
      return true;
    }();
    (void)fonts;
    hidden.clear();
    ui::setPictureSource([this](const QString& name) {
      if (hidden.contains(name)) return QImage();
      const Art::Image image = Art::image(name);
      return image ? *image : QImage();
    });
  }
  void TearDown() override {
    ui::setPictureSource({});
    VirtualTimeTest::TearDown();
  }
  // A picture of one colour, `w` by `h` pixels at scale `dpr`.
  static QImage solid(QColor c, int w = 200, int h = 280, double dpr = 1) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    image.setDevicePixelRatio(dpr);
    return image;
  }
  static CardInfo card(CardDesign design = CardDesign::cottage, int photos = 0) {
    CardInfo c;
    c.kind = CardInfo::Kind::theirs(design);
    c.greeting = "Merry Christmas";
    c.message = "Wishing you a cozy, merry Christmas and a bright New Year.";
    c.signedBy = c.coverName = "The Smiths";
    c.year = 2025;
    c.tree = solid(Qt::magenta, 200, 280, 2);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < photos; ++i) c.photos.push_back(solid(colours[i % 5], 120, 100));
    return c;
  }
  static CardInfo makers(int photos = 0) {
    CardInfo c = card(CardDesign::cottage, photos);
    c.kind = CardInfo::Kind::ours();
    c.to = "The Smiths";
    c.signedBy = "Brambleknot";
    c.coverName.clear();
    return c;
  }
  // Close to a colour, channel by channel, in 0-255.
  static bool near(QColor c, QColor want, int tolerance = 40) {
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
  }
  // Rows (in the picture's points) between which anything is drawn, or none.
  static std::optional<std::pair<double, double>> drawnRows(const QImage& image) {
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 60) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    if (top < 0) return std::nullopt;
    const double s = image.devicePixelRatio();
    return std::pair{top / s, (bottom + 1) / s};
  }
  QStringList hidden;  // picture names that look missing
};

}  // namespace bk::test
