/*
 * Tests how LayerHost::mergeDamage reduces damaged rectangles to a few that cover them without
 * overlapping. One test checks count, coverage and overlap on hand-made cases; the other feeds
 * random sets to it and to referenceMerge and wants equal vectors, order included. The reference
 * gathers large sets into a coarse grid, folds the cheapest pair until folding costs too much,
 * then cuts up the overlaps left. Its tie-breaking and box order are therefore part of what is
 * expected.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "LayerHostTestSupport.h"
#include "platform/layers/LayerHost.h"

namespace bk::test {
namespace {

class MergeDamageTest : public LayerHostTest {};

// The plain pairwise merge, every pair looked at again after each fold: what the merge
// must match fold for fold.
std::vector<QRect> referenceMerge(const std::vector<QRect>& rects, size_t most) {
  struct Box {
    long long x0, y0, x1, y1;
    long long area() const { return (x1 - x0) * (y1 - y0); }
    Box operator|(const Box& o) const {
      return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long long overlap(const Box& o) const {
      const long long w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
      return w > 0 && h > 0 ? w * h : 0;
    }
  };
  std::vector<Box> boxes;
  // Far edges are exclusive, left + width, because QRect::right() is one less. Empty rectangles
  // are dropped, or they would stretch the unions without holding any pixel.
  for (const QRect& r : rects)
    if (!r.isEmpty()) boxes.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  if (boxes.size() > 48) {
    Box all = boxes.front();
    for (const Box& b : boxes) all = all | b;
    const long long w = std::max(1LL, all.x1 - all.x0), h = std::max(1LL, all.y1 - all.y0);
    // At most 36 boxes are left, one per occupied cell. The map's key order, row by row, settles
    // their order and so which pair wins a later tie.
    std::map<long long, Box> cells;
    for (const Box& b : boxes) {
      // The cap keeps a middle on the far edge in the last column: division truncates towards
      // zero, so a box from -1 to 0 has its middle at 0.
      const long long cx = std::min(5LL, 6 * ((b.x0 + b.x1) / 2 - all.x0) / w);
      const long long cy = std::min(5LL, 6 * ((b.y0 + b.y1) / 2 - all.y0) / h);
      auto [it, fresh] = cells.try_emplace(cy * 6 + cx, b);
      if (!fresh) it->second = it->second | b;
    }
    boxes.clear();
    for (auto& [k, b] : cells) boxes.push_back(b);
  }
  // Pixels the union would draw needlessly; never negative, so -1 can mean no pair yet. Two 40x40
  // boxes 10 apart give 3600 - 3200 = 400.
  auto waste = [](const Box& a, const Box& b) { return (a | b).area() - a.area() - b.area() + a.overlap(b); };
  for (;;) {
    long long best = -1;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const long long w = waste(boxes[i], boxes[j]);
        // Strictly less: on a tie the first pair found stays.
        if (best < 0 || w < best) best = w, bi = i, bj = j;
      }
    // Stops when no pair is left, or when the cheapest fold wastes over 2048 and the count is
    // within the limit. Above the limit it folds at any cost.
    if (best < 0 || (best > 2048 && boxes.size() <= most)) break;
    boxes[bi] = boxes[bi] | boxes[bj];
    boxes[bj] = boxes.back();
    boxes.pop_back();
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      // Copies, since the erase and insert below would invalidate references.
      const Box a = boxes[i], b = boxes[j];
      if (a.overlap(b) == 0) continue;
      const long long y0 = std::max(a.y0, b.y0), y1 = std::min(a.y1, b.y1);
      Box rest[4];
      int n = 0;
      // What b has outside a: full-width strips above and below, then the sides between. For the
      // crossing case b spans y -40 to 60 and a 0 to 20, leaving -40 to 0 and 20 to 60. Cutting
      // can take the count past the limit.
      if (b.y0 < y0) rest[n++] = {b.x0, b.y0, b.x1, y0};
      if (y1 < b.y1) rest[n++] = {b.x0, y1, b.x1, b.y1};
      if (b.x0 < a.x0) rest[n++] = {b.x0, y0, a.x0, y1};
      if (a.x1 < b.x1) rest[n++] = {a.x1, y0, b.x1, y1};
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
      boxes.insert(boxes.end(), rest, rest + n);
      // The next box has slid into place j, so j is looked at again.
      --j;
    }
  std::vector<QRect> out;
  for (const Box& b : boxes) out.emplace_back(int(b.x0), int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0));
  return out;
}

TEST_F(MergeDamageTest, DamageIsMergedOnlyWhereLittleIsWasted) {
  struct Case {
    const char* name;
    std::vector<QRect> in;
    size_t most;
    size_t expected;
  };
  std::vector<QRect> grid;
  for (int i = 0; i < 200; ++i) grid.push_back(QRect((i % 20) * 50, (i / 20) * 50, 6, 6));
  const std::vector<Case> cases{
      {"same place twice", {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)}, 12, 1},
      {"one inside another", {QRect(0, 0, 40, 40), QRect(5, 5, 10, 10)}, 12, 1},
      {"side by side", {QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)}, 12, 1},
      {"far apart", {QRect(0, 0, 10, 10), QRect(500, 500, 10, 10)}, 12, 2},
      {"more than allowed", {QRect(0, 0, 50, 50), QRect(1000, 0, 50, 50), QRect(3000, 0, 50, 50)}, 2, 2},
      {"close enough to draw as one", {QRect(0, 0, 40, 40), QRect(50, 0, 40, 40)}, 12, 1},
      {"crossing: one cut in two", {QRect(0, 0, 100, 20), QRect(40, -40, 20, 100)}, 12, 3},
      {"overlapping corners", {QRect(0, 0, 60, 60), QRect(40, 40, 60, 60)}, 12, 3},
  };
  for (const auto& c : cases) {
    const auto merged = LayerHost::mergeDamage(c.in, c.most);
    EXPECT_EQ(merged.size(), c.expected) << c.name;
    // Every damaged pixel is covered and none is painted twice.
    QRegion want, got;
    long long area = 0;
    for (const QRect& r : c.in) want += r;
    for (const QRect& r : merged) got += r, area += static_cast<long long>(r.width()) * r.height();
    EXPECT_TRUE((want - got).isEmpty()) << c.name;
    long long covered = 0;
    // A region's rectangles are disjoint, so this counts each pixel once, while area counts an
    // overlap twice; they match only if nothing overlaps.
    for (const QRect& r : got) covered += static_cast<long long>(r.width()) * r.height();
    EXPECT_EQ(area, covered) << c.name;
  }

  const auto merged = LayerHost::mergeDamage(grid, 12);
  EXPECT_LE(merged.size(), 12u);
  for (const QRect& r : grid)
    EXPECT_TRUE(std::any_of(merged.begin(), merged.end(), [&](const QRect& m) { return m.contains(r); }));
  long long area = 0;
  for (const QRect& m : merged) area += static_cast<long long>(m.width()) * m.height();
  EXPECT_LT(area, 1000LL * 500);  // not one box over everything
}

// Random box sets, on a coarse lattice so that many pairs tie: the same boxes in the same
// order as the plain pairwise merge, so the same areas are drawn.
TEST_F(MergeDamageTest, DamageMergeFoldsAsThePlainPairwiseMerge) {
  struct Case {
    const char* name;
    size_t count;
    int spread, step, least, most;  // boxes' sides from least to most
  };
  const std::vector<Case> cases{
      {"a few far apart", 6, 2000, 1, 1, 60},
      {"a trail of small boxes", 40, 600, 7, 1, 20},
      {"many ties", 48, 200, 20, 0, 20},
      {"equal boxes on a lattice", 48, 300, 20, 20, 20},
      {"just over what is paired directly", 49, 900, 10, 1, 30},
      {"a full trail", 100, 1600, 3, 1, 24},
      {"a crowd, some empty", 300, 1000, 25, 0, 40},
  };
  std::mt19937 random(44);
  for (const auto& c : cases)
    for (int round = 0; round < 20; ++round) {
      std::vector<QRect> in;
      // Gives 0 to n - 1, hence the + 1 below to let sides reach most.
      auto pick = [&](int n) { return int(random() % unsigned(n)); };
      for (size_t i = 0; i < c.count; ++i)
        in.emplace_back(pick(c.spread / c.step) * c.step - 100, pick(c.spread / c.step) * c.step,
                        c.least + pick(c.most - c.least + 1), c.least + pick(c.most - c.least + 1));
      for (size_t most : {size_t(1), size_t(4), size_t(12)})
        EXPECT_EQ(LayerHost::mergeDamage(in, most), referenceMerge(in, most)) << c.name << ", round " << round;
    }
}

}  // namespace
}  // namespace bk::test
