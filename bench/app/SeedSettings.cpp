// Writes a settings file for whole-application measurements.
//   bk-seed-settings <file> none          nothing opened yet
//   bk-seed-settings <file> tree          doors 1, 12 and 24 open: 20 ornaments, lots of fast
//                                         twinkling lights and the star
//   bk-seed-settings <file> snow          door 2 open: steady snow
//   bk-seed-settings <file> fire          the fire and the gingerbread house
//   bk-seed-settings <file> photos        the photo garland, large, with $BK_SEED_PHOTOS
//   bk-seed-settings <file> wrap          the wrapping paper, always
//   bk-seed-settings <file> village       a large village standing on the Dock
//   bk-seed-settings <file> garlandfrost  garland and frost on every window
//   bk-seed-settings <file> dressed       garland and frost on every window, and four wreaths,
//                                         two of them on the front xterm
//   bk-seed-settings <file> all           every door open: the tree dressed as above, garland
//                                         and frost on every window, and photos (those of
//                                         $BK_SEED_PHOTOS, else four made here)
//   bk-seed-settings <file> gifts         the tree and a gift list of 60 ideas, bought and
//                                         wrapped among them, all showing in the pile
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/Defaults.h"
#include "store/AdventStore.h"

namespace {

// Sixty gifts for six people, every third one wrapped and every third bought.
void fillGiftList(bk::AdventStore& store) {
  const char* people[] = {"Grandma", "Dad", "Mum", "Lily", "Sam", "Uncle Joe"};
  std::vector<bk::GiftItem> list;
  for (int i = 0; i < 60; ++i) {
    const auto status = i % 3 == 0   ? bk::GiftStatus::wrapped
                        : i % 3 == 1 ? bk::GiftStatus::bought
                                     : bk::GiftStatus::idea;
    list.push_back({QUuid::createUuid(), people[i % 6], QString("Gift %1").arg(i + 1), status,
                    QUuid::createUuidV5(QUuid(), QString::fromLatin1(people[i % 6]))});
  }
  store.gifts.set(list);
  store.giftPileShowAll.set(true);
}

void dressTree(bk::AdventStore& store) {
  const char* arts[] = {"o_red",   "o_bell",      "o_candy", "o_pinecone", "o_robin",    "o_snowman", "o_mitten",
                        "o_heart", "o_house",     "o_blue",  "o_mint",     "o_plaid",    "o_icicle",  "o_moon",
                        "o_drop",  "o_gingerman", "o_cocoa", "o_present",  "o_stocking", "o_felttree"};
  for (const char* a : arts) store.hang(QString::fromLatin1(a));
  store.treeStar.set(true);
  store.treeLightAmount.set(bk::TreeLightAmount::lots);
  store.treeLightSpeed.set(bk::TreeLightSpeed::fast);
  store.treeLightShine.set(bk::TreeLightShine::twinkle);
}

// The photos named by $BK_SEED_PHOTOS, else four pictures made in `dir`.
QStringList photos(const QTemporaryDir& dir) {
  const QStringList given = qEnvironmentVariable("BK_SEED_PHOTOS").split(':', Qt::SkipEmptyParts);
  if (!given.isEmpty()) return given;
  QStringList made;
  const QColor hues[] = {QColor(180, 40, 50), QColor(30, 110, 70), QColor(40, 80, 160), QColor(200, 150, 40)};
  for (int i = 0; i < 4; ++i) {
    QImage img(800, 600, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 800, 600);
    g.setColorAt(0, hues[i]);
    g.setColorAt(1, hues[(i + 1) % 4].lighter(150));
    p.fillRect(img.rect(), g);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(200 + 120 * i, 300), 90, 90);
    p.end();
    const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i));
    if (img.save(path, "JPEG", 85)) made << path;
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  const std::map<std::string, std::function<void(bk::AdventStore&)>> states = {
      {"none", [](bk::AdventStore&) {}},
      {"tree",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::tree, bk::Day::treeLights, bk::Day::treeTop});  // the tree, its lights and its star
         dressTree(s);
       }},
      {"snow", [](bk::AdventStore& s) { s.opened.set({bk::Day::snow}); }},
      {"fire",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::fireplace, bk::Day::gingerHouse});
       }},
      {"morning", [](bk::AdventStore& s) { s.opened.set({bk::Day::morning}); }},  // with bench_morning_show
      {"gifts",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::tree, bk::Day::gifts});
         fillGiftList(s);
       }},
      {"garlandfrost",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::garland, bk::Day::frost});
         s.garlandWindows.set(bk::BowWindows::all);
         s.frostWindows.set(bk::BowWindows::all);
         s.frostFog.set(bk::FrostFog::halfMinute);
       }},
      {"dressed",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::wreath, bk::Day::garland, bk::Day::frost});
         s.garlandWindows.set(bk::BowWindows::all);
         s.frostWindows.set(bk::BowWindows::all);
         s.wreathCount.set(4);
         s.setWreathWindow(QStringLiteral("XTerm"), 140, 0);
         s.setWreathWindow(QStringLiteral("XTerm"), 360, 1);
       }},
      {"village",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::village});
         s.villagePlace.set(bk::VillagePlace::dock);
         s.villageSize.set(bk::VillageSize::large);
       }},
      {"wrap",
       [](bk::AdventStore& s) {
         s.opened.set({bk::Day::wrap});
         s.wrapWhen.set(bk::WrapWhen::always);
       }},
      {"photos",
       [&](bk::AdventStore& s) {
         s.opened.set({bk::Day::photoGarland});
         s.photoSize.set(bk::PhotoSize::large);
         s.addPhotos(photos(scratch));
       }},
      {"all",
       [&](bk::AdventStore& s) {
         s.opened.set(bk::everyDay());
         dressTree(s);
         s.garlandWindows.set(bk::BowWindows::all);
         s.frostWindows.set(bk::BowWindows::all);
         s.addPhotos(photos(scratch));
       }},
  };
  const auto state = argc == 3 ? states.find(argv[2]) : states.end();
  if (state == states.end()) {
    std::fprintf(
        stderr,
        "usage: bk-seed-settings <file> none|tree|snow|fire|gifts|garlandfrost|dressed|village|wrap|photos|all\n");
    return 2;
  }
  auto defaults = bk::Defaults::atPath(QString::fromLocal8Bit(argv[1]));
  {
    bk::AdventStore store(*defaults);
    store.tipsFirstTime.set(false);
    state->second(store);
    // Photos are kept off the main thread: the file is written once they have all landed.
    while (store.photosComing() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  defaults->flush();
  return 0;
}
