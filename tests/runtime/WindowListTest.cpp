/*
 * Checks how readings of other apps' windows are kept and renewed, and which windows count as main
 * ones. The fake source counts its reads and descriptions, so a test can tell a kept answer from a
 * fresh one. Time passes only when a test advances it, which puts each question just inside or
 * just outside an age limit.
 */
#include "runtime/WindowList.h"

#include "RuntimeFixture.h"

namespace bk {
namespace {

class WindowListTest : public test::RuntimeTest {
 protected:
  static WindowInfo window(std::uint32_t n, std::int64_t pid, QRectF bounds) {
    WindowInfo w;
    w.number = n;
    w.pid = pid;
    w.bounds = bounds;
    return w;
  }
};

TEST_F(WindowListTest, AgeLimitDependsOnButtonsAndHurry) {
  struct Case {
    unsigned buttons;
    double hurry, gap;
    bool copiesAnew;
  };
  // At rest a list 0.1 s old is kept and one 0.26 s old is read again. A held button makes even
  // 0.02 s too old, while hurrying keeps 0.02 s but not 0.05 s.
  for (const Case c : {Case{0, 0, 0.1, false}, Case{0, 0, 0.26, true}, Case{Events::leftButton, 0, 0.02, true},
                       Case{0, 0.5, 0.05, true}, Case{0, 0.5, 0.02, false}}) {
    WindowList::resetForTesting();
    events.buttons = 0;
    // Fills the list so that the count taken next leaves this first read out; only the second
    // question is measured.
    WindowList::onScreen();
    const int before = windows.reads;
    events.buttons = c.buttons;
    // An absolute time, so a hurry of 0 ends before the gap has passed.
    WindowList::hurryUntil = Clock::media() + c.hurry;
    RunLoop::advance(c.gap);
    WindowList::onScreen();
    EXPECT_EQ(windows.reads - before, c.copiesAnew ? 1 : 0) << c.buttons << " " << c.hurry << " " << c.gap;
  }
}

// The count moves only when a reading finds the list different, and never comes back
// to a count seen before a reset.
TEST_F(WindowListTest, VersionMovesOnlyWhenTheListChanges) {
  windows.windows = {window(1, 10, {0, 0, 500, 400}), window(2, 10, {600, 0, 500, 400})};
  const std::uint64_t first = WindowList::version();
  struct Case {
    const char* what;
    void (*change)(std::vector<WindowInfo>&);
    bool moves;
  } cases[] = {
      {"read again, nothing changed", [](std::vector<WindowInfo>&) {}, false},
      {"a window moved", [](std::vector<WindowInfo>& w) { w[1].bounds.translate(5, 0); }, true},
      {"the order changed", [](std::vector<WindowInfo>& w) { std::swap(w[0], w[1]); }, true},
      {"a window closed", [](std::vector<WindowInfo>& w) { w.pop_back(); }, true},
  };
  std::uint64_t seen = first;
  for (const Case& c : cases) {
    c.change(windows.windows);
    RunLoop::advance(0.3);  // past the age limit: read anew
    const int reads = windows.reads;
    // Asking for the version reads the list itself when it is too old, hence exactly one read per
    // case.
    const std::uint64_t now = WindowList::version();
    EXPECT_EQ(windows.reads - reads, 1) << c.what;
    EXPECT_EQ(now != seen, c.moves) << c.what;
    seen = now;
  }
  WindowList::resetForTesting();
  // Greater, not merely different: a caller that kept a count from before the reset must never
  // take the new list for the one it knows.
  EXPECT_GT(WindowList::version(), seen);
}

TEST_F(WindowListTest, DescriptionsComeInOneBatchOfEveryWindowFollowedInTheLastSecond) {
  windows.windows = {window(1, 10, {0, 0, 500, 400}), window(2, 10, {600, 0, 500, 400})};
  ASSERT_TRUE(WindowList::describe(1));
  RunLoop::advance(0.005);
  EXPECT_EQ(windows.describes, 1);
  ASSERT_TRUE(WindowList::describe(2));  // new: batches at once, with 1
  EXPECT_EQ(windows.describes, 2);
  EXPECT_EQ(windows.lastDescribed, (std::vector<std::uint32_t>{1, 2}));
  WindowList::describe(1);  // within 10 ms of the batch
  EXPECT_EQ(windows.describes, 2);
  windows.windows.erase(windows.windows.begin());  // window 1 closes
  RunLoop::advance(0.5);
  // This question also keeps window 1 among those followed. Only after the next 1.2 s has it gone
  // unasked for more than a second, so the last batch holds window 2 alone.
  EXPECT_FALSE(WindowList::describe(1));
  RunLoop::advance(1.2);
  WindowList::describe(2);
  EXPECT_EQ(windows.lastDescribed, std::vector<std::uint32_t>{2});
}

TEST_F(WindowListTest, MainWindowTestByHintsOrShape) {
  const WindowInfo big = window(1, 10, {100, 100, 1000, 700});
  // Shares the centre of `big`, (600, 450), and lies wholly inside it, like a popup.
  const WindowInfo centred = window(2, 10, {450, 350, 300, 200});
  // Centred sideways only: its middle is at x 600 and its y starts 30 past that of `big`.
  const WindowInfo nearTop = window(3, 10, {150, 130, 900, 500});
  // Starts at x 50, outside `big`, which starts at 100.
  const WindowInfo sticksOut = window(4, 10, {50, 100, 300, 200});
  // The same bounds as `centred`; only the owner differs, so windows are compared within one
  // process.
  const WindowInfo otherProcess = window(5, 11, {450, 350, 300, 200});
  windows.windows = {centred, nearTop, sticksOut, otherProcess, big};
  EXPECT_TRUE(MainWindows::isMain(big));
  EXPECT_FALSE(MainWindows::isMain(centred));
  EXPECT_FALSE(MainWindows::isMain(nearTop));
  EXPECT_TRUE(MainWindows::isMain(sticksOut));
  EXPECT_TRUE(MainWindows::isMain(otherProcess));
  EXPECT_TRUE(MainWindows::isMain(window(6, 0, {0, 0, 10, 10})));  // says no owner
  // The window manager's word wins where it has one.
  windows.hintsByNumber[7] = MainWindowHints{MainWindowHints::Type::dialog};
  windows.hintsByNumber[8] = MainWindowHints{MainWindowHints::Type::normal, false, 1};
  windows.hintsByNumber[9] = MainWindowHints{};
  // The shapes are chosen against the hints: 7 and 8 are far larger than `big`, and 9 has the
  // bounds of `centred`, so shape alone would not give these answers.
  EXPECT_FALSE(MainWindows::isMain(window(7, 10, {0, 0, 2000, 2000})));
  EXPECT_FALSE(MainWindows::isMain(window(8, 10, {0, 0, 2000, 2000})));
  EXPECT_TRUE(MainWindows::isMain(window(9, 10, {450, 350, 300, 200})));
}

TEST_F(WindowListTest, YesLastsAndNoIsReconsideredAfterTwoSeconds) {
  const WindowInfo big = window(1, 10, {100, 100, 1000, 700});
  WindowInfo w = window(2, 10, {0, 0, 300, 200});
  windows.windows = {w, big};
  EXPECT_TRUE(MainWindows::isMain(w));
  w.bounds = {450, 350, 300, 200};  // shrinks into a popup's shape
  windows.windows = {w, big};
  // Longer than the two seconds after which a no is looked at again, which shows that a yes is
  // not.
  RunLoop::advance(3);
  EXPECT_TRUE(MainWindows::isMain(w));
  WindowInfo p = window(3, 10, {450, 350, 300, 200});
  windows.windows = {p, big};
  EXPECT_FALSE(MainWindows::isMain(p));
  windows.windows = {p};  // its big window closed
  RunLoop::advance(1);
  EXPECT_FALSE(MainWindows::isMain(p));
  // 2.1 s after the no was given. Asking at 1 s returned the kept answer without making it last
  // longer.
  RunLoop::advance(1.1);
  EXPECT_TRUE(MainWindows::isMain(p));
}

}  // namespace
}  // namespace bk
