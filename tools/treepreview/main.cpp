// Pictures of the desktop tree and its pages, for looking at them without a desktop.
//   treepreview out.png [small|medium|large]   the tree with lights, ribbon, star and a name
//   treepreview --shots <folder>              every size, day and night, with 1, 12 and 50
//                                             ornaments; six names; each page at 1x and 2x,
//                                             light and dark; the tree's small pictures
//   treepreview --desktop [seconds]            the tree window itself, on the X11 desktop
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "../PagePicture.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeLightsPage.h"
#include "tree/TreePage.h"
#include "tree/TreeTopPage.h"
#include "tree/TreeView.h"
#include "tree/TreeWindowController.h"

using namespace bk;

namespace {

using tools::pagePicture;
using tools::save;

// Hung in this order, starting again from the first after all 21 have been used.
const char* kArts[] = {"o_red",   "o_bell",      "o_candy", "o_pinecone", "o_robin",    "o_snowman",  "o_mitten",
                       "o_heart", "o_house",     "o_blue",  "o_mint",     "o_plaid",    "o_icicle",   "o_moon",
                       "o_drop",  "o_gingerman", "o_cocoa", "o_present",  "o_stocking", "o_felttree", "o_reindeer"};

// The number of ornaments includes the names: 12 with 2 names hangs ten pictures and then two
// names. With 50 and 2, the 48 pictures run through kArts twice and take six more. Names repeat
// after the sixth. It adds to what the store already holds, so callers start from a new store.
void dress(bk::AdventStore& store, int ornaments, int names) {
  store.opened.set({Day::tree, Day::cursor, Day::stockings, Day::sleighs, Day::treeLights, Day::treeTop});
  store.treeStar.set(true);
  store.treeRibbon.set(true);
  for (int i = 0; i < ornaments - names; ++i) store.hang(QString::fromLatin1(kArts[i % std::size(kArts)]));
  const char* people[] = {"Mia", "Oskar", "Grandma", "Konstantin", "Jo", "Benjamin"};
  for (int i = 0; i < names; ++i) store.hangName(QString::fromLatin1(people[i % 6]));
}

// Renders a view of its own, so one store can be drawn at several sizes and scales in turn. The
// size is set before the perches are counted, and the snow list needs one amount per perch.
QImage treePicture(bk::AdventStore& store, TreeSize size, bool night, double snow, double scale = 2) {
  TreeView view(store);
  view.setBackingScale(scale);
  view.setSize(tree::panelSize(size));
  std::vector<double> amounts(view.perchLayers().size(), 0.0);
  // Every other perch gets snow, so covered and bare ones can be compared in the same picture.
  for (size_t i = 0; i < amounts.size(); i += 2) amounts[i] = snow;
  view.setSnow(amounts);
  // Gives the view 0.3 s to take in the changes before its layer is rendered.
  RunLoop::advance(0.3);
  const QImage tree = renderImage(*view.layer(), scale);
  QImage out(tree.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(night ? QColor(22, 28, 44) : QColor(120, 150, 190));  // a desktop behind, so the edges show
  // The temporary painter ends with this statement, so the image is no longer being painted on
  // when it is returned.
  QPainter(&out).drawImage(0, 0, tree);
  return out;
}

QImage artSheet(const QStringList& names) {
  // Rounds the rows up: 38 names in six columns give (38 + 5) / 6 = 7 rows, the last one part
  // filled.
  const int cell = 140, columns = 6, rows = int((names.size() + columns - 1) / columns);
  QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(34, 44, 66));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < names.size(); ++i) {
    const auto image = Art::image(names[i]);
    // A name without a picture leaves its cell empty, and the others keep their places.
    if (!image) continue;
    // Fits the picture into 120 x 104, enlarging small ones too. A 100 x 200 picture becomes 52 x
    // 104. It starts 6 below the cell's top and so ends by 110, clear of the label, which starts
    // at 118.
    const QSizeF s = image->deviceIndependentSize().scaled(cell - 20, cell - 36, Qt::KeepAspectRatio);
    const QPointF at((i % columns) * cell + (cell - s.width()) / 2, (i / columns) * cell + 6);
    p.drawImage(QRectF(at, s), *image);
    p.setPen(Qt::white);
    p.drawText(QRectF((i % columns) * cell, (i / columns) * cell + cell - 22, cell, 20), Qt::AlignCenter, names[i]);
  }
  return sheet;
}

// Returns the exit code for main: 0 when every picture was saved, otherwise 1. Failures are
// gathered with &=, which still runs the save on its right, so one failed file does not stop the
// rest.
int shots(const QString& folder) {
  QDir().mkpath(folder);
  bool ok = true;
  const std::pair<TreeSize, const char*> sizes[] = {
      {TreeSize::small, "small"}, {TreeSize::medium, "medium"}, {TreeSize::large, "large"}};
  for (int count : {1, 12, 50}) {
    for (const auto& [size, sizeName] : sizes) {
      for (bool night : {false, true}) {
        // A new store for each picture, because dress() only adds ornaments.
        auto defaults = Defaults::inMemory();
        bk::AdventStore store(*defaults);
        // A tree with a single ornament gets no name, as the name would take the place of its only
        // picture.
        dress(store, count, count >= 12 ? 2 : 0);
        // Amount, colours and snow change with the count, which spreads the variations over the 18
        // pictures: 50 has the most lights, 12 has the colourful ones and the snow.
        store.treeLightAmount.set(count == 50 ? TreeLightAmount::lots : TreeLightAmount::more);
        store.treeLightColours.set(count == 12 ? TreeLightColours::colourful : TreeLightColours::warm);
        ok &= save(treePicture(store, size, night, count == 12 ? 0.8 : 0),
                   QStringLiteral("%1/tree-%2-%3-%4.png").arg(folder, sizeName, night ? "night" : "day").arg(count));
      }
    }
  }
  {
    auto defaults = Defaults::inMemory();
    bk::AdventStore store(*defaults);
    // The benchmark's twenty ornaments, then six names typed in turn.
    dress(store, 20, 0);
    // The names go on after the twenty pictures, making 26 ornaments, and the same store then
    // serves all three sizes at both scales.
    for (const char* n : {"Grandma", "Maximilian", "Oskar", "Mia", "Benjamin", "Sam"})
      store.hangName(QString::fromLatin1(n));
    for (const auto& [size, sizeName] : {std::pair(TreeSize::small, "small"), std::pair(TreeSize::medium, "medium"),
                                         std::pair(TreeSize::large, "large")})
      for (const int scale : {1, 2})
        ok &= save(treePicture(store, size, true, 0, scale),
                   QStringLiteral("%1/tree-six-names-%2@%3x.png").arg(folder, sizeName).arg(scale));
  }
  // A page to photograph: the name goes into the file name, page builds the view for a card
  // colour, and click is the text of a control to press first, empty for none.
  struct Shot {
    const char* name;
    std::function<ui::View(ui::Color)> page;
    QString click;
  };
  // The close-up is the ornaments page again, with one ornament pressed.
  const Shot pages[] = {
      {"tree", [](ui::Color c) { return TreePage(c, false); }, {}},
      {"ornaments", [](ui::Color c) { return TreePage(c, true); }, {}},
      {"close-up", [](ui::Color c) { return TreePage(c, true); }, QStringLiteral(", a closer look")},
      {"lights", [](ui::Color c) { return TreeLightsPage(c); }, {}},
      {"star", [](ui::Color c) { return TreeTopPage(c); }, {}},
  };
  for (const auto& [name, page, click] : pages) {
    for (bool dark : {false, true}) {
      for (double scale : {1.0, 2.0}) {
        // Each of the 20 page pictures starts from a new store, so a press made for one cannot
        // show in another.
        auto defaults = Defaults::inMemory();
        bk::AdventStore store(*defaults);
        dress(store, 12, 2);
        store.saveTree();
        // One of the ornaments dress() has hung, the second in kArts.
        store.freshOrnament.set(QStringLiteral("o_bell"));
        ok &= save(pagePicture(store, page, dark, scale, click),
                   QStringLiteral("%1/page-%2-%3@%4x.png").arg(folder, name, dark ? "dark" : "light").arg(int(scale)));
      }
    }
  }
  QStringList art{"tree", "sprig1", "sprig2", "sprig3", "sprig4", "sprigsnow", "potsnow"};
  for (const char* shape : {"", "round_", "pointed_"})
    for (const char* colour : {"white", "red", "green", "blue", "gold", "orange"})
      art << QStringLiteral("bulb_%1%2").arg(shape, colour);
  // Glows come in the six colours only, without the three shapes that the bulbs have.
  for (const char* colour : {"white", "red", "green", "blue", "gold", "orange"})
    art << QStringLiteral("glow_") + colour;
  for (const char* paper : {"classic", "holly", "snowflake", "candy", "blue"}) art << QStringLiteral("paper_") + paper;
  art << "frost_corner"
      << "door1";
  ok &= save(artSheet(art), folder + "/tree-pictures.png");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: treepreview out.png [small|medium|large] | --shots <folder> | --desktop [seconds]\n");
    return 2;
  }
  Fonts::registerFonts();
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  const QByteArray mode = argv[1];
  if (mode == "--shots") {
    // Only this mode fixes the clock.
    Clock::useVirtual(Date{1765994400}, "Europe/London");  // an evening in December
    return shots(QString::fromLocal8Bit(argc > 2 ? argv[2] : "screenshots"));
  }
  auto defaults = Defaults::inMemory();
  bk::AdventStore store(*defaults);
  dress(store, 10, 1);

  if (mode == "--desktop") {
    // Has to succeed before the window controller is made, as the window needs a desktop to appear
    // on.
    if (!x11::installDesktop()) {
      std::fprintf(stderr, "treepreview: no X11 desktop\n");
      return 1;
    }
    TreeWindowController tree(store, 0);
    tree.refresh();
    // Text that is not a number reads as 0, which ends the program as soon as the loop runs.
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60;
    RunLoop::after(seconds, [] { QApplication::quit(); });
    return app.exec();
  }
  // A missing or unknown size gives medium.
  const auto size =
      optionFrom<TreeSize>(QString::fromLocal8Bit(argc > 2 ? argv[2] : "medium")).value_or(TreeSize::medium);
  return save(treePicture(store, size, false, 0.7), QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
