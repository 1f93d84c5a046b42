#include "runtime/Art.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "TestSupport.h"
#include "runtime/Bundle.h"
#include "runtime/Fonts.h"

namespace bk {
namespace {

class ArtTest : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Art"));
    Bundle::useForTesting(dir.path());
    Art::clearCaches();
  }
  void TearDown() override {
    Art::clearCaches();
    Bundle::useForTesting({});
    VirtualTimeTest::TearDown();
  }
  void write(const QString& name, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("Art/") + name + QStringLiteral(".png"))));
  }
  QTemporaryDir dir;
};

TEST_F(ArtTest, SamePictureObjectFromOneFileRead) {
  write("o_red", 100, 50);
  EXPECT_TRUE(Art::has("o_red"));  // before ever loading
  EXPECT_EQ(Art::filesRead(), 0);
  auto a = Art::image("o_red");
  auto b = Art::image("o_red");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(Art::filesRead(), 1);
  EXPECT_EQ(Art::cost(*a), 20000);
  EXPECT_EQ(Art::cost(QImage()), 1);
  auto p = Art::picture("o_red");
  ASSERT_TRUE(p);
  EXPECT_EQ(p.get(), Art::picture("o_red").get());
  EXPECT_EQ(p->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(Art::filesRead(), 1);
}

TEST_F(ArtTest, MissingOrBrokenPictureLogsEveryTimeAndYieldsNothing) {
  QFile broken(dir.filePath("Art/broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a png");
  broken.close();
  for (const char* name : {"nothing_here", "nothing_here", "broken", "../escape"}) {
    EXPECT_FALSE(Art::image(name));
  }
  EXPECT_FALSE(Art::picture("nothing_here"));
  EXPECT_FALSE(Art::has("nothing_here"));
  const std::vector<std::string> expected = {
      "Brambleknot: missing art 'nothing_here.png'", "Brambleknot: missing art 'nothing_here.png'",
      "Brambleknot: missing art 'broken.png'", "Brambleknot: missing art '../escape.png'",
      "Brambleknot: missing art 'nothing_here.png'"};
  EXPECT_EQ(logLines, expected);
}

TEST_F(ArtTest, CacheKeepsItsLimitByPixelCostAndLiveImagesAreNotReadTwice) {
  // Four pictures fill the cache: the fifth pushes the first out.
  const int side = int(std::sqrt(double(Art::kCacheLimit / 16)));
  for (int i = 0; i < 5; ++i) write(QString("big%1").arg(i), side, side);
  auto first = Art::image("big0");
  for (int i = 1; i < 5; ++i) Art::image(QString("big%1").arg(i));
  EXPECT_EQ(Art::cachedCost(), Art::kCacheLimit);
  EXPECT_EQ(Art::filesRead(), 5);
  // Still shown somewhere: found again without reading the file.
  EXPECT_EQ(Art::image("big0").get(), first.get());
  EXPECT_EQ(Art::filesRead(), 5);
  // Dropped and pushed out: read again.
  Art::image("big0");
  Art::image("big1");
  EXPECT_EQ(Art::filesRead(), 6);
}

TEST_F(ArtTest, PictureReadForItselfKeepsNoStraightCopyAndStaysFoundWhileShown) {
  write("o_red", 100, 50);
  write("big", 1024, 4096);  // a whole cache's worth: pushes everything else out
  auto p = Art::picture("o_red");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(p->size(), QSize(100, 50));
  EXPECT_EQ(Art::cachedCost(), 0);
  Art::picture("big");
  EXPECT_EQ(Art::picture("o_red").get(), p.get());
  EXPECT_EQ(Art::filesRead(), 2);
  // The straight image, asked for later, is read on its own.
  auto s = Art::image("o_red");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->format(), QImage::Format_ARGB32);
  EXPECT_EQ(Art::filesRead(), 3);
}

TEST_F(ArtTest, PictureAtItsDrawnSizeIsHeldReducedAndAloneOnce) {
  write("o_red", 400, 200);
  auto small = Art::picture("o_red", QSizeF(100, 100));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), QSize(100, 50));                     // its aspect kept
  EXPECT_EQ(small->deviceIndependentSize(), QSizeF(400, 200));  // the same picture in points
  EXPECT_EQ(small->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(small->pixelColor(50, 25), QColor(Qt::red));
  EXPECT_EQ(Art::picture("o_red", QSizeF(100, 100)).get(), small.get());
  EXPECT_EQ(Art::filesRead(), 1);
  // The full-size file was not kept beside it: asked for whole, it is read again.
  auto full = Art::picture("o_red");
  EXPECT_EQ(full->size(), QSize(400, 200));
  EXPECT_EQ(Art::filesRead(), 2);
  // Drawn at least as large as the file, or at no size: the whole picture, shared.
  for (QSizeF drawn : {QSizeF(400, 200), QSizeF(800, 800), QSizeF(), QSizeF(0, 50)})
    EXPECT_EQ(Art::picture("o_red", drawn).get(), full.get());
  EXPECT_EQ(Art::filesRead(), 2);
  EXPECT_FALSE(Art::picture("nothing_here", QSizeF(10, 10)));
}

TEST_F(ArtTest, SizeComesFromTheFileWithoutDecodingIt) {
  write("o_red", 400, 200);
  EXPECT_EQ(Art::size("o_red"), QSizeF(400, 200));
  EXPECT_EQ(Art::size("o_red"), QSizeF(400, 200));
  EXPECT_EQ(Art::filesRead(), 0);
  EXPECT_EQ(Art::size("nothing_here"), std::nullopt);
  QFile broken(dir.filePath("Art/broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a png");
  broken.close();
  EXPECT_EQ(Art::size("broken"), std::nullopt);
}

TEST_F(ArtTest, PictureStretchedWhenDrawnIsHeldAtTheDrawnPixelsBothWays) {
  write("o_red", 400, 200);
  const auto stretched = [](QSizeF drawn) { return Art::picture("o_red", drawn, Qt::IgnoreAspectRatio); };
  EXPECT_EQ(stretched(QSizeF(100, 100))->size(), QSize(100, 100));
  EXPECT_EQ(stretched(QSizeF(100, 100)).get(), stretched(QSizeF(100, 100)).get());
  EXPECT_EQ(Art::picture("o_red", QSizeF(100, 100))->size(), QSize(100, 50));  // a fitted one beside it
  // Never made larger than the file: wider than it, only its height is reduced.
  EXPECT_EQ(stretched(QSizeF(800, 100))->size(), QSize(400, 100));
  EXPECT_EQ(stretched(QSizeF(800, 300))->size(), QSize(400, 200));
}

// A square mostly clear is held cut to where it draws, at its drawn size: laid back at its
// share of the square it gives the whole again, pixel for pixel; the whole is not kept.
TEST_F(ArtTest, DrawnPartHoldsOnlyWhereThePictureDrawsAndGivesTheWholeBack) {
  QImage art(400, 400, QImage::Format_ARGB32);
  art.fill(Qt::transparent);
  {
    QPainter g(&art);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(150, 90, 40));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(101.5, 60, 120, 90));  // soft edges
    g.fillRect(QRect(300, 300, 40, 20), QColor(20, 200, 90, 128));
  }
  ASSERT_TRUE(art.save(dir.filePath("Art/o_square.png")));
  const QImage whole = *Art::picture("o_square", QSizeF(200, 200));
  Art::clearCaches();
  // The box of pixels not wholly clear within `inside`, found the plain way.
  const auto painted = [&](const QRect& inside) {
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qAlpha(whole.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRectF withins[] = {QRectF(0, 0, 1, 1), QRectF(0, 0.5, 1, 0.5), QRectF(0.6, 0, 0.4, 0.4)};
  const std::vector<Art::Part> parts = Art::drawnParts("o_square", QSizeF(200, 200), withins);
  ASSERT_EQ(parts.size(), 3u);
  for (size_t i = 0; i < parts.size(); ++i) {
    const QRectF within = withins[i];
    const Art::Part& part = parts[i];
    ASSERT_TRUE(part.image);
    const QRect inside =
        QRectF(within.x() * 200, (1 - within.y() - within.height()) * 200, within.width() * 200, within.height() * 200)
            .toAlignedRect();
    const QRect holds = QRectF(part.share.x() * 200, (1 - part.share.y() - part.share.height()) * 200,
                               part.share.width() * 200, part.share.height() * 200)
                            .toRect();
    EXPECT_EQ(holds.size(), part.image->size());
    EXPECT_EQ(holds, painted(inside).adjusted(-2, -2, 2, 2) & inside) << within.y();
    // Laid back where it was cut from, within `within` it is the whole.
    QImage back(200, 200, QImage::Format_ARGB32_Premultiplied);
    back.fill(Qt::transparent);
    QPainter(&back).drawImage(holds, *part.image, part.image->rect());
    EXPECT_EQ(back.copy(inside), whole.copy(inside)) << within.y();
    EXPECT_EQ(Art::drawnPart("o_square", QSizeF(200, 200), within).image.get(), part.image.get());
  }
  EXPECT_EQ(Art::filesRead(), 1);
  // Only the parts are held: the whole at that size is made again when asked for.
  Art::picture("o_square", QSizeF(200, 200));
  EXPECT_EQ(Art::filesRead(), 2);
  EXPECT_FALSE(Art::drawnPart("nothing_here", QSizeF(10, 10)).image);
}

TEST(BundleTest, BuildPlacesThePicturesAtOneAndTwoTimes) {
  const Bundle& b = Bundle::appResources();
  const QString one = b.resource("appicon", "png", "Art");
  const QString two = b.resource("appicon@2x", "png", "Art");
  ASSERT_FALSE(one.isEmpty());
  ASSERT_FALSE(two.isEmpty());
  EXPECT_EQ(QImage(one).size(), QSize(512, 512));
  EXPECT_EQ(QImage(two).size(), QSize(1024, 1024));
  EXPECT_FALSE(b.resource("Fonts", {}, {}).isEmpty());
}

TEST(BundleTest, GarlandLightHasALitCoreInASoftGlow) {
  // Its gradients must fill: drawn from the stroke alone it shows as a hollow ring.
  const Bundle& b = Bundle::appResources();
  for (const char* name : {"garland_light", "garland_light@2x"}) {
    SCOPED_TRACE(name);
    const QImage light = QImage(b.resource(name, "png", "Art")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(light.isNull());
    const int c = light.width() / 2;
    const QRgb core = light.pixel(c, c);
    EXPECT_GE(qAlpha(core), 250);
    EXPECT_GE(qRed(core), 240);
    EXPECT_GE(qGreen(core), 200);
    // The glow: half-way out it is still there, softer than the core.
    const QRgb glow = light.pixel(c, c + light.width() * 3 / 10);
    EXPECT_GT(qAlpha(glow), 20);
    EXPECT_LT(qAlpha(glow), qAlpha(core));
  }
}

TEST(BundleDeathTest, MissingResourceFolderStopsTheProgramWithItsMessage) {
  EXPECT_EXIT(Bundle::firstOf({"/nonexistent/BrambleknotChristmas_BrambleknotChristmas.bundle"}),
              ::testing::ExitedWithCode(EXIT_FAILURE),
              "Brambleknot: unable to find bundle named BrambleknotChristmas_BrambleknotChristmas");
}

class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "runtime_tests";
    static char* argv[] = {name, nullptr};
    if (!qGuiApp) app = new QGuiApplication(argc, argv);
  }
  // Registered fonts stay with the process: each test starts from none.
  void SetUp() override { QFontDatabase::removeAllApplicationFonts(); }
  void TearDown() override {
    QFontDatabase::removeAllApplicationFonts();
    Bundle::useForTesting({});
  }
  static inline QGuiApplication* app = nullptr;
};

TEST_F(FontsTest, MissingFontsFallBackToSystemFaces) {
  QTemporaryDir empty;
  Bundle::useForTesting(empty.path());
  Fonts::registerFonts();
  const double size = 20;
  const ui::Font text = Fonts::text(size, Fonts::TextWeight::regular);
  EXPECT_TRUE(text.family.isEmpty());
  EXPECT_EQ(text.design, ui::Font::Design::rounded);
  EXPECT_EQ(text.weight, ui::Weight::medium);
  const ui::Font heading = Fonts::heading(size);
  EXPECT_TRUE(heading.family.isEmpty());
  EXPECT_EQ(heading.weight, ui::Weight::semibold);
  EXPECT_EQ(heading.design, ui::Font::Design::rounded);
  EXPECT_NE(QFontInfo(Fonts::headingFace(size)).family(), "Fredoka");
  const QFont script = Fonts::script(size);
  EXPECT_NE(QFontInfo(script).family(), "Great Vibes");
  EXPECT_DOUBLE_EQ(script.pointSizeF(), 0.75 * size * 0.75);
  EXPECT_EQ(script.weight(), QFont::Bold);
}

TEST_F(FontsTest, RegisteredFontsResolveToTheirFamiliesAndWeights) {
  Fonts::registerFonts();
  const ui::Font text = Fonts::text(14, Fonts::TextWeight::semibold);
  EXPECT_EQ(text.family, "Nunito");
  EXPECT_EQ(text.weight, ui::Weight::semibold);
  EXPECT_EQ(text.size, 14);
  EXPECT_EQ(Fonts::text(14, Fonts::TextWeight::bold).weight, ui::Weight::bold);
  EXPECT_EQ(Fonts::heading(22).family, "Fredoka");
  const QFont face = Fonts::headingFace(22);
  EXPECT_EQ(QFontInfo(face).family(), "Fredoka");
  EXPECT_EQ(QFontInfo(face).weight(), QFont::DemiBold);
  const QFont script = Fonts::script(30);
  EXPECT_EQ(QFontInfo(script).family(), "Great Vibes");
  EXPECT_DOUBLE_EQ(script.pointSizeF(), 30 * 0.75);
}

}  // namespace
}  // namespace bk
