// The banded sweater designs of BlanketDesign: stacks of horizontal bands, each with
// small motifs repeated across the width and mirrored about its centre line.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "focus/BlanketDesign.h"

namespace bk {
namespace {

using Y = BlanketDesign::Yarns;
using Yarn = BlanketDesign::Yarn;
using Motif = std::vector<std::string_view>;

// In the motifs "." is background and the other characters are turned into yarns by the design
// that uses them. All rows of a motif must be equally long, because its width is taken from the
// first row.
const Motif& tree() {
  static const Motif m{"...#...", "..###..", ".#####.", "..###..", ".#####.", "#######", "...#..."};
  return m;
}
const Motif& star() {
  static const Motif m{"...#...", "..###..", "#######", ".#####.", ".##.##.", "#.....#"};
  return m;
}
const Motif& flake() { return BlanketDesign::flakeShapes[0].bitmap; }
// uglyClassic gives a, k and n their own yarns and knits b and e alike.
const Motif& deerFace() {
  static const Motif m{"a.a.....a.a", ".aa.....aa.", "..a.....a..", "..aa...aa..", "...bbbbb...",
                       ".ebbbbbbbe.", "..bkbbbkb..", "..bbnnnbb..", "...bnnnb...", "....bbb...."};
  return m;
}
const Motif& bulb() {
  static const Motif m{"..g..", ".ggg.", ".xxx.", "xxxxx", "xxxxx", ".xxx.", "..x.."};
  return m;
}
const Motif& candyCane() {
  static const Motif m{".rwr.", "w...w", "r...r", "....w", "....r", "....w", "....r", "....w"};
  return m;
}
const Motif& gingerMan() {
  static const Motif m{"..bbb..", "..bbb..", "...b...", "bbbbbbb", "..bwb..",
                       "..bbb..", ".bb.bb.", ".b...b.", "ww...ww"};
  return m;
}
const Motif& santaHat() {
  static const Motif m{"....w..", "...rr..", "..rrrr.", ".rrrrr.", "wwwwwww", "wwwwwww"};
  return m;
}
const Motif& dot() {
  static const Motif m{".#.", "###", ".#."};
  return m;
}

// Rounds down where plain division rounds towards zero: -7 by 2 gives -4, not -3. It holds for a
// positive b.
int floorDiv(int a, int b) { return a / b - (a % b < 0 ? 1 : 0); }

// Figures of width w repeated with period p, centred on the cloth with a margin m;
// a staggered band has one figure fewer, which shifts it by half a period.
struct Repeat {
  // n figures cover span stitches from the first one's left edge to the last one's right edge, and
  // left is where that begins. With 100 columns, w 11, p 17 and m 6, n is 5, span 79 and left 10;
  // staggered it is 4, 62 and 19.
  int n, span, left;
  Repeat(int cols, int w, int p, int m, bool stagger) {
    // The margin is taken off once for both sides together. A staggered band on a very narrow
    // cloth can end up with no figure; span is then w - p, and place finds nothing as long as
    // figures don't overlap.
    n = std::max(1, floorDiv(cols - m + p - w, p)) - (stagger ? 1 : 0);
    span = n * p - p + w;
    left = (cols - span) / 2;
  }
};

struct Hit {
  int index;   // which figure
  int column;  // column inside it
};

// Returns nothing for stitches outside the row of figures and in the gaps between them. In the
// example of Repeat, column 30 is 20 from the left, which is figure 1, column 3.
std::optional<Hit> place(int cols, int c, int w, int p, int m, bool stagger) {
  const Repeat rep(cols, w, p, m, stagger);
  const int at = c - rep.left;
  if (at < 0 || at >= rep.span || at % p >= w) return std::nullopt;
  return Hit{at / p, at % p};
}

// The index counts figures from the left and lets a design colour each figure differently.
struct Mark {
  char ch = '.';
  int index = 0;
};

// The motif's character at the stitch, or "." outside it.
Mark marks(const Motif& motif, int cols, int c, int r, int every, int top, bool stagger = false, int margin = 6) {
  const int row = r - top;
  if (row < 0 || row >= int(motif.size())) return {};
  const auto hit = place(cols, c, int(motif.front().size()), every, margin, stagger);
  if (!hit) return {};
  return {motif[std::size_t(row)][std::size_t(hit->column)], hit->index};
}

// Each bitmap cell covers 2 x 2 stitches.
bool bigMotif(const Motif& motif, int cols, int c, int r, int every, int top) {
  // Width and height are doubled before placing and halved again when reading, so the 7 x 7 tree
  // takes 14 x 14 stitches and column 5 reads cell 2.
  const int row = r - top;
  if (row < 0 || row >= 2 * int(motif.size())) return false;
  const auto hit = place(cols, c, 2 * int(motif.front().size()), every, 6, false);
  return hit && motif[std::size_t(row / 2)][std::size_t(hit->column / 2)] == '#';
}

// A small motif centred in each gap between host figures of width hostWidth.
char between(const Motif& motif, int cols, int c, int r, int every, int top, int hostWidth) {
  const int w = int(motif.front().size());
  const int row = r - top;
  if (row < 0 || row >= int(motif.size())) return '.';
  // Must use the period, margin and lack of stagger of the host band, or the gaps would not lie
  // where the hosts leave them.
  const Repeat hosts(cols, hostWidth, every, 6, false);
  const int at = c - hosts.left;
  // There is no gap after the last host, so n hosts give n - 1 small motifs.
  if (at < 0 || at >= hosts.span || at / every >= hosts.n - 1) return '.';
  // Negative while the stitch is still in the host. For the dot between trees the gap is 20 - 14 =
  // 6 and the spare 3 halves to 1, so it takes stitches 15 to 17 of each period.
  const int column = at % every - hostWidth - floorDiv(every - hostWidth - w, 2);
  if (column < 0 || column >= w) return '.';
  return motif[std::size_t(row)][std::size_t(column)];
}

// A one-stitch line swinging over four rows with a period of `every` stitches.
bool zigzag(int cols, int c, int r, int top, int every) {
  // Twice the distance from the centre line, which is equal for a column and its mirror image and
  // stays whole for either parity of cols. With a period of 6 the line runs through rows 3, 2, 1,
  // 0, 1, 2 going outwards.
  const int w = std::abs(2 * c - cols + 1);
  const int d = r - top;
  return d >= 0 && d <= 3 && d == std::abs((w / 2) % every - every / 2);
}

bool in(int r, int from, int to) { return r >= from && r <= to; }

// Plain stripes, the same in each column: pine in rows 2 to 9, cream to 13, red in 14 and 15, then
// cream up to the border.
Yarn candy(int r) {
  const int v = r - 2;
  if (v < 8) return Y::pine;
  if (v < 12) return Y::cream;
  if (v < 14) return Y::berryRed;
  return Y::cream;
}

// Rows that fall in none of the bands reach the last line and become the white stripes between
// them.
Yarn uglyClassic(int cols, int c, int r) {
  const int w = std::abs(2 * c - cols + 1);
  // w grows by 2 with each stitch outwards, so w / 4 changes every second stitch and r / 2 every
  // second row: checks of 2 x 2, wider at the centre.
  if (in(r, 4, 7) || in(r, 55, 58)) return (w / 4 + r / 2) % 2 != 0 ? Y::sweaterRed : Y::holly;
  if (in(r, 10, 13)) return zigzag(cols, c, r, 10, 6) ? Y::snowWhite : Y::sweaterRed;
  if (in(r, 15, 25)) {
    // The face has ten rows from 15, so row 25 stays plain holly.
    switch (marks(deerFace(), cols, c, r, 17, 15).ch) {
      case 'a': return Y::antler;
      case 'k': return Y::coal;
      case 'n': return Y::sweaterRed;
      case 'b':
      case 'e': return Y::gingerbread;
      default: return Y::holly;
    }
  }
  if (in(r, 27, 30)) return zigzag(cols, c, r, 27, 6) ? Y::gold : Y::holly;
  if (in(r, 33, 46)) {
    if (bigMotif(tree(), cols, c, r, 20, 33)) return Y::holly;
    // Period 20 and host width 14 repeat the placing of the big trees above; change them together.
    return between(dot(), cols, c, r, 20, 38, 14) != '.' ? Y::sweaterRed : Y::snowWhite;
  }
  if (in(r, 49, 52)) return zigzag(cols, c, r, 49, 6) ? Y::snowWhite : Y::sweaterRed;
  return Y::snowWhite;
}

// The pattern repeats every 20 rows, and g is the row inside a repeat. The 62 rows between the
// borders make three repeats and two rows more, so the design closes with a navy and a holly row.
Yarn uglyLights(int cols, int c, int r) {
  static constexpr Yarn bulbColours[] = {Y::pink, Y::gold, Y::teal, Y::orange, Y::lime};
  const int v = r - 2;
  const int g = v % 20;
  const int band = v / 20;
  if (g == 0) return Y::navy;
  if (g == 1) return Y::holly;
  if (g <= 8) {
    const Mark m = marks(bulb(), cols, c, g, 9, 2, band % 2 != 0);
    if (m.ch == 'g') return Y::brass;
    // Moves the colours on by two with each band: the third bulb of band 1 gets (2 + 2) % 5 = 4,
    // lime.
    if (m.ch == 'x') return bulbColours[(m.index + 2 * band) % 5];
    return Y::navy;
  }
  if (band % 2 != 0) return marks(star(), cols, c, g, 11, 11, false, 4).ch != '.' ? Y::gold : Y::navy;
  return marks(flake(), cols, c, g, 14, 10, false, 4).ch != '.' ? Y::snowWhite : Y::navy;
}

// The 31 rows come twice, filling the 62 between the borders; only the hats differ, being
// staggered in the second half.
Yarn uglyParty(int cols, int c, int r) {
  const int v = r - 2;
  const int i = v % 31;
  const bool secondHalf = v / 31 == 1;
  if (i == 0 || i == 5 || i == 16 || i == 21 || i == 30) return Y::snowWhite;
  if (in(i, 1, 4)) return zigzag(cols, c, i, 1, 6) ? Y::pink : Y::partyPurple;
  if (in(i, 6, 15)) {
    switch (marks(gingerMan(), cols, c, i, 16, 7).ch) {
      case 'b': return Y::gingerbread;
      case 'w': return Y::snowWhite;
      default: break;
    }
    // Asked only where the gingerbread man has no stitch. Period 16, top 7 and host width 7 must
    // match his placing.
    switch (between(candyCane(), cols, c, i, 16, 7, 7)) {
      case 'r': return Y::sweaterRed;
      case 'w': return Y::snowWhite;
      default: return Y::lime;
    }
  }
  if (in(i, 17, 20)) return zigzag(cols, c, i, 17, 6) ? Y::gold : Y::teal;
  switch (marks(santaHat(), cols, c, i, 12, 23, secondHalf).ch) {
    case 'r': return Y::sweaterRed;
    case 'w': return Y::snowWhite;
    default: return Y::pink;
  }
}

}  // namespace

// Counts the two border rows at each end, so 66 leaves 62 for the pattern. Kinds that are not
// banded have 0.
int BlanketDesign::designRows(Kind kind) {
  switch (kind) {
    case Kind::candy: return 22;
    case Kind::uglyClassic:
    case Kind::uglyLights:
    case Kind::uglyParty: return 66;
    default: return 0;
  }
}

BlanketDesign::Yarn BlanketDesign::banded(Kind kind, int c, int r) const {
  // For 66 rows this is 0, 1, 64 and 65. The band functions subtract these first two rows
  // themselves where they count from the pattern's start.
  const bool border = r < 2 || r > designRows(kind) - 3;
  switch (kind) {
    case Kind::candy: return border ? Y::pine : candy(r);
    case Kind::uglyClassic: return border ? Y::sweaterRed : uglyClassic(cols, c, r);
    case Kind::uglyLights: return border ? Y::lime : uglyLights(cols, c, r);
    default: return border ? Y::partyPurple : uglyParty(cols, c, r);
  }
}

}  // namespace bk
