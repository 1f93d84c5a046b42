/*
 * Saves and shares pictures of a card and checks where the files land, under which names, and who
 * may read them. A save goes to Downloads and takes the next free number, while a share writes a
 * copy under the cache folder and reveals it. HOME and the two XDG folders are pointed into a
 * temporary home for each test and put back afterwards. Reveals are recorded, so a silent save can
 * be told from a share.
 */
#include "morning/Keepsake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "CardFixture.h"
#include "platform/Workspace.h"

namespace bk {
namespace {

// Saving into a home of its own, whose Downloads folder does not exist yet.
class KeepsakeTest : public test::CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) saved.push_back({name, qgetenv(name)});
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(".cache").toUtf8());
    Workspace::shared().setRevealer([this](const QString& f, Workspace::Shown) { revealed << f; });
  }
  void TearDown() override {
    Workspace::shared().setRevealer({});
    for (auto& [name, value] : saved) qputenv(name, value);
    CardTest::TearDown();
  }
  // Without a name this is the path of the Downloads folder itself, which one test below turns
  // into a plain file.
  QString downloads(const QString& name = {}) const { return QDir(home.filePath("Downloads")).filePath(name); }
  QTemporaryDir home;
  std::vector<std::pair<const char*, QByteArray>> saved;
  QStringList revealed;
};

TEST_F(KeepsakeTest, SavesAreNumberedAndNeverReplaceAFile) {
  const CardInfo c = card(CardDesign::workshop, 2);
  const auto first = Keepsake::savePicture(c);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, downloads("Our Christmas card 2025.png"));
  // A file that appears in the way is skipped and left as it was.
  QFile mine(downloads("Our Christmas card 2025 2.png"));
  // This can be opened only because the first save has made the Downloads folder.
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("mine");
  mine.close();
  // The plain name counts as the first, so numbering starts at 2; that is taken by hand, which
  // leaves 3 and then 4.
  EXPECT_EQ(Keepsake::savePicture(c), downloads("Our Christmas card 2025 3.png"));
  EXPECT_EQ(Keepsake::savePicture(c), downloads("Our Christmas card 2025 4.png"));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), "mine");

  const QImage saved(*first);
  EXPECT_EQ(saved.size(), QSize(1632, 1200));
  EXPECT_EQ(Keepsake::savePicture(makers()), downloads("Merry Christmas from Brambleknot.png"));
  // A video of the card takes its own name beside the picture.
  EXPECT_EQ(Keepsake::downloadsFile("Our Christmas card 2025", "mp4"), downloads("Our Christmas card 2025.mp4"));
  EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(KeepsakeTest, ANameIsReservedWhenItIsGiven) {
  const auto a = Keepsake::downloadsFile("Card", "png");
  const auto b = Keepsake::downloadsFile("Card", "png");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // The file exists as soon as the name is returned. Were it only a free name, two saves under way
  // at once could be given the same one.
  EXPECT_TRUE(QFileInfo(*a).isFile());
}

TEST_F(KeepsakeTest, ASaveThatCannotWriteLeavesNothing) {
  // Downloads is a file, not a folder: nothing can be made there.
  QFile blocker(downloads());
  ASSERT_TRUE(QDir().mkpath(home.path()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(Keepsake::savePicture(card()));
  // The blocker is still the only file, so no half-written picture was left beside it.
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"Downloads"});
}

TEST_F(KeepsakeTest, SharingShowsAPrivateCopyInTheFileManager) {
  const auto first = Keepsake::sharePicture(card());
  const auto again = Keepsake::sharePicture(card());
  ASSERT_TRUE(first);
  // Unlike a save, a second share of the same card reuses the path and adds no number, yet it is
  // revealed again.
  EXPECT_EQ(first, again);
  EXPECT_TRUE(first->startsWith(home.filePath(".cache")));
  EXPECT_EQ(QFileInfo(*first).fileName(), "Our Christmas card 2025.png");
  // The folder that holds the copy is closed to the group and to others, whatever the picture's
  // own permissions are.
  EXPECT_EQ(QFileInfo(QFileInfo(*first).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  EXPECT_EQ(QImage(*first).size(), QSize(1632, 1200));
  EXPECT_EQ(revealed, (QStringList{*first, *first}));
  EXPECT_FALSE(QDir(downloads()).exists());
}

}  // namespace
}  // namespace bk
