/*
 * Follows saved setups through their life: saving, comparing, using, updating, deleting and
 * reading back from defaults. A setup records the opened days, the hidden ones and a map of
 * values, so tests set the doors first and save afterwards. Saving, using or updating a setup also
 * makes it the one in use, and later steps depend on that. The last test is separate and checks
 * which folder the store agrees to erase, with the data location pointed at a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "StoreTest.h"

namespace bk {
namespace {

class SavedSetupsTest : public test::StoreTest {
 protected:
  // The reference is to the fixture's current store; another load() destroys that store and leaves
  // the reference dangling.
  AdventStore& withDoors(std::initializer_list<Day::Id> days) {
    auto& s = load();
    s.opened.set(DaySet(days));
    return s;
  }
  // Fills in only the id and the name, which is enough for the numbering and symbol tests.
  static SavedSetup named(const QString& name) {
    SavedSetup s;
    s.id = QUuid::createUuid();
    s.name = name;
    return s;
  }
};

TEST_F(SavedSetupsTest, NamesSkipTakenNumbersAndAFifthIsRefused) {
  auto& s = withDoors({Day::tree, Day::snow});
  s.saveSetup();
  ASSERT_EQ(s.setups().size(), 1u);
  EXPECT_EQ(s.setups()[0].name, "Setup 1");
  EXPECT_EQ(s.setupInUse(), s.setups()[0].id);
  EXPECT_EQ(QString::fromStdString(*defaults->string("setupInUse")),
            s.setups()[0].id.toString(QUuid::WithoutBraces).toUpper());

  // Numbering starts at the list's size plus one and moves past taken names. Two setups start at
  // 3, which is taken, so the new one is Setup 4; the gap at 2 is not filled.
  s.setups.set({named("Setup 1"), named("Setup 3")});
  s.saveSetup();
  EXPECT_EQ(s.setups().back().name, "Setup 4");
  // One setup starts at 2, which is taken, so 3 is next.
  s.setups.set({named("Setup 2")});
  s.saveSetup();
  EXPECT_EQ(s.setups().back().name, "Setup 3");
  // Names are compared with case, so "setup 2" does not take "Setup 2".
  s.setups.set({named("setup 2")});
  s.saveSetup();
  EXPECT_EQ(s.setups().back().name, "Setup 2");

  // Four is the limit: a further save leaves the list as it was and drops no older setup.
  s.setups.set({named("a"), named("b"), named("c"), named("d")});
  s.saveSetup();
  EXPECT_EQ(s.setups().size(), 4u);
}

TEST_F(SavedSetupsTest, DiffersAfterWhatItCarriesAndNotAfterWhatItLeavesOut) {
  auto& s = withDoors({Day::tree, Day::snow, Day::blanket});
  s.saveSetup();
  const SavedSetup taken = s.setups()[0];
  EXPECT_FALSE(s.differs(taken));
  // The blanket's pattern is not among the values a setup carries, so changing it makes no
  // difference even with that door open.
  s.blanketPattern.set(BlanketPattern::cable);
  EXPECT_FALSE(s.differs(taken));
  s.treeSize.set(TreeSize::large);
  EXPECT_TRUE(s.differs(taken));
  // Back to the saved size, so that the next difference can come only from the hidden set.
  s.treeSize.set(TreeSize::medium);
  s.hidden.set({Day::snow});
  EXPECT_TRUE(s.differs(taken));
  s.hidden.set({});
  s.hideEverything.set(true);
  EXPECT_TRUE(s.differs(taken));
}

TEST_F(SavedSetupsTest, UsingHidesWhatWasOpenedSinceAndAppliesItsValues) {
  auto& s = withDoors({Day::tree, Day::snow});
  s.hidden.set({Day::snow});
  s.saveSetup();
  const QUuid first = s.setups()[0].id;
  // Countdown opens after the first setup was taken, and both the hidden set and the size move
  // away from what it holds.
  s.opened.set({Day::tree, Day::snow, Day::countdown});
  s.hidden.set({});
  s.treeSize.set(TreeSize::small);
  s.saveSetup();
  s.useSetup(first);
  // Snow is hidden because the setup had it off, countdown because the setup does not know that
  // day. Opened days themselves are not closed again.
  EXPECT_EQ(s.hidden(), (DaySet{Day::snow, Day::countdown}));
  EXPECT_EQ(s.treeSize(), TreeSize::medium);
  EXPECT_EQ(s.setupInUse(), first);

  // The same showing state: the hidden set is not assigned at all.
  const int& changes = countChanges();
  s.useSetup(first);
  EXPECT_EQ(changes, 0);
  // An unknown id is ignored without an announcement.
  s.useSetup(QUuid::createUuid());
  EXPECT_EQ(changes, 0);
}

TEST_F(SavedSetupsTest, UpdatingKeepsItsPlaceAndDeletingTheOneInUseClearsIt) {
  auto& s = withDoors({Day::tree});
  s.saveSetup();
  s.saveSetup();
  // A copy, because updating changes the entry in the list.
  const SavedSetup first = s.setups()[0];
  s.treeSize.set(TreeSize::large);
  // The second setup is in use at this point, as it was saved last; updating the first one
  // switches to it.
  s.updateSetup(first.id);
  EXPECT_EQ(s.setups()[0].id, first.id);
  EXPECT_EQ(s.setups()[0].name, first.name);
  EXPECT_EQ(s.setups()[0].values.at("treeSize"), "large");
  EXPECT_EQ(s.setupInUse(), first.id);

  const QUuid second = s.setups()[1].id;
  // Deleting a setup that is not in use leaves the one in use alone.
  s.deleteSetup(second);
  EXPECT_EQ(s.setupInUse(), first.id);
  s.deleteSetup(first.id);
  EXPECT_FALSE(s.setupInUse());
  EXPECT_FALSE(defaults->has("setupInUse"));
  EXPECT_TRUE(s.setups().empty());
}

TEST_F(SavedSetupsTest, OneUnreadableSetupNeverLosesTheOthersNorIsWrittenOver) {
  const char* stored =
      R"([{"id":"6F1D0B3A-1C2D-4E5F-8A9B-0C1D2E3F4A5B","name":"Evening","days":[1],"off":[],"values":{}},)"
      R"({"id":"not an id","name":"Broken","days":[1],"off":[],"values":{}},)"
      R"({"id":"7F1D0B3A-1C2D-4E5F-8A9B-0C1D2E3F4A5B","name":"Party","days":[1,2],"off":[2],"values":{"treeSize":"large"}}])";
  // Only the middle entry is bad: its id is not a UUID. It alone is skipped and the others keep
  // their order, unlike the gifts list, which one bad entry empties.
  defaults->set("setups", test::StoreTest::json(stored));
  auto& s = load();
  ASSERT_EQ(s.setups().size(), 2u);
  EXPECT_EQ(s.setups()[0].name, "Evening");
  EXPECT_EQ(s.setups()[1].name, "Party");
  EXPECT_EQ(s.setups()[1].values.at("treeSize"), "large");
  // The list as stored is kept whole in a file of its own before the readable setups are saved.
  ASSERT_TRUE(defaults->besideFiles().count("setups.unreadable"));
  EXPECT_EQ(defaults->besideFiles().at("setups.unreadable"), QByteArray(stored));
  // A second store over the same defaults still finds both readable setups.
  EXPECT_EQ(AdventStore(*defaults).setups().size(), 2u);
}

TEST_F(SavedSetupsTest, SymbolsByName) {
  const std::vector<std::pair<QString, QString>> cases{{"Late night", "moon.stars"}, {"Calm evening", "moon.stars"},
                                                       {"Workday", "sun.max"},       {"SUNNY", "sun.max"},
                                                       {"Party", "sparkles"},        {"Setup 1", "snowflake"}};
  // Case is ignored, as SUNNY shows, and a name that matches nothing, such as Setup 1, gets the
  // snowflake.
  for (const auto& [name, symbol] : cases) EXPECT_EQ(named(name).symbol(), symbol) << name.toStdString();
}

TEST(StartingOverTest, OnlyTheRealDataFolderMayBeErased) {
  QTemporaryDir home;
  // Set before the first call, because the data folder is worked out from this variable.
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString ours = home.path() + "/BrambleknotChristmas";
  EXPECT_FALSE(AdventStore::mayErase(ours));  // not there yet
  ASSERT_TRUE(QDir().mkpath(ours));
  EXPECT_TRUE(AdventStore::mayErase(ours));
  EXPECT_EQ(AdventStore::dataFolder(), ours);
  ASSERT_TRUE(QDir().mkpath(home.path() + "/elsewhere/BrambleknotChristmas"));
  // The path holds the right name but climbs out of it: the three steps up lead to elsewhere, to
  // home and then to the parent of home.
  EXPECT_FALSE(AdventStore::mayErase(home.path() + "/elsewhere/BrambleknotChristmas/../../.."));
  EXPECT_FALSE(AdventStore::mayErase(""));
  EXPECT_FALSE(AdventStore::mayErase(QDir::homePath()));
  // The right name as a relative path is refused too, since its meaning would depend on the
  // working directory.
  EXPECT_FALSE(AdventStore::mayErase("BrambleknotChristmas"));
  // A link in our folder's place is never followed.
  ASSERT_TRUE(QDir(ours).removeRecursively());
  ASSERT_TRUE(QFile::link(home.path() + "/elsewhere/BrambleknotChristmas", ours));
  EXPECT_FALSE(AdventStore::mayErase(ours));
  // The environment belongs to the whole process, so later tests would otherwise see this folder.
  qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace bk
