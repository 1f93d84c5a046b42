/*
 * Checks that the stored record types survive a trip through JSON and refuse input that breaks
 * their format. Plain tests hand JSON text straight to the static readers, where an empty optional
 * means the record was refused. Fixture tests instead put bytes into in-memory defaults and then
 * build a store over them, so a key must be seeded before load() is called. Together they show
 * that a record can be refused on its own while the store decides what the refusal does to the
 * value it loads.
 */
#include <QJsonDocument>
#include <QRegularExpression>

#include "StoreTest.h"

namespace bk {
namespace {

// Text that does not parse gives an empty object, so a slip in a test's JSON looks like a record
// with no keys rather than an error.
QJsonObject object(const char* text) { return QJsonDocument::fromJson(text).object(); }
// Goes through real bytes rather than only a QJsonObject, so the text form of numbers and ids is
// tested too. The result is dereferenced unchecked: pass only records that must parse.
template <class T>
T roundTrip(const T& r) {
  const QByteArray bytes = QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact);
  return *T::fromJson(QJsonDocument::fromJson(bytes).object());
}

TEST(Records, GiftItemsReadEveryKeyAsOptional) {
  const auto empty = GiftItem::fromJson(object("{}"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->id.isNull());
  // Without a personID the gift falls back to its own new id.
  EXPECT_EQ(empty->personID, empty->id);
  EXPECT_TRUE(empty->person.isEmpty() && empty->idea.isEmpty());
  EXPECT_EQ(empty->status, GiftStatus::idea);
  // The done flag counts only when status is absent: true gives wrapped, null is the same as
  // missing, and an explicit status wins.
  EXPECT_EQ(GiftItem::fromJson(object(R"({"done":true})"))->status, GiftStatus::wrapped);
  EXPECT_EQ(GiftItem::fromJson(object(R"({"done":true,"status":"bought"})"))->status, GiftStatus::bought);
  EXPECT_EQ(GiftItem::fromJson(object(R"({"done":null})"))->status, GiftStatus::idea);
  // A missing status has a default, but an unknown one refuses the whole record.
  EXPECT_FALSE(GiftItem::fromJson(object(R"({"status":"lost"})")));
  const auto written = empty->toJson();
  EXPECT_FALSE(written.contains("done"));
  // QJsonObject lists its keys sorted, so the expected names are in alphabetical order.
  EXPECT_EQ(written.keys(), (QStringList{"id", "idea", "person", "personID", "status"}));
}

using RecordListTest = test::StoreTest;

// This list loads whole or not at all: Ann's valid gift goes too when her neighbour's status is
// unknown. Each load() builds a new store, which is why the second set is seen.
TEST_F(RecordListTest, AnUnknownGiftStatusEmptiesTheStoredList) {
  defaults->set("gifts", Data{R"([{"person":"Ann"},{"status":"lost"}])"});
  EXPECT_TRUE(load().gifts().empty());
  defaults->set("gifts", Data{R"([{"person":"Ann"},{"status":"bought"}])"});
  EXPECT_EQ(load().gifts().size(), 2u);
}

TEST(Records, OptionalFieldsAreLeftOutAndIdsAreUpperCaseText) {
  const PlacedOrnament door{QUuid::createUuid(), "o_red", 0.5, 0.25, true, std::nullopt};
  const auto o = door.toJson();
  EXPECT_FALSE(o.contains("name"));
  // QUuid's own text is lower case in braces, so the writer has to convert it.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(o["id"].toString()).hasMatch());
  EXPECT_EQ(roundTrip(door), door);
  const auto named = PlacedOrnament{door.id, "o_keepsake", 0.1, 0.2, true, "Nan"};
  EXPECT_EQ(roundTrip(named), named);
  // Ids are read in lower case as well, and a null name equals a missing one.
  EXPECT_EQ(
      PlacedOrnament::fromJson(
          object(
              R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","art":"o_red","x":1,"y":0,"onTree":false,"name":null})"))
          ->name,
      std::nullopt);
  EXPECT_FALSE(PlacedOrnament::fromJson(object(R"({"id":"6F9619FF","art":"o_red","x":1,"y":0,"onTree":false})")));
  // A number given as text is not converted; the record is refused.
  EXPECT_FALSE(PlacedOrnament::fromJson(
      object(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","art":"o_red","x":"1","y":0,"onTree":false})")));

  const Stocking plain{QUuid::createUuid(), "Ann", "st_nordic", std::nullopt, std::nullopt};
  EXPECT_EQ(plain.toJson().keys(), (QStringList{"design", "id", "name"}));
  const Stocking placed{plain.id, "Ann", "st_nordic", 0.25, StockingSize::large};
  EXPECT_EQ(roundTrip(placed), placed);
  // The size may be absent, but a size that is present must be a known one.
  EXPECT_FALSE(Stocking::fromJson(
      object(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A","design":"d","size":"huge"})")));

  const WreathSlot slot{{"berries", "tinsel"}, "gold", false, "", 10, 0, 0, std::nullopt};
  EXPECT_EQ(roundTrip(slot), slot);  // unknown trims are kept
  // hookY is required, so it has to be written even when it is 0.
  auto noHookY = slot.toJson();
  noHookY.remove("hookY");
  EXPECT_FALSE(WreathSlot::fromJson(noHookY));

  const SavedTree tree{QUuid::createUuid(), "Tree 1", {door, named}};
  EXPECT_EQ(roundTrip(tree), tree);
  const PhotoItem photo{QUuid::createUuid(), "A.jpg", PhotoShape::tall};
  EXPECT_EQ(roundTrip(photo), photo);
  EXPECT_FALSE(PhotoItem::fromJson(object(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","file":"a.jpg"})")));
  const SavedSetup setup{QUuid::createUuid(),
                         "Late night",
                         {Day::tree, Day::snow, Day::stockings},
                         {Day::stockings},
                         {{"treeSize", "large"}}};
  EXPECT_EQ(roundTrip(setup), setup);
  // A day is on when it is in the first list and not in the second: snow is in the first only,
  // stockings in both, sleighs in neither.
  EXPECT_TRUE(setup.isOn(Day::snow));
  EXPECT_FALSE(setup.isOn(Day::stockings) || setup.isOn(Day::sleighs));
  EXPECT_EQ(setup.symbol(), "moon.stars");
}

TEST(Records, BuiltSnowmanIsFinishedAndSurvivesJson) {
  const Snowman s = Snowman::built();
  ASSERT_EQ(s.balls.size(), 3u);
  EXPECT_EQ(s.pieces.size(), 11u);
  EXPECT_TRUE(s.isFinished());
  EXPECT_NEAR(s.balls[0].y - s.balls[0].radius, 50, 1e-9);
  EXPECT_EQ(*Snowman::decoded(*s.encoded()), s);
  const QJsonObject fresh = Snowman{}.toJson();
  EXPECT_FALSE(fresh.contains("shape"));
  EXPECT_FALSE(Snowman::decoded(
      R"({"balls":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","x":1,"y":1,"radius":1}],"pieces":[]})"));
}

using SnowmanLoadTest = test::StoreTest;

TEST_F(SnowmanLoadTest, OnlyAFinishedSnowmanIsBroughtBack) {
  // Applies one defect to a finished snowman, stores it in new defaults and returns it for
  // comparison. Call load() afterwards, as the earlier store was built over the defaults replaced
  // here.
  const auto stored = [&](std::function<void(Snowman&)> spoil) {
    Snowman s = Snowman::built();
    spoil(s);
    defaults = Defaults::inMemory();
    defaults->set("snowman", Data{s.encoded()->toStdString()});
    return s;
  };
  // Each entry spoils one thing only, so a failure names the rule that was lost.
  const std::vector<std::pair<const char*, std::function<void(Snowman&)>>> spoilt{
      {"two balls", [](Snowman& s) { s.balls.pop_back(); }},
      {"a piece in the tray", [](Snowman& s) { s.pieces[3].placed = false; }},
      {"no pieces", [](Snowman& s) { s.pieces.clear(); }},
      {"shape 1", [](Snowman& s) { s.shape = 1; }},
      {"no shape", [](Snowman& s) { s.shape.reset(); }},
  };
  for (const auto& [name, spoil] : spoilt) {
    SCOPED_TRACE(name);
    const Snowman s = stored(spoil);
    auto& loaded = load();
    EXPECT_NE(loaded.snowman(), s);
    // A rejected snowman is replaced by another finished one, not by an empty one.
    EXPECT_TRUE(loaded.snowman().isFinished());
  }
  const Snowman built = stored([](Snowman&) {});
  // load() runs before its argument is evaluated, so the new store writes back the snowman it has
  // just read. The next load then proves that the store's own writing can be read again.
  load().snowman.set(store->snowman());
  EXPECT_EQ(load().snowman(), built);
}

}  // namespace
}  // namespace bk
