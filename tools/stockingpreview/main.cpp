// Pictures of the stockings and their page, for looking at them without a desktop.
//   stockingpreview <folder>   stockings.png: every design at every size with a short and a
//                              nine-letter name, beside the door picture, at 2x;
//                              page-{light,dark}@{1,2}x.png: the page with four stockings;
//                              page-choosing.png, page-undo.png: its design choices open, and
//                              the strip left by a removal
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "../PagePicture.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "menubar/StockingRig.h"
#include "menubar/StockingsPage.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

using namespace bk;

namespace {

using tools::pagePicture;
using tools::save;

// Pixels per point, shared by the sheet, the rigs and their rendered layers.
constexpr double kScale = 2;

// Every design down, every size across, twice: a short name, then a nine-letter one.
QImage stockingSheet() {
  // Three sizes for each of two names make six columns, and a seventh holds the door picture: 7 x
  // 150 = 1050 points, or 2100 pixels. The height is 24 points for the panel plus 150 for each
  // design.
  const double cell = 150, top = 24;
  const std::vector<double> sides{92, 110, 132};
  const QStringList names{"Jo", "Christoph"};
  const auto& designs = StockingDesign::all();
  const double width = cell * (sides.size() * names.size() + 1), height = top + cell * designs.size();
  QImage sheet(int(width * kScale), int(height * kScale), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(58, 78, 108));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.scale(kScale, kScale);
  p.fillRect(QRectF(0, 0, width, top - 4), QColor(236, 236, 240));  // the top panel
  for (size_t d = 0; d < designs.size(); ++d) {
    for (size_t n = 0; n < size_t(names.size()); ++n) {
      for (size_t k = 0; k < sides.size(); ++k) {
        const double s = sides[k];
        auto root = Layer::make();
        // The stocking hangs at 0, 0, so the bounds reach s to either side of it, with 12 points
        // of margin past it. For s = 110 that is 220 x 160.5 points.
        root->setBounds(QRectF(-s, -1.35 * s, 2 * s, 1.35 * s + 12));
        const Stocking stocking{QUuid::createUuid(), names[n], designs[d].id, std::nullopt, std::nullopt};
        auto rig = StockingRig::make(stocking, {0, 0}, s, kScale);
        // Poses the rig with a default swing state before it is rendered.
        rig->apply(Swing::State{});
        root->addSublayer(rig->container);
        const QImage image = renderImage(*root, kScale);
        // Centres the picture in its column. The second name at 110 is column 4: 600 + 75 - 110 =
        // 565, so its middle is at 675. Pictures are wider than a cell and overlap their
        // neighbours.
        const double x = cell * double(n * sides.size() + k) + cell / 2 - s;
        // Starting 12 points higher takes the margin in the bounds back out.
        p.drawImage(QRectF(x, top + cell * double(d) - 12, 2 * s, 1.35 * s + 12), image);
      }
    }
  }
  if (const auto door = Art::image(QStringLiteral("door5")))
    p.drawImage(QRectF(width - cell + 10, top + 10, cell - 20, cell - 20), *door);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: stockingpreview <folder>\n");
    return 2;
  }
  Fonts::registerFonts();
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  // A fixed moment, in seconds since the epoch, so the pictures do not depend on when the tool
  // runs.
  Clock::useVirtual(Date{1765994400}, "Europe/London");
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  bool ok = save(stockingSheet(), out.filePath("stockings.png"));
  auto defaults = Defaults::inMemory();
  bk::AdventStore store(*defaults);
  store.opened.set({Day::stockings});
  // Chosen for variety: a nine-letter name, a small and a large size beside unset ones, one entry
  // with its fourth field filled in, and an empty name.
  store.stockings.set({{QUuid::createUuid(), "Christoph", "st_classic", std::nullopt, std::nullopt},
                       {QUuid::createUuid(), "Mia", "st_evergreen", std::nullopt, StockingSize::small},
                       {QUuid::createUuid(), "Grandpa", "st_nordic", 0.2, StockingSize::large},
                       {QUuid::createUuid(), "", "st_midnight", std::nullopt, std::nullopt}});
  // Builds a new page for the card colour it is given, over the one store that all these pictures
  // share.
  const auto page = [&store](ui::Color card) { return StockingsPage(store, card); };
  for (bool dark : {false, true})
    for (double scale : {1.0, 2.0})
      ok &= save(pagePicture(store, page, dark, scale),
                 out.filePath(QStringLiteral("page-%1@%2x.png").arg(dark ? "dark" : "light").arg(int(scale))));
  // The text names the control to press before the picture is taken.
  ok &= save(pagePicture(store, page, false, 2, QStringLiteral("Design: Nordic")), out.filePath("page-choosing.png"));
  // Taken last, since removing a stocking changes the shared store and would show in any page
  // drawn after it. The &= lets every picture be tried even when one fails; a single failure still
  // makes the exit code 1.
  ok &= save(pagePicture(store, page, true, 2, QStringLiteral("Remove this stocking")), out.filePath("page-undo.png"));
  return ok ? 0 : 1;
}
