/*
 * Turns gifts into pictures, sizes and places without touching layers. The identifier's hash picks
 * box and paper, the status picks plain or wrapped art, and the index in the shown list picks the
 * spot. layout combines these for a pile of a given width, and bowFrame places a bow on the lid
 * from the same box measures.
 */
#include "gifts/GiftLook.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "gifts/GiftList.h"

namespace bk::gifts {

namespace {

// Places for the first 20 presents, handed out in list order. The first stands a quarter of a tree
// width left of the centre line at full size.
constexpr std::array<Spot, 20> kSpots{
    {{-0.25, 0.035, 1.0}, {0.26, 0.03, 0.95},  {-0.43, 0.02, 0.82},  {0.45, 0.02, 0.85},  {-0.1, 0, 0.74},
     {0.11, 0, 0.72},     {-0.6, 0.012, 0.7},  {0.62, 0.012, 0.68},  {-0.33, 0, 0.62},    {0.35, 0, 0.6},
     {-0.51, 0, 0.55},    {0.52, 0, 0.54},     {-0.17, 0.05, 0.52},  {0.19, 0.05, 0.5},   {-0.68, 0.03, 0.5},
     {0.7, 0.03, 0.48},   {0.01, 0.062, 0.46}, {-0.41, 0.056, 0.46}, {0.43, 0.056, 0.45}, {-0.02, -0.004, 0.5}}};

const Lid kCube{431, {QPointF(52, 260), QPointF(288, 260), QPointF(379, 319), QPointF(143, 319)}};
const Lid kTall{364, {QPointF(52, 352), QPointF(236, 352), QPointF(312, 401), QPointF(128, 401)}};
const Lid kWide{544, {QPointF(52, 224), QPointF(388, 224), QPointF(492, 291), QPointF(156, 291)}};

}  // namespace

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::uint64_t number(const QUuid& id) {
  std::uint64_t h = 0;
  // The look depends on this exact text, upper case and without braces; another form would change
  // the boxes and papers of existing gifts.
  for (const char32_t c : idText(id).toUcs4()) h = h * 31 + c;
  // The magnitude of h read as signed: two's complement negation, exact in unsigned arithmetic.
  return h >> 63 ? ~h + 1 : h;
}

QString shapeOf(const QUuid& id) { return kShapes[number(id) % 3]; }
// Dividing by 3 first drops the part that chose the shape, so paper and shape vary independently:
// 32 gives shape 2, "wide", and 10 % 9 = 1, "holly".
QString paperOf(const QUuid& id) { return kPapers[(number(id) / 3) % 9]; }

QString artOf(const QUuid& id, GiftStatus status) {
  return status == GiftStatus::wrapped ? "gift_" + paperOf(id) + "_" + shapeOf(id) : "gift_plain_" + shapeOf(id);
}

const Lid& lid(const QString& shape) { return shape == "tall" ? kTall : shape == "wide" ? kWide : kCube; }

Spot spot(int position) {
  assert(position >= 0);
  if (position < int(kSpots.size())) return kSpots[position];
  // Past the fixed spots come rows of nine, odd rows shifted by half a step. Position 29 gives row
  // 1, column 0: across -0.63, up 0.095, size 0.40. From row 4 the size stays at 0.28.
  const int j = position - 20, row = j / 9, column = j % 9;
  return {column * 0.18 - 0.72 + (row % 2 ? 0.09 : 0), 0.02 * row + 0.075, std::max(0.28, 0.44 - 0.04 * row)};
}

double pileScale(GiftPileSize size) {
  return size == GiftPileSize::small ? 0.8 : size == GiftPileSize::large ? 1.25 : 1.0;
}

std::vector<GiftItem> shown(const std::vector<GiftItem>& list, bool showAll) {
  auto out = real(list);
  const std::size_t cap = showAll ? kPileCapAll : kPileCap;
  // The cut follows the filter, so blank gifts take no places.
  if (out.size() > cap) out.resize(cap);
  return out;
}

std::vector<Placed> layout(const std::vector<GiftItem>& gifts, QSizeF pile, GiftPileSize size,
                           const NaturalSize& natural) {
  // b is the tree's width. With a pile 300 wide, b is 200 and a picture 216 wide at size factor 1
  // and normal scale comes out 52 wide, 0.26 of the tree.
  const double W = pile.width(), b = W / 1.5, k = 0.26 * b / 216 * pileScale(size);
  std::vector<Placed> out;
  out.reserve(gifts.size());
  for (std::size_t i = 0; i < gifts.size(); ++i) {
    const Spot s = spot(int(i));
    Placed p;
    p.shape = shapeOf(gifts[i].id);
    p.art = artOf(gifts[i].id, gifts[i].status);
    const QSizeF n = natural(p.art).value_or(QSizeF(216, 200));
    p.size = QSizeF(s.size * n.width() * k, s.size * n.height() * k);
    // The 0.05 * b makes up for the part of the pile that reaches below the tree's foot.
    p.position = QPointF(s.across * b + W / 2, s.up * b + 0.05 * b - 0.07 * p.size.height());
    p.up = s.up;
    out.push_back(p);
  }
  // Presents further up the slope stand behind those lower down; ties keep list order.
  std::vector<std::size_t> order(out.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto c) { return out[a].up > out[c].up; });
  for (std::size_t z = 0; z < order.size(); ++z) out[order[z]].z = double(z);
  return out;
}

QRectF bowFrame(const QString& shape, double width) {
  const Lid& l = lid(shape);
  const double f = width / l.wide, bw = 0.55 * width, bh = bw * 440 / 640;
  QPointF mean;
  // The mean of the corners is the middle of the lid. For a cube 431 wide that is (215.5, 289.5),
  // and the bow's centre is then raised by 0.12 of its width.
  for (const auto& c : l.top) mean += c / 4;
  const QPointF at(f * mean.x(), f * mean.y() + 0.12 * bw);
  return QRectF(at.x() - bw / 2, at.y() - bh / 2, bw, bh);
}

}  // namespace bk::gifts
