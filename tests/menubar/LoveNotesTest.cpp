/*
 * Checks that picking a note records it as the last one without telling watchers, while the
 * setters for visibility and message do tell them.
 */
#include "menubar/LoveNotes.h"

#include <gtest/gtest.h>

#include <map>

namespace bk {
namespace {

TEST(LoveNoteModelTest, PickNoteNeverRepeatsCoversEveryNoteAndTellsNoOne) {
  LoveNoteModel model;
  ASSERT_EQ(LoveNoteModel::notes().size(), 12u);
  int told = 0;
  auto watch = model.objectWillChange.connect([&] { ++told; });
  std::map<QString, int> seen;
  QString previous;
  // With 12 notes, 2400 picks average 200 each, so the floor of 120 leaves ample room for chance.
  for (int i = 0; i < 2400; ++i) {
    const QString note = model.pickNote();
    EXPECT_NE(note, previous);
    EXPECT_EQ(model.last(), note);
    previous = note;
    ++seen[note];
  }
  ASSERT_EQ(seen.size(), 12u);
  for (const auto& [note, count] : seen) EXPECT_GT(count, 120) << note.toStdString();  // about 200 each
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(model.message());
  EXPECT_FALSE(model.visible());
}

TEST(LoveNoteModelTest, EveryAssignmentTellsItsWatchersFirstEvenOfTheSameValue) {
  LoveNoteModel model;
  std::vector<bool> visibleWhenTold;
  // The watcher reads the model while being told, so it records the value before the assignment:
  // false at the first call, true at the second.
  auto watch = model.objectWillChange.connect([&] { visibleWhenTold.push_back(model.visible()); });
  model.setVisible(true);
  model.setVisible(true);
  model.setMessage(std::nullopt);
  EXPECT_EQ(visibleWhenTold, (std::vector<bool>{false, true, true}));
}

}  // namespace
}  // namespace bk
