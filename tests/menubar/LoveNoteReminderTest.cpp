#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MistletoeFixture.h"
#include "menubar/LoveNoteView.h"
#include "platform/OneThreadPaint.h"
#include "platform/fake/FakePanel.h"
#include "platform/ui/PanelHost.h"
#include "runtime/Pacer.h"
#include "runtime/Timer.h"

namespace bk {
namespace {

class LoveNoteReminderTest : public test::MistletoeTest {
 protected:
  bool offered() { return mistletoe->schedule().isShowing() && !mistletoe->noteModel().message(); }
  bool open() { return mistletoe->schedule().isShowing() && mistletoe->noteModel().message().has_value(); }
  // Gone from the screen: the fade over, the panel out and the model at rest.
  bool away() {
    return !mistletoe->schedule().isShowing() && !mistletoe->notePanel()->isVisible() &&
           !mistletoe->noteModel().visible() && !mistletoe->noteModel().message();
  }
  double dueIn() { return mistletoe->schedule().nextNote() - Clock::now(); }
  void askForNote() {
    store->loveNoteNow.set(store->loveNoteNow() + 1);
    mistletoe->refresh();
  }
  // A left click at a point of the note panel (y down from its top left).
  void click(QPointF at) {
    auto& panel = mistletoe->notePanel()->window();
    const QPointF local(at.x(), panel.frame().height() - at.y());
    for (auto type : {Panel::MouseEvent::Type::down, Panel::MouseEvent::Type::up})
      panel.mouse.send({type, 1, local, panel.frame().topLeft() + local, 1});
    RunLoop::drain();
  }
};

TEST_F(LoveNoteReminderTest, TheFirstNoteComesMinutesAfterLaunchOnceGrownAndOnlyWhileTheUserIsActive) {
  make();
  const Date launch = Clock::now();
  EXPECT_GE(dueIn(), 180);
  EXPECT_LE(dueIn(), 300);
  mistletoe->refresh();
  RunLoop::advance(179);
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  events.idle = 500;
  RunLoop::advance(130);
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  // Away: five minutes on, until the user is back.
  EXPECT_GE(mistletoe->schedule().nextNote() - launch, 180 + 300);
  events.idle = 3;
  RunLoop::advance(301);
  EXPECT_TRUE(offered());
  EXPECT_TRUE(mistletoe->notePanel()->isVisible());
  EXPECT_EQ(mistletoe->notePanel()->level(), 4);
  EXPECT_FALSE(mistletoe->notePanel()->ignoresMouseEvents());
}

TEST_F(LoveNoteReminderTest, AnUnopenedNoteLeavesAfterTenMinutesAndTheNextIsHoursAway) {
  grownIn();
  askForNote();
  RunLoop::advance(1);
  EXPECT_EQ(mistletoe->notePanel()->alpha(), 1);
  RunLoop::advance(598);
  EXPECT_TRUE(offered());
  RunLoop::advance(2);
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  RunLoop::advance(1);
  EXPECT_TRUE(away());
  EXPECT_GE(dueIn(), 5400 - 2);
  EXPECT_LE(dueIn(), 10800);
}

TEST_F(LoveNoteReminderTest, AClickOnTheHeartOpensTheNoteWhichClosesAfterFourteenSecondsOrOnAClick) {
  grownIn();
  askForNote();
  RunLoop::advance(1);
  // Beside the heart nothing happens; its transparent corner opens it.
  click({20, 20});
  EXPECT_TRUE(offered());
  click({LoveNoteLayout::heart.left() + 1, LoveNoteLayout::heart.top() + 1});
  ASSERT_TRUE(open());
  RunLoop::advance(2);
  // The card stands above the envelope: a click there does nothing.
  click({125, 60});
  EXPECT_TRUE(open());
  RunLoop::advance(11.5);
  EXPECT_TRUE(open());
  RunLoop::advance(1);
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  RunLoop::advance(1);
  EXPECT_TRUE(away());

  // Open once more and close it by a click: the fourteen-second close goes with it.
  askForNote();
  RunLoop::advance(1);
  mistletoe->openNote();
  RunLoop::advance(3);
  click({125, 200});
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  askForNote();
  RunLoop::advance(12);
  EXPECT_TRUE(offered());
}

TEST_F(LoveNoteReminderTest, ANoteAskedForJustAfterOneClosedIsNotPutAwayByTheEndOfTheFade) {
  grownIn();
  askForNote();
  RunLoop::advance(1);
  mistletoe->hideNote();
  RunLoop::advance(0.2);
  askForNote();
  RunLoop::advance(2);
  EXPECT_TRUE(offered());
  EXPECT_TRUE(mistletoe->notePanel()->isVisible());
  EXPECT_TRUE(mistletoe->noteModel().visible());
  EXPECT_EQ(mistletoe->notePanel()->alpha(), 1);
}

TEST_F(LoveNoteReminderTest, RemindersOffOrTheMistletoeHiddenEndTheNote) {
  grownIn();
  askForNote();
  store->mistletoeNotes.set(false);
  mistletoe->refresh();
  RunLoop::advance(1);
  EXPECT_TRUE(away());
  // Off, the due time stands still however long it is.
  const Date due = mistletoe->schedule().nextNote();
  RunLoop::advance(4 * 3600);
  EXPECT_EQ(mistletoe->schedule().nextNote(), due);
  // Back on past the due time: a note at the next tick.
  store->mistletoeNotes.set(true);
  mistletoe->refresh();
  RunLoop::advance(0.3);
  EXPECT_TRUE(offered());

  store->hidden.set({Day::mistletoe});
  mistletoe->refresh();
  RunLoop::advance(1);
  EXPECT_TRUE(away());
  EXPECT_GE(dueIn(), 5400 - 1);
}

TEST_F(LoveNoteReminderTest, ANoteAskedForWhileHiddenComesAtTheFirstShowingRefresh) {
  grownIn();
  store->hidden.set({Day::mistletoe});
  askForNote();
  RunLoop::advance(1);
  EXPECT_FALSE(mistletoe->schedule().isShowing());
  store->hidden.set({});
  mistletoe->refresh();
  EXPECT_TRUE(offered());
}

TEST_F(LoveNoteReminderTest, TheNoteHangsUnderTheHookAndKeepsWithinTheVisibleFrame) {
  grownIn();
  askForNote();
  EXPECT_EQ(mistletoe->notePanel()->frame(), QRectF(800 - 125, 979 - 105 - 250, 250, 250));
  // A narrow screen: the right edge wins; no lower limit.
  screens.set({Screen{"narrow", {0, 0, 200, 300}, {0, 0, 200, 290}, 1, 0}});
  mistletoe->refresh();
  EXPECT_EQ(mistletoe->notePanel()->frame(), QRectF(-50, -62, 250, 250));
}

// Every thread of the global pool kept busy while it lives, so that a drawing Qt's painter
// slices across the pool (the caller asleep until the slices are done) waits, until the
// pool is let go after `patience` seconds; `waited()` tells whether anything did.
class PoolHeld {
 public:
  explicit PoolHeld(double patience) {
    paintInOneThread(1000, [] {});  // the painting thread's own task runs first
    QThreadPool* pool = QThreadPool::globalInstance();
    held_ = pool->maxThreadCount() - pool->activeThreadCount();
    for (int i = 0; i < held_; ++i)
      pool->start([this] {
        started_.release();
        free_.acquire();
        gone_.release();
      });
    started_.acquire(held_);
    watch_ = std::thread([this, patience] {
      std::unique_lock lock(mutex_);
      waited_ = !over_.wait_for(lock, std::chrono::duration<double>(patience), [this] { return done_; });
      free_.release(held_);
    });
  }
  ~PoolHeld() {
    waited();
    gone_.acquire(held_);  // none still waits on what ends with this
  }
  bool waited() {
    if (watch_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        done_ = true;
      }
      over_.notify_one();
      watch_.join();
    }
    return waited_;
  }

 private:
  int held_ = 0;
  QSemaphore started_, free_, gone_;
  std::mutex mutex_;
  std::condition_variable over_;
  bool done_ = false, waited_ = false;
  std::thread watch_;
};

// The offered note's frames (drifting hearts, the heart bobbing and turning in its glow) are
// painted in the tick, each drawing too low for Qt's painter to slice across the pool, and
// put on screen with the tick's write: the tick never sleeps waiting for them.
TEST_F(LoveNoteReminderTest, TheOfferedNotesFramesArePaintedInTheTickWithNoHelp) {
  grownIn();
  events.pointerAt = mistletoe->hook() - QPointF(0, 75);
  askForNote();
  auto& panel = fake::FakePanel::of(mistletoe->notePanel()->window());
  panel.presents = true;
  RunLoop::advance(1);
  const int displays = panel.displays;
  const int sends = fake::FakePanel::sends;
  const int frames = mistletoe->noteHost().canvas().framesPainted();
  {
    PoolHeld pool(20);
    RunLoop::advance(1);
    EXPECT_FALSE(pool.waited());
  }
  EXPECT_GE(mistletoe->noteHost().canvas().framesPainted() - frames, 28);
  EXPECT_EQ(panel.displays, displays);
  EXPECT_LE(fake::FakePanel::sends - sends, 61);  // one write a tick, the note's frame in it
}

TEST_F(LoveNoteReminderTest, TheNoteDrawsItsHeartsInTheWakesOfTheSprigsSteps) {
  grownIn();
  // The pointer resting under the sprig: its hearts rise, stepped 60 times a second.
  events.pointerAt = mistletoe->hook() - QPointF(0, 75);
  RunLoop::advance(0.004);  // asked for between two steps
  askForNote();
  RunLoop::advance(1);
  for (bool opened : {false, true}) {
    if (opened) {
      mistletoe->openNote();
      RunLoop::advance(1);
    }
    // Each millisecond, whether the frame clock ticked or the note drew: a wake either way.
    const auto& panel = fake::FakePanel::of(mistletoe->notePanel()->window());
    const int drawn = panel.displays;
    int wakes = 0, lastDrawn = drawn;
    const Timer* timer = FrameClock::shared().timer();
    double fire = timer ? timer->fireTime() : 0;
    for (int ms = 0; ms < 1000; ++ms) {
      RunLoop::advance(0.001);
      const Timer* now = FrameClock::shared().timer();
      const bool ticked = now != timer || (now && now->fireTime() != fire);
      if (ticked || panel.displays != lastDrawn) ++wakes;
      timer = now;
      fire = now ? now->fireTime() : 0;
      lastDrawn = panel.displays;
    }
    // The hearts drift as smoothly as before, without wakes of their own.
    EXPECT_GE(panel.displays - drawn, 28) << opened;
    EXPECT_LE(wakes, 61) << opened;
  }
}

}  // namespace
}  // namespace bk
