/*
 * Works out the yarn of one stitch at a time from a pattern name, the grid size and a cell. The
 * name is first turned into a Kind; plaids and cables then follow from arithmetic on the cell, the
 * banded designs fold the row into a repeating design, and snowfall looks the cell up in a set of
 * scattered snow stitches. That set is built on the first request for a grid size and kept for
 * later ones, so only the first snowfall stitch pays for the layout.
 */
#include "focus/BlanketDesign.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

namespace bk {

// The order matters: flakes places the shapes from first to last, so the big ones find room before
// the small ones fill in. A bitmap's width is read from its first row, so its rows must all be
// equally long.
const std::array<BlanketDesign::FlakeShape, 4> BlanketDesign::flakeShapes{{
    {{"....#....", ".#..#..#.", "..#.#.#..", "...###...", "#########", "...###...", "..#.#.#..", ".#..#..#.",
      "....#...."},
     900,
     5},
    {{"..#..", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "..#.."}, 500, 4},
    {{".#.", "###", ".#."}, 260, 3},
    {{"#"}, 120, 2},
}};

int BlanketDesign::edge(int c, int r) const { return std::min({c, cols - 1 - c, r, rows - 1 - r}); }

BlanketDesign::Kind BlanketDesign::kindOf(QStringView pattern) {
  static constexpr std::pair<std::u16string_view, Kind> names[] = {{u"plaid", Kind::plaid},
                                                                   {u"pineplaid", Kind::pinePlaid},
                                                                   {u"creamplaid", Kind::creamPlaid},
                                                                   {u"candy", Kind::candy},
                                                                   {u"cable", Kind::cable},
                                                                   {u"snowfall", Kind::snowfall},
                                                                   {u"uglyclassic", Kind::uglyClassic},
                                                                   {u"uglylights", Kind::uglyLights},
                                                                   {u"uglyparty", Kind::uglyParty}};
  // Only an exact, case-sensitive match counts. Any other name ends as unknown, which colour knits
  // in plain cream, border included.
  for (const auto& [name, kind] : names)
    if (std::size_t(pattern.size()) == name.size() && pattern == QStringView(name.data(), qsizetype(name.size())))
      return kind;
  return Kind::unknown;
}

BlanketDesign::Yarn BlanketDesign::colour(QStringView pattern, int c, int r) const {
  using Y = Yarns;
  const Kind kind = kindOf(pattern);
  const bool border = edge(c, r) < 2;
  switch (kind) {
    case Kind::plaid:
    case Kind::pinePlaid:
    case Kind::creamPlaid: {
      // A 9 x 9 check centred on the cloth; negative bands keep the same parity.
      struct Check {
        Yarn border, bothOdd, oneOdd, bothEven;
      };
      const Check check = kind == Kind::plaid       ? Check{Y::charcoal, {42, 37, 32}, {122, 35, 38}, Y::berryRed}
                          : kind == Kind::pinePlaid ? Check{Y::charcoal, Y::charcoal, {35, 82, 60}, Y::pine}
                                                    : Check{Y::berryRed, Y::berryRed, {210, 122, 110}, Y::cream};
      if (border) return check.border;
      // With 100 rows the middle band starts at row 45 and covers 45 to 53 as band 0. Row 44 gives
      // floorDiv(-1, 9) = -1, an odd band; plain division would give 0 and make the middle band
      // too tall.
      const bool hOdd = floorDiv(r - (rows - 9) / 2, 9) % 2 != 0;
      const bool vOdd = floorDiv(c - (cols - 9) / 2, 9) % 2 != 0;
      if (hOdd && vOdd) return check.bothOdd;
      if (hOdd != vOdd) return check.oneOdd;
      return check.bothEven;
    }
    case Kind::cable: {
      if (border) return Y::cream;
      const int t = std::min(r, rows - 1 - r);
      if (t == 5 || t == 6 || t == 7 || t == 8 || t == 11 || t == 12) return Y::berryRed;
      // Each repeat is 14 wide, 8 stitches of cable and 6 of seed stitch, with one cable centred.
      // With 40 columns that cable starts at 16, and column 15 gives mod(-1, 14) = 13, the last
      // seed stitch before it.
      const int d = mod(c - (cols - 8) / 2, 14);
      if (d < 8) return cableRope[std::size_t(r % 6)][std::size_t(d)] == '#' ? Y::cableShadow : Y::cream;
      if (d % 2 == 0) return Y::cream;
      // Seed stitch between the cables.
      return (r + (d - 8) / 2) % 2 != 0 ? Y::cream : Y::cableShadow;
    }
    case Kind::snowfall:
      if (border) return Y::cream;
      return flakes(cols, rows).contains(r * cols + c) ? Y::snowWhite : Y::navy;
    case Kind::candy:
    case Kind::uglyClassic:
    case Kind::uglyLights:
    case Kind::uglyParty: {
      if (border) return banded(kind, 0, 0);
      const int d = designRows(kind);
      // Leaves out the design's two outermost rows at either end and repeats the rest. For a
      // design of 40 rows, r = 37 gives 37 and r = 38 starts again at 2. The design must have more
      // than 4 rows, or the remainder divides by zero.
      return banded(kind, c, (r - 2) % (d - 4) + 2);
    }
    case Kind::unknown: break;
  }
  return Y::cream;
}

int BlanketDesign::designRows(QStringView pattern) { return designRows(kindOf(pattern)); }

const std::unordered_set<int>& BlanketDesign::flakes(int cols, int rows) {
  // Not locked: the painter runs on the main thread only.
  static std::map<std::pair<int, int>, std::unordered_set<int>> scattered;
  const auto key = std::make_pair(cols, rows);
  if (auto it = scattered.find(key); it != scattered.end()) return it->second;

  struct Placed {
    int x, y, w, h;
  };
  std::vector<Placed> placed;
  std::unordered_set<int> cells;
  // The fixed start makes a grid size give the same flakes in every run. Changing the order of the
  // shapes or of the two draws below moves them.
  Random random{0x9E3779B97F4A7C1Cull};
  for (const FlakeShape& shape : flakeShapes) {
    const int w = int(shape.bitmap.front().size());
    const int h = int(shape.bitmap.size());
    if (w < 1 || cols - 8 - w < 1 || rows - 8 - h < 1) continue;
    const long long wanted = (long long)cols * rows / shape.areaPerFlake;
    long long made = 0;
    // The attempt limit ends the search on a crowded grid, which then gets fewer flakes than
    // wanted.
    for (int attempt = 0; attempt < 4000 && made < wanted; ++attempt) {
      const int x = 4 + int(std::floor(random.next() * (cols - 8 - w)));
      const int y = 4 + int(std::floor(random.next() * (rows - 8 - h)));
      const int gap = shape.gap;
      // Bounding boxes are compared, not stitches, and the gap is that of the shape being placed,
      // also next to a larger flake.
      const bool crowded = std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
        return x < p.x + p.w + gap && p.x < x + w + gap && y < p.y + p.h + gap && p.y < y + h + gap;
      });
      if (crowded) continue;
      placed.push_back({x, y, w, h});
      for (int i = 0; i < h; ++i)
        for (int k = 0; k < w; ++k)
          if (shape.bitmap[std::size_t(i)][std::size_t(k)] == '#') cells.insert((y + i) * cols + (x + k));
      ++made;
    }
  }
  // Map entries stay where they are when others are added, so the returned reference remains valid
  // after further sizes are laid out.
  return scattered.emplace(key, std::move(cells)).first->second;
}

}  // namespace bk
