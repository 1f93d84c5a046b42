#include <gtest/gtest.h>

#include <unistd.h>
#include <set>

#include "FocusFixture.h"
#include "focus/WrapController.h"
#include "focus/WrapPage.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/TextLayer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"

namespace bk {
namespace {

class WrapTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    forgetWindows();
    store->opened.set({Day::wrap});
    store->wrapWhen.set(WrapWhen::always);
    store->wrapStyle.set(BowStyle::classic);
    wrap = std::make_unique<WrapController>(*store);
  }
  void TearDown() override {
    wrap.reset();
    StoreTest::TearDown();
  }
  // A window of another process; bounds y down from the top of the screen.
  static WindowInfo window(std::uint32_t number, std::int64_t pid, QRectF bounds, double alpha = 1) {
    WindowInfo w;
    w.number = number;
    w.pid = pid;
    w.bounds = bounds;
    w.alpha = alpha;
    w.owner = QStringLiteral("app%1").arg(pid);
    return w;
  }
  // The shared list is cached for a while: every step of a test reads the fake anew.
  void read() {
    WindowList::resetForTesting();
    wrap->readWindows();
  }
  void begin() {
    WindowList::resetForTesting();
    wrap->start();
  }
  std::set<std::uint32_t> wrapped() const {
    std::set<std::uint32_t> out;
    for (const auto& [w, pane] : wrap->panes()) out.insert(w);
    return out;
  }
  std::unique_ptr<WrapController> wrap;
};

TEST_F(WrapTest, OnlyLargeVisibleWindowsOfOtherAppsAreWrappedUpToTheCap) {
  struct Case {
    QRectF bounds;
    double alpha;
    bool wrapped;
  } cases[] = {
      {{10, 10, 281, 161}, 1, true},     {{10, 10, 280, 400}, 1, false},   {{10, 10, 400, 160}, 1, false},
      {{10, 10, 400, 300}, 0.05, false}, {{10, 10, 400, 300}, 0.06, true},
  };
  for (const auto& c : cases) {
    // The front application (pid 1) stays unwrapped and owns the topmost window.
    windows.windows = {window(1, 1, {500, 500, 600, 300}), window(2, 2, c.bounds, c.alpha)};
    events.pid = 1;
    begin();
    EXPECT_EQ(wrapped().count(2), c.wrapped ? 1u : 0u)
        << c.bounds.width() << "x" << c.bounds.height() << " " << c.alpha;
    wrap->stop();
  }
  // Seven qualifying windows of seven apps: the six frontmost behind the front app's; three while saving power.
  windows.windows = {window(1, 1, {0, 0, 600, 400})};
  for (std::uint32_t n = 2; n <= 8; ++n) windows.windows.push_back(window(n, n, {0, 0, 600, 400}));
  begin();
  EXPECT_EQ(wrapped(), (std::set<std::uint32_t>{2, 3, 4, 5, 6, 7}));
  wrap->stop();
  Workspace::shared().reportPower(false, true);
  begin();
  EXPECT_EQ(wrapped(), (std::set<std::uint32_t>{2, 3, 4}));
}

TEST_F(WrapTest, WhichAppsStayUnwrapped) {
  const std::set<QString> none, chosen{QStringLiteral("app1")};
  // others: the front app and the topmost other window's owner stay unwrapped.
  EXPECT_FALSE(WrapController::wants("app1", 1, 1, 2, none, false, WrapApps::others));
  EXPECT_FALSE(WrapController::wants("app2", 2, 1, 2, none, false, WrapApps::others));
  EXPECT_TRUE(WrapController::wants("app3", 3, 1, 2, none, false, WrapApps::others));
  // chosen: a chosen app is wrapped even in front; others never.
  EXPECT_TRUE(WrapController::wants("app1", 1, 1, 1, chosen, false, WrapApps::chosen));
  EXPECT_FALSE(WrapController::wants("app3", 3, 1, 1, chosen, false, WrapApps::chosen));
  // A preview wraps every app.
  EXPECT_TRUE(WrapController::wants("app1", 1, 1, 1, none, true, WrapApps::others));
}

TEST_F(WrapTest, WindowsThatAppearWhileWrappingWaitAndHoldTheirPlace) {
  windows.windows = {window(1, 1, {0, 0, 600, 400}), window(2, 2, {0, 0, 600, 400})};
  events.pid = 1;
  begin();
  ASSERT_EQ(wrapped(), (std::set<std::uint32_t>{2}));
  // A new window is wrapped only once it has been on screen 0.7 s.
  windows.windows.insert(windows.windows.begin() + 1, window(3, 3, {0, 0, 600, 400}));
  read();
  EXPECT_EQ(wrapped().count(3), 0u);
  RunLoop::advance(0.75);
  read();
  EXPECT_EQ(wrapped().count(3), 1u);
}

TEST_F(WrapTest, LayoutFollowsTheWindowSize) {
  struct Case {
    QSizeF size;
    double ribbon, bow, knotX, knotY, seam;
  } cases[] = {
      {{300, 200}, 22, 130, 210, 120, 40},
      {{1800, 1200}, 40, 300, 1260, 720, 240},
      {{1000, 600}, 40, 252, 700, 360, 120},
  };
  for (const auto& c : cases) {
    windows.windows = {window(1, 1, {0, 0, 600, 400}), window(2, 2, QRectF(QPointF(0, 0), c.size))};
    events.pid = 1;
    begin();
    ASSERT_EQ(wrap->panes().count(2), 1u);
    const auto& pane = *wrap->panes().at(2);
    EXPECT_EQ(pane.across->bounds().height(), c.ribbon) << c.size.width();
    EXPECT_NEAR(pane.bow->frame().width(), c.bow, 1e-9) << c.size.width();
    EXPECT_EQ(pane.left.clip->frame(), QRectF(0, 0, c.knotX, c.size.height()));
    EXPECT_EQ(pane.right.clip->frame().width(), c.size.width() - c.knotX);
    EXPECT_EQ(pane.right.content->frame().x(), -c.knotX);
    EXPECT_EQ(pane.across->position().y(), c.knotY);
    EXPECT_EQ(pane.left.seamLight->frame().y(), c.seam);
    EXPECT_NEAR(pane.tag->bounds().width(), 72 * c.bow / 190, 1e-9);
    // The pane lies exactly over the window (y up from the bottom of the 900-point screen).
    EXPECT_EQ(pane.panel->frame(), QRectF(0, 900 - c.size.height(), c.size.width(), c.size.height()));
    wrap->stop();
  }
}

TEST_F(WrapTest, TagPicturesAndInks) {
  EXPECT_EQ(WrapController::tagArt(BowStyle::snowflake), "winbow_tag_blank");
  EXPECT_EQ(WrapController::tagArt(BowStyle::candy), "winbow_tag_blank_candy");
  EXPECT_EQ(WrapController::partner(BowStyle::candy, false), "classic");
  EXPECT_EQ(WrapController::partner(BowStyle::candy, true), "candy");
  EXPECT_EQ(WrapController::tagInk(BowStyle::classic), QColor::fromRgbF(0.98f, 0.94f, 0.86f));
  EXPECT_EQ(WrapController::tagInk(BowStyle::candy), QColor::fromRgbF(0.69f, 0.15f, 0.16f));
  EXPECT_EQ(WrapController::tagInk(BowStyle::snowflake), QColor::fromRgbF(0.36f, 0.22f, 0.13f));
}

// The app tag shows the window's own icon, at most as wide as the tag draws it; a window
// without one leaves the place empty. Panes show a pointing hand: a click unwraps.
TEST_F(WrapTest, AppTagsShowTheWindowsIcon) {
  windows.windows = {window(1, 1, {0, 0, 600, 400}), window(2, 2, {0, 0, 900, 560}), window(3, 3, {0, 0, 900, 560})};
  events.pid = 1;
  WindowIcon big{256, 256, std::vector<std::uint32_t>(256 * 256, 0xff2040a0)};
  windows.icons[2] = big;
  begin();
  const auto& pane = *wrap->panes().at(2);
  const QImage icon = pane.tagIcon->contents();
  ASSERT_FALSE(icon.isNull());
  EXPECT_LE(icon.width(), int(std::lround(pane.tagIcon->bounds().width())));
  EXPECT_EQ(icon.pixel(icon.width() / 2, icon.height() / 2), 0xff2040a0);
  EXPECT_EQ(pane.tagName->string(), "app2");
  EXPECT_TRUE(wrap->panes().at(3)->tagIcon->contents().isNull());
  for (const auto& [w, p] : wrap->panes()) EXPECT_TRUE(p->panel->window().pointingCursor()) << w;
}

TEST_F(WrapTest, MixSpreadsThePapersAndKeepsEachWindowsOwn) {
  store->wrapStyle.set(BowStyle::mix);
  windows.windows = {window(1, 1, {0, 0, 600, 400})};
  for (std::uint32_t n = 2; n <= 4; ++n) windows.windows.push_back(window(n, n, {0, 0, 600, 400}));
  events.pid = 1;
  begin();
  std::set<BowStyle> used;
  for (const auto& [w, pane] : wrap->panes()) used.insert(pane->style);
  EXPECT_EQ(used.size(), 3u);
  const auto before = wrap->mixPapers();
  read();
  EXPECT_EQ(wrap->mixPapers(), before);
}

TEST_F(WrapTest, StackingTest) {
  // Front to back: 0 pane, 1 ours, 2 another app, 3 the target.
  const auto panel = DecorationPanel::make({0, 0, 10, 10}, false, 0);
  panel->orderFront();
  const std::uint32_t p = panel->windowNumber();
  const std::vector<bool> ours{true, true, false, false};
  EXPECT_FALSE(WrapController::isOutOfPlace(*panel, 9, {}, ours));
  EXPECT_FALSE(WrapController::isOutOfPlace(*panel, 9, {{p, 0}, {7, 1}, {9, 2}}, ours));
  EXPECT_TRUE(WrapController::isOutOfPlace(*panel, 9, {{p, 0}, {7, 1}, {8, 2}, {9, 3}}, ours));
  EXPECT_TRUE(WrapController::isOutOfPlace(*panel, 9, {{9, 0}, {p, 1}}, ours));
  EXPECT_TRUE(WrapController::isOutOfPlace(*panel, 9, {{9, 0}}, ours));
}

TEST_F(WrapTest, AClickUnwrapsAndTakesThePaneOff) {
  windows.windows = {window(1, 1, {0, 0, 600, 400}), window(2, 2, {0, 0, 600, 400}), window(3, 3, {0, 0, 600, 400})};
  events.pid = 1;
  for (bool reduced : {false, true}) {
    reduceMotion(reduced);
    begin();
    const auto pane = wrap->panes().at(2);
    windows.activated.clear();
    wrap->unwrap(2);
    EXPECT_EQ(windows.activated, std::vector<std::uint32_t>{2});  // its application comes forward
    EXPECT_EQ(wrap->unwrapped().at(2), 2);
    EXPECT_EQ(wrap->panes().count(2), 0u);
    EXPECT_TRUE(pane->panel->ignoresMouseEvents());
    RunLoop::advance(reduced ? 0.25 : 0.9);
    EXPECT_TRUE(pane->panel->isVisible()) << reduced;
    RunLoop::advance(0.2);
    EXPECT_FALSE(pane->panel->isVisible()) << reduced;
    // The unwrapped window stays unwrapped at the next reads (its app counts as in front).
    read();
    EXPECT_EQ(wrap->panes().count(2), 0u);
    wrap->stop();
    RunLoop::advance(1);  // past the time the unwrapped app counts as in front
  }
  // A closed window loses its pane at once.
  reduceMotion(false);
  begin();
  const auto pane = wrap->panes().at(3);
  windows.windows.pop_back();
  read();
  EXPECT_EQ(wrap->panes().count(3), 0u);
  EXPECT_FALSE(pane->panel->isVisible());
}

TEST_F(WrapTest, WrappingEndsWithTheTimerAndThePanesComeOff) {
  store->wrapWhen.set(WrapWhen::focus);
  windows.windows = {window(1, 1, {0, 0, 600, 400}), window(2, 2, {0, 0, 600, 400})};
  events.pid = 1;
  begin();
  EXPECT_TRUE(wrap->panes().empty());
  store->startWrapTimer();
  begin();
  ASSERT_EQ(wrapped(), (std::set<std::uint32_t>{2}));
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::wrap).count(2), 1u);
  store->wrapEnd.set(std::nullopt);
  read();
  EXPECT_TRUE(wrap->panes().empty());
  EXPECT_EQ(wrap->leaving().size(), 1u);
  EXPECT_TRUE(WindowDressing::on(WindowDressing::Dress::wrap).empty());
}

TEST_F(WrapTest, TrimsBandTheWindowsLeftUnwrapped) {
  store->wrapWhen.set(WrapWhen::focus);  // no timer: nothing wrapped, every qualifying window trimmed
  windows.windows = {window(1, 1, {0, 0, 400, 300})};
  for (std::uint32_t n = 2; n <= 7; ++n) windows.windows.push_back(window(n, n, {0, 0, 600, 400}));
  events.pid = 1;
  begin();
  EXPECT_EQ(wrap->trims().size(), 6u);
  EXPECT_EQ(wrap->trims().count(7), 0u);
  EXPECT_EQ(WindowDressing::on(WindowDressing::Dress::trim).size(), 6u);
  // A 400 x 300 window: five tiles along the top and bottom, four up the sides.
  const auto kept = wrap->trims().at(1);
  const auto& trim = *kept;
  EXPECT_EQ(trim.edges[0]->instanceCount(), 5);
  EXPECT_EQ(trim.edges[2]->instanceCount(), 4);
  EXPECT_EQ(trim.tiles[0]->frame(), QRectF(0, 300 - 12, 96, 12));
  // Hidden at birth, shown once 0.15 s have passed.
  EXPECT_TRUE(trim.hidden);
  RunLoop::advance(0.2);
  read();
  EXPECT_FALSE(trim.hidden);
  // Moved with no button held: hidden at once, back once the window rests.
  windows.windows[0].bounds.moveTo(50, 50);
  read();
  EXPECT_TRUE(trim.hidden);
  EXPECT_EQ(trim.root->opacity(), 0);
  RunLoop::advance(0.2);
  read();
  EXPECT_FALSE(trim.hidden);
  // Wrapping gives the wrapped windows panes instead; the trim switch removes every trim.
  store->wrapWhen.set(WrapWhen::always);
  read();
  EXPECT_EQ(wrap->trims().size(), 1u);
  EXPECT_EQ(wrap->trims().count(1), 1u);
  store->wrapTrim.set(false);
  read();
  EXPECT_TRUE(wrap->trims().empty());
  EXPECT_TRUE(WindowDressing::on(WindowDressing::Dress::trim).empty());
  EXPECT_FALSE(trim.panel->isVisible());
}

TEST(WrapPageTest, TimerCardAppsAndChoosing) {
  const Date now{1000};
  struct Case {
    double left;
    const char* big;
  } cases[] = {{65, "1:05"}, {0.2, "0:01"}, {1500, "25:00"}, {-3, "Time is up"}};
  for (const auto& c : cases) EXPECT_EQ(wrapCard(now + c.left, now).big, QString::fromUtf8(c.big)) << c.left;
  EXPECT_FALSE(wrapCard(Date{1e300}, now).big.contains('-'));
  EXPECT_EQ(wrapCard(now - 1, now).button, "Done");
  EXPECT_EQ(wrapCard(now + 10, now).button, "Stop and unwrap");
  // Sorted by plain comparison; a chosen app that quit keeps its chip.
  EXPECT_EQ(wrapApps({"xterm", "Firefox", "gimp"}, {"Quit", "xterm"}),
            (QStringList{"Firefox", "Quit", "gimp", "xterm"}));
  EXPECT_EQ(toggled({"a", "b", "a"}, "a"), QStringList{"b"});
  EXPECT_EQ(toggled({"b"}, "a"), (QStringList{"b", "a"}));
}

}  // namespace
}  // namespace bk
