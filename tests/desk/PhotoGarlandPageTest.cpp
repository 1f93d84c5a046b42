/*
 * Draws the garland's page into a text recorder and checks its wording while photos are added to
 * the store. Each test points XDG_DATA_HOME at a temporary folder and replaces the photo dialog
 * with a function returning `chosen`. Adding finishes later, so a test reads the page straight
 * after addChosenPhotos() to see photos coming, and calls settle() before checking what was kept.
 */
#include "desk/PhotoGarlandPage.h"

#include <QImage>
#include <QTemporaryDir>

#include "components/Chrome.h"
#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

class PhotoGarlandPageTest : public test::ComponentTest {
 protected:
  QTemporaryDir home;
  // Read while the fixture is constructed, before SetUp() overwrites the variable, so TearDown()
  // has the earlier value to put back.
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  QStringList chosen;
  int opened = 0;
  // The photo dialog: counts its openings and picks `chosen`.
  const std::function<QStringList()> choose = [this] {
    ++opened;
    return chosen;
  };
  void SetUp() override {
    ComponentTest::SetUp();
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    store->opened.set({Day::photoGarland});
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", oldData);
    ComponentTest::TearDown();
  }
  QStringList pictures(int n) {
    QStringList paths;
    for (int i = 0; i < n; ++i) {
      paths << home.filePath(QString("p%1.png").arg(i));
      QImage image(120 + i, 90, QImage::Format_RGB32);
      image.fill(Qt::darkRed);
      image.save(paths.back());
    }
    return paths;
  }
  void settle() {
    ASSERT_TRUE(test::waitUntil([this] { return store->photosComing() == 0; }));
  }
  QStringList texts() {
    // Shows the page again on every call, so the strings match the store as it is now.
    show([this] { return DayChrome([] {}, PhotoGarlandPage(*store, choose)); }, {460, 1400});
    test::TextRecorder recorder(1400);
    {
      QPainter p(&recorder);
      stage.draw(p, 1, false);
    }
    return recorder.texts;
  }
};

TEST_F(PhotoGarlandPageTest, TheCountAndTheAddTileFollowThePhotos) {
  auto t = texts();
  EXPECT_TRUE(t.contains("0 of 8"));
  EXPECT_TRUE(t.contains("Add"));
  EXPECT_TRUE(t.contains("Fairy lights"));

  // The pictures are read off the main thread; the page shows them coming.
  chosen = pictures(7);
  addChosenPhotos(*store, choose);
  t = texts();
  EXPECT_TRUE(t.contains("Adding…"));
  EXPECT_TRUE(t.contains("7 to go"));
  // contains() compares whole strings, so "Adding…" does not count as "Add".
  EXPECT_FALSE(t.contains("Add"));
  settle();
  t = texts();
  EXPECT_TRUE(t.contains("7 of 8"));
  EXPECT_TRUE(t.contains("Add"));
  EXPECT_FALSE(t.contains("Adding…"));

  // Seven are kept already and five more are picked: 7 + 5 = 12, but only one place is left of the
  // 8.
  chosen = pictures(5);
  addChosenPhotos(*store, choose);
  settle();
  EXPECT_EQ(store->photos().size(), 8u);
  t = texts();
  EXPECT_TRUE(t.contains("8 of 8"));
  EXPECT_FALSE(t.contains("Add"));
}

TEST_F(PhotoGarlandPageTest, AddingBringsTheGarlandBackEvenWhenCancelled) {
  store->hidden.set({Day::photoGarland});
  // An empty choice stands for a cancelled dialog.
  chosen = {};
  addChosenPhotos(*store, choose);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(store->hidden().count(Day::photoGarland));
  EXPECT_TRUE(store->photos().empty());
}

}  // namespace
}  // namespace bk
