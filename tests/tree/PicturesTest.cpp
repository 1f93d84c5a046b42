// Every picture the tree, its lights, star and pages, the popover and the page
// components can ask for is in the built resources and shows something: a missing or
// blank one would only log a line, or nothing, and leave an empty layer or a grey box.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include "components/DayHeader.h"
#include "runtime/Art.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"

namespace bk {
namespace {

// Whether any pixel of the picture shows (a source the renderer could not draw comes out empty).
bool showsSomething(const QString& name) {
  const auto image = Art::picture(name);
  if (!image) return false;
  const QImage argb = image->convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(argb.pixel(x, y)) > 32) return true;
  return false;
}

QStringList missing(const QStringList& names) {
  EXPECT_FALSE(Art::has("no_such_picture"));  // the lookup really looks
  QStringList out;
  for (const auto& n : names)
    if (!Art::has(n) || !showsSomething(n)) out << n;
  return out;
}

TEST(PicturesTest, TheTreeHasEveryPictureItCanAskFor) {
  QStringList names{"tree",
                    "sprigsnow",
                    "potsnow",
                    "o_keepsake",
                    "tree_star_gold",
                    "tree_star_silver",
                    "tree_star_gold_back",
                    "tree_star_silver_back"};
  for (const auto& s : Sprig::all()) names << QString::fromLatin1(s.art);
  for (PotColour c : allCases<PotColour>()) names << art(c);
  for (PotRibbon r : allCases<PotRibbon>())
    if (const auto bow = art(r)) names << *bow;
  for (TreeRibbonColour c : allCases<TreeRibbonColour>())
    names << "tree_ribbon_" + rawText(c) << "ribbonswatch_" + rawText(c);
  for (TreeLightColours c : allCases<TreeLightColours>())
    for (const QString& word : TreeView::palette(c)) names << "bulb_" + word << "glow_" + word;
  for (const char* o : AdventStore::ornamentArt) names << QString::fromLatin1(o);
  EXPECT_EQ(missing(names), QStringList());
}

TEST(PicturesTest, ThePopoverAndThePageComponentsHaveEveryPictureTheyCanAskFor) {
  QStringList names{"frost_corner", "appicon"};
  for (const Day::Id day : everyDay()) names << "door" + QString::number(day) << dayheader::pictureName(day);
  for (BulbShape shape : allCases<BulbShape>())
    for (const char* word : {"white", "red", "green", "blue", "gold", "orange"}) names << art(shape, word);
  for (const char* word : {"white", "red", "green", "blue", "gold", "orange"}) names << QStringLiteral("glow_") + word;
  for (BowStyle style : allCases<BowStyle>())
    if (style != BowStyle::mix) names << "paper_" + rawText(style);
  EXPECT_EQ(missing(names), QStringList());
}

}  // namespace
}  // namespace bk
