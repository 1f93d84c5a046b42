/*
 * Keeps the list of ornaments on the tree: it finds places for new ones, moves and removes them,
 * reshuffles the whole tree and saves or restores copies of it. Positions are fractions of the
 * tree's size. Changes go through edit() or set() on the published list, which replace it as a
 * whole, so code here carries an index into an edit rather than an iterator. hang() and hangName()
 * both rely on emptiestSpot(), while shuffleTree() deals out the fixed hang slots instead.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Random.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "store/Text.h"

namespace bk {
namespace {
constexpr size_t maxOrnaments = 50;
constexpr size_t maxNameOrnaments = 6;
constexpr size_t maxSavedTrees = 5;

template <class T>
void shuffle(std::vector<T>& v) {
  // Works from the back: each step swaps a randomly chosen element of the first i into the last of
  // those places, which is then settled.
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[randomIndex(i)]);
}
}  // namespace

// The hang slot farthest from every ornament while one is clearly free, else a point of
// a grid over the tree. Vertical distance weighs 1.4 times horizontal. For a name ornament
// only spots clear of the other name ornaments count while there are any, so that names
// never hang over one another.
QPointF AdventStore::emptiestSpot(bool forName) const {
  // A name ornament is 0.225 of the tree's width across, 0.16 of its height (fractions).
  const auto clearOfNames = [this](double px, double py) {
    // Both gaps must be small for a clash: a name 0.1 away sideways but 0.2 away vertically is
    // still clear.
    for (const auto& o : ornaments())
      if (o.name && std::abs(o.x - px) < 0.22 && std::abs(o.y - py) < 0.15) return false;
    return true;
  };
  const auto score = [this](double px, double py) {
    // The result is a squared distance. On an empty tree every point scores DBL_MAX, and as only a
    // strictly higher score wins, the first slot is taken.
    double best = DBL_MAX;
    for (const auto& o : ornaments()) {
      const double dx = o.x - px, dy = 1.4 * (o.y - py);
      best = std::min(best, dx * dx + dy * dy);
    }
    return best;
  };
  const auto search = [&](bool clear) {
    QPointF best = hangSlots[0];
    // Real scores are never negative, so a returned score of -1 means that no point passed the
    // name test.
    double bestScore = -1;
    for (const auto& slot : hangSlots) {
      if (clear && !clearOfNames(slot.x(), slot.y())) continue;
      const double s = score(slot.x(), slot.y());
      if (s > bestScore) {
        best = slot;
        bestScore = s;
      }
    }
    // Scores are squared, so the limit is too: a slot is good enough when its nearest ornament is
    // more than 0.07 away. Otherwise the grid is searched, and the best slot stays as the score to
    // beat.
    if (bestScore > 0.07 * 0.07) return std::pair(best, bestScore);
    for (double y = 0.2; y <= 0.66; y += 0.015) {
      // Half the tree's width at this height, so the grid follows its outline: about 0.30 at y =
      // 0.2, narrowing to about 0.04 at y = 0.65.
      const double h = (0.72 - y) * 0.29 * 2;
      for (double x = 0.5 - h; x <= 0.5 + h; x += 0.015) {
        if (clear && !clearOfNames(x, y)) continue;
        const double s = score(x, y);
        if (s > bestScore) {
          best = {x, y};
          bestScore = s;
        }
      }
    }
    return std::pair(best, bestScore);
  };
  if (forName) {
    const auto [spot, found] = search(true);
    // With no clear point left, the name falls through to the plain search and may overlap another
    // name.
    if (found >= 0) return spot;
  }
  return search(false).first;
}

QStringList AdventStore::collectedOrnaments() const {
  QStringList box;
  for (const Day::Id day : doorOrder)
    if (opened().count(day)) box << QString::fromLatin1(ornamentArt[day - 1]);
  return box;
}

void AdventStore::hang(const QString& art) {
  if (ornaments().size() >= maxOrnaments) return;
  const QPointF spot = emptiestSpot();
  ornaments.edit([&](Ornaments& list) {
    list.push_back(PlacedOrnament{QUuid::createUuid(), art, spot.x(), spot.y(), true, std::nullopt});
  });
}

void AdventStore::hangName(const QString& text) {
  const QString name = firstCharacters(trimmedSpaces(text), 10);
  // A name counts towards both limits: 6 names, and 50 ornaments in all.
  if (name.isEmpty() || nameOrnaments().size() >= maxNameOrnaments || ornaments().size() >= maxOrnaments) return;
  const QPointF spot = emptiestSpot(true);
  ornaments.edit([&](Ornaments& list) {
    list.push_back(PlacedOrnament{QUuid::createUuid(), "o_keepsake", spot.x(), spot.y(), true, name});
  });
}

int AdventStore::count(const QString& art) const {
  return static_cast<int>(std::count_if(ornaments().begin(), ornaments().end(), [&](auto& o) { return o.art == art; }));
}

void AdventStore::takeDown(const QString& art) {
  const Ornaments& list = ornaments();
  // Searches from the end of the list, so the last match goes first. A named ornament with this
  // art is taken only when no unnamed one is left.
  auto last = std::find_if(list.rbegin(), list.rend(), [&](auto& o) { return o.art == art && !o.name; });
  if (last == list.rend()) last = std::find_if(list.rbegin(), list.rend(), [&](auto& o) { return o.art == art; });
  if (last == list.rend()) return;
  // base() points one past the element found. For the last of 3 it is the end, so the index is 3 -
  // 1 = 2.
  const auto index = std::distance(list.begin(), last.base()) - 1;
  ornaments.edit([index](Ornaments& l) { l.erase(l.begin() + index); });
}

void AdventStore::removeOrnament(const QUuid& id) {
  ornaments.edit([&](Ornaments& l) { std::erase_if(l, [&](auto& o) { return o.id == id; }); });
}

void AdventStore::moveOrnament(const QUuid& id, double x, double y) {
  // A place that is not a number would make the list unsavable; it is refused.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const auto it = std::find_if(ornaments().begin(), ornaments().end(), [&](auto& o) { return o.id == id; });
  // An unknown id returns before the edit, because an edit announces and saves even an unchanged
  // list.
  if (it == ornaments().end()) return;
  const auto i = std::distance(ornaments().begin(), it);
  // One edit: a drop is one change, announced and saved once.
  ornaments.edit([&](Ornaments& l) {
    l[i].x = std::min(std::max(x, 0.05), 0.95);
    l[i].y = std::min(std::max(y, 0.05), 0.95);
    l[i].onTree = true;
  });
}

void AdventStore::shuffleTree() {
  QStringList box = collectedOrnaments();
  const int n = static_cast<int>(box.size());
  if (n == 0) return;
  // At least 60 percent of the collection is used, and no fewer than 6: with 20 collected, k falls
  // between 12 and 20; with 8, between 6 and 8. Up to 6 are all used.
  const int low = std::max(6, 6 * n / 10);
  const int k = n <= 6 ? n : low + static_cast<int>(randomIndex(std::size_t(n - low + 1)));
  std::vector<QString> picks(box.begin(), box.end());
  shuffle(picks);
  picks.resize(k);
  std::vector<QPointF> spots(hangSlots.begin(), hangSlots.end());
  shuffle(spots);

  // Names get the first shuffled slots and keep their ids and texts. If the slots run out, the
  // remaining names stay where they were.
  Ornaments named = nameOrnaments();
  size_t next = 0;
  for (auto& o : named) {
    if (next == spots.size()) break;
    o.x = spots[next].x() + uniform(-0.008, 0.008);
    o.y = spots[next].y() + uniform(-0.008, 0.008);
    ++next;
  }
  Ornaments tree;
  // Fills every slot left, repeating the picks in turn: 3 picks over 7 slots go 0, 1, 2, 0, 1, 2,
  // 0. These ornaments get new ids, so ids held from before the shuffle no longer match them.
  for (size_t i = 0; next < spots.size(); ++next, ++i)
    tree.push_back(PlacedOrnament{QUuid::createUuid(), picks[i % k], spots[next].x() + uniform(-0.012, 0.012),
                                  spots[next].y() + uniform(-0.01, 0.01), true, std::nullopt});
  tree.insert(tree.end(), named.begin(), named.end());
  ornaments.set(std::move(tree));
}

void AdventStore::shuffleIfNewDay() {
  if (!dailyShuffle() || !opened().count(Day::tree)) return;
  const QString today = dayStamp(Clock::now());
  if (today == lastShuffleDay()) return;
  lastShuffleDay.set(today);
  shuffleTree();
}

bool AdventStore::showsTreeRibbon() const {
  return opened().count(Day::treeLights) && !hidden().count(Day::treeLights) && treeRibbon();
}
bool AdventStore::showsTreeStar() const {
  return opened().count(Day::treeTop) && !hidden().count(Day::treeTop) && treeStar();
}

bool AdventStore::canSaveTree() const { return savedTrees().size() < maxSavedTrees && !ornaments().empty(); }

void AdventStore::saveTree() {
  if (!canSaveTree()) return;
  // Counting starts after the number of saved trees and skips names in use: with Tree 1 and Tree 3
  // left, 3 is taken, so the next is Tree 4.
  int n = static_cast<int>(savedTrees().size()) + 1;
  const auto taken = [this](const QString& name) {
    return std::any_of(savedTrees().begin(), savedTrees().end(), [&](auto& t) { return t.name == name; });
  };
  while (taken("Tree " + QString::number(n))) ++n;
  savedTrees.edit([&](SavedTrees& l) {
    l.push_back(SavedTree{QUuid::createUuid(), "Tree " + QString::number(n), ornaments()});
  });
}

void AdventStore::useTree(const QUuid& id) {
  const auto it = std::find_if(savedTrees().begin(), savedTrees().end(), [&](auto& t) { return t.id == id; });
  if (it == savedTrees().end()) return;
  // Copies at most 50 ornaments, ids included, so the saved tree stays unchanged when the hung one
  // is edited.
  Ornaments tree(it->ornaments.begin(), it->ornaments.begin() + std::min(it->ornaments.size(), maxOrnaments));
  ornaments.set(std::move(tree));
}

void AdventStore::deleteTree(const QUuid& id) {
  savedTrees.edit([&](SavedTrees& l) { std::erase_if(l, [&](auto& t) { return t.id == id; }); });
}

}  // namespace bk
