/*
 * Builds Christmas cards from an AdventStore and checks their words, names, photos and tree
 * picture. A test sets store fields, asks CardInfo::theirs for the user's card or CardInfo::ours
 * for the makers', and compares the result. The fixture backs the store with in-memory defaults
 * and points XDG_DATA_HOME at a temporary folder before photos are kept. The tree snapshot
 * outlives the card it was taken for, so it is forgotten before and after a test; otherwise one
 * test's tree could turn up in the next.
 */
#include "morning/CardInfo.h"

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/Defaults.h"
#include "store/AdventStore.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

class CardInfoTest : public test::VirtualTimeTest {
 protected:
  void SetUp() override {
    VirtualTimeTest::SetUp();
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    defaults = Defaults::inMemory();
    store = std::make_unique<AdventStore>(*defaults);
    CardInfo::forgetTree();
  }
  void TearDown() override {
    store.reset();
    CardInfo::forgetTree();
    qputenv("XDG_DATA_HOME", oldData);
    VirtualTimeTest::TearDown();
  }
  // A kept photo of one colour, on the shelf.
  PhotoItem photo(QColor colour) {
    const QString source = home.filePath(QStringLiteral("p%1.png").arg(made++));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    image.save(source);
    auto kept = PhotoShelf::keep(source);
    EXPECT_TRUE(kept);
    return *kept;
  }
  QTemporaryDir home;
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  std::unique_ptr<Defaults> defaults;
  // Declared after the defaults it is built on, so it is destroyed before them even without the
  // reset in TearDown.
  std::unique_ptr<AdventStore> store;
  int made = 0;
};

TEST_F(CardInfoTest, TheUsersCardTrimsCutsAndFallsBack) {
  struct Case {
    QString message, note, name, last, first;
    QString greeting, body, signature, cover;
  };
  const QString wish = QStringLiteral("Wishing you a cozy, merry Christmas and a bright New Year.");
  const QString forty = QString(40, 'g'), twoHundred = QString(200, 'm');
  // Eight family emoji of several code points each count as eight characters.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  // A family is three emoji of two UTF-16 units each and two joiners, 8 units in all. The 28
  // families kept in the greeting are thus 224 units long, so a cut that counted units would fail
  // here.
  const QString families = family.repeated(30);
  // Row by row: blank fields fall back, and the last name beats the first; trimming comes before
  // the cut, since cutting first would leave 26 letters g and not 28; a line break inside the
  // message stays; with no name the signature is empty and the cover shows the stock greeting, not
  // the user's "Joy"; the card's own name beats the last name and is cut at 24.
  const Case cases[] = {
      {"   ", "\n\n \t\n", "", "Smith", "Ann", "Merry Christmas", wish, "The Smiths", "The Smiths"},
      {"  " + forty, twoHundred, "  Nan  ", "", "", QString(28, 'g'), QString(110, 'm'), "Nan", "Nan"},
      {"Joy", " Hello\nthere ", "", "", " Ann ", "Joy", "Hello\nthere", "Ann", "Ann"},
      {"Joy", "", "", "", "", "Joy", wish, "", "Merry Christmas"},
      {families, "", families, "Box", "", family.repeated(28), wish, family.repeated(24), family.repeated(24)},
      {"Joy", "", QString(30, 'n'), "Box", "", "Joy", wish, QString(24, 'n'), QString(24, 'n')},
  };
  for (const Case& c : cases) {
    store->morningMessage.set(c.message);
    store->morningNote.set(c.note);
    store->morningName.set(c.name);
    store->lastName.set(c.last);
    store->yourName.set(c.first);
    const CardInfo card = CardInfo::theirs(*store);
    SCOPED_TRACE(c.message.toStdString());
    EXPECT_EQ(card.greeting, c.greeting);
    EXPECT_EQ(card.message, c.body);
    EXPECT_EQ(card.signedBy, c.signature);
    EXPECT_EQ(card.coverName, c.cover);
    EXPECT_TRUE(card.to.isEmpty());
    EXPECT_EQ(card.year, 2025);
    EXPECT_TRUE(card.kind == CardInfo::Kind::theirs(CardDesign::cottage));
  }
}

TEST_F(CardInfoTest, TheMakersCardIsAddressedToTheHousehold) {
  const CardInfo plain = CardInfo::ours(*store);
  EXPECT_TRUE(plain.kind == CardInfo::Kind::ours());
  EXPECT_EQ(plain.to, "");
  EXPECT_EQ(plain.greeting, "Merry Christmas");
  EXPECT_EQ(plain.signedBy, "Brambleknot");
  EXPECT_EQ(plain.coverName, "");
  // The names set from here on stay set, so the checks show an order of preference: last name,
  // then first name, then the card's own name. The user's signature differs, as there the card's
  // own name wins.
  store->morningName.set(QString(30, 'k'));
  EXPECT_EQ(CardInfo::ours(*store).to, QString(24, 'k'));
  store->yourName.set("Ann");
  EXPECT_EQ(CardInfo::ours(*store).to, "Ann");
  store->lastName.set("Fox");
  EXPECT_EQ(CardInfo::ours(*store).to, "The Foxes");
  store->cardDesign.set(CardDesign::pines);
  EXPECT_TRUE(CardInfo::ours(*store).kind == CardInfo::Kind::ours());
  EXPECT_FALSE(CardInfo::theirs(*store).kind == CardInfo::Kind::theirs(CardDesign::cottage));
}

TEST_F(CardInfoTest, PhotosComeFromTheShelfInOrderSkippingLostFiles) {
  Photos six;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
  for (QColor c : colours) six.push_back(photo(c));
  store->photos.set(six);
  const CardInfo ours = CardInfo::ours(*store);
  ASSERT_EQ(ours.photos.size(), 4u);
  EXPECT_GT(ours.photos[2].pixelColor(10, 10).blue(), 200);

  // Only the file goes; the store still lists the photo. Red, blue and yellow remain and cyan does
  // not move up, so the cut to four comes before lost files are skipped.
  PhotoShelf::remove(six[1].file);
  const CardInfo fewer = CardInfo::ours(*store);
  ASSERT_EQ(fewer.photos.size(), 3u);
  EXPECT_GT(fewer.photos[1].pixelColor(10, 10).blue(), 200);

  // The user's own pick, in the order picked; an id without a photo is passed over.
  store->cardPhotoIDs.set({six[4].id.toString(QUuid::WithoutBraces).toUpper(),
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                           six[0].id.toString(QUuid::WithoutBraces).toUpper()});
  store->cardPhotosPicked.set(true);
  const CardInfo theirs = CardInfo::theirs(*store);
  ASSERT_EQ(theirs.photos.size(), 2u);
  // Cyan was picked before red, though red stands first on the garland. Cyan has full green and no
  // red, so one channel tells them apart.
  EXPECT_GT(theirs.photos[0].pixelColor(10, 10).green(), 200);
  EXPECT_GT(theirs.photos[1].pixelColor(10, 10).red(), 200);
}

TEST_F(CardInfoTest, TheTreeSnapshotIsKeptForFourSeconds) {
  EXPECT_FALSE(CardInfo::theirs(*store).tree);  // no tree to ask
  int asked = 0;
  const CardInfo::TreePicture tree = [&] {
    ++asked;
    QImage tree(200, 280, QImage::Format_ARGB32_Premultiplied);
    tree.fill(QColor::fromHsv(asked * 40, 200, 200));
    return std::optional<QImage>(tree);
  };
  RunLoop::advance(5);
  const CardInfo first = CardInfo::theirs(*store, tree);
  ASSERT_TRUE(first.tree);
  // The 200 by 280 pixels are taken as two pixels a point.
  EXPECT_EQ(first.tree->deviceIndependentSize(), QSizeF(100, 140));
  RunLoop::advance(2);
  EXPECT_EQ(CardInfo::ours(*store, tree).tree->pixelColor(5, 5), first.tree->pixelColor(5, 5));
  EXPECT_EQ(asked, 1);
  // Five seconds since the snapshot was taken but three since it was last used: its age counts
  // from the taking, so using it does not prolong it.
  RunLoop::advance(3);
  EXPECT_NE(CardInfo::theirs(*store, tree).tree->pixelColor(5, 5), first.tree->pixelColor(5, 5));
  EXPECT_EQ(asked, 2);
}

TEST_F(CardInfoTest, DesignsHaveTitlesAndAnUnknownStoredDesignIsTheCottage) {
  defaults->set("cardDesign", "igloo");
  AdventStore reloaded(*defaults);
  EXPECT_EQ(reloaded.cardDesign(), CardDesign::cottage);
  EXPECT_EQ(title(CardDesign::window), "Cozy window");
  EXPECT_EQ(coverArt(CardDesign::workshop), "card_cover_workshop");
}

}  // namespace
}  // namespace bk
