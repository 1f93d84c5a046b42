/*
 * Builds the settings page for the string lights as a list of views, read afresh from the store on
 * each call. Controls for looks and for places are bound to the store's settings, so a choice is
 * written through its binding and not gathered up here. The current settings also decide what is
 * built: some rows and the closing note appear only in certain states, so a page reflects a change
 * only when it is built again.
 */
#include "dock/LightsPage.h"

#include "components/AccessPermission.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
namespace {

// Gives the brightness of four sample bulbs, 1 being full: twinkle dims one, chase dims a
// neighbouring pair. The return after the switch covers a value outside the enum.
std::vector<double> shinePattern(LightMode mode) {
  switch (mode) {
    case LightMode::steady: return {1, 1, 1, 1};
    case LightMode::twinkle: return {1, 0.25, 1, 1};
    case LightMode::chase: return {1, 1, 0.25, 0.25};
  }
  return {1, 1, 1, 1};
}

}  // namespace

ui::Children LightsPage(AdventStore& store) {
  const ui::Binding<bool> showLights = showing(store, Day::lights);
  const BulbShape shape = store.lightsShape();
  const LightColours colours = store.lightsColours();

  const std::vector<std::pair<LightColours, QString>> colourChoices{
      {LightColours::colourful, QObject::tr("Colorful")},
      {LightColours::warmWhite, QObject::tr("Warm white")},
      {LightColours::gold, QObject::tr("Gold")}};
  const auto modes = capitalisedChoices<LightMode>();
  const auto shapes = capitalisedChoices<BulbShape>();

  const ui::View look = Rows({
      ui::HStack(
          ui::VAlign::top, 10,
          {LabeledControl(QObject::tr("Colors"), PictureRow<LightColours>(colourChoices, bind(store.lightsColours),
                                                                          [shape](const LightColours& c) {
                                                                            // Each colour choice is drawn in the bulb shape now
                                                                            // set, and each shape choice below in the colours
                                                                            // now set, so a swatch previews the combination a
                                                                            // click would give. Both are captured by value, as
                                                                            // the callbacks may outlive this call's locals.
                                                                            return LightSwatch(bulbPalette(c), shape);
                                                                          })),
           LabeledControl(QObject::tr("How they shine"),
                          PictureRow<LightMode>(modes, bind(store.lightsMode),
                                                [](const LightMode& m) { return ShineSwatch(shinePattern(m)); }))}),
      HStack(ui::VAlign::top, 10,
             {LabeledControl(QObject::tr("Bulb shape"), PictureRow<BulbShape>(shapes, bind(store.lightsShape),
                                                                              [colours](const BulbShape& s) {
                                                                                return LightSwatch(bulbPalette(colours),
                                                                                                   s);
                                                                              })),
              LabeledControl(QObject::tr("Bulb size"), BulbSizeControl(bind(store.lightsBulbScale), shape, colours))}),
  });

  ui::Children hang{SwitchRow(QObject::tr("Top of the screen"), QObject::tr("Along the menu bar"), {}, {}, {},
                              bind(store.lightsOnTop))};
  // Whether the lights go in front of windows matters only for the string along the top, so the
  // row is left out while that is off. The stored choice is not touched.
  if (store.lightsOnTop())
    hang.push_back(SwitchRow(QObject::tr("In front of windows"), QObject::tr("When off, your windows cover them"), {},
                             {}, {}, bind(store.lightsAboveWindows)));
  hang.push_back(SwitchRow(QObject::tr("Around the Dock"), QObject::tr("Replaces other Dock decorations, except snow"),
                           {}, {}, {}, bind(store.lightsOnDock)));
  // Asks for access only when the Dock string is on and access has not been granted; the lights
  // can be switched on without it.
  if (store.lightsOnDock() && !AccessWatch::shared().trusted())
    hang.push_back(AccessRow(QObject::tr("Needs Accessibility access to rise with your Dock."),
                             QObject::tr("Without it, they stay put as icons grow.")));

  ui::Children page{
      DayHeader(Day::lights, QObject::tr("String lights"),
                QObject::tr("Lights you can style your way. They sway when your pointer brushes past."), showLights),
      SectionTitle(QObject::tr("Look")),
      look,
      SectionTitle(QObject::tr("Where they hang")),
      Rows(hang),
  };
  // With both places off nothing would hang anywhere, so the page ends with a hint. The text is
  // kept in one variable so that the shown words and the accessibility label stay the same.
  if (!store.lightsOnTop() && !store.lightsOnDock()) {
    const QString note = QObject::tr("Choose where they hang.");
    page.push_back(ui::Text(note)
                       .font(Fonts::text(12.5, Fonts::TextWeight::regular))
                       .foreground(ui::Color::secondary())
                       .padding(ui::kLeading, 4)
                       .accessibilityLabel(note));
  }
  return page;
}

}  // namespace bk
