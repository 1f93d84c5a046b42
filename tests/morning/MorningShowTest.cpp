// The Christmas-morning show's timetable, its flags and panels, on virtual time over a
// desktop of fakes.
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstdint>

#include "components/TextRecorder.h"
#include "morning/CardFaces.h"
#include "morning/KeepsakePanel.h"
#include "morning/MorningController.h"
#include "morning/MorningStage.h"
#include "morning/OpeningCard.h"
#include "platform/Notifications.h"
#include "platform/Workspace.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/TextLayer.h"
#include "platform/layers/Transform3D.h"
#include "platform/ui/Host.h"
#include "runtime/DecorationPanel.h"
#include "runtime/RuntimeFixture.h"
#include "store/Day.h"

namespace bk {
namespace {

using Times = MorningController::Times;

class MorningShowTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A small screen: every frame of the show is drawn on virtual time too.
    screens.set({screen("main", {0, 0, 480, 300}, 30)});
    events.pointerAt = QPointF(240, 150);
    events.active = 77;  // the user's window, which has the keyboard
    store->opened.set({Day::morning});
    show = std::make_unique<MorningController>(*store);
  }
  void TearDown() override {
    show.reset();
    StoreTest::TearDown();
  }
  // A request as the morning page makes it, passed on by the refresh path.
  void request(bool ownCard = false) {
    store->playOwnCard.set(ownCard);
    store->morningShows.set(store->morningShows() + 1);
    show->refresh();
  }
  // Asks for a show and runs it up to `t` seconds after the stage came up (starry veil).
  void playTo(double t) {
    request();
    RunLoop::advance(0.05 + 1.0 + t);
  }
  bool onScreen() const {
    return (show->veilPanel() && show->veilPanel()->isVisible()) ||
           (show->stagePanel() && show->stagePanel()->isVisible()) || show->closePanel() || show->cardPanel();
  }
  std::unique_ptr<MorningController> show;
};

TEST_F(MorningShowTest, RequestsAreUsedUpNeverQueued) {
  // Whatever the count holds at launch plays nothing.
  show.reset();
  store->morningShows.set(3);
  show = std::make_unique<MorningController>(*store);
  show->refresh();
  RunLoop::advance(5);
  EXPECT_FALSE(show->playing());
  EXPECT_FALSE(store->morningPlaying());

  // While the door is hidden a request is used up: showing it again plays nothing.
  store->hidden.set({Day::morning});
  request();
  store->hidden.set({});
  show->refresh();
  RunLoop::advance(5);
  EXPECT_FALSE(show->playing());

  // One show for two requests in a row, and a request during the show is lost.
  request();
  request();
  RunLoop::advance(3);
  request();
  EXPECT_TRUE(show->playing());
  RunLoop::advance(Times::offerKeep);
  ASSERT_NE(show->cardPanel(), nullptr);
  show->closeKeepsake();
  RunLoop::advance(2);
  EXPECT_FALSE(show->playing());
  EXPECT_FALSE(store->morningPlaying());
  EXPECT_FALSE(onScreen());

  // The next request after the show plays normally.
  request();
  RunLoop::advance(0.06);
  EXPECT_TRUE(store->morningPlaying());
}

TEST_F(MorningShowTest, TheStageComesUpAfterTheVeilSoonerWithoutStars) {
  for (bool starry : {true, false}) {
    store->morningClear.set(starry);
    request();
    EXPECT_FALSE(store->morningPlaying());
    RunLoop::advance(0.05);
    EXPECT_TRUE(store->morningPlaying());
    ASSERT_TRUE(show->veilPanel());
    EXPECT_TRUE(show->veilPanel()->isVisible());
    EXPECT_EQ(show->veilPanel()->level(), MorningController::veilLevel);
    EXPECT_EQ(show->stage().veil()->contents().isNull(), !starry);
    const double wait = starry ? 1.0 : 0.3;
    RunLoop::advance(wait - 0.01);
    EXPECT_FALSE(show->stagePanel() && show->stagePanel()->isVisible()) << starry;
    RunLoop::advance(0.02);
    EXPECT_TRUE(show->stagePanel()->isVisible()) << starry;
    EXPECT_EQ(show->stagePanel()->level(), MorningController::stageLevel);
    EXPECT_GT(show->stage().snowfall()->birthRate(), 0);  // snow falls with or without stars
    show->stopShow();
    RunLoop::advance(2);
    EXPECT_FALSE(show->playing());
  }
}

// The veil's window maps with its first frame already drawn and fades in from clear from
// then on, over 0.9 s; nothing long (choosing the card, making its faces' views) runs on the
// main thread while it fades, so on a slow first frame the fade neither starts behind it nor
// jumps.
TEST_F(MorningShowTest, TheVeilShowsDrawnAndFadesInFromClear) {
  request();
  RunLoop::advance(0.05);  // the veil comes, in this turn
  ASSERT_TRUE(show->veilPanel() && show->veilPanel()->isVisible());
  auto& window = fake::FakePanel::of(show->veilPanel()->window());
  EXPECT_EQ(window.alpha(), 0);
  // The night is in the window's first frame: its middle row, but for a star or two, is dark blue.
  const QImage shown = window.render();
  ASSERT_FALSE(shown.isNull());
  int night = 0;
  for (int x = 0; x < shown.width(); ++x) {
    const QColor c = shown.pixelColor(x, shown.height() / 2);
    night += c.alpha() > 150 && c.blue() > c.red();
  }
  EXPECT_GT(night, shown.width() * 9 / 10);
  RunLoop::advance(0.45);
  EXPECT_NEAR(window.alpha(), 0.5, 0.03);
  EXPECT_FALSE(show->cardInfo());
  RunLoop::advance(0.47);
  EXPECT_EQ(window.alpha(), 1);
  EXPECT_TRUE(show->cardInfo());
}

// The veil comes as soon as the show is asked for; the card's faces are drawn off the main
// thread while it falls. However long that drawing takes (here the pool never begins it),
// the faces are in the card, and the cover in the envelope, when the card first shows:
// the envelope rising, or the open card at once with motion reduced.
TEST_F(MorningShowTest, TheVeilComesFirstAndTheCardsFacesAreInWhenItShows) {
  std::vector<std::function<void()>> neverRun;
  show = std::make_unique<MorningController>(*store, nullptr,
                                             [&](std::function<void()> task) { neverRun.push_back(std::move(task)); });
  const struct {
    bool starry, still;
    double shows;  // after the stage comes up
  } cases[] = {{true, false, Times::envelopeIn}, {false, false, Times::envelopeIn}, {true, true, Times::stillCard}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "starry " << c.starry << ", still " << c.still);
    reduceMotion(c.still);
    store->morningClear.set(c.starry);
    request();
    RunLoop::advance(0.051);
    ASSERT_TRUE(show->veilPanel() && show->veilPanel()->isVisible());
    const double stageUp = c.starry ? 1.0 : 0.3;
    RunLoop::advance(stageUp + c.shows - 0.01);
    ASSERT_TRUE(show->stagePanel()->isVisible());
    EXPECT_TRUE(show->card().rightPage()->contents().isNull());
    EXPECT_TRUE(show->card().room()->contents().isNull());
    RunLoop::advance(0.02);
    EXPECT_FALSE(show->card().rightPage()->contents().isNull());
    EXPECT_FALSE(show->card().room()->contents().isNull());
    EXPECT_FALSE(show->stage().envelopeCard()->contents().isNull());  // the cover, in the envelope
    show->stopShow();
    RunLoop::advance(2);
  }
  EXPECT_EQ(neverRun.size(), 3u);
}

// While an opaque cover lies closed over the page, the page's picture is left out (its
// shadow still falls); it is there once the cover opens. A cover with a clear part never
// hides the page.
TEST_F(MorningShowTest, AClosedOpaqueCoverLeavesThePageUndrawn) {
  const CardInfo info = CardInfo::ours(*store);
  QImage cover(180, 252, QImage::Format_ARGB32_Premultiplied);
  for (bool clearPart : {false, true}) {
    cover.fill(QColor(150, 30, 40));
    if (clearPart) cover.setPixel(90, 120, 0);
    OpeningCard card;
    card.fillCover(cover);
    card.fillMessage(renderFace(CardMessagePage(info), kPageSize, 0.5));
    card.build({480, 300});
    card.forward({240, 150}, 0.3);
    EXPECT_EQ(card.rightPage()->contents().isNull(), !clearPart) << clearPart;
    EXPECT_GT(card.rightPage()->shadowOpacity(), 0);
    card.openCover();
    EXPECT_FALSE(card.rightPage()->contents().isNull()) << clearPart;
  }
}

TEST_F(MorningShowTest, TheTimetableRaisesAndLowersTheFlags) {
  store->opened.set({Day::morning, Day::santa});
  store->presentOpened.set(false);
  request();
  RunLoop::advance(1.05);  // the stage is up: time 0 of the timetable
  EXPECT_EQ(store->santaFlights(), 1);
  EXPECT_TRUE(store->presentOpened());
  ASSERT_NE(show->closePanel(), nullptr);
  EXPECT_TRUE(show->closePanel()->isVisible());
  const QRectF close = show->closePanel()->frame();
  EXPECT_EQ(close, QRectF(480 - 48 - 24, 300 - 48 - 48, 48, 48));

  struct Check {
    double at;
    bool party;
    bool greeting;  // the greeting is showing (model opacity)
    bool keepsake;
  } checks[] = {
      {0.5, false, false, false},  {0.7, true, true, false},   {5.3, true, true, false},  {5.5, false, false, false},
      {16.9, false, false, false}, {17.1, true, false, false}, {20.7, true, false, true}, {21.1, false, false, true},
  };
  double now = 0;
  for (const auto& c : checks) {
    RunLoop::advance(c.at - now);
    now = c.at;
    EXPECT_EQ(store->morningParty(), c.party) << c.at;
    EXPECT_EQ(show->stage().greeting()->opacity() > 0, c.greeting) << c.at;
    EXPECT_EQ(show->cardPanel() != nullptr, c.keepsake) << c.at;
  }
  EXPECT_EQ(store->santaFlights(), 1);  // once only
  EXPECT_TRUE(store->morningPlaying());
  EXPECT_EQ(show->pendingSteps(), 0u);  // the show waits for the user
}

TEST_F(MorningShowTest, EveryStepRunsAtItsTime) {
  playTo(0);
  const auto& s = show->stage();
  struct Check {
    double at;
    std::function<bool()> done;
    const char* what;
  } checks[] = {
      {Times::names, [&] { return s.namesLine()->opacity() == 1; }, "names"},
      {1.6, [&] { return s.bursts()[0]->birthRate() == 1; }, "first burst"},
      {1.68, [&] { return s.bursts()[0]->birthRate() == 0; }, "first burst shut"},
      {Times::envelopeIn, [&] { return s.envelope()->opacity() == 1; }, "envelope"},
      {Times::breakSeal, [&] { return s.envelopeSeal()->opacity() == 0; }, "seal"},
      {Times::flapBehind, [&] { return s.envelopeLining()->opacity() == 1; }, "lining"},
      {Times::cardForward, [&] { return show->card().base()->opacity() == 1; }, "card forward"},
      {Times::openCover, [&] { return show->card().cover()->animationForKey("turn") != nullptr; }, "cover"},
      {Times::openDoor, [&] { return show->card().door()->animationForKey("swing") != nullptr; }, "door"},
  };
  double now = 0;
  for (const auto& c : checks) {
    RunLoop::advance(c.at - 0.01 - now);
    EXPECT_FALSE(c.done()) << c.what << " too early";
    RunLoop::advance(0.02);
    now = c.at + 0.01;
    EXPECT_TRUE(c.done()) << c.what;
  }
}

// What the moves draw, sampled on the virtual clock: each turns forwards from where the
// card stands, never jumping to its end and playing back.
TEST_F(MorningShowTest, TheFlapTheCoverAndTheDoorMoveForwards) {
  const auto drawn = [](const std::shared_ptr<Layer>& l) { return l->presentation()->transform(); };
  const auto turnY = [](double a) { return Transform3D::rotation(a, 0, 1, 0); };
  const auto near = [](const Transform3D& a, const Transform3D& b) {
    for (int i = 0; i < 16; ++i)
      if (std::abs((&a.m11)[i] - (&b.m11)[i]) > 1e-3) return false;
    return true;
  };

  // The flap folds up about the envelope's top edge: its y scale runs from 1 to -0.55
  // over 0.9 s, x and depth untouched.
  playTo(Times::openFlap + 0.005);
  const auto& flap = show->stage().envelopeFlap();
  double last = 1.01;
  for (double t = 0; t <= 0.9; t += 0.1) {
    const Transform3D m = drawn(flap);
    EXPECT_NEAR(m.m11, 1, 1e-6) << t;
    EXPECT_NEAR(m.m33, 1, 1e-6) << t;
    EXPECT_LE(m.m22, last + 1e-9) << t;
    last = m.m22;
    RunLoop::advance(0.1);
  }
  EXPECT_NEAR(drawn(flap).m22, -0.55, 1e-6);

  // Just after the cover starts to turn it still lies closed over the right page; it turns
  // one way (its far edge lifting towards the viewer) and ends open, turned by -pi.
  RunLoop::advance(Times::openCover + 0.005 - (Times::openFlap + 0.005 + 1.0));
  const auto& cover = show->card().cover();
  EXPECT_TRUE(near(drawn(cover), Transform3D::identity()));
  double lastX = 1.01;
  for (double t = 0; t < 2.6; t += 0.2) {
    const Transform3D m = drawn(cover);
    EXPECT_TRUE(near(m, turnY(std::atan2(-m.m13, m.m11)))) << t;  // a turn about y alone
    EXPECT_GE(m.m13, -1e-9) << t;
    EXPECT_LE(m.m11, lastX + 1e-9) << t;
    lastX = m.m11;
    RunLoop::advance(0.2);
  }
  EXPECT_TRUE(near(drawn(cover), turnY(-M_PI)));

  // The door ends turned by -1.9 radians, having turned to -1.98 at 82 % of its 2.4 s.
  RunLoop::advance(Times::openDoor + 0.001 - (Times::openCover + 0.005 + 2.6));
  const auto& door = show->card().door();
  EXPECT_TRUE(near(drawn(door), Transform3D::identity()));
  RunLoop::advance(0.82 * 2.4 - 0.001);
  EXPECT_TRUE(near(drawn(door), turnY(-1.98)));
  RunLoop::advance(0.18 * 2.4 + 0.01);
  EXPECT_TRUE(near(drawn(door), turnY(-1.9)));
}

TEST_F(MorningShowTest, CloseDuringTheEnvelopeCancelsTheRest) {
  int makers = 0;
  auto sub = Notifications::observe("BrambleknotOpenCardMaker", [&] { ++makers; });
  store->gifts.set({GiftItem{}});
  store->opened.set({Day::morning, Day::gifts});
  playTo(8.5);
  show->stopShow();
  EXPECT_EQ(show->closePanel(), nullptr);
  EXPECT_FALSE(store->morningParty());
  EXPECT_FALSE(store->morningEncore());
  EXPECT_EQ(windows.activated, std::vector<std::uint32_t>{77});  // the keyboard goes back
  RunLoop::advance(0.4);
  EXPECT_FALSE(show->stagePanel()->isVisible());
  RunLoop::advance(0.7);
  EXPECT_FALSE(show->playing());
  EXPECT_FALSE(store->morningPlaying());
  EXPECT_FALSE(onScreen());
  RunLoop::advance(20);  // no door, no keepsake, no party later
  EXPECT_EQ(show->cardPanel(), nullptr);
  EXPECT_FALSE(store->morningParty());
  EXPECT_EQ(makers, 0);
}

TEST_F(MorningShowTest, TheKeepsakeButtonsFadeIn) {
  playTo(Times::offerKeep + 0.001);
  ASSERT_NE(show->cardPanel(), nullptr);
  auto& window = show->cardPanel()->host();
  EXPECT_LT(window.windowOpacity(), 0.05);
  RunLoop::advance(0.225);
  EXPECT_GT(window.windowOpacity(), 0.3);
  EXPECT_LT(window.windowOpacity(), 0.7);
  RunLoop::advance(0.25);
  EXPECT_EQ(window.windowOpacity(), 1);
  EXPECT_EQ(show->closePanel()->host().windowOpacity(), 1);  // the close button shows whole
}

TEST_F(MorningShowTest, TheKeepsakeButtonsFadeOutOnDone) {
  playTo(Times::offerKeep + 1);
  ASSERT_NE(show->cardPanel(), nullptr);
  const QPointer<QWidget> window = &show->cardPanel()->host();
  show->closeKeepsake();
  EXPECT_EQ(show->cardPanel(), nullptr);
  ASSERT_TRUE(window && window->isVisible());
  RunLoop::advance(0.15);
  ASSERT_TRUE(window && window->isVisible());
  EXPECT_GT(window->windowOpacity(), 0.3);
  EXPECT_LT(window->windowOpacity(), 0.7);
  RunLoop::advance(0.2);
  EXPECT_TRUE(!window || !window->isVisible());
}

// With no file manager to show the shared copy, the share button says where it lies, and
// the window widens so the whole row shows.
TEST_F(MorningShowTest, AShareNothingShowsSaysWhereThePictureIs) {
  QTemporaryDir home;
  const QByteArray wasHome = qgetenv("HOME"), wasCache = qgetenv("XDG_CACHE_HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(".cache").toUtf8());
  std::vector<Workspace::Shown> outcomes;
  Workspace::shared().setRevealer([&](const QString&, Workspace::Shown shown) { outcomes.push_back(shown); });
  request(true);
  RunLoop::advance(0.05 + 1.0 + Times::offerKeep + 1);
  ASSERT_NE(show->cardPanel(), nullptr);
  auto& host = show->cardPanel()->host();
  auto buttons = [&] {
    host.refresh();
    ui::Node* row = host.stage().root();
    while (row->children.size() == 1) row = row->children[0].get();
    return row->children;
  };
  auto title = [&](const ui::Node* button) {
    test::TextRecorder recorder(50, 2000);
    QPainter p(&recorder);
    host.stage().draw(p, 1, false);
    const ui::Rect r = host.stage().absoluteFrame(button);
    for (std::size_t i = 0; i < recorder.places.size(); ++i)
      if (recorder.places[i].x() > r.x && recorder.places[i].x() < r.x + r.w) return recorder.texts[i];
    return QString();
  };
  auto share = [&] {
    const ui::Rect r = host.stage().absoluteFrame(buttons().at(2).get());
    host.stage().pointerPressed({r.x + r.w / 2, r.y + r.h / 2});
    host.stage().pointerReleased({r.x + r.w / 2, r.y + r.h / 2});
  };
  ASSERT_EQ(buttons().size(), 4u);
  EXPECT_EQ(title(buttons()[2].get()), "Share…");
  const double middle = show->cardPanel()->frame().center().x();

  share();
  ASSERT_EQ(outcomes.size(), 1u);
  if (outcomes[0]) outcomes[0](true);  // a file manager showed it
  EXPECT_EQ(title(buttons()[2].get()), "Share…");

  share();
  ASSERT_EQ(outcomes.size(), 2u);
  if (outcomes[1]) outcomes[1](false);
  const auto row = buttons();
  EXPECT_EQ(title(row[2].get()), "Saved in ~/.cache/BrambleknotChristmas/Share");
  for (const auto& b : row) {
    const ui::Rect r = host.stage().absoluteFrame(b.get());
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, show->cardPanel()->frame().width());
  }
  EXPECT_NEAR(show->cardPanel()->frame().center().x(), middle, 0.5);

  Workspace::shared().setRevealer({});
  qputenv("HOME", wasHome);
  qputenv("XDG_CACHE_HOME", wasCache);
}

TEST_F(MorningShowTest, DoneOpensThePresentsWhenThePileShowsGifts) {
  struct Case {
    bool gifts, pileOpen;
    double ends;
  } cases[] = {{true, true, 7.0}, {false, true, 0.3}, {true, false, 0.3}};
  for (const auto& c : cases) {
    if (c.gifts)
      store->gifts.set({GiftItem{}});
    else
      store->gifts.set({});
    store->opened.set(c.pileOpen ? DaySet{Day::morning, Day::gifts} : DaySet{Day::morning});
    playTo(Times::offerKeep + 0.1);
    ASSERT_NE(show->cardPanel(), nullptr);
    show->closeKeepsake();
    EXPECT_EQ(store->morningEncore(), c.ends > 1) << c.ends;
    EXPECT_EQ(show->closePanel(), nullptr);
    RunLoop::advance(c.ends - 0.05);
    EXPECT_EQ(show->stage().snowfall()->birthRate() > 0, true) << "the veil stays until the end";
    RunLoop::advance(0.1);
    EXPECT_EQ(show->stage().snowfall()->birthRate(), 0);
    EXPECT_FALSE(store->morningEncore());
    RunLoop::advance(1.0);
    EXPECT_FALSE(show->playing());
    EXPECT_FALSE(onScreen());
  }
}

TEST_F(MorningShowTest, MakeYourOwnCardStopsTheShowAndAsksForTheMaker) {
  int makers = 0;
  auto sub = Notifications::observe("BrambleknotOpenCardMaker", [&] { ++makers; });
  playTo(Times::offerKeep + 0.1);
  ASSERT_TRUE(show->cardInfo() && show->cardInfo()->kind.isOurs());
  show->makeOwnCard();
  EXPECT_EQ(show->cardPanel(), nullptr);
  RunLoop::advance(0.49);
  EXPECT_EQ(makers, 0);
  RunLoop::advance(0.02);
  EXPECT_EQ(makers, 1);
  RunLoop::advance(1);
  EXPECT_FALSE(store->morningPlaying());
  EXPECT_FALSE(store->playOwnCard());
}

TEST_F(MorningShowTest, ReducedMotionShowsTheOpenCardWithoutSnowFireworksOrSanta) {
  reduceMotion(true);
  store->opened.set({Day::morning, Day::santa});
  playTo(0);
  EXPECT_EQ(show->stage().snowfall()->birthRate(), 0);
  EXPECT_EQ(store->santaFlights(), 0);
  EXPECT_EQ(show->stage().greeting()->opacity(), 1);
  RunLoop::advance(Times::stillFade + 0.01);
  EXPECT_EQ(show->stage().greeting()->opacity(), 0);
  EXPECT_EQ(show->card().base()->opacity(), 0);
  RunLoop::advance(Times::stillCard - Times::stillFade);
  EXPECT_EQ(show->card().base()->opacity(), 1);
  EXPECT_NE(show->card().door()->transform(), Transform3D::identity());
  EXPECT_NE(show->cardPanel(), nullptr);
  EXPECT_FALSE(store->morningParty());
  for (const auto& b : show->stage().bursts()) EXPECT_EQ(b->birthRate(), 0);
}

TEST_F(MorningShowTest, AScreenRemovedMidShowEndsIt) {
  screens.set({screen("main", {0, 0, 480, 300}, 30), screen("side", {480, 0, 400, 250})});
  events.pointerAt = QPointF(600, 100);
  playTo(3);
  EXPECT_EQ(show->stagePanel()->frame(), QRectF(480, 0, 400, 250));
  screens.set({screen("main", {0, 0, 480, 300}, 30)});
  screens.changed.send();
  EXPECT_FALSE(store->morningParty());
  RunLoop::advance(1.1);
  EXPECT_FALSE(show->playing());
  EXPECT_FALSE(onScreen());
}

TEST_F(MorningShowTest, TheNamesLineFollowsTheCard) {
  store->lastName.set("Smith");
  playTo(0);
  EXPECT_EQ(show->namesText(), "The Smiths");  // the makers' card's addressee
  show->stopShow();
  RunLoop::advance(2);
  store->lastName.set("");
  playTo(0);
  EXPECT_EQ(show->namesText(), "");
  EXPECT_EQ(show->stage().addressLine()->string(), "");
}

TEST(MorningStage, LayoutNumbers) {
  EXPECT_EQ(MorningStage::joinNames({}), "");
  EXPECT_EQ(MorningStage::joinNames({"Ann"}), "Ann");
  EXPECT_EQ(MorningStage::joinNames({"Ann", "Ben"}), "Ann and Ben");
  EXPECT_EQ(MorningStage::joinNames({"Ann", "Ben", "Cleo"}), "Ann, Ben and Cleo");

  EXPECT_DOUBLE_EQ(MorningStage::envelopeWidth(3000), 420);
  EXPECT_DOUBLE_EQ(MorningStage::envelopeWidth(1000), 320);

  struct Case {
    double w, h, pw, ph;
  } pages[] = {{1000, 1000, 360, 504}, {1440, 900, 398.57, 558}, {1920, 1080, 478.29, 669.6}};
  for (const auto& c : pages) {
    const QSizeF p = OpeningCard::pageSize({c.w, c.h});
    EXPECT_NEAR(p.width(), c.pw, 0.01) << c.w;
    EXPECT_NEAR(p.height(), c.ph, 0.01) << c.w;
  }
  EXPECT_DOUBLE_EQ(MorningStage::namesSize(40), 18);
  EXPECT_DOUBLE_EQ(MorningStage::namesSize(150), 36);
}

// The stars lie where the seed 25 puts them, at every show and every launch: each star's
// middle is lit in its own colour, at about its own opacity or more (stars may overlap).
TEST(MorningStage, TheStarFieldIsTheSameEveryTime) {
  const QImage a = MorningStage::starryNight();
  ASSERT_EQ(a.size(), QSize(1600, 1000));
  std::uint64_t state = 25;
  const auto draw = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 33) / 2147483647.0;
  };
  int large = 0;
  for (int i = 0; i < 170; ++i) {
    const double fx = draw(), fy = draw(), r = 0.6 + 1.4 * draw(), alpha = 0.35 + 0.5 * draw();
    // The sky is drawn y up: a star's row is counted from the bottom.
    const QPoint middle(int(fx * 1600), int(1000 - fy * 1000));
    if (r < 1 || !a.rect().contains(middle)) continue;
    ++large;
    const QColor c = a.pixelColor(middle);
    ASSERT_GE(c.alphaF(), 0.7 * alpha) << i;
    EXPECT_GE(c.red(), 245) << i;
    EXPECT_NEAR(c.blue(), 230, 8) << i;
  }
  EXPECT_GT(large, 100);
  int lit = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) lit += qAlpha(a.pixel(x, y)) > 0;
  EXPECT_GT(lit, 100);  // 170 small stars, not an empty sky
  EXPECT_LT(lit, 4000);
}

// The veil's stars are drawn at the screen's own pixels, where the field stretched over
// the screen would put them: a star of the field at its middle stays at the screen's middle.
TEST(MorningStage, TheStarFieldIsDrawnAtTheScreensPixels) {
  MorningStage stage;
  stage.layOutVeil({480, 240}, 2, true, false);
  EXPECT_EQ(stage.veil()->contents().size(), QSize(960, 480));
  EXPECT_EQ(stage.veil()->contentsScale(), 2);
  // Twice the field's size: each star twice as far from the middle, as wide again.
  const QImage field = MorningStage::starryNight(), twice = MorningStage::starryNight({3200, 2000});
  int same = 0, lit = 0;
  for (int y = 0; y < field.height(); y += 3)
    for (int x = 0; x < field.width(); x += 3)
      if (qAlpha(field.pixel(x, y)) > 100) {
        ++lit;
        same += qAlpha(twice.pixel(2 * x + 1, 2 * y + 1)) > 50;
      }
  EXPECT_GT(lit, 10);
  EXPECT_GE(same, lit * 9 / 10);
}

// A layer that counts its drawings.
class CountingLayer : public Layer {
 public:
  static std::shared_ptr<CountingLayer> make() { return std::shared_ptr<CountingLayer>(new CountingLayer()); }
  mutable int draws = 0;

 protected:
  CountingLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new CountingLayer()); }
  bool drawsContent() const override { return true; }
  void drawContent(QPainter& q, const Layer& p, double, double, bool) const override {
    ++draws;
    q.fillRect(p.bounds(), Qt::white);
  }
};

// The greeting's words and glow are large pictures: drawn before it shows, then never again
// while it fades in and settles.
TEST_F(MorningShowTest, TheGreetingIsDrawnAheadAndNotAgainAsItShowsAndSettles) {
  playTo(0);
  const auto& glow = show->stage().greeting()->sublayers().front();
  auto mark = CountingLayer::make();
  mark->setFrame({0, 0, 10, 10});
  glow->addSublayer(mark);
  RunLoop::advance(Times::greet - 0.05);
  EXPECT_GT(mark->draws, 0);
  const int ahead = mark->draws;
  RunLoop::advance(Times::names - Times::greet + 1.5);  // shown, settled, the names in
  EXPECT_GT(show->stage().greeting()->opacity(), 0);
  EXPECT_EQ(mark->draws, ahead);
}

// The greeting's and the envelope's pictures are large: once each has gone from view, its
// layers and what they keep go too, and no step of the show reaches for them again.
TEST_F(MorningShowTest, TheGreetingAndTheEnvelopeGoOnceTheyHaveFaded) {
  playTo(Times::greet + 0.5);
  std::weak_ptr<Layer> glow = show->stage().greeting()->sublayers().front();
  std::weak_ptr<Layer> names = show->stage().namesLine();
  RunLoop::advance(Times::fade + 0.8 - (Times::greet + 0.5));  // still fading
  EXPECT_FALSE(glow.expired());
  EXPECT_GT(show->stage().greeting()->presentation()->opacity(), 0);
  RunLoop::advance(0.3);
  EXPECT_TRUE(glow.expired());
  EXPECT_TRUE(names.expired());
  EXPECT_EQ(show->stage().greeting()->opacity(), 0);

  RunLoop::advance(Times::cardForward + 0.8 - (Times::fade + 1.1));  // dropping away
  std::weak_ptr<Layer> envelope = show->stage().envelope();
  EXPECT_GT(show->stage().envelope()->presentation()->opacity(), 0);
  RunLoop::advance(0.3);
  EXPECT_TRUE(envelope.expired());
  EXPECT_EQ(show->stage().envelopeCard(), nullptr);
  show->stopShow();
  RunLoop::advance(2);
  EXPECT_FALSE(show->playing());
}

// Nothing inside the envelope moves while it rises: it is drawn once and that picture laid
// at each step of the rise.
TEST_F(MorningShowTest, TheEnvelopeIsDrawnOnceAsItRises) {
  playTo(Times::envelopeIn + 0.1);
  auto mark = CountingLayer::make();
  mark->setFrame({0, 0, 10, 10});
  show->stage().envelope()->addSublayer(mark);
  RunLoop::advance(0.2);
  const int first = mark->draws;
  EXPECT_GT(first, 0);
  RunLoop::advance(0.6);  // still rising and fading in
  EXPECT_NE(show->stage().envelope()->animationForKey("show"), nullptr);
  EXPECT_EQ(mark->draws, first);
}

// The open card is drawn whole while the keepsake waits, a band a frame: its fade out lays
// that picture at each step and draws nothing of the card again.
TEST_F(MorningShowTest, TheOpenCardIsDrawnAheadOfItsFadeAndNotAgainAsItFades) {
  playTo(Times::openDoor + 2.5);  // the door open, at rest
  auto mark = CountingLayer::make();
  mark->setFrame({0, 0, 10, 10});
  show->card().rightPage()->addSublayer(mark);
  RunLoop::advance(Times::offerKeep - Times::openDoor - 2.5 + 1.0);
  const int ahead = mark->draws;
  EXPECT_GT(ahead, 0);
  show->closeKeepsake();
  RunLoop::advance(0.25);
  EXPECT_GT(show->card().base()->presentation()->opacity(), 0.1);
  EXPECT_LT(show->card().base()->presentation()->opacity(), 0.9);
  RunLoop::advance(0.3);
  EXPECT_EQ(mark->draws, ahead);
}

}  // namespace
}  // namespace bk
