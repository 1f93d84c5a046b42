// Renders the popover's home page in a few calendar states, a door mid-swing and door
// 1's page and the morning page to PNG at 1x and 2x, light and dark, for looking at: popoverpreview [output folder].
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QTimeZone>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/ui/Stage.h"
#include "popover/PopoverContent.h"
#include "popover/PopoverView.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "shell/DecorationRegistry.h"
#include "store/AdventStore.h"
#include "store/Json.h"
#include "store/PhotoShelf.h"

using namespace bk;

namespace {

// Only the date and time of the parsed value are used. fromString reads a text without an offset
// in the machine's own zone, so the parts are put together again as London time: 09:00 stays 09:00
// in London wherever the tool runs. The clock takes seconds, hence the division of the
// milliseconds by 1000.
void at(const char* local) {
  const QDateTime t(QDateTime::fromString(local, Qt::ISODate).date(), QDateTime::fromString(local, Qt::ISODate).time(),
                    QTimeZone("Europe/London"));
  Clock::useVirtual(Date{double(t.toMSecsSinceEpoch()) / 1000.0}, "Europe/London");
}

// One set of pictures. The scenes in main fill this by position, so the order of the fields is
// part of the contract: a field added anywhere but at the end shifts the values after it. Fields
// left out keep the defaults given here.
struct Scene {
  const char* name;
  // Local London time in ISO form, handed to at().
  const char* now;
  // Days opened before the picture, in this order. The length matters too: it decides
  // clickedOpenDoor and which door a reveal scene opens.
  std::vector<int> opened;
  bool dark = false;
  bool reveal = false;
  bool welcome = false;
  // Counted from 1 along AdventStore::doorOrder, not a day number; 0 means no door swings.
  int swingDoor = 0;  // click this door and stop mid-swing
  bool doorOnePage = false;
  popover::PopoverPage page = popover::PopoverPage::home;  // a settings page to show
  int setups = 0;                                          // saved setups, the last one in use
  bool giftList = false;                                   // a few people with gifts in every state
  bool ownCard = false;                                    // the user's card with garland photos and a long message
};

// Six garland photos kept from made-up pictures (a sky over snow in different colours),
// three of them picked for the card out of garland order.
void cardPhotos(bk::AdventStore& store, const QString& folder) {
  // Has to come before the first keep(), so that whatever looks up the XDG data folder from here
  // on finds one under the output folder instead of the user's own. It stays set for the rest of
  // the run.
  qputenv("XDG_DATA_HOME", (folder + "/data").toUtf8());
  const QColor skies[] = {"#d9843b", "#3b6fd9", "#7a3bd9", "#d93b5c", "#3bb0d9", "#e0b23c"};
  Photos photos;
  for (int i = 0; i < 6; ++i) {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, skies[i].darker(160));
    sky.setColorAt(1, skies[i]);
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor("#f4f1ea"));
    p.setPen(Qt::NoPen);
    // The centre lies below the 240-pixel edge, so just the top of the ellipse shows as a hill,
    // from y 180 down. It moves 40 pixels right per picture, from x 60 to x 260, which helps to
    // tell the six apart.
    p.drawEllipse(QPointF(60 + 40 * i, 250), 180, 70);
    p.setBrush(QColor("#2e684e"));
    p.drawPolygon(QPolygonF({QPointF(230, 60), QPointF(290, 200), QPointF(170, 200)}));
    // The painter lets go of the image before it is written to disk.
    p.end();
    const QString file = folder + QString("/photo%1.png").arg(i);
    image.save(file);
    if (auto kept = PhotoShelf::keep(file)) photos.push_back(*kept);
  }
  store.photos.set(photos);
  // The fifth, first and third photo, so the card's order differs from the garland's.
  store.cardPhotoIDs.set({json::uuidText(photos[4].id), json::uuidText(photos[0].id), json::uuidText(photos[2].id)});
  store.cardPhotosPicked.set(true);
  store.presentOpened.set(true);
  store.lastName.set("Birch");
  store.morningMessage.set("Happy Christmas!");
  store.morningNote.set(
      "Thank you for a year of long walks, warm kitchens and laughing till midnight. See you in the snow!");
}

// Each scene gets its own in-memory defaults and store, so nothing set for one picture reaches the
// next. The clock is set first, because the store and the view are then built and changed at the
// scene's time.
void render(const Scene& s, const QString& folder) {
  at(s.now);
  auto defaults = Defaults::inMemory();
  defaults->set("startedOn", "2025-12-01");
  // True for the scenes with nine opened doors, false for those with none or three.
  defaults->set("clickedOpenDoor", s.opened.size() > 4);
  bk::AdventStore store(*defaults);
  for (const int d : s.opened) store.open(bk::Day::Id(d), true);
  // Clears what the openings above may have left to reveal. The reveal scene opens its door
  // further down, after this line, and so keeps its card.
  store.revealDay.set(std::nullopt);
  const char* names[] = {"Late night", "Workday", "Party", "Setup 4"};
  // Each new setup is renamed right after it is saved, while it is still the last in the list.
  // There are four names, so setups must stay between 0 and 4.
  for (int i = 0; i < s.setups; ++i) {
    store.saveSetup();
    store.setups.edit([&](Setups& l) { l.back().name = names[i]; });
  }
  if (s.setups) store.treeSize.set(TreeSize::large);  // the setup in use has changed since
  if (s.giftList) {
    // One id per person, repeated on each of that person's gifts: Grandma's three share ann, with
    // Ben's kite between them, and Lily has a person's entry with no gift text yet.
    const QUuid ann = QUuid::createUuid(), ben = QUuid::createUuid(), cy = QUuid::createUuid();
    store.gifts.set({{QUuid::createUuid(), "Grandma", "Warm slippers", GiftStatus::wrapped, ann},
                     {QUuid::createUuid(), "Grandma", "Jigsaw of the harbour", GiftStatus::bought, ann},
                     {QUuid::createUuid(), "Ben", "Kite", GiftStatus::idea, ben},
                     {QUuid::createUuid(), "Grandma", "Tea sampler", GiftStatus::idea, ann},
                     {QUuid::createUuid(), "Lily", "", GiftStatus::idea, cy}});
  }
  if (s.ownCard) cardPhotos(store, folder);
  // With nine doors opened this is doorOrder[9], the tenth door.
  if (s.reveal) store.open(bk::AdventStore::doorOrder[s.opened.size()], false);
  RunLoop::drain();

  double height = 0;
  // The view reports its height through the callback, and the last report sets the final layout
  // and the image size. The variable is captured by reference, so it must outlive the view.
  popover::PopoverView view(store, decorationDescriptors(), [&](double h) { height = h; });
  if (s.welcome) view.content().setWelcomePending(true);
  ui::Environment env;
  env.colorScheme = s.dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
  // Live, so the reveal card's appearing and every animation run to their end.
  ui::Stage stage;
  stage.setEnvironment(env);
  stage.setRoot(view);
  // Rebuilds, lays out and runs the loop four times, but moves time in the first pass only:
  // settle(0.375) advances 0.375 s in all, and the three passes at 0 pick up changes that the
  // earlier ones caused.
  auto settle = [&](double seconds) {
    for (int i = 0; i < 4; ++i) {
      stage.rebuild();
      stage.layout({460, 2000});
      RunLoop::advance(i == 0 ? seconds : 0);
    }
  };
  settle(1);
  settle(1);
  if (s.doorOnePage) {
    view.content().openSettings(bk::Day::tree);
    settle(1);
    settle(1);
  }
  // Goes there from the home page, which has already settled.
  if (s.page != popover::PopoverPage::home) {
    view.content().go(s.page);
    settle(1);
    settle(1);
  }
  if (s.swingDoor) {
    // The door's centre on the page, then 0.375 s into the swing.
    store.open(bk::AdventStore::doorOrder[s.swingDoor - 1], true);
    // The settle at 0 builds the opened door into the view before time moves, so the 0.375 s that
    // follow count from the start of the swing.
    settle(0);
    settle(0.375);
  }
  // Replaces the 2000-point working height with the one the view reported.
  stage.layout({460, height});
  for (double scale : {1.0, 2.0}) {
    // The height is rounded up so that a part row at the bottom is kept: 600.3 points give 601
    // pixels at 1x and 1201 at 2x.
    QImage img(int(460 * scale), int(std::ceil(height * scale)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    stage.draw(painter, scale, false);
    painter.end();
    img.save(folder + "/" + s.name + (scale == 1 ? "@1x" : "@2x") + ".png");
  }
  qInfo("%s: 460 x %.1f", s.name, height);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Fonts::registerFonts();
  // A name without a picture gives a null QImage.
  ui::setPictureSource([](const QString& name) {
    const Art::Image image = Art::image(name);
    return image ? *image : QImage();
  });
  const QString folder = argc > 1 ? argv[1] : QStringLiteral("popover-preview");
  QDir().mkpath(folder);
  // Nine doors, so that the reveal scenes and swingDoor 10 both land on the tenth entry of
  // doorOrder.
  const std::vector<int> nine{1, 2, 6, 20, 8, 13, 9, 16, 5};
  // The name becomes the file name, so it must be unique or a later scene overwrites an earlier
  // one.
  for (const Scene& s : {
           Scene{"first-day", "2025-12-01T09:00:00", {}},
           Scene{"welcome", "2025-12-01T09:00:00", {}, false, false, true},
           Scene{"day10", "2025-12-10T21:47:10", nine},
           Scene{"day10-dark", "2025-12-10T21:47:10", nine, true},
           Scene{"ready", "2025-12-13T10:00:00", nine},
           Scene{"ready-dark", "2025-12-13T10:00:00", nine, true},
           Scene{"swing", "2025-12-13T10:00:00", nine, false, false, false, 10},
           Scene{"swing-dark", "2025-12-13T10:00:00", nine, true, false, false, 10},
           Scene{"door1-page", "2025-12-10T10:00:00", nine, false, false, false, 0, true},
           Scene{"door1-page-dark", "2025-12-10T10:00:00", nine, true, false, false, 0, true},
           Scene{"reveal", "2025-12-10T10:00:00", nine, false, true},
           Scene{"reveal-dark", "2025-12-10T10:00:00", nine, true, true},
           Scene{"home-setups", "2025-12-13T10:00:00", nine, false, false, false, 0, false, popover::PopoverPage::home,
                 2},
           Scene{"settings", "2025-12-13T10:00:00", nine, false, false, false, 0, false,
                 popover::PopoverPage::settings},
           Scene{"settings-dark", "2025-12-13T10:00:00", nine, true, false, false, 0, false,
                 popover::PopoverPage::settings},
           Scene{"setups", "2025-12-13T10:00:00", nine, false, false, false, 0, false, popover::PopoverPage::setups, 4},
           Scene{"gifts", "2025-12-13T10:00:00", nine, false, false, false, 0, false,
                 popover::PopoverPage::of(Day::gifts), 0, true},
           Scene{"gifts-dark", "2025-12-13T10:00:00", nine, true, false, false, 0, false,
                 popover::PopoverPage::of(Day::gifts), 0, true},
           Scene{"setups-dark", "2025-12-13T10:00:00", nine, true, false, false, 0, false, popover::PopoverPage::setups,
                 3},
           Scene{"morning",
                 "2025-12-25T10:00:00",
                 {1, 22, 25},
                 false,
                 false,
                 false,
                 0,
                 false,
                 popover::PopoverPage::of(Day::morning)},
           Scene{"morning-dark",
                 "2025-12-25T10:00:00",
                 {1, 22, 25},
                 true,
                 false,
                 false,
                 0,
                 false,
                 popover::PopoverPage::of(Day::morning)},
           Scene{"morning-yours",
                 "2025-12-25T10:00:00",
                 {1, 22, 25},
                 false,
                 false,
                 false,
                 0,
                 false,
                 popover::PopoverPage::of(Day::morning),
                 0,
                 false,
                 true},
           Scene{"morning-yours-dark",
                 "2025-12-25T10:00:00",
                 {1, 22, 25},
                 true,
                 false,
                 false,
                 0,
                 false,
                 popover::PopoverPage::of(Day::morning),
                 0,
                 false,
                 true},
       })
    render(s, folder);
  return 0;
}
