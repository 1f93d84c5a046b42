// Renders the desktop tree with a few ornaments, a name ornament, the ribbon and
// the star to a PNG, for looking at the tree without a desktop.
//   treepreview out.png [small|medium|large]
//   treepreview --desktop [seconds]   the tree window itself, on the X11 desktop
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/x11/X11Desktop.h"
#include "platform/layers/Layer.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "tree/TreeGeometry.h"
#include "tree/TreeView.h"
#include "tree/TreeWindowController.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: treepreview out.png [small|medium|large]\n");
    return 2;
  }
  bk::Fonts::registerFonts();
  auto defaults = bk::Defaults::inMemory();
  bk::AdventStore store(*defaults);
  store.opened.set({1, 3, 5, 7, 12, 24});
  store.treeStar.set(true);
  for (const char* art : {"o_red", "o_bell", "o_candy", "o_pinecone", "o_robin", "o_snowman", "o_mitten",
                          "o_heart", "o_house"})
    store.hang(QString::fromLatin1(art));
  store.hangName(QStringLiteral("Mia"));

  if (QByteArray(argv[1]) == "--desktop") {
    if (!bk::x11::installDesktop()) {
      std::fprintf(stderr, "treepreview: no X11 desktop\n");
      return 1;
    }
    bk::TreeWindowController tree(store, 0);
    tree.refresh();
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60;
    bk::RunLoop::after(seconds, [] { QApplication::quit(); });
    return app.exec();
  }

  const auto size = bk::tree::panelSize(
      bk::optionFrom<bk::TreeSize>(QString::fromLocal8Bit(argc > 2 ? argv[2] : "medium")).value_or(bk::TreeSize::medium));
  bk::TreeView view(store);
  view.setSize(size);
  std::vector<double> snow(view.perchLayers().size(), 0.0);
  for (size_t i = 0; i < snow.size(); i += 3) snow[i] = 0.7;
  view.setSnow(snow);

  const QImage tree = bk::renderImage(*view.layer(), 2.0);
  QImage out(tree.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(58, 74, 104));  // a desktop-like backdrop, so the edges show
  QPainter(&out).drawImage(0, 0, tree);
  if (!out.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "treepreview: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
