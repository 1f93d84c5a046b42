/*
 * Loads a settings store from prepared defaults and checks what the store then holds, what loading
 * wrote back and what it logged. A test fills the defaults, in memory or in a file under a
 * temporary directory, calls load() and reads the settings through the returned store. Values must
 * be stored before load(), because they are judged while loading: bad values fall back or are
 * clamped, and long lists and texts are cut while their original is kept beside the settings.
 * Tests that save and load again check that the repaired data settles and is not set aside a
 * second time.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "StoreTest.h"

namespace bk {
namespace {

using LoadingTest = test::StoreTest;

// Adds the numbers one by one so that each becomes an integer entry. Order and duplicates are
// kept, so ints({1, 2}) holds exactly two entries.
DefaultsArray ints(std::initializer_list<int> xs) {
  DefaultsArray a;
  for (int x : xs) a.emplace_back(x);
  return a;
}
// The full set that a hide-all repair leaves in hidden, whatever shorter list was stored.
DaySet all25() { return everyDay(); }

// Defaults are given by the store without being written: a default saved at load would raise the
// count of stored keys at the end above one.
TEST_F(LoadingTest, EmptyDomainGivesEveryDefaultAndWritesOnlyTheFirstDay) {
  auto& s = load();
  EXPECT_TRUE(s.opened().empty());
  EXPECT_TRUE(s.hidden().empty());
  EXPECT_FALSE(s.hideEverything());
  EXPECT_EQ(s.focusMinutes(), 25);
  EXPECT_EQ(s.wrapMinutes(), 25);
  EXPECT_EQ(s.lightsBulbScale(), 1.0);
  EXPECT_EQ(s.wreathCount(), 1);
  EXPECT_EQ(s.wreathTrims(), TrimSet{WreathTrim::berries});
  EXPECT_EQ(s.decorationDisplay(), "dock");
  EXPECT_EQ(s.snowmanScale(), 0.42);
  EXPECT_EQ(s.snowmanSnow(), 1.0);
  EXPECT_EQ(s.houseName(), "Home");
  EXPECT_EQ(s.morningMessage(), "Merry Christmas");
  EXPECT_EQ(s.theme(), AppTheme::automatic);
  EXPECT_EQ(s.villagePlace(), VillagePlace::desktop);
  EXPECT_EQ(s.blanketPattern(), BlanketPattern::plaid);
  EXPECT_EQ(s.dockGarlandBows(), DockGarlandBows::along);
  EXPECT_EQ(s.santaEvery(), SantaEvery::hour);
  EXPECT_TRUE(s.tipsFirstTime() && s.autoHang() && s.treeRibbon() && s.snowOnDock() && s.cursorTrail());
  EXPECT_TRUE(s.hideInFullScreen() && s.hideFromSharing() && s.hideShortcut());
  // One false result covers the whole chain, since a single setting that is on makes the
  // expression true. A failure here does not tell which one it was.
  EXPECT_FALSE(s.treeStar() || s.lightsOnDock() || s.dailyShuffle() || s.presentOpened());
  EXPECT_TRUE(s.ornaments().empty() && s.gifts().empty() && s.savedTrees().empty() && s.setups().empty());
  EXPECT_FALSE(s.setupInUse() || s.focusEnd() || s.editingDay());
  EXPECT_TRUE(s.snowman().isFinished());
  EXPECT_EQ(s.newVersionURL, Updates::downloadURL());
  EXPECT_FALSE(s.evening());  // 10:00 in the morning
  // The day is written without a leading zero, and the store and the defaults must hold the same
  // text.
  EXPECT_EQ(s.startedOn(), "2025-12-1");
  EXPECT_EQ(defaults->all().size(), 1u);
  EXPECT_EQ(defaults->string("startedOn"), "2025-12-1");
}

// A table of stored values and the settings they must load as. Each row gets defaults of its own,
// so a row must list every key its rule depends on.
TEST_F(LoadingTest, LoadRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, DefaultsValue>> stored;
    // Gets the store after loading. Through s.defaults() a check can also see what loading wrote
    // back, which the hide-all rows need.
    std::function<void(AdventStore&)> check;
  };
  // Text must match a raw value exactly, so "Dock" gives the default place. A value of the wrong
  // type also gives the default, while numbers such as a bulb scale of 2.0 or a wreath count of 9
  // are clamped, here to 1.25 and 4.
  const std::vector<Case> cases{
      {"window village goes to the desktop",
       {{"villagePlace", "window"}},
       [](auto& s) { EXPECT_EQ(s.villagePlace(), VillagePlace::desktop); }},
      {"village on the dock",
       {{"villagePlace", "dock"}},
       [](auto& s) { EXPECT_EQ(s.villagePlace(), VillagePlace::dock); }},
      {"village in other letter case",
       {{"villagePlace", "Dock"}},
       [](auto& s) { EXPECT_EQ(s.villagePlace(), VillagePlace::desktop); }},
      {"blanket raw value",
       {{"blanketPattern", "uglyclassic"}},
       [](auto& s) { EXPECT_EQ(s.blanketPattern(), BlanketPattern::uglySweater); }},
      {"blanket case name is no raw value",
       {{"blanketPattern", "uglySweater"}},
       [](auto& s) { EXPECT_EQ(s.blanketPattern(), BlanketPattern::plaid); }},
      {"theme in other case", {{"theme", "Dark"}}, [](auto& s) { EXPECT_EQ(s.theme(), AppTheme::automatic); }},
      {"tree size as number", {{"treeSize", 2}}, [](auto& s) { EXPECT_EQ(s.treeSize(), TreeSize::medium); }},
      {"wrap from focus",
       {{"focusMinutes", 45}},
       [](auto& s) {
         // No wrap length is stored, so the focus length of 45 serves for both. The next rows show
         // the limits of this: a focus of 30 leaves the wrap at 25, and a stored wrap of 20 gives
         // 25 and not the focus length of 60.
         EXPECT_EQ(s.focusMinutes(), 45);
         EXPECT_EQ(s.wrapMinutes(), 45);
       }},
      {"wrap from odd focus", {{"focusMinutes", 30}}, [](auto& s) { EXPECT_EQ(s.wrapMinutes(), 25); }},
      {"wrap not allowed",
       {{"wrapMinutes", 20}, {"focusMinutes", 60}},
       [](auto& s) { EXPECT_EQ(s.wrapMinutes(), 25); }},
      {"negative focus", {{"focusMinutes", -5}}, [](auto& s) { EXPECT_EQ(s.focusMinutes(), 0); }},
      {"bulb scale clamped high", {{"lightsBulbScale", 2.0}}, [](auto& s) { EXPECT_EQ(s.lightsBulbScale(), 1.25); }},
      {"bulb scale clamped low", {{"lightsBulbScale", 0.5}}, [](auto& s) { EXPECT_EQ(s.lightsBulbScale(), 0.7); }},
      {"legacy bulb size", {{"lightsSize", "small"}}, [](auto& s) { EXPECT_EQ(s.lightsBulbScale(), 0.8); }},
      {"legacy bulb size unknown", {{"lightsSize", "huge"}}, [](auto& s) { EXPECT_EQ(s.lightsBulbScale(), 1.0); }},
      {"wreath count clamped", {{"wreathCount", 9}}, [](auto& s) { EXPECT_EQ(s.wreathCount(), 4); }},
      {"wreath count zero", {{"wreathCount", 0}}, [](auto& s) { EXPECT_EQ(s.wreathCount(), 1); }},
      {"wreath trims drop unknown",
       {{"wreathTrims", DefaultsArray{"ribbon", "tinsel"}}},
       [](auto& s) { EXPECT_EQ(s.wreathTrims(), TrimSet{WreathTrim::ribbon}); }},
      {"wreath trims empty", {{"wreathTrims", DefaultsArray{}}}, [](auto& s) { EXPECT_TRUE(s.wreathTrims().empty()); }},
      {"opened with a string", {{"opened", DefaultsArray{1, "x"}}}, [](auto& s) { EXPECT_TRUE(s.opened().empty()); }},
      {"snowman scale as text", {{"snowmanScale", "big"}}, [](auto& s) { EXPECT_EQ(s.snowmanScale(), 0.42); }},
      {"boolean or on with text",
       {{"hideShortcut", "no"}, {"houseMints", false}},
       [](auto& s) {
         // The text "no" is not a boolean, so the setting stays on. The stored false beside it is
         // one, and is taken.
         EXPECT_TRUE(s.hideShortcut());
         EXPECT_FALSE(s.houseMints());
       }},
      {"fixed keys are ignored",
       {{"morningClear", false}, {"morningLights", false}},
       [](auto& s) {
         // Both keys hold a proper false and still read true, so nothing stored under them has an
         // effect.
         EXPECT_TRUE(s.morningClear());
         EXPECT_TRUE(s.morningLights());
       }},
      {"malformed setup id", {{"setupInUse", "not-an-id"}}, [](auto& s) { EXPECT_FALSE(s.setupInUse()); }},
      {"empty first day is stamped", {{"startedOn", ""}}, [](auto& s) { EXPECT_EQ(s.startedOn(), "2025-12-1"); }},
      {"malformed first day is kept", {{"startedOn", "soon"}}, [](auto& s) { EXPECT_EQ(s.startedOn(), "soon"); }},
      {"timer ends are kept", {{"focusEnd", Date{5}}}, [](auto& s) { EXPECT_EQ(s.focusEnd(), Date{5}); }},
      {"a timer end within the longest timer is kept",
       {{"focusEnd", Clock::now() + 3600.0}, {"wrapEnd", Clock::now() + 3600.0}},
       [](auto& s) {
         // Exact equality needs a clock that stands still from the building of the table to this
         // check. An end exactly 3600 seconds ahead is the last one accepted; the next row refuses
         // 3601.
         EXPECT_EQ(s.focusEnd(), Clock::now() + 3600.0);
         EXPECT_EQ(s.wrapEnd(), Clock::now() + 3600.0);
       }},
      {"timer ends past any calendar, or years away, load as none",
       {{"focusEnd", Date{253402300799.0}}, {"wrapEnd", Clock::now() + 3601.0}},
       [](auto& s) {
         EXPECT_FALSE(s.focusEnd());
         EXPECT_FALSE(s.wrapEnd());
       }},
      {"timer ends past any calendar load as none",
       {{"focusEnd", Date{1e300}}, {"wrapEnd", Date{-1e20}}},
       [](auto& s) {
         // Lying in the past is no ground for refusal, as Date{5} is kept above. Here it is the
         // size of the number, in either direction, that makes the end load as none.
         EXPECT_FALSE(s.focusEnd());
         EXPECT_FALSE(s.wrapEnd());
       }},
      {"hide-all repair with stored flag",
       {{"hideEverything", true}, {"opened", ints({1, 2})}, {"hidden", ints({2})}},
       [](auto& s) {
         // The flag is on but only day 2 is hidden, so loading widens hidden to all 25 days. The
         // shorter list {2} is first copied to hiddenBeforeHideAll, or the user's own choice would
         // be lost.
         EXPECT_TRUE(s.hideEverything());
         EXPECT_EQ(s.hidden(), all25());
         EXPECT_EQ(s.defaults().integerArray("hiddenBeforeHideAll"), (std::vector<std::int64_t>{2}));
         // The widened list is written back as well, so the stored flag and the stored list agree
         // after one load.
         EXPECT_EQ(s.defaults().integerArray("hidden")->size(), 25u);
       }},
      {"hide-all repair keeps an earlier copy",
       {{"hideEverything", true}, {"opened", ints({1, 2})}, {"hidden", ints({2})}, {"hiddenBeforeHideAll", ints({7})}},
       [](auto& s) { EXPECT_EQ(s.defaults().integerArray("hiddenBeforeHideAll"), (std::vector<std::int64_t>{7})); }},
      {"hide-all repair when every open door is hidden",
       {{"opened", ints({1, 2})}, {"hidden", ints({1, 2, 5})}, {"hiddenBeforeHideAll", ints({3})}},
       [](auto& s) {
         // No flag is stored, but the open doors 1 and 2 are both in the hidden list {1, 2, 5}.
         // That counts as hide-all, so the flag is turned on and saved.
         EXPECT_TRUE(s.hideEverything());
         EXPECT_EQ(s.hidden(), all25());
         EXPECT_TRUE(s.defaults().boolean("hideEverything"));
         // The earlier copy {3} is dropped here, unlike in the row above where the flag was
         // already stored and the copy {7} stayed.
         EXPECT_FALSE(s.defaults().has("hiddenBeforeHideAll"));
       }},
      {"no repair while one door shows",
       {{"opened", ints({1, 2})}, {"hidden", ints({1, 5})}},
       [](auto& s) {
         // Door 2 is open and not hidden, so the flag stays off and hidden keeps exactly days 1
         // and 5.
         EXPECT_FALSE(s.hideEverything());
         EXPECT_EQ(s.hidden(), (DaySet{Day::tree, Day::stockings}));
       }},
      {"hide-all without an open door loads off",
       {{"hideEverything", true}, {"hidden", ints({2})}},
       [](auto& s) {
         // With no door open, "every open door is hidden" would hold for an empty set. This row
         // pins down that the flag loads off instead and that the hidden list {2} is left alone.
         EXPECT_FALSE(s.hideEverything());
         EXPECT_EQ(s.hidden(), DaySet{Day::snow});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh defaults for each row keep the keys of one row, and whatever its load wrote, out of
    // the next.
    defaults = Defaults::inMemory();
    for (const auto& [k, v] : c.stored) defaults->set(k, v);
    c.check(load());
  }
}

// A stored state that already agrees with itself needs no repair. No hiddenBeforeHideAll is stored
// either, and loading must not create one.
TEST_F(LoadingTest, WithEverythingHiddenStoredNothingIsWritten) {
  DefaultsArray all;
  for (int d = 1; d <= 25; ++d) all.emplace_back(d);
  defaults->set("hideEverything", true);
  defaults->set("opened", ints({1}));
  defaults->set("hidden", all);
  // Without a first day, loading would stamp one, and the comparison below would fail for a reason
  // that has nothing to do with hiding.
  defaults->set("startedOn", "2025-12-1");
  // Held by value, so that a write during load() shows up as a difference.
  const auto before = defaults->all();
  load();
  EXPECT_EQ(defaults->all(), before);
}

TEST_F(LoadingTest, TextThatNamesNoCaseGivesEverySettingItsDefault) {
  const auto fresh = std::make_unique<AdventStore>(*Defaults::inMemory());
  int options = 0;
  fresh->forEachPublished([&](auto& p) {
    // Picks the settings whose value is an option while compiling; the others are passed over. The
    // decay is needed because the getter may return a reference or a const value.
    if constexpr (OptionEnum<std::decay_t<decltype(p())>>) {
      defaults->set(p.key(), "no such choice");
      ++options;
    }
  });
  // Guards against an empty run: if the visit found no options, the comparison below would pass
  // without having checked one.
  EXPECT_GE(options, 60);
  load();
  std::vector<const char*> differ;
  fresh->forEachPublished([&](auto& p) {
    if constexpr (OptionEnum<std::decay_t<decltype(p())>>) {
      // Starts as false, so a key that the loaded store does not publish is reported as differing
      // too.
      bool same = false;
      // Finds the setting with the same key in the loaded store. The type test has to be made at
      // compile time, since values of two different option types could not be compared.
      store->forEachPublished([&](auto& q) {
        if constexpr (std::is_same_v<decltype(p()), decltype(q())>)
          if (std::string_view(q.key()) == p.key()) same = q() == p();
      });
      if (!same) differ.push_back(p.key());
    }
  });
  // The message is only evaluated when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(differ.empty()) << differ.front();
}

TEST_F(LoadingTest, SavedTreesFallBackToTheLegacyFavourite) {
  const char* two = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","art":"o_red","x":0.5,"y":0.2,"onTree":true},
                       {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","art":"o_bell","x":0.4,"y":0.3,"onTree":true}])";
  // The legacy key holds a bare list of ornaments with no tree around it. Loading wraps it into
  // one tree and gives it the name "My tree".
  defaults->set("favouriteTree", json(two));
  auto& s = load();
  ASSERT_EQ(s.savedTrees().size(), 1u);
  EXPECT_EQ(s.savedTrees()[0].name, "My tree");
  EXPECT_EQ(s.savedTrees()[0].ornaments.size(), 2u);
  EXPECT_TRUE(defaults->has("favouriteTree"));

  // A stored empty list is an answer, not an absence: a user who deleted every tree must not get
  // the favourite back, though its key is still there.
  defaults->set("savedTrees", json("[]"));
  EXPECT_TRUE(load().savedTrees().empty());
}

TEST_F(LoadingTest, AnUnreadableListLoadsEmptyAndItsDataIsKeptAside) {
  // The only record has a status that is none of the gift statuses, so the list cannot be read.
  defaults->set("gifts", json(R"([{"status":"lost"}])"));
  auto& s = load();
  EXPECT_TRUE(s.gifts().empty());
  EXPECT_EQ(defaults->besideFiles().at("gifts.unreadable"), R"([{"status":"lost"}])");
  // The key itself is replaced by an empty list. Were the unreadable data left there, each start
  // would set it aside and log it again.
  EXPECT_EQ(defaults->data("gifts"), json("[]"));
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("gifts.unreadable"), std::string::npos);

  // Saving a new gift must leave the kept original as it is and add no second one.
  s.gifts.set({GiftItem{QUuid::createUuid(), "Ann", "Scarf", GiftStatus::idea, QUuid::createUuid()}});
  EXPECT_EQ(defaults->besideFiles().size(), 1u);
  load();  // readable now: nothing more is set aside
  EXPECT_EQ(store->gifts().size(), 1u);
  EXPECT_EQ(logLines.size(), 1u);
}

// Makes n ornaments with y running from 0 to 0.99 and starting over, so number 123 gets 0.23. The
// ids are random, so a caller that compares later must keep the returned bytes; a second call
// gives other ones.
QByteArray ornamentList(int n) {
  QJsonArray list;
  for (int i = 0; i < n; ++i)
    list.append(PlacedOrnament{QUuid::createUuid(), "o_red", 0.5, 0.01 * (i % 100), true, {}}.toJson());
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

TEST_F(LoadingTest, ListsLongerThanTheirLimitLoadCutShortAndAreKeptAside) {
  const QByteArray many = ornamentList(50000);
  defaults->set("ornaments", Data{many.toStdString()});
  auto& s = load();
  ASSERT_EQ(s.ornaments().size(), 50u);
  // The fiftieth ornament equals the fiftieth of the input, so the cut keeps the front of the list
  // in its order and drops the tail.
  EXPECT_EQ(s.ornaments()[49], PlacedOrnament::fromJson(QJsonDocument::fromJson(many).array()[49].toObject()));
  EXPECT_EQ(defaults->besideFiles().at("ornaments.tooLong"), many);
  // The original lies beside the settings and not under a key of them, where it would be written
  // again with each save.
  EXPECT_FALSE(defaults->has("ornaments.tooLong"));
  EXPECT_EQ(defaults->data("ornaments")->bytes, json::encodeList(s.ornaments())->toStdString());
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("ornaments.tooLong"), std::string::npos);
  load();  // the list now fits: nothing more is set aside
  EXPECT_EQ(store->ornaments().size(), 50u);
  EXPECT_EQ(logLines.size(), 1u);

  struct Case {
    const char* key;
    const char* record;
    int limit;
    // The lists hold different record types, so each row brings its own way to get the loaded
    // length.
    std::function<std::size_t(AdventStore&)> loaded;
  };
  const char* photo =
      R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","file":"6F9619FF-8B86-D011-B42D-00C04FC964FF.jpg","shape":"wide"})";
  const char* stocking = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Ann","design":"st_classic"})";
  const char* tree = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Tree","ornaments":[]})";
  const char* setup = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Cosy","days":[1],"off":[],"values":{}})";
  const char* wreath = R"({"trims":[],"bow":"red","bowOff":false,"owner":"","offset":0,"hookX":0,"hookY":0})";
  const char* gift = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","person":"Ann","idea":"Tea","status":"idea"})";
  const std::vector<Case> cases{
      {"gifts", gift, 100, [](AdventStore& s) { return s.gifts().size(); }},
      {"photos", photo, 8, [](AdventStore& s) { return s.photos().size(); }},
      {"stockings", stocking, 10, [](AdventStore& s) { return s.stockings().size(); }},
      {"savedTrees", tree, 5, [](AdventStore& s) { return s.savedTrees().size(); }},
      {"setups", setup, 4, [](AdventStore& s) { return s.setups().size(); }},
      {"extraWreaths", wreath, 3, [](AdventStore& s) { return s.extraWreaths().size(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    defaults = Defaults::inMemory();
    QByteArray list = "[";
    // Joins 1000 copies with a comma before each but the first. Copies that carry an id all carry
    // the same one, and that must not lower the count: the list still fills up to its limit.
    for (int i = 0; i < 1000; ++i) list += (i ? "," : "") + QByteArray(c.record);
    defaults->set(c.key, Data{(list + "]").toStdString()});
    EXPECT_EQ(c.loaded(load()), static_cast<std::size_t>(c.limit));
    EXPECT_TRUE(defaults->besideFiles().count(std::string(c.key) + ".tooLong"));
  }
}

// A megabyte of text under any key loads cut to what its page lets a user type (names,
// a list of applications, a record's text), and the text as stored is kept aside once.
TEST_F(LoadingTest, TextsLongerThanTheirPageTakesLoadCutShortAndAreKeptAside) {
  const std::string huge(1 << 20, 'a');
  const std::string gift =
      R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","person":")" + huge + R"(","idea":"Tea","status":"idea"}])";
  defaults->set("yourName", huge);
  // The accented letter takes two bytes in UTF-8 but one unit in a QString. The expected length of
  // 110 is counted in those units and not in bytes.
  defaults->set("morningNote", "\u00e9" + huge);
  defaults->set("decorationDisplay", huge);
  defaults->set("wrapChosen", DefaultsArray{"org.example.app", huge});
  defaults->set("gifts", Data{gift});
  std::string stacked = "e";  // one character of a hundred thousand marks
  // Each pass adds one combining mark of two bytes. The result still counts as one visible
  // character, so a limit on visible characters alone would let all of it through; hence the bound
  // on size() below.
  for (int i = 0; i < 100000; ++i) stacked += "\xcc\x81";
  defaults->set("houseName", stacked);
  // Eighteen characters, though nineteen bytes in UTF-8. It must come back whole, and no original
  // may be kept for it.
  defaults->set("lastName", "Ö" + std::string(17, 'b'));  // within its limit: as stored
  auto& s = load();
  EXPECT_LE(s.houseName().size(), 160);
  EXPECT_EQ(s.yourName(), QString(24, 'a'));
  EXPECT_EQ(s.morningNote().size(), 110);
  EXPECT_EQ(s.decorationDisplay().size(), 256);
  // The limit applies to each entry by itself: the short one is untouched and the long one is cut
  // to 256.
  EXPECT_EQ(s.wrapChosen(), (QStringList{"org.example.app", QString(256, 'a')}));
  ASSERT_EQ(s.gifts().size(), 1u);
  EXPECT_EQ(s.gifts()[0].person.size(), 256);
  EXPECT_EQ(s.lastName(), "Ö" + QString(17, 'b'));
  for (const char* key : {"yourName", "morningNote", "decorationDisplay", "wrapChosen", "houseName"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(defaults->besideFiles().count(std::string(key) + ".tooLong"), 1u);
    EXPECT_LT(Defaults::encoded(*defaults->object(key)).size(), 1000);  // saved as loaded
  }
  EXPECT_FALSE(defaults->besideFiles().count("lastName.tooLong"));
}

// In a real home: the over-long original goes to a file of its own, written once, and the
// settings file keeps only the cut list, so later saves cost what they cost for any file.
// Data an earlier version kept under a key of the settings file moves out the same way.
TEST_F(LoadingTest, AListCutAtLoadIsKeptInAFileOfItsOwn) {
  QTemporaryDir home;
  const QString path = home.filePath("defaults.json");
  const QByteArray many = ornamentList(20000);
  {
    // The scope ends this object before the path is opened again, so the launches below read what
    // reached the disk.
    auto d = Defaults::atPath(path);
    d->set("ornaments", Data{many.toStdString()});
    d->set("gifts.unreadable", json("[{}]"));
  }
  // The second launch reads the list already cut. It must neither keep that as a new original nor
  // write over the first one.
  for (int launch = 0; launch < 2; ++launch) {
    defaults = Defaults::atPath(path);
    EXPECT_EQ(load().ornaments().size(), 50u);
    // Pending work on the run loop is finished before the objects go, and the store goes before
    // the defaults it was built on.
    RunLoop::drain();
    store.reset();
    defaults.reset();
  }
  EXPECT_LT(QFileInfo(path).size(), 50000);
  QStringList kept = QDir(home.path()).entryList({"defaults.json.*"});
  // entryList sorts by name by default, so the order is fixed. Exactly two files also means that
  // the second launch added none.
  EXPECT_EQ(kept, (QStringList{"defaults.json.gifts.unreadable", "defaults.json.ornaments.tooLong"}));
  QFile original(home.filePath("defaults.json.ornaments.tooLong"));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  // Byte for byte what was stored, not a list parsed and written anew.
  EXPECT_EQ(original.readAll(), many);
  EXPECT_FALSE(Defaults::atPath(path)->has("gifts.unreadable"));
}

// The limit on ornaments holds inside a tree as well: 60 are stored and 50 load, whether the tree
// comes from the list or from the legacy key.
TEST_F(LoadingTest, SavedTreesHoldAtMostFiftyOrnamentsEach) {
  const QByteArray inner = ornamentList(60);
  const QByteArray trees = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Big","ornaments":)" + inner + "}]";
  defaults->set("savedTrees", Data{trees.toStdString()});
  defaults->set("favouriteTree", Data{inner.toStdString()});
  EXPECT_EQ(load().savedTrees().at(0).ornaments.size(), 50u);
  EXPECT_TRUE(defaults->besideFiles().count("savedTrees.tooLong"));
  // A stored list takes precedence, so it has to go before the legacy key is read at all.
  defaults->remove("savedTrees");
  EXPECT_EQ(load().savedTrees().at(0).ornaments.size(), 50u);  // from the legacy key, which stays as it is
}

// A number that is not finite, or that its setting cannot use, is damage: the default
// loads instead, with one log line; a usable one loads as it is.
TEST_F(LoadingTest, NumbersASettingCannotUseLoadAsTheirDefaults) {
  struct Case {
    const char* key;
    DefaultsValue stored;
    double loads;  // NAN: the default, with a log line
  };
  // Returns the setting for a key as a double. A key without a line of its own falls through to
  // focusMinutes, so a new row with a new key needs a line here and an entry in defaultOf.
  const auto read = [](AdventStore& s, std::string_view key) -> double {
    if (key == "lightsBulbScale") return s.lightsBulbScale();
    if (key == "countdownX") return s.countdownX();
    if (key == "wreathHookX") return s.wreathHookX();
    if (key == "wreathOffset") return s.wreathOffset();
    if (key == "snowmanScale") return s.snowmanScale();
    if (key == "snowmanSnow") return s.snowmanSnow();
    return s.focusMinutes();
  };
  const std::map<std::string_view, double> defaultOf{
      {"lightsBulbScale", 1.0}, {"countdownX", 0},    {"wreathHookX", 0},  {"wreathOffset", 0},
      {"snowmanScale", 0.42},   {"snowmanSnow", 1.0}, {"focusMinutes", 25}};
  // Text that spells a usable number is converted, so "-40" loads as -40. Finite numbers can be
  // refused too: a snowman scale of 40 gives 0.42 and is not clamped to the nearest usable scale.
  const std::vector<Case> cases{
      {"lightsBulbScale", "nan", NAN}, {"lightsBulbScale", "inf", NAN},   {"lightsBulbScale", 1.1, 1.1},
      {"countdownX", "nan", NAN},      {"countdownX", "-inf", NAN},       {"countdownX", 1e300, NAN},
      {"countdownX", 1280.5, 1280.5},  {"countdownX", "-40", -40},        {"wreathHookX", "inf", NAN},
      {"wreathOffset", -1e9, NAN},     {"snowmanScale", 40.0, NAN},       {"snowmanScale", 0.5, 0.5},
      {"snowmanSnow", -1.0, NAN},      {"focusMinutes", 2000000000, NAN}, {"focusMinutes", 90, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + Defaults::encoded(c.stored).toStdString());
    defaults = Defaults::inMemory();
    defaults->set(c.key, c.stored);
    logLines.clear();
    // NAN is not equal to itself, so the marker can only be recognised with isnan.
    const bool refused = std::isnan(c.loads);
    EXPECT_EQ(read(load(), c.key), refused ? defaultOf.at(c.key) : c.loads);
    EXPECT_EQ(logLines.size(), refused ? 1u : 0u);
  }
}

// What loads holds what the store can use, and the first save writes a file no larger than
// that: 400,000 entries under "opened" once grew to a file the next start refused.
TEST_F(LoadingTest, AFileThatLoadsIsSavedSmallEnoughToLoadAgain) {
  QTemporaryDir home;
  const QString path = home.filePath("defaults.json");
  QByteArray opened = R"({"values": {"wrapChosen": {"array": [)";
  // All 1000 entries are the same text. The list is cut to 256 and not thinned out to one, so
  // repeated names are kept.
  for (int i = 0; i < 1000; ++i) opened += QByteArray(i ? "," : "") + R"({"string": "App"})";
  opened += R"(]}, "opened": {"array": [)";
  // The remainder runs from 0 to 29, so the entries hold every day many times over and also 0 and
  // 26 to 29, which are no days. Only 1 to 25 may remain.
  for (int i = 0; i < 400000; ++i) opened += QByteArray(i ? "," : "") + "{\"int\":" + QByteArray::number(i % 30) + "}";
  opened += "]}}}";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(opened);
  }
  defaults = Defaults::atPath(path);
  auto& s = load();
  EXPECT_EQ(s.opened(), everyDay());
  EXPECT_EQ(s.wrapChosen().size(), 256);
  // The value stays the same; the point is the size of the file once this save has gone through.
  // The entries written above take about four million bytes, the saved file must take less than
  // 100,000.
  s.opened.set(s.opened());
  RunLoop::drain();
  store.reset();
  defaults.reset();
  EXPECT_LT(QFileInfo(path).size(), 100000);
  defaults = Defaults::atPath(path);
  EXPECT_EQ(load().opened(), everyDay());
  EXPECT_EQ(store->wrapChosen().size(), 256);

  // A saved setup's decoration ids, too, hold each of 1 to 25 at most once.
  defaults = Defaults::inMemory();
  defaults->set(
      "setups",
      json(
          R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A","days":[3,1,3,0,99],"off":[3,3],"values":{}}])"));
  ASSERT_EQ(load().setups().size(), 1u);
  // From 3, 1, 3, 0, 99 the second 3 is dropped, 0 and 99 are no days, and the rest comes out in
  // ascending order as 1 and 3.
  EXPECT_EQ(store->setups()[0].days, (std::vector<Day::Id>{Day::tree, Day::cursor}));
  EXPECT_EQ(store->setups()[0].off, std::vector<Day::Id>{Day::cursor});
}

// Two records with one id would answer for each other: the second gets an id of its own,
// and the list is saved so.
TEST_F(LoadingTest, RecordsSharingAnIdGetIdsOfTheirOwn) {
  const QByteArray id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  const auto twice = [&](const QByteArray& record) { return Data{("[" + record + "," + record + "]").toStdString()}; };
  const QByteArray ornament = R"({"id":")" + id + R"(","art":"o_red","x":0.5,"y":0.5,"onTree":true})";
  defaults->set("stockings", twice(R"({"id":")" + id + R"(","name":"Ann","design":"st_classic"})"));
  defaults->set("ornaments", twice(ornament));
  defaults->set("gifts", twice(R"({"id":")" + id + R"(","person":"Ann","idea":"Tea"})"));
  defaults->set("photos", twice(R"({"id":")" + id + R"(","file":")" + id + R"(.jpg","shape":"wide"})"));
  defaults->set("setups", twice(R"({"id":")" + id + R"(","name":"A","days":[1],"off":[],"values":{}})"));
  // Ids are doubled on two levels: two trees share one, and so do the two ornaments within each
  // tree.
  defaults->set("savedTrees",
                twice(R"({"id":")" + id + R"(","name":"T","ornaments":[)" + ornament + "," + ornament + "]}"));
  auto& s = load();
  const auto check = [&](const auto& list, const char* key) {
    SCOPED_TRACE(key);
    // Stops this lambda before list[1] is read from a shorter list. The test itself goes on with
    // the next key.
    ASSERT_EQ(list.size(), 2u);
    // The first record keeps its id, so whatever refers to that id still finds it.
    EXPECT_EQ(json::uuidText(list[0].id), id);
    EXPECT_NE(list[1].id, list[0].id);
    EXPECT_FALSE(list[1].id.isNull());
    // Reads the list back from the defaults. If the new id were only in memory, the second record
    // would get another one at each start.
    const auto saved = loads::recordList<typename std::decay_t<decltype(list)>::value_type>(*defaults, key);
    EXPECT_EQ(saved, list);
  };
  check(s.stockings(), "stockings");
  check(s.ornaments(), "ornaments");
  check(s.gifts(), "gifts");
  check(s.photos(), "photos");
  check(s.savedTrees(), "savedTrees");
  EXPECT_NE(s.savedTrees()[0].ornaments[1].id, s.savedTrees()[0].ornaments[0].id);
  ASSERT_EQ(s.setups().size(), 2u);
  EXPECT_NE(s.setups()[1].id, s.setups()[0].id);
}

TEST_F(LoadingTest, AZoneTheSystemDoesNotListLoadsAsAbsentAndIsNeverOpened) {
  // 1 December in London, already 2 December in a zone 14 hours ahead: a zone file
  // that were read would count two days.
  startAt("2025-12-01T20:00:00", "Europe/London");
  QTemporaryDir dir;
  const QString copy = dir.filePath("Kiritimati");
  ASSERT_TRUE(QFile::copy("/usr/share/zoneinfo/Pacific/Kiritimati", copy));
  const QString pipe = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);  // opened, it would hang the load
  // Climbs from a zone directory up to the root; the absolute path appended to it then leads to
  // the file in the temporary directory.
  const QString up = "../../../../../../../..";
  // The third name leads to a real zone by a detour, but it is not a listed name and is refused.
  // The fourth leads nowhere.
  for (const QString& zone :
       {up + copy, up + pipe, QString("Pacific/../Pacific/Kiritimati"), QString("Nowhere/Else")}) {
    SCOPED_TRACE(zone.toStdString());
    defaults = Defaults::inMemory();
    defaults->set("startedOn", "2025-12-1");
    defaults->set("startZone", zone.toStdString());
    auto& s = load();
    EXPECT_TRUE(s.startZone().isEmpty());
    EXPECT_EQ(s.daysOwned(), 1);
    // Sets the bad name directly, past the check made at load, so the code that counts days and
    // opens doors has to refuse it by itself.
    s.startZone.set(zone);  // nor where it is used
    EXPECT_EQ(s.daysOwned(), 1);
    EXPECT_EQ(s.doorZone(), Clock::zone());
  }
  // The listed name does take effect: 20:00 in London is 10:00 on 2 December there, so two days
  // count from the first. The first day is still stored from the last pass of the loop.
  defaults->set("startZone", "Pacific/Kiritimati");
  EXPECT_EQ(load().daysOwned(), 2);
}

}  // namespace
}  // namespace bk
