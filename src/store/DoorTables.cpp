#include "store/AdventStore.h"

namespace bk {

const std::array<DayInfo, 25> AdventStore::days{{
    {1, "Christmas tree"},     {2, "Falling snow"},       {3, "Pointer charm"},      {4, "Wreath"},
    {5, "Stockings"},          {6, "Countdown"},          {7, "Dock sleighs"},       {8, "String lights"},
    {9, "Knitted blanket"},    {10, "Notch mistletoe"},   {11, "Window garland"},    {12, "Lights and ribbon"},
    {13, "Snowman"},           {14, "Christmas village"}, {15, "Window frost"},      {16, "Cozy fire"},
    {17, "Wrapped windows"},   {18, "Dock garland"},      {19, "Northern lights"},   {20, "Gift list and pile"},
    {21, "Santa flyby"},       {22, "Photo garland"},     {23, "Gingerbread house"}, {24, "Star and name ornaments"},
    {25, "Christmas morning"},
}};

const std::array<int, 25> AdventStore::doorOrder{1,  2,  6,  20, 8,  13, 9,  16, 5,  3,  7,  15, 10,
                                                 17, 21, 18, 12, 19, 11, 23, 4,  14, 22, 24, 25};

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

// Fractions of the tree picture, from its left and bottom edges; the order matters.
const std::array<QPointF, 27> AdventStore::hangSlots{{
    {0.567, 0.22},  {0.292, 0.381}, {0.617, 0.381}, {0.333, 0.458}, {0.4, 0.381},   {0.437, 0.607}, {0.47, 0.298},
    {0.62, 0.53},   {0.453, 0.22},  {0.72, 0.381},  {0.333, 0.22},  {0.358, 0.298}, {0.783, 0.298}, {0.69, 0.298},
    {0.56, 0.458},  {0.217, 0.22},  {0.5, 0.679},   {0.58, 0.298},  {0.567, 0.607}, {0.5, 0.53},    {0.25, 0.298},
    {0.673, 0.458}, {0.383, 0.53},  {0.508, 0.381}, {0.447, 0.458}, {0.675, 0.22},  {0.785, 0.22},
}};

int AdventStore::dayOf(DockDecoration d) {
  static constexpr int ids[] = {2, 7, 8, 18, 14};
  return ids[static_cast<int>(d)];
}

std::optional<AdventStore::DockDecoration> AdventStore::dockDecorationFor(int day) {
  for (auto d : dockDecorations)
    if (dayOf(d) == day) return d;
  return std::nullopt;
}

int AdventStore::doorNumber(int day) {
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
  for (int i = 0; i < 25; ++i)
    if (art == QLatin1StringView(ornamentArt[i])) return "Door " + QString::number(doorNumber(i + 1));
  return QStringLiteral("On your tree");
}

}  // namespace bk
