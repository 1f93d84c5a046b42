/*
 * Tests the row of buttons under a card and the close button of the show, by clicking them and
 * reading their titles back. showRow() mounts the row with callbacks that only count or store
 * calls, and clickTitle() finds a button by the title it has at that moment. Saving an image gives
 * its result at once, while saving a video hands over a callback that the test calls later.
 * Outcome titles go away with time, which the tests move on with RunLoop::advance.
 */
#include "morning/KeepsakePanel.h"

#include "components/ComponentTest.h"
#include "components/TextRecorder.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Node.h"

namespace bk {
namespace {

class CardButtonsTest : public test::ComponentTest {
 protected:
  void showRow(bool ours) {
    CardButtonActions a;
    a.ours = ours;
    a.onMakeOwn = [this] { ++madeOwn; };
    // saveWorks is read at the moment of the click, so a test can make the next save fail without
    // mounting the row again.
    a.onSave = [this] {
      ++saves;
      return saveWorks;
    };
    // Keeps the completion callback instead of calling it, so the button stays in its saving state
    // until the test reports an outcome.
    a.onVideo = [this](std::function<void(bool)> done) { videoDone.push_back(std::move(done)); };
    a.onShare = [this] { ++shares; };
    a.onDone = [this] { ++dones; };
    show([a] { return CardButtons(a); }, {760, 50});
  }
  // The titles in the row, left to right.
  QStringList titles() {
    // Brings the stage up to date first, so a title changed by a click or by elapsed time is the
    // one recorded.
    refresh();
    test::TextRecorder recorder(50);
    QPainter p(&recorder);
    stage.draw(p, 1, false);
    return recorder.texts;
  }
  // Matches the title's place among the drawn strings to the button at the same place in the row.
  // This works only while each button draws exactly one string, which the size check guards. A
  // failed assertion leaves this helper only; the calling test goes on.
  void clickTitle(const QString& title) {
    const QStringList now = titles();
    const int i = int(now.indexOf(title));
    ASSERT_GE(i, 0) << title.toStdString();
    // The buttons stand in one row: the i-th button of the row's stack.
    ui::Node* row = stage.root();
    while (row->children.size() == 1) row = row->children[0].get();
    std::vector<ui::Rect> buttons;
    for (auto& c : row->children) buttons.push_back(stage.absoluteFrame(c.get()));
    ASSERT_EQ(buttons.size(), std::size_t(now.size()));
    click({buttons[i].x + buttons[i].w / 2, buttons[i].y + buttons[i].h / 2});
  }
  int madeOwn = 0, saves = 0, shares = 0, dones = 0;
  bool saveWorks = true;
  std::vector<std::function<void(bool)>> videoDone;
};

TEST_F(CardButtonsTest, TheRowDependsOnWhoseCardItIs) {
  showRow(true);
  EXPECT_EQ(titles(), (QStringList{"Make your own card", "Save image", "Save video", "Done"}));
  clickTitle("Make your own card");
  EXPECT_EQ(madeOwn, 1);
  showRow(false);
  EXPECT_EQ(titles(), (QStringList{"Save image", "Save video", "Share…", "Done"}));
  clickTitle("Share…");
  clickTitle("Done");
  EXPECT_EQ(shares, 1);
  EXPECT_EQ(dones, 1);
  // Escape presses "Done".
  EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::cancelAction));
  EXPECT_EQ(dones, 2);
}

TEST_F(CardButtonsTest, TheImageButtonShowsTheOutcomeForThreeSeconds) {
  showRow(false);
  clickTitle("Save image");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(titles()[0], "Saved to Downloads");
  clickTitle("Saved to Downloads");  // ignored while it shows the outcome
  EXPECT_EQ(saves, 1);
  RunLoop::advance(2.9);
  EXPECT_EQ(titles()[0], "Saved to Downloads");
  // 2.9 and 0.2 seconds make 3.1, just past the three for which the outcome stays.
  RunLoop::advance(0.2);
  EXPECT_EQ(titles()[0], "Save image");
  saveWorks = false;
  clickTitle("Save image");
  EXPECT_EQ(titles()[0], "Couldn't save");
  RunLoop::advance(3.1);
  EXPECT_EQ(titles()[0], "Save image");
}

TEST_F(CardButtonsTest, TheVideoButtonWaitsForItsOutcomeWhileTheImageButtonStillWorks) {
  showRow(false);
  clickTitle("Save video");
  ASSERT_EQ(videoDone.size(), 1u);
  EXPECT_EQ(titles()[1], "Saving…");
  clickTitle("Saving…");
  EXPECT_EQ(videoDone.size(), 1u);
  clickTitle("Save image");
  EXPECT_EQ(saves, 1);
  // Far longer than an outcome is shown: the saving title has no time limit and ends only when the
  // callback is called.
  RunLoop::advance(10);
  EXPECT_EQ(titles()[1], "Saving…");
  videoDone[0](false);
  EXPECT_EQ(titles()[1], "Couldn't save");
  RunLoop::advance(3.1);
  EXPECT_EQ(titles()[1], "Save video");
  // The button takes clicks again after a failure, and this one stores a second callback, at index
  // 1.
  clickTitle("Save video");
  videoDone[1](true);
  EXPECT_EQ(titles()[1], "Saved to Downloads");
}

TEST_F(CardButtonsTest, TheShowsCloseButtonIsPressedByEscape) {
  int closes = 0;
  show([&closes] { return ShowCloseButton([&closes] { ++closes; }); }, {48, 48});
  EXPECT_EQ(labels(), std::vector<QString>{"Close"});
  click({24, 24});
  EXPECT_TRUE(stage.shortcut(ui::KeyboardShortcut::cancelAction));
  // One close from the click in the middle of the 48-point frame and one from Escape.
  EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace bk
