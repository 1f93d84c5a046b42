/*
 * Checks the two things the blanket's page can do: bring a hidden blanket back, and choose its
 * pattern. Both go through the store. The first needs a refresh of the controller after each store
 * change, then time on the run loop; the second ends in the saved defaults.
 */
#include <unistd.h>

#include "focus/BlanketPage.h"

#include <gtest/gtest.h>

#include "focus/BlanketController.h"
#include "platform/RunLoop.h"
#include "platform/ui/View.h"
#include "runtime/RuntimeFixture.h"
#include "runtime/WindowList.h"

namespace bk {
namespace {

class BlanketPageTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store->opened.set({Day::blanket});
  }
};

// unrollNow takes the day out of hidden, and the drop follows the next refresh after a delay: not
// yet at 0.3 s, done by 0.45 s.
TEST_F(BlanketPageTest, UnrollNowBringsTheBlanketBackAndDropsItShortlyAfter) {
  WindowInfo w;
  w.number = 77;
  w.pid = getpid() + 4242;  // never this process: its own windows are skipped
  w.bounds = QRectF(200, 100, 1000, 600);
  windows.windows = {w};
  BlanketController blanket(*store);
  store->hidden.set({Day::blanket});
  blanket.refresh();
  unrollNow(*store);
  EXPECT_FALSE(store->hidden().count(Day::blanket));
  blanket.refresh();  // the delegate's refresh after the store changed
  RunLoop::advance(0.3);
  EXPECT_FALSE(blanket.showing);
  RunLoop::advance(0.15);
  EXPECT_TRUE(blanket.showing);
  EXPECT_EQ(blanket.windowID, 77u);

  // With no window to cover, nothing shows.
  blanket.refresh();
  windows.windows.clear();
  WindowList::resetForTesting();
  store->hidden.set({Day::blanket});
  blanket.refresh();
  unrollNow(*store);
  blanket.refresh();
  // A full second is well past the 0.45 s that sufficed above, so a late drop can't pass for none.
  RunLoop::advance(1);
  EXPECT_FALSE(blanket.showing);
}

TEST_F(BlanketPageTest, EachPatternStoresItsRawValueAndShowsItsSwatch) {
  const auto patterns = blanketPatterns();
  ASSERT_EQ(patterns.size(), 9u);
  EXPECT_EQ(patterns[8].second, "Office party");
  QStringList drawn;
  ui::setPictureSource([&drawn](const QString& name) {
    // A name is kept once however often a swatch asks for it, so the list can be compared with a
    // single expected name.
    if (!drawn.contains(name)) drawn << name;
    QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::red);
    return dot;
  });
  for (const auto& [pattern, label] : patterns) {
    drawn.clear();
    ui::renderImage(blanketSwatch(pattern), {82, 52}, 1);
    EXPECT_EQ(drawn, QStringList{"blanket_swatch_" + rawText(pattern)}) << label.toStdString();
    store->blanketPattern.set(pattern);
    EXPECT_EQ(defaults->string("blanketPattern"), std::optional<std::string>(rawValue(pattern)));
  }
  ui::setPictureSource({});
  // The loop's last set stays in force, so the ninth pattern, labelled "Office party", is stored
  // as "uglyparty".
  EXPECT_EQ(defaults->string("blanketPattern"), std::optional<std::string>("uglyparty"));
}

}  // namespace
}  // namespace bk
