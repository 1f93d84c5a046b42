/*
 * Builds the settings page for the tree's lights and ribbon. The controls are bound to the store,
 * so a choice is written there directly, and the page reads the store again to decide which rows
 * to show. The light colours come from TreeView::palette, which also colours the bulbs, so the
 * swatches and the tree agree.
 */
#include "tree/TreeLightsPage.h"

#include <QObject>
#include <QStringList>

#include "components/ArtImage.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "components/StoreEnvironment.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreePages.h"
#include "tree/TreeView.h"

namespace bk {

// Four brightness values that stand for a pattern in its swatch. They are a sketch, separate from
// the animations in TreeLights.cpp: the fade here ends at 0.25, while the bulbs go down to 0.3.
// Changing one doesn't change the other.
std::vector<double> shinePattern(TreeLightShine shine) {
  switch (shine) {
    case TreeLightShine::steady: return {1, 1, 1, 1};
    case TreeLightShine::twinkle: return {1, 0.25, 1, 1};
    case TreeLightShine::chase: return {1, 1, 0.25, 0.25};
    case TreeLightShine::fade: return {1, 0.7, 0.45, 0.25};
  }
  // Reached only by a value outside the enumerators, which is then drawn as steady.
  return {1, 1, 1, 1};
}

ui::View TreeLightsPage(ui::Color cardColor) {
  // The component's builder can run after this function has returned, so it captures the card
  // colour by value and gets the store from its context.
  return ui::Component([cardColor](ui::Ctx& c) {
    AdventStore& store = *storeOf(c);
    ui::Children page{DayHeader(Day::treeLights, QObject::tr("Lights and ribbon"),
                                QObject::tr("Lights and a ribbon for your tree, styled your way."),
                                showing(store, Day::treeLights))};
    // With the tree hidden there is nothing to see the lights on, so a notice is added. The
    // controls below stay and still write their settings.
    if (store.hidden().count(Day::tree))
      page.push_back(
          TreeNeeded(cardColor, Day::treeLights, QObject::tr("Turn on the tree to see these.")).id("tree-needed"));

    const std::vector<std::pair<TreeLightColours, QString>> colours{
        {TreeLightColours::warm, QObject::tr("Warm white")},
        {TreeLightColours::colourful, QObject::tr("Colorful")},
        {TreeLightColours::festive, QObject::tr("Red & green")},
        {TreeLightColours::gold, QObject::tr("Gold")}};
    const std::vector<std::pair<TreeLightAmount, QString>> amounts{{TreeLightAmount::few, QObject::tr("A few")},
                                                                   {TreeLightAmount::more, QObject::tr("Plenty")},
                                                                   {TreeLightAmount::lots, QObject::tr("Lots")}};
    page.push_back(SectionTitle(QObject::tr("Lights")));
    page.push_back(Rows({
        LabeledControl(QObject::tr("Colors"),
                       PictureRow<TreeLightColours>(colours, bind(store.treeLightColours),
                                                    [](const TreeLightColours& v) {
                                                      // palette() gives a vector and the swatch takes a
                                                      // QStringList, hence the copy through iterators.
                                                      const auto words = TreeView::palette(v);
                                                      return LightSwatch(QStringList(words.begin(), words.end()),
                                                                         BulbShape::oval);
                                                    })),
        LabeledControl(QObject::tr("How many"), Segmented<TreeLightAmount>(amounts, bind(store.treeLightAmount), 13)),
    }));

    page.push_back(SectionTitle(QObject::tr("How they glow")));
    ui::Children glow{LabeledControl(
        QObject::tr("Pattern"),
        PictureRow<TreeLightShine>(capitalisedChoices<TreeLightShine>(), bind(store.treeLightShine),
                                   [](const TreeLightShine& v) { return ShineSwatch(shinePattern(v)); }))};
    // Steady bulbs have no animation, so speed would change nothing. Leaving out the row doesn't
    // touch the stored speed, which is back when another pattern is chosen.
    if (store.treeLightShine() != TreeLightShine::steady)
      glow.push_back(
          LabeledControl(QObject::tr("Speed"), Segmented<TreeLightSpeed>(capitalisedChoices<TreeLightSpeed>(),
                                                                         bind(store.treeLightSpeed), 13))
              .id("speed"));
    page.push_back(Rows(std::move(glow)));

    const std::vector<std::pair<TreeRibbonColour, QString>> ribbons{
        {TreeRibbonColour::red, QObject::tr("Red satin")},
        {TreeRibbonColour::gold, QObject::tr("Gold")},
        {TreeRibbonColour::silver, QObject::tr("Silver")},
        {TreeRibbonColour::candy, QObject::tr("Candy stripe")},
        {TreeRibbonColour::tinsel, QObject::tr("Silver tinsel")}};
    page.push_back(SectionTitle(QObject::tr("Ribbon")));
    ui::Children ribbon{SwitchRow(QObject::tr("Ribbon around the tree"), QObject::tr("Draped around it, tier by tier"),
                                  QString(), {}, QString(), bind(store.treeRibbon))};
    // The colour row is there only while the ribbon is on; switching it off keeps the chosen
    // colour in the store.
    if (store.treeRibbon())
      ribbon.push_back(
          LabeledControl(QObject::tr("Color"),
                         PictureRow<TreeRibbonColour>(
                             ribbons, bind(store.treeRibbonColour),
                             [](const TreeRibbonColour& v) {
                               // The picture's name is put together from the colour's raw text, so
                               // a new ribbon colour needs a swatch picture named to match.
                               return ArtImage(QStringLiteral("ribbonswatch_") + rawText(v)).frame(44.0, 22.0);
                             }))
              .id("ribbon-colour"));
    page.push_back(Rows(std::move(ribbon)));
    return pageStack(std::move(page));
  });
}

}  // namespace bk
