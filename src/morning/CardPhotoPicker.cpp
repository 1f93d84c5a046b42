/*
 * Shows the garland photos as a strip of tiles and writes the choice back to the store. A tile's
 * number is the photo's place in the store's card list plus one, with 0 for a photo not on the
 * card. A click passes the photo to toggleCardPhoto, which reads that list afresh, changes it and
 * saves the ids, so the tiles hold no choice of their own.
 */
#include "morning/CardPhotoPicker.h"

#include <QObject>
#include <unordered_map>

#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Json.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

using W = Fonts::TextWeight;

constexpr double kTile = 46;

// The ids in card order; the tile numbers and the order of later additions both rest on it.
QStringList chosen(const AdventStore& store) {
  QStringList ids;
  for (const auto& p : store.cardPhotos()) ids << json::uuidText(p.id);
  return ids;
}

// The photo cut to a square at twice the tile's size, made once per file: the strip then
// composites small bitmaps instead of scaling 900-pixel photos at every paint.
std::optional<QImage> thumbnail(const QString& file) {
  // Keyed by file name alone, so new content under the same name shows only after the map is
  // emptied. It has no lock: calls must stay on one thread.
  static std::unordered_map<QString, QImage> made;
  if (auto it = made.find(file); it != made.end()) return it->second;
  const auto picture = PhotoShelf::picture(file);
  if (!picture || picture->isNull()) return std::nullopt;  // tried again later: the file may come back
  const int px = int(2 * kTile);
  // The shorter side becomes 92 pixels and the longer one overhangs: 900 by 600 scales to 138 by
  // 92, and the copy starts at x = 23 to keep the middle.
  QImage square = picture->scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  square = square.copy((square.width() - px) / 2, (square.height() - px) / 2, px, px);
  square.setDevicePixelRatio(2);
  // Emptied whole before an insertion that finds 65 entries, which bounds the memory. Images
  // already handed out keep their own pixels.
  if (made.size() > 64) made.clear();
  return made.emplace(file, square).first->second;
}

ui::View tile(AdventStore& store, const PhotoItem& photo, int position) {
  const bool on = position > 0;
  const auto picture = thumbnail(photo.file);
  const ui::View face = picture ? ui::View(ui::Image(*picture).resizable().scaledToFill())
                                : ui::Fill(ui::Color::secondary().opacity(0.2));
  const ui::View badge = ui::Text(QString::number(position))
                             .font(Fonts::text(10, W::bold))
                             .foreground(ui::Color::white())
                             .frame(17.0, 17.0)
                             .background(ui::Circle().fill(Palette::pine))
                             .offset(5, -5);
  // The padding follows the overlays to give room to the badge, which sticks out by 5 at the
  // corner; the content shape comes last so that clicks count there too.
  const ui::View label = face.frame(kTile, kTile)
                             .clipShape(ui::RoundedRectangle(6))
                             .opacity(on ? 1 : 0.45)
                             .overlay(ui::RoundedRectangle(6).strokeBorder(on ? Palette::pine : ui::Color::clear(), 2))
                             .overlay(If(on, badge), ui::Alignment::topTrailing())
                             .padding(ui::EdgeInsets{5, 0, 0, 5})
                             .contentShape(ui::Rectangle());
  // The photo is copied into the action but the store is held by reference, so the store must
  // outlive the button.
  return ui::Button([&store, photo] { toggleCardPhoto(store, photo); }, label)
      .accessibilityLabel(on ? QObject::tr("Photo ") + QString::number(position) + QObject::tr(" on the card")
                             : QObject::tr("Photo, not on the card"))
      .id(json::uuidText(photo.id));
}

}  // namespace

void toggleCardPhoto(AdventStore& store, const PhotoItem& photo) {
  QStringList ids = chosen(store);
  const QString id = json::uuidText(photo.id);
  // Removal is tested before the limit, so a full card can still lose a photo. With A, B, C on the
  // card, a click on B leaves A, C, and another click gives A, C, B. A refused photo returns
  // before either store value is written.
  if (ids.contains(id))
    ids.removeAll(id);
  else if (ids.size() >= kCardPhotoLimit)
    return;
  else
    ids << id;
  store.cardPhotoIDs.set(ids);
  store.cardPhotosPicked.set(true);
}

ui::View CardPhotoPicker() {
  return ui::Component([](ui::Ctx& c) {
    AdventStore& store = *storeOf(c);
    const QStringList ids = chosen(store);
    ui::Children tiles;
    // indexOf gives -1 for a photo not on the card, which the added one turns into position 0.
    for (const auto& photo : store.photos())
      tiles.push_back(tile(store, photo, int(ids.indexOf(json::uuidText(photo.id))) + 1));
    return ui::VStack(
        ui::HAlign::leading, 5,
        {ui::ScrollView(ui::HStack(ui::VAlign::center, 8, std::move(tiles)), ui::Axis::horizontal),
         ui::Text(QObject::tr("Click up to ") + QString::number(kCardPhotoLimit) + QObject::tr(", in order"))
             .font(Fonts::text(11, W::regular))
             .foreground(ui::Color::secondary())});
  });
}

ui::View CardNoPhotos() {
  return ui::Component([](ui::Ctx& c) {
    // Copied out of the environment so the button's action can hold it after the build; it may be
    // empty, hence the test before the call.
    const auto openDay = c.env().openDay;
    return ui::HStack(
        ui::VAlign::center, 6,
        {ui::Text(QObject::tr("None yet.")).font(Fonts::text(12, W::regular)).foreground(ui::Color::secondary()),
         ui::Button(
             [openDay] {
               if (openDay) openDay(Day::photoGarland);
             },
             ui::Text(QObject::tr("Add some on door 23 ›"))
                 .font(Fonts::text(12, W::semibold))
                 .foreground(Palette::pine)
                 .contentShape(ui::Rectangle()))});
  });
}

}  // namespace bk
