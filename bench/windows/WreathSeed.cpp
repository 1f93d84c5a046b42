// Writes a settings file with door 21 open and four wreaths, for whole-application runs.
//   bk-wreath-seed <file> [owner]   with an owner (a window's application name), wreaths
//                                   0 and 1 hang on that application's front window
#include <QCoreApplication>
#include <cstdio>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bk-wreath-seed <file> [owner]\n");
    return 2;
  }
  auto defaults = bk::Defaults::atPath(QString::fromLocal8Bit(argv[1]));
  {
    bk::AdventStore store(*defaults);
    store.tipsFirstTime.set(false);
    store.opened.set({bk::Day::wreath});
    store.wreathCount.set(4);
    store.wear(bk::WreathLook::festive, 1);
    store.wear(bk::WreathLook::woodland, 2);
    store.wear(bk::WreathLook::midnight, 3);
    if (argc == 3) {
      const QString owner = QString::fromLocal8Bit(argv[2]);
      store.setWreathWindow(owner, 140, 0);
      store.setWreathWindow(owner, 360, 1);
    }
  }
  defaults->flush();
  return 0;
}
