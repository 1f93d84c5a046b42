/*
 * Holds the calendar's fixed tables and the lookups between a decoration's id, its door number,
 * its place on the dock and its ornament. Two numberings meet here: ornamentArt and ornamentNames
 * are laid out by id, with id n at index n - 1, while doorOrder is laid out by door. Reordering
 * doorOrder moves decorations to other doors; reordering an ornament table ties ornaments to other
 * decorations or titles. Apart from dayOf, the lookups are short linear searches with a fallback
 * result when nothing matches.
 */
#include "store/AdventStore.h"

namespace bk {

const std::array<DayInfo, 25> AdventStore::days{{
    {Day::tree, "Christmas tree"},
    {Day::snow, "Falling snow"},
    {Day::cursor, "Pointer charm"},
    {Day::wreath, "Wreath"},
    {Day::stockings, "Stockings"},
    {Day::countdown, "Countdown"},
    {Day::sleighs, "Dock sleighs"},
    {Day::lights, "String lights"},
    {Day::blanket, "Knitted blanket"},
    {Day::mistletoe, "Notch mistletoe"},
    {Day::garland, "Window garland"},
    {Day::treeLights, "Lights and ribbon"},
    {Day::snowman, "Snowman"},
    {Day::village, "Christmas village"},
    {Day::frost, "Window frost"},
    {Day::fireplace, "Cozy fire"},
    {Day::wrap, "Wrapped windows"},
    {Day::dockGarland, "Dock garland"},
    {Day::aurora, "Northern lights"},
    {Day::gifts, "Gift list and pile"},
    {Day::santa, "Santa flyby"},
    {Day::photoGarland, "Photo garland"},
    {Day::gingerHouse, "Gingerbread house"},
    {Day::treeTop, "Star and name ornaments"},
    {Day::morning, "Christmas morning"},
}};

// Index plus one is the door number: gifts, id 20, sits at index 3 and so behind door 4. The tree
// comes first and morning last to agree with isUnlocked, which wants the tree opened before the
// rest and the other 24 before morning. An id left out would get door number 0.
const std::array<Day::Id, 25> AdventStore::doorOrder{
    Day::tree,      Day::snow,         Day::countdown,  Day::gifts,   Day::lights,  Day::snowman,     Day::blanket,
    Day::fireplace, Day::stockings,    Day::cursor,     Day::sleighs, Day::frost,   Day::mistletoe,   Day::wrap,
    Day::santa,     Day::dockGarland,  Day::treeLights, Day::aurora,  Day::garland, Day::gingerHouse, Day::wreath,
    Day::village,   Day::photoGarland, Day::treeTop,    Day::morning};

// ornamentSource takes the index plus one as a decoration id, and ornamentTitle uses the same
// index in ornamentNames, so an entry moved here must move there as well. A forgotten entry still
// compiles and leaves a null pointer at the end.
const std::array<const char*, 25> AdventStore::ornamentArt{
    "o_red",   "o_gingerman", "o_blue",   "o_pinecone", "o_stocking", "o_mint",     "o_bell",  "o_mitten", "o_orange",
    "o_plaid", "o_woodstar",  "o_icicle", "o_robin",    "o_santahat", "o_felttree", "o_heart", "o_cocoa",  "o_drop",
    "o_candy", "o_present",   "o_moon",   "o_snowman",  "o_house",    "o_reindeer", "o_pearl"};

const std::array<const char*, 25> AdventStore::ornamentNames{"Red zigzag ornament",
                                                             "Gingerbread man",
                                                             "Snowflake ornament",
                                                             "Frosted pinecone",
                                                             "Mini stocking",
                                                             "Peppermint ornament",
                                                             "Gold bell",
                                                             "Knitted mitten",
                                                             "Gold star",
                                                             "Plaid ornament",
                                                             "Sugar cookie",
                                                             "Glass icicle",
                                                             "Robin",
                                                             "Santa hat",
                                                             "Felt tree",
                                                             "Knitted heart",
                                                             "Cocoa mug",
                                                             "Red teardrop",
                                                             "Candy cane",
                                                             "Tiny present",
                                                             "Gold moon",
                                                             "Little snowman",
                                                             "Gingerbread house",
                                                             "Reindeer",
                                                             "Snow globe"};

// Fractions of the tree picture, from its left and bottom edges; the order
// matters.
const std::array<QPointF, 27> AdventStore::hangSlots{{
    {0.567, 0.22},  {0.292, 0.381}, {0.617, 0.381}, {0.333, 0.458}, {0.4, 0.381},   {0.437, 0.607}, {0.47, 0.298},
    {0.62, 0.53},   {0.453, 0.22},  {0.72, 0.381},  {0.333, 0.22},  {0.358, 0.298}, {0.783, 0.298}, {0.69, 0.298},
    {0.56, 0.458},  {0.217, 0.22},  {0.5, 0.679},   {0.58, 0.298},  {0.567, 0.607}, {0.5, 0.53},    {0.25, 0.298},
    {0.673, 0.458}, {0.383, 0.53},  {0.508, 0.381}, {0.447, 0.458}, {0.675, 0.22},  {0.785, 0.22},
}};

Day::Id AdventStore::dayOf(DockDecoration d) {
  // The enumerator's value is the index, so this list must keep the order of DockDecoration; a new
  // enumerator without an entry here would read past the end.
  static constexpr Day::Id ids[] = {Day::snow, Day::sleighs, Day::lights, Day::dockGarland, Day::village};
  return ids[static_cast<int>(d)];
}

// The inverse of dayOf, found by trying it on the dock decorations, so the pairs are written down
// once. A day with no place on the dock, such as tree, gives none.
std::optional<AdventStore::DockDecoration> AdventStore::dockDecorationFor(Day::Id day) {
  for (auto d : dockDecorations)
    if (dayOf(d) == day) return d;
  return std::nullopt;
}

int AdventStore::doorNumber(Day::Id day) {
  for (int n = 0; n < 25; ++n)
    if (doorOrder[n] == day) return n + 1;
  return 0;
}

QString AdventStore::ornamentTitle(const QString& art) {
  for (int i = 0; i < 25; ++i)
    if (art == QLatin1StringView(ornamentArt[i])) return QString::fromUtf8(ornamentNames[i]);
  return QStringLiteral("Ornament");
}

QString AdventStore::ornamentSource(const QString& art) {
  // The index becomes an id first and then a door: o_pinecone at index 3 is id 4, the wreath,
  // which doorOrder has at index 20, so the text is "Door 21".
  for (int i = 0; i < 25; ++i)
    if (art == QLatin1StringView(ornamentArt[i])) return "Door " + QString::number(doorNumber(Day::Id(i + 1)));
  return QStringLiteral("On your tree");
}

}  // namespace bk
