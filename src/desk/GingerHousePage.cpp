/*
 * Builds the settings page for the gingerbread house as a list of views bound to the store.
 * Controls write through their bindings, while the roof thumbnails and the presence of the name
 * field are worked out from the store's values as they are built. The bindings and lambdas keep a
 * reference to the store, so it has to outlive the views.
 */
#include "desk/GingerHousePage.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// The house view cuts the name to 10 characters by itself when it draws the plaque, so the two
// limits have to change together.
constexpr int kNameLetters = 10;

// Colours of the swatches only; the door on the house is a picture. The return after the switch
// gives red for a value outside the four cases.
ui::Color doorColor(HouseDoor door) {
  switch (door) {
    case HouseDoor::red: return {0.79, 0.22, 0.19};
    case HouseDoor::green: return {0.18, 0.52, 0.37};
    case HouseDoor::blue: return {0.26, 0.5, 0.72};
    case HouseDoor::cocoa: return {0.48, 0.29, 0.16};
  }
  return {0.79, 0.22, 0.19};
}

}  // namespace

// The raw text of the enum values is part of the picture names, so renaming a value also means
// renaming its picture.
ui::View roofThumb(AdventStore& store, HouseRoof roof) {
  return ui::ZStack({ArtImage(QStringLiteral("house_base")), ArtImage(QStringLiteral("house_roof_") + rawText(roof)),
                     ArtImage(QStringLiteral("house_door_") + rawText(store.houseDoor()))})
      .frame(52, 52);
}

ui::Children GingerHousePage(AdventStore& store) {
  const ui::Binding<bool> showHouse = showing(store, Day::gingerHouse);
  const auto sizes = capitalisedChoices<HouseSize>();
  const std::vector<std::pair<HouseRoof, QString>> roofs{{HouseRoof::icing, QObject::tr("Icing")},
                                                         {HouseRoof::candy, QObject::tr("Candy")},
                                                         {HouseRoof::choc, QObject::tr("Chocolate")}};
  std::vector<std::tuple<HouseDoor, QString, std::optional<ui::Color>>> doors;
  // The swatches follow the enum, so a new door appears by itself, but it is shown red until
  // doorColor knows it.
  for (HouseDoor d : allCases<HouseDoor>()) doors.emplace_back(d, capitalised(rawText(d)), doorColor(d));

  ui::Children decorations{
      SwitchRow(QObject::tr("Gumdrops"), QObject::tr("Along the roof"), {}, {}, {}, bind(store.houseGumdrops)),
      SwitchRow(QObject::tr("Candy canes"), QObject::tr("One on each side of the house"), {}, {}, {},
                bind(store.houseCanes)),
      SwitchRow(QObject::tr("Peppermints"), QObject::tr("On the walls and in the snow"), {}, {}, {},
                bind(store.houseMints)),
      SwitchRow(QObject::tr("Cookie plaque"), QObject::tr("A name in icing over the door"), {}, {}, {},
                bind(store.housePlaque)),
  };
  // The field is left out, not disabled, while the plaque is off; the stored name is untouched and
  // is there again when the plaque returns.
  if (store.housePlaque()) {
    // The store never holds more than the plaque shows, however the text arrives.
    const ui::Binding<QString> name{[&store] { return store.houseName(); },
                                    [&store](QString v) { store.houseName.set(ui::firstCharacters(v, kNameLetters)); }};
    // Wrapped in a component because the fill depends on light or dark, which is known from the
    // context. The binding is captured by value since the local one ends with this function.
    decorations.push_back(ui::Component([name](ui::Ctx& c) {
      const bool dark = c.dark();
      return ui::TextField(QObject::tr("A name, up to ") + QString::number(kNameLetters) + QObject::tr(" letters"),
                           name)
          .maxLength(kNameLetters, name)
          .font(Fonts::heading(16))
          .padding(ui::kHorizontal, 12)
          .frame(ui::Frame().maxWidth(ui::infinity).minHeight(36), ui::Alignment::leading())
          .background(ui::RoundedRectangle(10).fill(dark ? Palette::nightTile : Palette::dayTile))
          .overlay(ui::RoundedRectangle(10).stroke(ui::Color::secondary().opacity(0.35), 1))
          .padding(ui::kBottom, 4);
    }));
  }

  return {
      DayHeader(Day::gingerHouse, QObject::tr("Gingerbread house"),
                QObject::tr("A gingerbread house to decorate, all your own."), showHouse),
      SectionTitle(QObject::tr("Look")),
      Rows({LabeledControl(QObject::tr("Size"), Segmented<HouseSize>(sizes, bind(store.houseSize), 13)),
            LabeledControl(QObject::tr("Roof"),
                           PictureRow<HouseRoof>(roofs, bind(store.houseRoof),
                                                 [&store](const HouseRoof& r) { return roofThumb(store, r); })),
            LabeledControl(QObject::tr("Door"), Swatches<HouseDoor>(doors, bind(store.houseDoor)))}),
      SectionTitle(QObject::tr("Decorations")),
      Rows(std::move(decorations)),
  };
}

}  // namespace bk
