#include "desk/PhotoDrops.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "DeskFixture.h"
#include "desk/PhotoGarlandView.h"
#include "runtime/Shadows.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

// A promise that writes a picture when told to, or fails.
class FakePromise final : public PhotoPromise {
 public:
  explicit FakePromise(bool works) : works_(works) {}
  void deliver(const QString& folder, std::function<void(std::optional<QString>)> done) override {
    if (!works_) return done(std::nullopt);
    const QString path = QDir(folder).filePath("promised.png");
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(path);
    delivered = path;
    done(path);
  }
  QString delivered;

 private:
  bool works_;
};

class PhotoDropsTest : public test::DeskTest {
 protected:
  QTemporaryDir home, temp;
  QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldTemp = qgetenv("TMPDIR");
  std::unique_ptr<PhotoGarlandView> view;
  std::unique_ptr<PhotoDrops> drops;
  void SetUp() override {
    DeskTest::SetUp();
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("TMPDIR", temp.path().toUtf8());
    view = std::make_unique<PhotoGarlandView>(*store);
    drops = std::make_unique<PhotoDrops>(*store, *view);
  }
  void TearDown() override {
    PhotoDrops::promisesIn = {};
    drops.reset();
    view.reset();
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("TMPDIR", oldTemp);
    DeskTest::TearDown();
  }
  QList<QUrl> pictures(int n) {
    QList<QUrl> urls;
    for (int i = 0; i < n; ++i) {
      const QString path = home.filePath(QString("d%1.png").arg(i));
      QImage image(80 + i, 60, QImage::Format_RGB32);
      image.fill(Qt::darkYellow);
      image.save(path);
      urls << QUrl::fromLocalFile(path);
    }
    return urls;
  }
  // Dropped pictures are read off the main thread; this waits for them to land.
  void settle() {
    ASSERT_TRUE(test::waitUntil([this] { return store->photosComing() == 0; }));
  }
  void hangSix() {
    QMimeData six;
    six.setUrls(pictures(6));
    ASSERT_TRUE(drops->perform(six));
    settle();
    ASSERT_EQ(store->photos().size(), 6u);
  }
  bool lit() const { return view->string()->shadowRadius() == 7; }
  QStringList leftInTemp() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

TEST_F(PhotoDropsTest, FilesFillTheGarlandToEightAndAFullOneRefuses) {
  hangSix();
  EXPECT_TRUE(drops->entered());
  EXPECT_TRUE(lit());
  QMimeData three;
  three.setUrls(pictures(3) + QList<QUrl>{QUrl("https://example.org/far.png")});
  EXPECT_TRUE(drops->perform(three));
  settle();
  EXPECT_FALSE(lit());
  EXPECT_EQ(store->photos().size(), 8u);
  EXPECT_FALSE(drops->entered());
  EXPECT_FALSE(lit());
}

TEST_F(PhotoDropsTest, LeavingWithoutADropRestoresTheString) {
  EXPECT_TRUE(drops->entered());
  drops->exited();
  EXPECT_FALSE(lit());
  EXPECT_EQ(view->string()->shadowOffset(), QPointF(0, -1));
}

TEST_F(PhotoDropsTest, ImageDataIsKeptAsAJpegAndItsFolderIsGone) {
  QImage image(300, 200, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QMimeData data;
  data.setImageData(image);
  EXPECT_TRUE(drops->perform(data));
  settle();
  ASSERT_EQ(store->photos().size(), 1u);
  EXPECT_TRUE(store->photos()[0].file.endsWith(".jpg"));
  EXPECT_EQ(store->photos()[0].shape, PhotoShape::wide);
  EXPECT_TRUE(leftInTemp().isEmpty());

  // Files together with image data: only the files count.
  QMimeData both;
  both.setImageData(image);
  both.setUrls(pictures(1));
  EXPECT_TRUE(drops->perform(both));
  settle();
  EXPECT_EQ(store->photos().size(), 2u);
  EXPECT_EQ(store->photos()[1].shape, PhotoShape::wide);

  // Nothing usable (text, picture data that is no picture, a web address): refused, and
  // nothing is left behind.
  QMimeData text, broken, web;
  text.setText("hello");
  broken.setData("application/x-qt-image", "\x89PNG garbage");
  web.setUrls({QUrl("https://example.org/photo.png")});
  for (const QMimeData* data : {&text, &broken, &web}) {
    EXPECT_FALSE(drops->perform(*data));
    EXPECT_TRUE(leftInTemp().isEmpty());
  }
  EXPECT_EQ(store->photos().size(), 2u);
}

// Picture data from another program goes to the shelf as it came, to be decoded there;
// data whose header no reader takes is refused without a trace.
TEST_F(PhotoDropsTest, PictureBytesAreKeptAsTheyCame) {
  QImage image(200, 300, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "JPEG"));
  QMimeData data, garbage;
  data.setData("text/plain", "a photo");
  data.setData("image/jpeg", jpeg);
  garbage.setData("image/png", "not a picture at all");
  EXPECT_TRUE(drops->perform(data));
  EXPECT_FALSE(drops->perform(garbage));
  settle();
  ASSERT_EQ(store->photos().size(), 1u);
  EXPECT_EQ(store->photos()[0].shape, PhotoShape::tall);
  EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(PhotoDropsTest, PromisedFilesAreKeptOneByOneAndCleanedUp) {
  auto good = std::make_shared<FakePromise>(true);
  auto bad = std::make_shared<FakePromise>(false);
  PhotoDrops::promisesIn = [&](const QMimeData&) { return std::vector<std::shared_ptr<PhotoPromise>>{good, bad}; };
  QMimeData promised;
  promised.setData("application/x-promise", "x");
  EXPECT_TRUE(drops->perform(promised));
  settle();
  EXPECT_EQ(store->photos().size(), 1u);
  EXPECT_FALSE(QFile::exists(good->delivered));
  EXPECT_TRUE(leftInTemp().isEmpty());
}

// The addresses a file manager sends, as they come off the wire.
TEST(PhotoDropAddresses, OnlyFilesOnThisMachineAreTakenTheirEscapesDecoded) {
  const QString host = QSysInfo::machineHostName();
  const struct Case {
    QByteArray list;
    QStringList files;
  } cases[] = {
      {"file:///home/kim/snow.png\r\n", {"/home/kim/snow.png"}},
      {"file:///home/kim/My%20Photos/%C3%A9t%C3%A9%25.jpg\r\n", {"/home/kim/My Photos/\u00e9t\u00e9%.jpg"}},
      {"file://localhost/tmp/a.png\r\nfile://" + host.toUtf8() + "/tmp/b.png", {"/tmp/a.png", "/tmp/b.png"}},
      // Other machines, other schemes, comments, relative and broken addresses: none.
      {"file://elsewhere/tmp/c.png\r\nhttps://example.org/d.png\r\nsmb://nas/e.png\r\n# file:///f.png\r\n"
       "file:g.png\r\n\x01\xff garbage",
       {}},
      {"https://example.org/d.png\nfile:///tmp/h.png\n", {"/tmp/h.png"}},
      // Another scheme is no file, even on this machine or with no host at all.
      {"http://localhost/tmp/i.png\r\nsftp:///tmp/j.png\r\n", {}},
      // A NUL would cut the path short at the system call, to another file.
      {"file:///tmp/a.png%00.txt\r\nfile:///tmp/%00\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.toStdString());
    QMimeData data;
    data.setData("text/uri-list", c.list);
    EXPECT_EQ(PhotoDrops::localFiles(data), c.files);
  }
}

}  // namespace
}  // namespace bk
