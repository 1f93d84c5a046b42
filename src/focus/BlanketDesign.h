#pragma once
// The stitch grid of a knitted blanket: which yarn every stitch of a pattern takes.
// Column 0 is the left edge and row 0 the top row. The pattern names are the raw
// values of BlanketPattern; the banded sweater designs live in BlanketBands.cpp.
#include <QStringView>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace bk {

struct BlanketDesign {
  struct Yarn {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Yarn, Yarn) = default;
  };

  // The yarns, by plain descriptive name.
  struct Yarns {
    static constexpr Yarn cream{244, 236, 220};
    static constexpr Yarn snowWhite{246, 243, 236};
    static constexpr Yarn navy{36, 52, 94};
    static constexpr Yarn berryRed{184, 50, 44};
    static constexpr Yarn cableShadow{211, 197, 168};
    static constexpr Yarn charcoal{42, 37, 38};
    static constexpr Yarn pine{47, 122, 85};
    static constexpr Yarn sweaterRed{216, 48, 42};
    static constexpr Yarn holly{35, 146, 79};
    static constexpr Yarn gold{245, 210, 63};
    static constexpr Yarn gingerbread{122, 78, 52};
    static constexpr Yarn antler{199, 154, 99};
    static constexpr Yarn coal{35, 31, 32};
    static constexpr Yarn lime{140, 207, 63};
    static constexpr Yarn brass{217, 164, 65};
    static constexpr Yarn partyPurple{125, 79, 181};
    static constexpr Yarn teal{31, 163, 166};
    static constexpr Yarn pink{232, 71, 154};
    static constexpr Yarn orange{240, 138, 44};
  };

  struct FlakeShape {
    std::vector<std::string_view> bitmap;  // rows top to bottom, "#" a snow stitch
    int areaPerFlake;                      // cells of blanket per flake of this shape
    int gap;                               // free stitches kept around it
  };

  // The cable motif, 8 stitches by 6 rows: "#" a shadowed stitch.
  static constexpr std::array<std::string_view, 6> cableRope{"#.#..#.#", "#.#..#.#", "#.#..#.#",
                                                             "#..##..#", "#..##..#", "#..##..#"};
  static const std::array<FlakeShape, 4> flakeShapes;

  // Knuth's MMIX linear congruential step; each draw gives u in [0, 1).
  struct Random {
    std::uint64_t state;
    double next() {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return double(state >> 11) / 9007199254740992.0;
    }
  };

  int cols = 8;
  int rows = 8;

  // The yarn of stitch (c, r), which must lie in the grid.
  Yarn colour(QStringView pattern, int c, int r) const;
  // Distance of a cell from the nearest border: 0 and 1 are the two outermost stitches.
  int edge(int c, int r) const;

  // The snowflake cells (r * cols + c) of a grid; laid out once per grid size and kept.
  static const std::unordered_set<int>& flakes(int cols, int rows);
  // Height in rows of a banded design; 0 for the patterns that are not banded.
  static int designRows(QStringView pattern);

 private:
  // The patterns by name, told apart once per stitch.
  enum class Kind { plaid, pinePlaid, creamPlaid, candy, cable, snowfall, uglyClassic, uglyLights, uglyParty, unknown };
  static Kind kindOf(QStringView pattern);
  static int designRows(Kind kind);

  // Division rounding down and a remainder that is never negative (b > 0).
  static int floorDiv(int a, int b) { return a / b - (a % b < 0 ? 1 : 0); }
  static int mod(int a, int b) { return (a % b + b) % b; }
  // A banded design's colour at column c and design row r (folded into the design).
  Yarn banded(Kind kind, int c, int r) const;
};

}  // namespace bk
