/*
 * Builds the content of the snowman's settings page as a flat list of views: day header, look
 * controls, clothing pickers and a button row. The sliders, the switch and the pickers are bound
 * to fields of the store, so the page keeps no settings of its own. Whether the mound-size row
 * exists is decided once, when the function runs, so a change of the mound switch shows in the
 * rows only after the page is built again.
 */
#include "snow/SnowmanPage.h"

#include <QObject>

#include "components/Buttons.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/StoreBindings.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

namespace {

// Drawn at 10 and at 18 points on either side of the size slider, so the small and the large end
// explain themselves without words.
ui::View snowflake(double size) {
  return ui::Symbol("snowflake").font(ui::Font::system(size, ui::Weight::semibold)).foreground(ui::Color::secondary());
}

ui::View word(const QString& text) {
  return ui::Text(text).font(Fonts::text(12, Fonts::TextWeight::regular)).foreground(ui::Color::secondary());
}

}  // namespace

// The build button's action captures the store by reference, so the store has to outlive the views
// returned here.
ui::Children SnowmanPage(AdventStore& store, ui::Color cardColor) {
  // These rows are gathered in a named list first because one more may be appended below; the
  // finished list is then moved into Rows and is not used again.
  ui::Children look{
      LabeledControl(QObject::tr("Size"), ui::HStack(ui::VAlign::center, 10,
                                                     {
                                                         snowflake(10),
                                                         Slider(bind(store.snowmanScale), 0.25, 0.62)
                                                             .tint(Palette::pine)
                                                             .accessibilityLabel(QObject::tr("Snowman size")),
                                                         snowflake(18),
                                                     })),
      SwitchRow(QObject::tr("Mound of snow"), QObject::tr("A little hill of snow underneath"), {}, {}, {},
                bind(store.snowmanMound)),
  };
  // The mound's size only matters while there is a mound.
  if (store.snowmanMound())
    look.push_back(
        LabeledControl(QObject::tr("Mound size"), ui::HStack(ui::VAlign::center, 10,
                                                             {
                                                                 word(QObject::tr("Small")),
                                                                 Slider(bind(store.snowmanSnow), 0.35, 1.0)
                                                                     .tint(Palette::pine)
                                                                     .accessibilityLabel(QObject::tr("Mound size")),
                                                                 word(QObject::tr("Big")),
                                                             })));

  // Each helper joins a value, its label and its picture into the tuple that PictureChoices takes.
  // Fetching the picture from the value itself keeps the two from being mismatched when a choice
  // is added.
  const auto scarf = [](SnowmanScarf s, const QString& label) { return std::tuple{s, label, art(s)}; };
  const auto hat = [](SnowmanHat h, const QString& label) { return std::tuple{h, label, art(h)}; };
  return {
      DayHeader(Day::snowman, QObject::tr("Snowman"), QObject::tr("A friendly snowman for your desktop."),
                showing(store, Day::snowman)),
      SectionTitle(QObject::tr("Look")),
      Rows(std::move(look)),
      SectionTitle(QObject::tr("What it wears")),
      Rows({
          LabeledControl(QObject::tr("Scarf"),
                         PictureChoices<SnowmanScarf>({scarf(SnowmanScarf::classic, QObject::tr("Zigzag")),
                                                       scarf(SnowmanScarf::candy, QObject::tr("Candy")),
                                                       scarf(SnowmanScarf::nordic, QObject::tr("Nordic")),
                                                       scarf(SnowmanScarf::plaid, QObject::tr("Plaid"))},
                                                      bind(store.snowmanScarf))),
          LabeledControl(
              QObject::tr("Hat"),
              PictureChoices<SnowmanHat>(
                  {hat(SnowmanHat::top, QObject::tr("Top hat")), hat(SnowmanHat::emerald, QObject::tr("Buckle")),
                   hat(SnowmanHat::bobble, QObject::tr("Bobble")), hat(SnowmanHat::santa, QObject::tr("Santa"))},
                  bind(store.snowmanHat))),
      }),
      ui::HStack(
          ui::VAlign::center, 0,
          {
              ActionButton("arrow.counterclockwise", QObject::tr("Build it again"), cardColor, true, std::nullopt,
                           [&store] {
                             // The day is brought back before the build is requested, with both
                             // calls made on the same store.
                             store.bringBack({Day::snowman});
                             store.buildSnowman();
                           }),
              ui::Spacer(),
          })
          .padding(ui::kTop, 10),
  };
}

}  // namespace bk
