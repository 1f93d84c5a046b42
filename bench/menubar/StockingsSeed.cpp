// Writes a settings file with door 9 open and ten stockings of every design and size,
// for whole-application runs.
//   bk-stockings-seed <file> [every]   with "every", decorations show on every display
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "every") != 0)) {
    std::fprintf(stderr, "usage: bk-stockings-seed <file> [every]\n");
    return 2;
  }
  auto defaults = bk::Defaults::atPath(QString::fromLocal8Bit(argv[1]));
  {
    bk::AdventStore store(*defaults);
    store.tipsFirstTime.set(false);
    store.opened.set({bk::Day::stockings});
    const char* names[] = {"Ann", "Christoph", "Mia", "Oskar", "Grandma", "Jo", "Theodora", "Ben", "Lily", "Rex"};
    const bk::StockingSize sizes[] = {bk::StockingSize::small, bk::StockingSize::medium, bk::StockingSize::large};
    bk::Stockings list;
    for (int i = 0; i < 10; ++i)
      list.push_back({QUuid::createUuid(), QString::fromLatin1(names[i]), bk::StockingDesign::all()[size_t(i % 5)].id,
                      std::nullopt, sizes[i % 3]});
    store.stockings.set(list);
  }
  if (argc == 3) defaults->set("decorationDisplay", std::string("every"));
  defaults->flush();
  return 0;
}
