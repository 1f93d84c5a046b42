#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/layers/LayerHost.h"

namespace bk {

namespace {

struct Box {
  long long x0, y0, x1, y1;  // x1, y1 past the edge
  long long area() const { return (x1 - x0) * (y1 - y0); }
  Box operator|(const Box& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  long long overlap(const Box& o) const {
    const long long w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
    return w > 0 && h > 0 ? w * h : 0;
  }
};

std::vector<Box> boxesOf(const std::vector<QRect>& rects) {
  std::vector<Box> boxes;
  boxes.reserve(rects.size());
  for (const QRect& r : rects)
    if (!r.isEmpty()) boxes.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  return boxes;
}

// Folded to a few in the end: those in one of 6 by 6 cells of their bounds are joined.
void joinInCells(std::vector<Box>& boxes) {
  Box all = boxes.front();
  for (const Box& b : boxes) all = all | b;
  const long long w = std::max(1LL, all.x1 - all.x0), h = std::max(1LL, all.y1 - all.y0);
  std::array<std::optional<Box>, 36> cells;
  for (const Box& b : boxes) {
    const long long cx = std::min(5LL, 6 * ((b.x0 + b.x1) / 2 - all.x0) / w);
    const long long cy = std::min(5LL, 6 * ((b.y0 + b.y1) / 2 - all.y0) / h);
    std::optional<Box>& cell = cells[size_t(cy * 6 + cx)];
    cell = cell ? *cell | b : b;
  }
  boxes.clear();
  for (const auto& cell : cells)
    if (cell) boxes.push_back(*cell);
}

// Kept many (particles scattered wide): those whose middles share a square of a grid are
// joined, the squares from about the areas' own size up, doubled until `most` at most are left.
void joinOnGrid(std::vector<Box>& boxes, size_t most) {
  long long across = 0;
  for (const Box& b : boxes) across += (b.x1 - b.x0) + (b.y1 - b.y0);
  std::vector<std::pair<long long, Box>> keyed;
  for (long long side = std::max(8LL, across / (2 * static_cast<long long>(boxes.size()))); boxes.size() > most;
       side *= 2) {
    keyed.clear();
    for (const Box& b : boxes) keyed.emplace_back(((b.y0 + b.y1) / 2 / side) << 32 | ((b.x0 + b.x1) / 2 / side), b);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    boxes.clear();
    for (size_t k = 0; k < keyed.size(); ++k) {
      if (k > 0 && keyed[k].first == keyed[k - 1].first)
        boxes.back() = boxes.back() | keyed[k].second;
      else
        boxes.push_back(keyed[k].second);
    }
  }
}

// What joining a pair would add to the area drawn.
long long waste(const Box& a, const Box& b) { return (a | b).area() - a.area() - b.area() + a.overlap(b); }

// Every pair's waste, and for each box the least of its pairs with later boxes, so that a
// fold recomputes only the pairs of the two boxes it touched.
class PairWaste {
 public:
  explicit PairWaste(const std::vector<Box>& boxes)
      : boxes_(boxes), stride_(boxes.size()), cost_(stride_ * stride_), rowBest_(stride_) {
    for (size_t i = 0; i < boxes_.size(); ++i)
      for (size_t j = i + 1; j < boxes_.size(); ++j) cost(i, j) = cost(j, i) = waste(boxes_[i], boxes_[j]);
    for (size_t i = 0; i + 1 < boxes_.size(); ++i) findRowBest(i);
  }
  // The pair that wastes least, the first in index order on a tie, and what it wastes.
  std::pair<size_t, size_t> cheapest() const {
    size_t bi = 0;
    for (size_t i = 1; i + 1 < boxes_.size(); ++i)
      if (cost(i, rowBest_[i]) < cost(bi, rowBest_[bi])) bi = i;
    return {bi, rowBest_[bi]};
  }
  long long wasteOf(size_t i, size_t j) const { return cost(i, j); }
  // After the boxes' `bi` took their union with `bj`, and the last box, `last`, took `bj`'s place.
  void folded(size_t bi, size_t bj, size_t last) {
    for (size_t k = 0; k < boxes_.size(); ++k) cost(bj, k) = cost(k, bj) = cost(last, k);
    for (size_t k = 0; k < boxes_.size(); ++k)
      if (k != bi) cost(bi, k) = cost(k, bi) = waste(boxes_[bi], boxes_[k]);
    for (size_t k = 0; k + 1 < boxes_.size(); ++k) {
      const size_t r = rowBest_[k];
      if (k == bi || k == bj || r == bi || r == bj || r == last) {
        findRowBest(k);
        continue;
      }
      // Only the pairs with the two touched places changed; the earlier one wins a tie.
      for (size_t c : {bi, bj})
        if (c > k && (cost(k, c) < cost(k, rowBest_[k]) || (cost(k, c) == cost(k, rowBest_[k]) && c < rowBest_[k])))
          rowBest_[k] = c;
    }
  }

 private:
  long long& cost(size_t i, size_t j) { return cost_[i * stride_ + j]; }
  long long cost(size_t i, size_t j) const { return cost_[i * stride_ + j]; }
  void findRowBest(size_t i) {
    size_t b = i + 1;
    for (size_t j = i + 2; j < boxes_.size(); ++j)
      if (cost(i, j) < cost(i, b)) b = j;
    rowBest_[i] = b;
  }

  const std::vector<Box>& boxes_;
  size_t stride_;
  std::vector<long long> cost_;
  std::vector<size_t> rowBest_;
};

// Each area is drawn on its own, every layer over it looked at again: about what a few
// thousand pixels more cost. Pairs whose union wastes least are folded while that saves,
// and until there are `most` at most.
void foldCheapPairs(std::vector<Box>& boxes, size_t most) {
  constexpr long long kAreaCost = 2048;
  PairWaste pairs(boxes);
  while (boxes.size() >= 2) {
    const auto [bi, bj] = pairs.cheapest();
    const size_t last = boxes.size() - 1;
    if (pairs.wasteOf(bi, bj) > kAreaCost && boxes.size() <= most) break;
    // The union takes the first place, the last box the second's.
    boxes[bi] = boxes[bi] | boxes[bj];
    boxes[bj] = boxes.back();
    boxes.pop_back();
    pairs.folded(bi, bj, last);
  }
}

// Boxes left overlapping would paint their shared part twice: a later one keeps only what
// lies outside an earlier one (the bands above and below it, then the sides).
void separate(std::vector<Box>& boxes) {
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box a = boxes[i], b = boxes[j];
      if (a.overlap(b) == 0) continue;
      const long long y0 = std::max(a.y0, b.y0), y1 = std::min(a.y1, b.y1);
      Box rest[4];
      int n = 0;
      if (b.y0 < y0) rest[n++] = {b.x0, b.y0, b.x1, y0};
      if (y1 < b.y1) rest[n++] = {b.x0, y1, b.x1, b.y1};
      if (b.x0 < a.x0) rest[n++] = {b.x0, y0, a.x0, y1};
      if (a.x1 < b.x1) rest[n++] = {a.x1, y0, b.x1, y1};
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
      boxes.insert(boxes.end(), rest, rest + n);
      --j;
    }
}

}  // namespace

std::vector<QRect> LayerHost::mergeDamage(std::vector<QRect> rects, size_t most) {
  std::vector<Box> boxes = boxesOf(rects);
  // Very many areas are first gathered by where they lie, so the pairing below stays cheap.
  const size_t paired = std::max<size_t>(48, most);
  if (boxes.size() > paired && most <= 24)
    joinInCells(boxes);
  else if (boxes.size() > paired)
    joinOnGrid(boxes, paired);
  foldCheapPairs(boxes, most);
  separate(boxes);
  std::vector<QRect> out;
  out.reserve(boxes.size());
  for (const Box& b : boxes) out.emplace_back(int(b.x0), int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0));
  return out;
}

}  // namespace bk
