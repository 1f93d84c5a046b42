/*
 * Checks which pictures the roof thumbnails draw and that a pasted name is cut before it is
 * stored. The thumbnails are rendered with a picture source that notes the names asked for; the
 * name goes through a real line edit, with a key event and the clipboard.
 */
#include "desk/GingerHousePage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "DeskFixture.h"
#include "components/StoreEnvironment.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"

namespace bk {
namespace {

class GingerHousePageTest : public test::DeskTest {};

// Every picture a view draws, by name.
QStringList picturesIn(const std::function<ui::View()>& make) {
  QStringList names;
  // Answers with a small red picture, so no real artwork is needed.
  ui::setPictureSource([&names](const QString& name) {
    if (!names.contains(name)) names << name;
    QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::red);
    return dot;
  });
  ui::renderImage(make(), {52, 52}, 1);
  // The source holds `names` by reference, so it must be taken away before this function returns.
  ui::setPictureSource({});
  return names;
}

TEST_F(GingerHousePageTest, RoofThumbnailsWearTheChosenDoor) {
  EXPECT_EQ(picturesIn([&] { return roofThumb(*store, HouseRoof::candy); }),
            (QStringList{"house_base", "house_roof_candy", "house_door_red"}));
  store->houseDoor.set(HouseDoor::blue);
  for (HouseRoof roof : allCases<HouseRoof>())
    EXPECT_TRUE(picturesIn([&] { return roofThumb(*store, roof); }).contains("house_door_blue"));
}

TEST_F(GingerHousePageTest, TheNameFieldNeverStoresMoreThanTenLetters) {
  ui::HostWidget host;
  host.resize(420, 900);
  host.rebuildOn(store->objectWillChange);
  host.setRoot([this] { return ui::VStack(GingerHousePage(*store)); });
  RunLoop::drain();
  auto* edit = host.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  // Selected first, so the paste replaces the name instead of joining it.
  edit->selectAll();
  QApplication::clipboard()->setText("The Gingerbread Family");
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
  QApplication::sendEvent(edit, &paste);
  // Of the 22 characters pasted, the first ten are stored. The field is looked at after the loop
  // has run, since the host rebuilds on the store's changes.
  EXPECT_EQ(store->houseName(), "The Ginger");
  RunLoop::drain();
  EXPECT_EQ(edit->text(), "The Ginger");
}

}  // namespace
}  // namespace bk
