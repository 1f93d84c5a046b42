/*
 * Builds the settings page for the photo garland from the store's present state. Tiles and
 * switches hold bindings, so an edit goes straight back to the store, while the list of tiles and
 * the photo count are worked out when PhotoGarlandPage runs. Photo tiles are bound by id rather
 * than by position, and the add tile leads to addChosenPhotos. The store is captured by reference
 * throughout, so it must outlive the views returned.
 */
#include "desk/PhotoGarlandPage.h"

#include <QObject>
#include <QUuid>

#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PhotoTile.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "components/Swatches.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

constexpr int kMostGarlandPhotos = 8;
constexpr int kColumns = 4;

// One photo's record by id; a photo just taken down reads as a blank and ignores writes.
ui::Binding<PhotoItem> photoBinding(AdventStore& store, QUuid id) {
  return {[&store, id] {
            // Searched afresh on each read, so the binding still finds its photo after others are
            // added or removed.
            for (const auto& p : store.photos())
              if (p.id == id) return p;
            return PhotoItem{QUuid::createUuid(), QString(), PhotoShape::square};
          },
          [&store, id](PhotoItem v) {
            // Edits a copy and hands the whole list back through set; an equal value returns
            // first, so it causes no store write.
            auto list = store.photos();
            for (auto& p : list)
              if (p.id == id) {
                if (p == v) return;
                p = std::move(v);
                store.photos.set(std::move(list));
                return;
              }
          }};
}

// Lays tiles out row by row, filling a short last row with empty cells so its tiles keep the
// column width: six tiles give a row of four, then two tiles and two blanks.
ui::View grid(ui::Children tiles) {
  ui::Children rows;
  for (size_t i = 0; i < tiles.size(); i += kColumns) {
    ui::Children row;
    for (size_t j = i; j < i + kColumns; ++j)
      row.push_back((j < tiles.size() ? tiles[j] : ui::Empty()).frame(ui::Frame().minWidth(10).maxWidth(ui::infinity)));
    rows.push_back(ui::HStack(ui::VAlign::top, 8, std::move(row)));
  }
  return ui::VStack(ui::HAlign::center, 10, std::move(rows)).padding(ui::kVertical, 10);
}

}  // namespace

// The garland is brought back before the dialog runs, so it shows even if nothing is picked. An
// unset choose yields an empty list, since calling an empty std::function would throw.
void addChosenPhotos(AdventStore& store, const std::function<QStringList()>& choose) {
  store.bringBack({Day::photoGarland});
  store.addPhotos(choose ? choose() : QStringList());
}

ui::Children PhotoGarlandPage(AdventStore& store, std::function<QStringList()> choose) {
  const ui::Binding<bool> showGarland = showing(store, Day::photoGarland);
  const auto& photos = store.photos();
  ui::Children tiles;
  // Yarn goes by position, as on the garland itself, so removing a photo can change the colour of
  // those after it.
  for (size_t i = 0; i < photos.size(); ++i)
    tiles.push_back(PhotoTile(photoBinding(store, photos[i].id), nameAt(store.photoYarn(), int(i))));
  // While photos are coming, the progress tile takes the add tile's place; with eight photos hung
  // and none coming, neither appears.
  if (store.photosComing() > 0)
    tiles.push_back(AddingPhotosTile(store.photosComing()));
  else if (photos.size() < size_t(kMostGarlandPhotos))
    tiles.push_back(AddPhotoTile([&store, choose] { addChosenPhotos(store, choose); }));

  const auto yarns = capitalisedChoices<PhotoYarn>();
  const auto sizes = capitalisedChoices<PhotoSize>();

  return {
      DayHeader(Day::photoGarland, QObject::tr("Photo garland"),
                QObject::tr("Your photos, pegged up in knitted frames."), showGarland),
      ui::HStack(ui::VAlign::firstBaseline, 0,
                 {SectionTitle(QObject::tr("On the string")), ui::Spacer(),
                  ui::Text(QObject::tr("%1 of %2").arg(photos.size()).arg(kMostGarlandPhotos))
                      .font(Fonts::text(12, Fonts::TextWeight::semibold))
                      .foreground(ui::Color::secondary())}),
      Rows({grid(std::move(tiles))}),
      SectionTitle(QObject::tr("Look")),
      Rows(
          {LabeledControl(QObject::tr("Yarn"), PictureRow<PhotoYarn>(yarns, bind(store.photoYarn),
                                                                     [](const PhotoYarn& y) { return YarnSwatch(y); })),
           LabeledControl(QObject::tr("Size"), Segmented<PhotoSize>(sizes, bind(store.photoSize), 13)),
           SwitchRow(QObject::tr("Fairy lights"), QObject::tr("Tiny warm lights along the string"), {}, {}, {},
                     bind(store.photoLights)),
           SwitchRow(QObject::tr("Sway"), QObject::tr("Swings when your pointer brushes it"), {}, {}, {},
                     bind(store.photoSway)),
           SwitchRow(QObject::tr("Hang from the menu bar"), QObject::tr("Slides along the top of the screen"), {}, {},
                     {}, bind(store.photoOnMenuBar))}),
  };
}

}  // namespace bk
