// Renders a sample decoration page and a settings page built from the shared page
// components, in the light and the dark scheme, to PNG at 1x and 2x, for looking at:
// pages [output folder].
#include <QApplication>
#include <QDir>

#include "components/AccessPermission.h"
#include "components/AppMenu.h"
#include "components/ButtonStyles.h"
#include "components/Buttons.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/FlowLayout.h"
#include "components/Palette.h"
#include "components/PhotoTile.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreEnvironment.h"
#include "components/Swatches.h"
#include "platform/Defaults.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

using namespace bk;
using namespace bk::ui;

namespace {

// Gives a control a working binding without a model behind it. Getter and setter share one heap
// value, which lives as long as some copy of the binding does. A write is therefore seen by later
// reads through the same binding, while two separate held(true) calls stay independent.
template <class T>
Binding<T> held(T initial) {
  auto v = std::make_shared<T>(initial);
  return {[v] { return *v; }, [v](T x) { *v = x; }};
}

// The card colour is passed in because it is fixed when the view is built, so the page must be
// built anew for each scheme. Actions are empty and choices sit in held bindings, since the page
// is drawn and never clicked.
View lightsPage(Color card) {
  const std::vector<std::pair<LightColours, QString>> colours{
      {LightColours::colourful, "Colourful"}, {LightColours::warmWhite, "Warm white"}, {LightColours::gold, "Gold"}};
  const std::vector<std::pair<BulbShape, QString>> shapes{
      {BulbShape::oval, "Oval"}, {BulbShape::round, "Round"}, {BulbShape::pointed, "Pointed"}};
  const std::vector<std::pair<LightMode, QString>> modes{
      {LightMode::steady, "Steady"}, {LightMode::twinkle, "Twinkle"}, {LightMode::chase, "Chase"}};
  // Indexed by the number of the LightMode, so the rows must keep the order of that enum's values,
  // and a new mode needs a row of its own. The lambda below captures the table by copy because the
  // view is returned and may call it after this function has ended.
  const std::vector<std::vector<double>> patterns{{1, 1, 1, 1, 1}, {1, 0.3, 0.8, 0.2, 1}, {1, 0.6, 0.25, 0, 0}};
  return DayChrome(
      [] {},
      {
          DayHeader(Day::mistletoe, "String lights",
                    "A string of bulbs along the top of your Dock that twinkles in the evening.", held(true)),
          Rows({
              SwitchRow("Twinkle after dark", "Only between sunset and midnight, so the day stays calm.", "", {},
                        "moon.stars", held(true)),
              SwitchRow("Hide shortcut", "", "Day 7", {"Ctrl", "Alt", "H"}, "", held(false)),
              LabeledControl("Colours", PictureRow<LightColours>(colours, held(LightColours::colourful),
                                                                 [](const LightColours& c) {
                                                                   // The shape stays oval in all three pictures, so
                                                                   // they differ in colour alone.
                                                                   return LightSwatch(bulbPalette(c), BulbShape::oval);
                                                                 })),
              LabeledControl("Shine", PictureRow<LightMode>(
                                          modes, held(LightMode::twinkle),
                                          [patterns](const LightMode& m) { return ShineSwatch(patterns[int(m)]); })),
              LabeledControl("Bulbs", PictureRow<BulbShape>(shapes, held(BulbShape::round),
                                                            [](const BulbShape& s) {
                                                              // The reverse of the colour row: the same three
                                                              // colours throughout, so that just the shape
                                                              // differs.
                                                              return LightSwatch({"red", "gold", "green"}, s);
                                                            })),
              LabeledControl("Bulb size", BulbSizeControl(held(1.0), BulbShape::round, LightColours::colourful)),
              LabeledControl("How bright", Segmented<int>({{0, "Soft"}, {1, "Medium"}, {2, "Bright"}}, held(1))),
              AccessRow("Needs Accessibility access to rise with your Dock.",
                        "Without it, they stay put as icons grow."),
          }),
          SectionTitle("Other looks"),
          Card(card,
               {
                   Swatches<BowColor>({{BowColor::red, "Red", swatch(BowColor::red)},
                                       {BowColor::gold, "Gold", swatch(BowColor::gold)},
                                       {BowColor::green, "Green", swatch(BowColor::green)},
                                       {BowColor::silver, "Silver", swatch(BowColor::silver)},
                                       {BowColor::blue, "Blue", std::nullopt}},
                                      held(BowColor::gold)),
                   PictureRow<FrostAmount>(
                       {{FrostAmount::light, "Light"}, {FrostAmount::medium, "Medium"}, {FrostAmount::heavy, "Heavy"}},
                       held(FrostAmount::medium), [](const FrostAmount& a) { return FrostSwatch(a); }),
                   PictureRow<AuroraColours>({{AuroraColours::green, "Green"},
                                              {AuroraColours::violet, "Violet"},
                                              {AuroraColours::rose, "Rose"},
                                              {AuroraColours::spectrum, "Spectrum"}},
                                             held(AuroraColours::spectrum),
                                             [](const AuroraColours& a) { return AuroraSwatch(a); }),
                   PictureRow<PhotoYarn>({{PhotoYarn::mix, "Mix"},
                                          {PhotoYarn::red, "Red"},
                                          {PhotoYarn::green, "Green"},
                                          {PhotoYarn::cream, "Cream"}},
                                         held(PhotoYarn::mix), [](const PhotoYarn& y) { return YarnSwatch(y); }),
                   PictureRow<BowStyle>({{BowStyle::classic, "Classic"},
                                         {BowStyle::holly, "Holly"},
                                         {BowStyle::candy, "Candy"},
                                         {BowStyle::mix, "Mix"}},
                                        held(BowStyle::holly), [](const BowStyle& s) { return PaperSwatch(s); }),
               }),
          TreeNeeded(card, Day::treeLights, "Turn on the tree to see these."),
          ActionButton("shuffle", "Shuffle now", card, true, std::nullopt, [] {}),
          ActionButton("trash", "Take all down", card, false, Brand::red, [] {}),
          UndoStrip("Stocking removed", [] {}),
          Hints({"Lights rise with your Dock when it grows.", "Twinkle waits for the evening.",
                 "Bigger bulbs glow further.", "Gold suits a dark wallpaper."}),
      });
}

// Shows the parts that the lights page leaves out: app chips, photo tiles and the three button
// styles. Like that page, it takes the card colour of the scheme it will be drawn in.
View settingsPage(Color card) {
  Children chips;
  const QStringList apps{"Files", "Terminal", "Text Editor", "Web Browser", "Mail", "Music", "Calendar", "Photos"};
  // Every third chip gets the flag, so both looks appear in one flow: Files, Web Browser and
  // Calendar have it, the other five do not.
  for (int i = 0; i < apps.size(); ++i) chips.push_back(AppChip(apps[i], std::nullopt, i % 3 == 0, [] {}));
  // Both tiles below receive this binding. Its copies share one value, so the tiles show the same
  // photo item and differ in the colour name they are given.
  auto photo = held(PhotoItem{QUuid::createUuid(), "missing.jpg", PhotoShape::wide});
  return PageChrome(
      "Settings", "", [] {},
      {
          Card(card, {Flow(6, 6, std::move(chips))}),
          HStack(VAlign::top, 10, {PhotoTile(photo, "red"), PhotoTile(photo, "cream"), AddPhotoTile([] {})})
              .fixedSize(false, true),
          HStack(VAlign::center, 10,
                 {
                     Button("Show the tree", [] {}).buttonStyle(OutlineButtonStyle()),
                     Button("Wrap now", [] {}).buttonStyle(FestiveButtonStyle()),
                 }),
          Button("Save this setup", [] {}).buttonStyle(SolidButtonStyle()),
      });
}

// A menu's surface reaches 60 points beyond it, filling its own popover: drawn alone.
View menu() {
  // The menu is 220 wide and has 12 points of padding on either side, which makes the 244 that
  // main passes as the picture's width. Change the two together.
  return AppMenu(220,
                 {
                     AppMenuLabel("Switch to"),
                     AppMenuRow("Cosy evening", std::nullopt, true, false, [] {}),
                     AppMenuRow("Everything at once, with a very long name", std::nullopt, false, false, [] {}),
                     AppMenuDivider(),
                     AppMenuRow("Update this setup", QString("arrow.clockwise"), false, false, [] {}),
                     AppMenuRow("Delete", QString("trash"), false, true, [] {}),
                 })
      .padding(12);
}

// Draws one view at 1x and 2x. The size is in points, so 460 x 1640 gives a second picture of 920
// x 3280 pixels. The path comes without a suffix, and the view must already have its store if it
// needs one, as only the colour scheme is set here.
void save(const View& v, Size size, const QString& path, bool dark) {
  Environment env;
  env.colorScheme = dark ? ColorScheme::dark : ColorScheme::light;
  // The frame comes first and stretches the view to the full picture, with its content held at the
  // top. The background then fills that whole area; applied before the frame, it would cover just
  // the content.
  const View page =
      v.frame(Frame().maxWidth(infinity).maxHeight(infinity), Alignment::top()).background(Fill(Palette::body(dark)));
  for (double scale : {1.0, 2.0}) {
    const QString file = path + (scale > 1 ? "@2x.png" : ".png");
    // A failed write is reported as a warning and the loop carries on, so the other pictures are
    // still made.
    if (!renderImage(page, size, scale, env).save(file)) qWarning("could not write %s", qPrintable(file));
  }
}

}  // namespace

// Sets up what the components draw with (fonts, pictures, a store) and then renders three views in
// two schemes at two scales, twelve files in all. The setup has to be finished before the first
// save, because that is where the drawing happens.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? argv[1] : "pages";
  // QImage::save does not create folders, so the output folder is made first.
  QDir().mkpath(out);
  Fonts::registerFonts();
  // Connects the components' picture lookup to the runtime's art. A name without art yields a null
  // QImage.
  setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  // Keeps the settings in memory, so a run neither depends on the user's saved settings nor
  // changes them. The store is built on this object, which is declared first and so is destroyed
  // after it.
  auto defaults = Defaults::inMemory();
  bk::AdventStore store(*defaults);
  for (bool dark : {false, true}) {
    // Must follow the same flag that is passed to save below, or light cards would end up on a
    // dark page.
    const Color card = Palette::card(dark);
    const QString suffix = dark ? "-dark" : "-light";
    // The heights are fixed by hand to suit the content. When rows are added to a page, raise its
    // height too, or the foot of the page no longer fits in the picture.
    save(withStore(lightsPage(card), store), {460, 1640}, out + "/lights" + suffix, dark);
    save(withStore(settingsPage(card), store), {460, 480}, out + "/settings" + suffix, dark);
    // The menu is drawn without a store or a card colour; the scheme reaches it through the
    // environment that save sets up.
    save(menu(), {244, 200}, out + "/menu" + suffix, dark);
  }
  return 0;
}
