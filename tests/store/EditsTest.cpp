#include <sys/resource.h>
#include <sys/stat.h>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>

#include "StoreTest.h"
#include "store/Json.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

// A store whose data folder lives in a temporary home.
class EditsTest : public test::StoreTest {
 protected:
  QTemporaryDir home;
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  void SetUp() override {
    StoreTest::SetUp();
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", oldData);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
    StoreTest::TearDown();
  }
  QString picture(int w, int h) {
    const QString path = home.filePath(QString("p%1x%2.png").arg(w).arg(h));
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.save(path);
    return path;
  }
  QStringList photoFiles() { return QDir(*PhotoShelf::folder()).entryList(QDir::Files); }
};

TEST_F(EditsTest, PhotosAreReducedAndShapedByTheirProportions) {
  const auto wide = PhotoShelf::keep(picture(4000, 3000));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->shape, PhotoShape::wide);
  EXPECT_TRUE(PhotoShelf::isPhotoName(wide->file));
  const QImage kept(QDir(*PhotoShelf::folder()).filePath(wide->file));
  EXPECT_EQ(kept.size(), QSize(900, 675));
  EXPECT_EQ(kept.pixelColor(10, 10).lightness(), 255);  // transparent parts come out white
  EXPECT_EQ(PhotoShelf::keep(picture(870, 1000))->shape, PhotoShape::square);
  EXPECT_EQ(PhotoShelf::keep(picture(869, 1000))->shape, PhotoShape::tall);
  EXPECT_EQ(QImage(QDir(*PhotoShelf::folder()).filePath(PhotoShelf::keep(picture(9000, 4))->file)).size(),
            QSize(900, 1));
  QFile text(home.filePath("note.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  EXPECT_FALSE(PhotoShelf::keep(text.fileName()));
}

// PNG optimisers write two-colour pictures with a 1-bit palette: each keeps its own
// colours, reduced or not (a transparent one comes out white).
TEST_F(EditsTest, TwoColourPicturesKeepTheirColours) {
  const QColor red(220, 20, 20), blue(20, 20, 220), white(255, 255, 255);
  struct Case {
    QSize size;
    QRgb left, right;
    QSize kept;
    QColor keptLeft, keptRight;
  };
  const std::vector<Case> cases{
      {{2000, 1500}, red.rgb(), blue.rgb(), {900, 675}, red, blue},
      {{2000, 1500}, red.rgb(), qRgba(0, 0, 0, 0), {900, 675}, red, white},
      {{9000, 4}, red.rgb(), red.rgb(), {900, 1}, red, red},
      {{9000, 40}, blue.rgb(), blue.rgb(), {900, 4}, blue, blue},
      {{60, 40}, red.rgb(), blue.rgb(), {60, 40}, red, blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
    QImage mono(c.size, QImage::Format_Mono);
    mono.setColorTable({c.left, c.right});
    for (int y = 0; y < c.size.height(); ++y)
      for (int x = 0; x < c.size.width(); ++x) mono.setPixel(x, y, x < c.size.width() / 2 ? 0 : 1);
    const QString path = home.filePath("mono.png");
    ASSERT_TRUE(mono.save(path));
    ASSERT_EQ(QImageReader(path).imageFormat(), QImage::Format_Mono);  // written with its 1-bit palette
    const auto item = PhotoShelf::keep(path);
    ASSERT_TRUE(item);
    const QImage kept(QDir(*PhotoShelf::folder()).filePath(item->file));
    ASSERT_EQ(kept.size(), c.kept);
    const int y = c.kept.height() / 2;
    for (const auto& [x, want] :
         {std::pair{c.kept.width() / 8, c.keptLeft}, std::pair{c.kept.width() * 7 / 8, c.keptRight}}) {
      const QColor got = kept.pixelColor(x, y);
      EXPECT_LE(
          std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) + std::abs(got.blue() - want.blue()),
          30)
          << x << ": " << got.name().toStdString() << " for " << want.name().toStdString();
    }
  }
}

// A photo whose orientation tag (EXIF 6, as a phone held upright writes it) turns it a
// quarter clockwise: 400 by 200 as stored, red on the left.
QString taggedPortrait(const QString& path) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  QBuffer jpeg;
  jpeg.open(QIODevice::WriteOnly);
  image.save(&jpeg, "JPEG", 90);
  // APP1 "Exif", a little-endian TIFF header and one entry: orientation (0x0112), SHORT, 6.
  const QByteArray exif = QByteArray::fromHex(
      "FFE10022"
      "457869660000"
      "49492A0008000000"
      "0100"
      "120103000100000006000000"
      "00000000");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray(jpeg.data()).insert(2, exif));
  return path;
}

TEST_F(EditsTest, PhotosAreKeptUprightWholeAndThroughLinks) {
  QImageReader stored(taggedPortrait(home.filePath("portrait.jpg")));
  stored.setAutoTransform(false);
  ASSERT_EQ(stored.size(), QSize(400, 200));
  ASSERT_EQ(stored.transformation(), QImageIOHandler::TransformationRotate90);
  const auto portrait = PhotoShelf::keep(home.filePath("portrait.jpg"));
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->shape, PhotoShape::tall);
  const QImage upright(QDir(*PhotoShelf::folder()).filePath(portrait->file));
  ASSERT_EQ(upright.size(), QSize(200, 400));
  EXPECT_GT(upright.pixelColor(100, 50).red(), 200);  // turned clockwise: the left half is on top
  EXPECT_GT(upright.pixelColor(100, 350).blue(), 200);

  // A large photo decodes straight at the kept size.
  {
    QImage big(6000, 4000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    ASSERT_TRUE(big.save(home.filePath("big.jpg"), "JPEG", 90));
  }
  const auto big = PhotoShelf::keep(home.filePath("big.jpg"));
  ASSERT_TRUE(big);
  EXPECT_EQ(QImage(QDir(*PhotoShelf::folder()).filePath(big->file)).size(), QSize(900, 600));
  // Shown small, it is decoded just large enough to cover the place, never larger than kept;
  // once the whole one is cached, that is shared.
  EXPECT_EQ(PhotoShelf::picture(big->file, QSize(200, 200))->size(), QSize(300, 200));
  EXPECT_EQ(PhotoShelf::picture(big->file, QSize(120, 300))->size(), QSize(450, 300));
  EXPECT_EQ(PhotoShelf::picture(big->file, QSize(2000, 2000))->size(), QSize(900, 600));
  EXPECT_EQ(PhotoShelf::picture(portrait->file, QSize(100, 100))->size(), QSize(100, 200));
  const QImage whole = *PhotoShelf::picture(big->file);
  EXPECT_EQ(PhotoShelf::picture(big->file, QSize(200, 200))->cacheKey(), whole.cacheKey());

  // A picture cut short gives nothing rather than a grey slab.
  QImage noise(600, 400, QImage::Format_RGB32);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
  const QString cut = home.filePath("cut.jpg");
  ASSERT_TRUE(noise.save(cut, "JPEG", 90));
  QFile(cut).resize(QFileInfo(cut).size() * 6 / 10);
  const int keptBefore = photoFiles().size();
  EXPECT_FALSE(PhotoShelf::keep(cut));
  EXPECT_EQ(photoFiles().size(), keptBefore);

  // A link chosen in the dialog is kept as its target, when that is a picture file.
  ASSERT_TRUE(QFile::link(picture(300, 200), home.filePath("link.png")));
  EXPECT_EQ(PhotoShelf::keep(home.filePath("link.png"))->shape, PhotoShape::wide);
  ASSERT_EQ(::mkfifo(home.filePath("pipe.png").toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(home.filePath("pipe.png"), home.filePath("to-pipe.png")));
  ASSERT_TRUE(QFile::link("loop.png", home.filePath("loop.png")));
  for (const char* name : {"pipe.png", "to-pipe.png", "loop.png"})
    EXPECT_FALSE(PhotoShelf::keep(home.filePath(name))) << name;
}

// Anything but a regular file named like a kept photo is never opened: a pipe would hang
// every launch. A kept photo cut short shows as missing.
TEST_F(EditsTest, OnlyRegularFilesAreReadAsKeptPhotos) {
  const QDir folder(*PhotoShelf::folder());
  const QString pipe = "6F9619FF-8B86-D011-B42D-00C04FC96401.jpg", dir = "6F9619FF-8B86-D011-B42D-00C04FC96402.jpg",
                link = "6F9619FF-8B86-D011-B42D-00C04FC96403.jpg", cut = "6F9619FF-8B86-D011-B42D-00C04FC96404.jpg";
  ASSERT_EQ(::mkfifo(folder.filePath(pipe).toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(folder.mkdir(dir));
  const auto kept = PhotoShelf::keep(picture(300, 200));
  ASSERT_TRUE(kept);
  ASSERT_TRUE(QFile::link(folder.filePath(kept->file), folder.filePath(link)));
  ASSERT_TRUE(QFile::copy(folder.filePath(kept->file), folder.filePath(cut)));
  QFile(folder.filePath(cut)).resize(QFileInfo(folder.filePath(cut)).size() / 2);
  for (const QString& name : {pipe, dir, link, cut}) EXPECT_FALSE(PhotoShelf::picture(name)) << name.toStdString();
  EXPECT_EQ(PhotoShelf::picture(kept->file)->size(), QSize(300, 200));
}

TEST_F(EditsTest, AtMostEightPhotosAndRemovalDeletesTheFile) {
  auto& s = load();
  QStringList six, five;
  for (int i = 0; i < 6; ++i) six << picture(100 + i, 100);
  for (int i = 0; i < 5; ++i) five << picture(200 + i, 100);
  s.addPhotos(six);
  s.addPhotos(five);
  EXPECT_EQ(s.photos().size(), 8u);
  EXPECT_EQ(photoFiles().size(), 8);
  int& changes = countChanges();
  s.addPhotos({home.filePath("missing.png")});
  EXPECT_EQ(changes, 0);

  const PhotoItem first = s.photos()[0];
  s.removePhoto(first.id);
  s.removePhoto(first.id);
  EXPECT_EQ(s.photos().size(), 7u);
  EXPECT_EQ(photoFiles().size(), 7);
  EXPECT_FALSE(photoFiles().contains(first.file));
}

// A record stored twice gets an id of its own at load but still names the same file:
// taking either down must leave the picture the other shows.
TEST_F(EditsTest, APhotoFileNamedTwiceGoesWithItsLastRecord) {
  const auto kept = PhotoShelf::keep(picture(60, 40));
  ASSERT_TRUE(kept);
  const QByteArray record = json::encodeList(std::vector<PhotoItem>{*kept})->mid(1).chopped(1);
  defaults->set("photos", json(("[" + record + "," + record + "]").constData()));
  auto& s = load();
  ASSERT_EQ(s.photos().size(), 2u);
  ASSERT_NE(s.photos()[0].id, s.photos()[1].id);
  const QUuid second = s.photos()[1].id;
  s.removePhoto(s.photos()[0].id);
  EXPECT_TRUE(photoFiles().contains(kept->file));
  EXPECT_TRUE(PhotoShelf::picture(kept->file));
  s.removePhoto(second);
  EXPECT_TRUE(s.photos().empty());
  EXPECT_FALSE(photoFiles().contains(kept->file));
}

// A drop of thousands of files opens only those it reads: were every source opened
// first, the file handles would run out before the first photo could be written.
TEST_F(EditsTest, AHugeDropOpensOnlyTheFilesItReads) {
  auto& s = load();
  const QString text = home.filePath("notes.txt");
  QFile(text).open(QIODevice::WriteOnly);
  QStringList many{text};  // opened up front, but no picture: a later file takes its place
  QStringList nine;
  for (int i = 0; i < 9; ++i) nine << picture(120 + i, 80);
  for (int i = 0; i < 3000; ++i) many << nine[i % 9];
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  s.addPhotos(many);
  ::setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_EQ(s.photos().size(), 8u);
  EXPECT_EQ(photoFiles().size(), 8);
  EXPECT_EQ(s.photos()[7].shape, PhotoShape::wide);
}

// The base-directory rules ignore a relative path: it would put the files under
// whichever folder the application was started in.
TEST_F(EditsTest, RelativeBaseFoldersAreIgnored) {
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", "config");
  qputenv("XDG_DATA_HOME", "data");
  EXPECT_EQ(Defaults::standardPath(), home.filePath(".config/BrambleknotChristmas/defaults.json"));
  EXPECT_EQ(AdventStore::dataFolder(), home.filePath(".local/share/BrambleknotChristmas"));
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  EXPECT_EQ(AdventStore::dataFolder(), home.filePath("data/BrambleknotChristmas"));
  qputenv("HOME", oldHome);
}

TEST_F(EditsTest, OnlyBarePhotoNamesAreEverTouched) {
  const QString outside = home.filePath("data/BrambleknotChristmas/keep.jpg");
  QDir().mkpath(QFileInfo(outside).absolutePath());
  QFile(outside).open(QIODevice::WriteOnly);
  const QString bare = "6F9619FF-8B86-D011-B42D-00C04FC964FF.jpg";
  QFile(QDir(*PhotoShelf::folder()).filePath(bare + "\n")).open(QIODevice::WriteOnly);
  for (const QString& name : {QString("../keep.jpg"), QString("/etc/passwd"), QString(),
                              QString("6F9619FF-8B86-D011-B42D-00C04FC964FF.png"), bare + "\n", "\n" + bare}) {
    EXPECT_FALSE(PhotoShelf::isPhotoName(name)) << name.toStdString();
    PhotoShelf::remove(name);
    EXPECT_FALSE(PhotoShelf::picture(name));
  }
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(QFile::exists(QDir(*PhotoShelf::folder()).filePath(bare + "\n")));
  EXPECT_EQ(logLines.size(), 12u);
}

TEST_F(EditsTest, TimersExcludeEachOther) {
  auto& s = load();
  s.startWrapTimer();
  EXPECT_EQ(s.wrapEnd(), Clock::now() + 25 * 60);
  s.startFocus();
  EXPECT_FALSE(s.wrapEnd());
  EXPECT_EQ(s.focusEnd(), Clock::now() + 25 * 60);
  s.focusMinutes.set(0);
  s.startWrapTimer();
  const auto wrap = s.wrapEnd();
  int& changes = countChanges();
  s.startFocus();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(s.wrapEnd(), wrap);
}

TEST_F(EditsTest, RebuildingTheSnowman) {
  defaults->set("opened", DefaultsArray{1, 13});
  auto& s = load();
  const Snowman before = s.snowman();
  s.buildSnowman();
  EXPECT_EQ(s.snowmanBuilds(), 1);
  EXPECT_EQ(s.snowman(), before);
  s.toggle(Day::snowman);
  s.buildSnowman();
  EXPECT_EQ(s.snowmanBuilds(), 1);
  EXPECT_NE(s.snowman(), before);
  EXPECT_TRUE(s.snowman().isFinished());
}

TEST_F(EditsTest, StartingOverLeavesNothingBehind) {
  const QString path = home.filePath("config/BrambleknotChristmas/defaults.json");
  {
    auto file = Defaults::atPath(path);
    AdventStore s(*file);
    s.addPhotos({picture(50, 50)});
    file->flush();
  }
  // The card picture "Share…" leaves in the cache folder shows the user's name and photos.
  const QString shared = home.filePath("cache/BrambleknotChristmas/Share/Our Christmas card 2025.png");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).absolutePath()));
  ASSERT_TRUE(QFile(shared).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::exists(path));
  ASSERT_TRUE(QDir(home.filePath("data/BrambleknotChristmas")).exists());
  {
    auto file = Defaults::atPath(path);
    AdventStore::eraseEverything(*file);
  }  // and nothing written back as the settings close
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QDir(home.filePath("data/BrambleknotChristmas")).exists());
  EXPECT_FALSE(QDir(home.filePath("cache/BrambleknotChristmas")).exists());
}

// The user keeps the data or cache folder elsewhere through a link: the link goes, and
// what it leads to is not ours to empty.
TEST_F(EditsTest, StartingOverRemovesALinkedFolderAsALink) {
  const QString elsewhere = home.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere + "/Photos"));
  ASSERT_TRUE(QFile(elsewhere + "/Photos/mine.jpg").open(QIODevice::WriteOnly));
  for (const char* base : {"data", "cache"}) {
    ASSERT_TRUE(QDir().mkpath(home.filePath(base)));
    ASSERT_TRUE(QFile::link(elsewhere, home.filePath(base) + "/BrambleknotChristmas"));
  }
  AdventStore::eraseEverything(*defaults);
  for (const char* base : {"data", "cache"}) {
    EXPECT_FALSE(QFileInfo(home.filePath(base) + "/BrambleknotChristmas").isSymLink()) << base;
    EXPECT_TRUE(QDir(home.filePath(base)).exists()) << base;
  }
  EXPECT_TRUE(QFile::exists(elsewhere + "/Photos/mine.jpg"));
}

// A feed that answers when the test says so.
class FakeFeed : public VersionFeed {
 public:
  void latest(std::function<void(std::optional<FeedAnswer>)> done) override {
    ++requests;
    pending = std::move(done);
  }
  void answer(std::optional<FeedAnswer> a) { std::exchange(pending, nullptr)(std::move(a)); }
  int requests = 0;
  std::function<void(std::optional<FeedAnswer>)> pending;
};

TEST_F(EditsTest, BackgroundChecksAreThrottledAndOnlyManualOnesFail) {
  auto& s = load();
  auto feed = std::make_shared<FakeFeed>();
  s.setVersionFeed(feed);
  s.checkForUpdate(false);
  feed->answer(std::nullopt);
  EXPECT_FALSE(s.updateCheckFailed());
  RunLoop::advance(60);
  int& changes = countChanges();
  s.checkForUpdate(false);
  EXPECT_EQ(feed->requests, 1);
  EXPECT_EQ(changes, 0);
  RunLoop::advance(21600 - 61);
  s.checkForUpdate(false);
  EXPECT_EQ(feed->requests, 1);
  RunLoop::advance(1);  // exactly six hours after the first
  s.checkForUpdate(false);
  EXPECT_EQ(feed->requests, 2);
  feed->answer(FeedAnswer{Updates::current(), Updates::downloadURL()});
  EXPECT_TRUE(s.upToDate());

  s.checkForUpdate(true);  // never throttled
  EXPECT_EQ(feed->requests, 3);
  EXPECT_TRUE(s.checkingUpdate());
  s.checkForUpdate(true);  // one at a time
  EXPECT_EQ(feed->requests, 3);
  feed->answer(std::nullopt);
  EXPECT_FALSE(s.checkingUpdate());
  EXPECT_TRUE(s.updateCheckFailed());

  s.checkForUpdate(true);
  feed->answer(FeedAnswer{"99.0", "https://example.org/get"});
  EXPECT_EQ(s.newVersion(), "99.0");
  EXPECT_EQ(s.newVersionURL, "https://example.org/get");
  EXPECT_TRUE(s.upToDate());
}

TEST(Updates, VersionsAndTheFeed) {
  EXPECT_TRUE(Updates::isNewer("1.10", "1.9"));
  EXPECT_FALSE(Updates::isNewer("2.0", "2"));
  EXPECT_FALSE(Updates::isNewer("2", "2.0"));
  EXPECT_TRUE(Updates::isNewer("1.2.1", "1.2"));
  EXPECT_TRUE(Updates::isNewer("v2.1", "2.0"));
  EXPECT_TRUE(Updates::isNewer("1.2b3", "1.2.9"));
  EXPECT_FALSE(Updates::isNewer("", "0"));
  const FeedAnswer plain{"2.0", Updates::downloadURL()};
  EXPECT_EQ(Updates::parse(R"({"version":"2.0"})"), plain);
  EXPECT_EQ(Updates::parse(R"({"version":"2.0","download":"https://example.org/x"})")->download,
            "https://example.org/x");
  EXPECT_EQ(Updates::parse(R"({"version":"2.0","download":"http://example.org/x"})")->download, Updates::downloadURL());
  EXPECT_EQ(Updates::parse(R"j({"version":"2.0","download":"javascript:alert(1)"})j")->download,
            Updates::downloadURL());
  EXPECT_FALSE(Updates::parse(R"({"download":"https://example.org/x"})"));
  EXPECT_FALSE(Updates::parse("not json"));
  EXPECT_TRUE(Updates::feedURL().endsWith("/version.json"));
}

}  // namespace
}  // namespace bk
