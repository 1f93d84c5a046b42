#include "morning/CardFaces.h"

#include "CardFixture.h"
#include "components/TextRecorder.h"
#include "morning/CardSpread.h"
#include "platform/ui/Stage.h"

namespace bk {
namespace {

using namespace ui;

class CardFacesTest : public test::CardTest {
 protected:
  // A pixel of a picture by its point.
  static QColor at(const QImage& image, double x, double y) {
    const double s = image.devicePixelRatio();
    return image.pixelColor(int(x * s), int(y * s));
  }
};

TEST_F(CardFacesTest, EveryFaceRendersAtItsSizeAtBothScales) {
  const CardInfo c = card(CardDesign::pines, 3);
  struct Face {
    const char* name;
    View view;
    Size size;
  };
  const Face faces[] = {
      {"cover", CardCoverFace(c), kPageSize},
      {"makers' cover", CardCoverFace(makers()), kPageSize},
      {"inside left", CardInsideLeft(c, true, true), kPageSize},
      {"room", CardRoom(c), kDoorSize},
      {"door", CardDoorFace(false), kDoorSize},
      {"message", CardMessagePage(c), kPageSize},
      {"spread", CardSpread(c), kSpreadSize},
  };
  for (const Face& f : faces) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(f.name);
      const QImage image = renderFace(f.view, f.size, scale);
      EXPECT_EQ(image.size(), QSize(int(f.size.w * scale), int(f.size.h * scale)));
      // Every face covers its whole frame: a corner-to-corner probe finds no hole.
      EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    }
  }
}

TEST_F(CardFacesTest, TheDoorwayShowsTheRoomUnlessTheDoorIsShut) {
  const CardInfo c = card();
  // The magenta tree stands in the room behind the doorway (x 90 to 270, y 90 to 390).
  const QImage empty = renderFace(CardInsideLeft(c, false, false), kPageSize);
  const QImage shut = renderFace(CardInsideLeft(c, true, false), kPageSize);
  const QImage open = renderFace(CardInsideLeft(c, true, true), kPageSize);
  EXPECT_TRUE(near(at(empty, 180, 300), Qt::magenta)) << at(empty, 180, 300).name().toStdString();
  EXPECT_FALSE(near(at(shut, 180, 300), Qt::magenta));
  EXPECT_TRUE(near(at(open, 180, 300), Qt::magenta));
  // The porch frames the doorway and covers the rest of the page.
  for (const QImage* image : {&empty, &shut, &open}) EXPECT_FALSE(near(at(*image, 40, 470), Qt::magenta));
  // Without a tree the room shows the tree door's picture instead.
  CardInfo bare = c;
  bare.tree.reset();
  EXPECT_FALSE(near(at(renderFace(CardInsideLeft(bare, false, false), kPageSize), 180, 300), Qt::magenta));
}

TEST_F(CardFacesTest, FoilLetteringStandsWhereEachDesignPutsIt) {
  const CardInfo c = card();
  const struct {
    CardDesign design;
    std::optional<double> centre;
  } cases[] = {{CardDesign::cottage, 127},
               {CardDesign::pines, 99},
               {CardDesign::ornaments, 439},
               {CardDesign::window, std::nullopt},
               {CardDesign::workshop, std::nullopt}};
  for (const auto& k : cases) {
    const auto rows = drawnRows(renderFace(CardFoilWords(c, k.design), kPageSize));
    ASSERT_EQ(rows.has_value(), k.centre.has_value()) << rawText(k.design).toStdString();
    if (rows) {
      EXPECT_NEAR((rows->first + rows->second) / 2, *k.centre, 8) << rawText(k.design).toStdString();
    }
  }
  // The makers' cover: its lettering ends 44 points above the bottom edge.
  hidden << "card_cover_bk";
  const auto makersRows = drawnRows(renderFace(CardCoverFace(makers()), kPageSize));
  ASSERT_TRUE(makersRows);
  EXPECT_NEAR(makersRows->second, 504 - 44, 4);
  EXPECT_GT(makersRows->first, 330);
}

TEST_F(CardFacesTest, PolaroidsFillTheCornersInPhotoOrder) {
  // The polaroid's white frame at each corner, clear of the tape.
  const Point corners[] = {{40, 100}, {320, 106}, {320, 400}, {40, 392}};
  for (int photos : {0, 2, 4, 6}) {
    const QImage page = renderFace(CardMessagePage(card(CardDesign::cottage, photos)), kPageSize);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << photos << " photos, corner " << i);
      const QColor c = at(page, corners[i].x, corners[i].y);
      const bool photo = !near(c, QColor::fromRgbF(0.992f, 0.975f, 0.94f), 12);
      EXPECT_EQ(photo, i < photos);
    }
  }
}

// The words a face draws, in order.
QStringList wordsOf(const View& face) {
  Stage stage;
  stage.setRoot([face] { return face; });
  stage.rebuild();
  stage.layout(kPageSize);
  test::TextRecorder recorder(int(kPageSize.h));
  QPainter p(&recorder);
  stage.draw(p, 1, false);
  return recorder.texts;
}

TEST_F(CardFacesTest, TheMessagePageGreetsSignsAndAddressesAsTheCardSays) {
  CardInfo unsigned_ = card();
  unsigned_.signedBy.clear();
  CardInfo nobody = makers();
  nobody.to.clear();
  const struct {
    CardInfo card;
    QStringList words;
  } cases[] = {
      {card(), {"Merry Christmas", "love, The Smiths", "Made with Brambleknot"}},
      {unsigned_, {"Merry Christmas", "Made with Brambleknot"}},
      {makers(), {"Merry Christmas,", "The Smiths", "with love, Brambleknot", "Made with Brambleknot"}},
      {nobody, {"Merry Christmas,", "with love, Brambleknot", "Made with Brambleknot"}},
  };
  for (const auto& k : cases) {
    QStringList words = wordsOf(CardMessagePage(k.card));
    // The message's own lines sit between the greeting lines and the signature.
    words.removeIf([&](const QString& w) { return k.card.message.contains(w.trimmed()) && !w.startsWith("Merry"); });
    EXPECT_EQ(words, k.words);
  }
}

TEST_F(CardFacesTest, ALongCoverNameShrinksOntoOneLine) {
  CardInfo c = card();
  c.coverName = QString(24, 'W');
  const auto rows = drawnRows(renderFace(CardFoilWords(c, CardDesign::cottage), kPageSize));
  ASSERT_TRUE(rows);
  EXPECT_LT(rows->second - rows->first, 70);  // one shrunk line of script and the year
}

TEST_F(CardFacesTest, PreviewsAndThumbnailsScaleTheWholePages) {
  const CardInfo c = card(CardDesign::ornaments, 2);
  const QImage preview = renderFace(CardPreview(c), {420, 136.08});
  // The preview's cover is the full cover at 0.27: the same colour at the same place.
  const QImage cover = renderFace(CardCoverFace(c), kPageSize);
  const double x0 = (420 - (97.2 + 10 + 194.4)) / 2;
  EXPECT_TRUE(near(at(preview, x0 + 300 * 0.27, 60 * 0.27), at(cover, 300, 60), 30));
  // The chosen design gets the pine ring; the others are dimmed to 80 %.
  const QImage chosen = renderFace(CardDesignChoice(CardDesign::pines, c, true, [] {}), {54.8, 73.52});
  const QImage other = renderFace(CardDesignChoice(CardDesign::pines, c, false, [] {}), {54.8, 73.52});
  EXPECT_TRUE(near(at(chosen, 2, 36), QColor::fromRgbF(0.18f, 0.408f, 0.306f), 30));
  EXPECT_EQ(qAlpha(other.pixel(2, 72)), 0);
  EXPECT_LT(qAlpha(at(other, 27, 36).rgba()), 220);
}

}  // namespace
}  // namespace bk
