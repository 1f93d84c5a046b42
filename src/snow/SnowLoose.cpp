// Settled snow that does not stay put: it rides on moving windows and trickles off, falls
// off windows shaken back and forth, drops as clumps from windows that close, jump or
// change width, and is brushed off into the air by a fast pointer.
#include <algorithm>
#include <cmath>

#include "platform/Events.h"
#include "snow/SnowController.h"

namespace bk {
namespace {

// Differences under half a point count as standing still: 700 and 700.4 match, 700 and 700.5 do
// not.
bool near(double a, double b) { return std::abs(a - b) < 0.5; }

// The old heights on the new geometry, column by column; snow under a window that moved
// in front simply disappears.
void carryHeights(const SnowController::Surface& old, SnowController::Surface& into) {
  // Columns are matched by index, not by screen position, which is what makes the snow travel with
  // its window.
  for (std::size_t j = 0; j < old.heights.size() && j < into.heights.size(); ++j) {
    const double x = into.left + (double(j) + 0.5) * 4;
    into.heights[j] = into.reaches(x) ? std::min(old.heights[j], into.cap) : 0;
  }
}

}  // namespace

// Sorts each old surface into one of three cases: unmoved keeps its snow, moved keeps most and
// sheds some, anything else drops it all. `surfaces_` is only read; the merged result is returned.
// `sinceLook_` is used as a divisor and must be above zero.
std::map<std::int64_t, SnowController::Surface> SnowController::carryOver(std::map<std::int64_t, Surface> fresh) {
  const double now = media();
  for (const auto& [key, old] : surfaces_) {
    auto it = fresh.find(key);
    Surface* next = it == fresh.end() ? nullptr : &it->second;
    if (next && near(next->left, old.left) && near(next->right, old.right) && near(next->top, old.top)) {
      carryHeights(old, *next);
      continue;
    }
    // Negative keys, the Dock and the bottom edge, never ride along: once they shift, their snow
    // falls. The width must match because the heights are carried by column index.
    if (next && key >= 0 && near(next->right - next->left, old.right - old.left)) {
      const double dx = next->left - old.left, dy = next->top - old.top;
      const double d = std::hypot(dx, dy);
      if (d <= sinceLook_ * 1100) {
        const auto window = std::uint32_t(key);
        Surface moved = *next;
        carryHeights(old, moved);
        const auto carried = lastCarry_.find(window);
        const auto shook = lastShake_.find(window);
        // A negative product means the window reversed its sideways direction. It counts as a
        // shake only above 70 points a second, about 9.3 points in 0.133 s, and at least 0.12 s
        // after the last one.
        if (carried != lastCarry_.end() && carried->second * dx < 0 && std::abs(dx) / sinceLook_ > 70 &&
            (shook == lastShake_.end() || now - shook->second >= 0.12)) {
          lastShake_[window] = now;
          shake(moved, 0.6, dx, key);
        } else {
          // At 110 points a second, read 0.133 s apart, 6 % of each high column trickles off.
          sprinkle(moved, std::min(0.3, std::pow(d / (110 * sinceLook_), 1.5) * 0.06 * sinceLook_ / 0.133), dx, key);
        }
        // Vertical or tiny moves leave the remembered direction alone, so a short pause at the
        // turning point does not hide a reversal.
        if (std::abs(dx) > 0.5) lastCarry_[window] = dx;
        *next = std::move(moved);
        continue;
      }
    }
    // Gone, covered, resized, or jumped faster than 1100 points a second: all of it falls.
    shakeOff(old, next ? next->left - old.left : 0, key);
  }
  // Nothing is kept for windows that no longer carry snow.
  std::erase_if(lastCarry_, [&](const auto& e) { return !fresh.count(e.first); });
  std::erase_if(lastShake_, [&](const auto& e) { return !fresh.count(e.first); });
  return fresh;
}

// The ceiling counts every flake in the air and rises with the blizzard: at strength 0.5 and
// `capExtra` 290 it is 550. Opacity and sway are set here, overwriting the caller's.
void SnowController::throwFlake(Flake f, int capExtra) {
  if (flakes_.size() >= std::size_t(int(blizzard_ * 520) + capExtra)) return;  // lost rather than queued
  f.opacity = random(0.6, 0.95);
  f.sway = random(0, 6.28);
  flakes_.push_back(f);
}

void SnowController::shakeOff(const Surface& s, double carry, std::optional<std::int64_t> from) {
  double total = 0;
  for (double h : s.heights) total += h;
  if (total <= 1) return;
  // Between 4 and 90 clumps, about one per 2.5 of summed height: a total of 100 gives 40 clumps of
  // 2.5, a total of 300 gives 90 of about 3.3.
  const int count = int(total / 2.5) < 5 ? 4 : std::min(int(total / 2.5), 90);
  const double per = total / count;
  const double pushBase = std::clamp(carry * 2.2, -110.0, 110.0);
  double gathered = 0;
  for (std::size_t col = 0; col < s.heights.size(); ++col) {
    const double h = s.heights[col];
    if (h <= 0) continue;
    gathered += h;
    // The remainder moves on to the next column, so low columns share a clump while a tall one
    // sheds several: with `per` at 3, a height of 10 gives three and passes on 1.
    while (gathered >= per) {
      gathered -= per;
      Flake f;
      f.x = s.left + (double(col) + random(0, 1)) * 4;
      f.y = s.top + random(0, std::max(1.0, h));
      // About a third become light powder with a fixed small mass, the rest heavier clumps that
      // fall faster, so less snow may land than was dropped.
      if (random(0, 1) < 1.0 / 3) {
        f.size = random(2, 3.2);
        f.fall = random(-10, 30);
        f.gravity = random(150, 260);
        f.mass = 0.4;
      } else {
        f.size = random(3.5, std::min(8.0, h * 0.18 + 4.5));
        f.fall = random(-45, 40);
        f.gravity = random(380, 640);
        f.mass = std::min(per, 4.0);
      }
      f.push = random(0.15, 1) * pushBase + random(-28, 28);
      f.from = from;
      throwFlake(f, 290);
    }
  }
}

// Splits each column between a copy that falls and what stays: with a share of 0.6, a height of 10
// drops 6 and keeps 4.
void SnowController::shake(Surface& s, double share, double carry, std::int64_t from) {
  Surface given = s;
  for (std::size_t i = 0; i < s.heights.size(); ++i) {
    given.heights[i] = s.heights[i] * share;
    s.heights[i] -= given.heights[i];
  }
  shakeOff(given, carry, from);
  pilesChanged_ = true;
  std::vector<std::size_t> snowy;
  for (std::size_t i = 0; i < s.heights.size(); ++i)
    if (s.heights[i] > 0.05) snowy.push_back(i);
  if (snowy.empty()) return;
  // A puff of fresh snow thrown up off what stays.
  const int puffs = std::clamp(int((s.right - s.left) / 22), 12, 46);
  const double pushBase = std::clamp(carry * 3, -140.0, 140.0);
  for (int k = 0; k < puffs; ++k) {
    const std::size_t col = snowy[std::uniform_int_distribution<std::size_t>(0, snowy.size() - 1)(random_)];
    Flake f;
    f.x = s.left + (double(col) + random(0, 1)) * 4;
    f.y = s.top + random(0, 6);
    f.size = random(2.4, 4.6);
    // Negative fall sends the puff upward first, until gravity turns it round.
    f.fall = random(-90, -10);
    f.gravity = random(170, 330);
    f.push = random(0.2, 1) * pushBase + random(-45, 45);
    f.mass = 0.3;
    f.from = from;
    throwFlake(f, 290);
  }
}

// Takes the share from each column and pools it until it exceeds 1.3: at a share of 0.06, columns
// of height 10 give 0.6 each, so every third releases a flake of mass 1.8.
void SnowController::sprinkle(Surface& s, double share, double carry, std::int64_t from) {
  if (share <= 0 || s.heights.empty()) return;
  const double pushBase = std::clamp(carry * -3, -90.0, 90.0);  // the snow trails behind the move
  double gathered = 0;
  for (std::size_t col = 0; col < s.heights.size(); ++col) {
    double& h = s.heights[col];
    // A thin layer stays put, so a long drag never strips the window bare.
    if (h <= 0.6) continue;
    const double taken = share * h;
    h -= taken;
    gathered += taken;
    if (gathered <= 1.3) continue;
    Flake f;
    f.x = s.left + (double(col) + 0.5) * 4;
    f.y = s.top + h;
    f.size = random(2.6, 5);
    f.fall = random(0, 40);
    f.gravity = random(200, 420);
    f.push = random(0.3, 1) * pushBase + random(-20, 20);
    f.mass = std::min(gathered, 2.0);
    f.from = from;
    throwFlake(f, 290);
    gathered = 0;
  }
}

void SnowController::brush() {
  const QPointF m = Events::shared().pointer() - screenFrame_.topLeft();
  const double dx = m.x() - lastPointer_.x(), dy = m.y() - lastPointer_.y();
  // Stored before the distance test, so each call measures only its own movement and a slow
  // pointer never adds up to a stroke.
  lastPointer_ = m;
  if (std::hypot(dx, dy) <= 3) return;
  for (auto& [key, s] : surfaces_) {
    const int n = int(s.heights.size());
    if (n == 0 || m.x() < s.left - 8 || m.x() > s.right + 8) continue;
    // Clamped because the pointer may be up to 8 points past either end; the stroke then covers up
    // to seven columns, 28 points.
    const int c = std::clamp(int((m.x() - s.left) / 4), 0, n - 1);
    const int from = std::max(0, c - 3), to = std::min(n - 1, c + 3);
    double S = 0;
    for (int k = from; k <= to; ++k) S = std::max(S, s.heights[std::size_t(k)]);
    if (S <= 0.6 || m.y() < s.top - 3 || m.y() > s.top + S + 8) continue;
    double removed = 0;
    for (int k = from; k <= to; ++k) {
      double& h = s.heights[std::size_t(k)];
      removed += h * 0.75;
      h *= 0.25;
    }
    pilesChanged_ = true;
    scatter(QPointF(m.x(), s.top + S / 2), removed, dx, key);
  }
  if (!perchesShowing()) return;
  const auto perches = perchPoints();
  for (std::size_t i = 0; i < perches.size() && i < perchSnow_.size(); ++i) {
    double& amount = perchSnow_[i];
    if (amount <= 0.08 || std::hypot(perches[i].x() - m.x(), perches[i].y() - m.y()) >= 20) continue;
    const double taken = amount * 0.7;
    amount -= taken;
    treeChanged_ = true;
    // Perch amounts are scaled up by 14 for scattering: 0.5 on a perch loses 0.35, which becomes
    // 4.9 and flies off as three flakes.
    scatter(perches[i] + QPointF(0, 6), taken * 14, dx, std::nullopt);
  }
}

void SnowController::scatter(QPointF at, double amount, double push, std::optional<std::int64_t> from) {
  // An amount of 10 makes 7 flakes of about 1.43 each. From 27 upwards both limits hold, nine
  // flakes of mass 3, and the excess is lost.
  const int n = std::min(9, std::max(2, int(amount / 1.4)));
  const double mass = std::min(3.0, amount / n);
  const double pushX = std::clamp(push * 5, -160.0, 160.0);
  for (int k = 0; k < n; ++k) {
    Flake f;
    f.x = at.x() + random(-9, 9);
    f.y = at.y() + random(-2, 5);
    f.size = random(3.5, 6.5);
    f.fall = random(-40, 60);
    f.push = pushX + random(-35, 35);
    f.gravity = 520;
    f.mass = mass;
    f.from = from;
    // The lower allowance than the 290 used for windows means brushed snow is the first to be
    // dropped when the air is full.
    throwFlake(f, 170);
  }
}

}  // namespace bk
