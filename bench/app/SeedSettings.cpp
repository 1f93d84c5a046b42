// Writes a settings file for whole-application measurements.
//   bk-seed-settings <file> none    nothing opened yet
//   bk-seed-settings <file> tree    doors 1, 12 and 24 open: 20 ornaments, lots of fast twinkling
//                                   lights and the star
//   bk-seed-settings <file> snow    door 2 open: steady snow
//   bk-seed-settings <file> fire    the fire and the gingerbread house
//   bk-seed-settings <file> village a large village standing on the Dock
//   bk-seed-settings <file> gifts   the tree and a gift list of 60 ideas, bought and wrapped
//                                   among them, all showing in the pile
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 || (std::strcmp(argv[2], "none") != 0 && std::strcmp(argv[2], "tree") != 0 &&
                    std::strcmp(argv[2], "snow") != 0 && std::strcmp(argv[2], "fire") != 0 && std::strcmp(argv[2], "photos") != 0 && std::strcmp(argv[2], "wrap") != 0 && std::strcmp(argv[2], "village") != 0 && std::strcmp(argv[2], "garlandfrost") != 0 && std::strcmp(argv[2], "gifts") != 0)) {
    std::fprintf(stderr, "usage: bk-seed-settings <file> none|tree|snow|fire\n");
    return 2;
  }
  auto defaults = bk::Defaults::atPath(QString::fromLocal8Bit(argv[1]));
  {
    bk::AdventStore store(*defaults);
    store.tipsFirstTime.set(false);
    if (std::strcmp(argv[2], "snow") == 0) store.opened.set({2});
    if (std::strcmp(argv[2], "fire") == 0) store.opened.set({16, 23});
    if (std::strcmp(argv[2], "garlandfrost") == 0) { store.opened.set({11, 15}); store.garlandWindows.set(bk::BowWindows::all);
      store.frostWindows.set(bk::BowWindows::all); store.frostFog.set(bk::FrostFog::halfMinute); }
    if (std::strcmp(argv[2], "village") == 0) { store.opened.set({14}); store.villagePlace.set(bk::VillagePlace::dock); store.villageSize.set(bk::VillageSize::large); }
    if (std::strcmp(argv[2], "wrap") == 0) { store.opened.set({17}); store.wrapWhen.set(bk::WrapWhen::always); }
    if (std::strcmp(argv[2], "photos") == 0) { store.opened.set({22}); store.photoSize.set(bk::PhotoSize::large); store.addPhotos(qEnvironmentVariable("BK_SEED_PHOTOS").split(':', Qt::SkipEmptyParts));
      while (store.photosComing() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }
    if (std::strcmp(argv[2], "gifts") == 0) {
      store.opened.set({1, 20});
      const char* people[] = {"Grandma", "Dad", "Mum", "Lily", "Sam", "Uncle Joe"};
      std::vector<bk::GiftItem> list;
      for (int i = 0; i < 60; ++i) {
        const auto status = i % 3 == 0 ? bk::GiftStatus::wrapped : i % 3 == 1 ? bk::GiftStatus::bought : bk::GiftStatus::idea;
        list.push_back({QUuid::createUuid(), people[i % 6], QString("Gift %1").arg(i + 1), status, QUuid()});
      }
      for (auto& g : list) g.personID = QUuid::createUuidV5(QUuid(), g.person);
      store.gifts.set(list);
      store.giftPileShowAll.set(true);
    }
    if (std::strcmp(argv[2], "tree") == 0) {
      const char* arts[] = {"o_red",  "o_bell",   "o_candy",  "o_pinecone", "o_robin",    "o_snowman", "o_mitten",
                            "o_heart", "o_house", "o_blue",   "o_mint",     "o_plaid",    "o_icicle",  "o_moon",
                            "o_drop", "o_gingerman", "o_cocoa", "o_present", "o_stocking", "o_felttree"};
      store.opened.set({1, 12, 24});  // the tree, its lights and its star
      for (const char* a : arts) store.hang(QString::fromLatin1(a));
      store.treeStar.set(true);
      store.treeLightAmount.set(bk::TreeLightAmount::lots);
      store.treeLightSpeed.set(bk::TreeLightSpeed::fast);
      store.treeLightShine.set(bk::TreeLightShine::twinkle);
    }
  }
  defaults->flush();
  return 0;
}
