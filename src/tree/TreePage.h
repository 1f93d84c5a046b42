#pragma once
// The tree's page: a "Tree" tab for its size, pot and bow and the links to the
// decorations that add to it, and an "Ornaments" tab with the ornament box and the
// saved trees. The destructive actions of the Ornaments tab leave one undo offer
// behind for six seconds.
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

#include "platform/ui/View.h"

namespace bk {

class AdventStore;
struct SavedTree;

namespace treepage {

enum class Tab { tree, ornaments };

// What an undo offer puts back, and so where its strip stands.
struct Place {
  enum class Kind { putOn, deleted, tookDown };
  Kind kind = Kind::tookDown;
  // putOn: the saved tree put on; deleted: the saved tree just before the deleted one.
  std::optional<QUuid> tree;
  bool operator==(const Place&) const = default;
  static Place putOn(const QUuid& id) { return {Kind::putOn, id}; }
  static Place deleted(std::optional<QUuid> after) { return {Kind::deleted, after}; }
  static Place tookDown() { return {Kind::tookDown, std::nullopt}; }
};

struct Undo {
  QUuid id;
  Place place;
  QString text;
  std::function<void()> restore;
};

// The page's single pending offer, kept in the page's view state.
class Offers {
 public:
  explicit Offers(ui::State<std::optional<Undo>> undo) : undo_(std::move(undo)) {}
  // Replaces any pending offer; it expires 6 seconds later unless a newer one came.
  void offer(Place place, const QString& text, std::function<void()> restore) const;
  // Runs the pending offer's restore, if any, and ends it.
  void takeBack() const;
  const std::optional<Undo>& pending() const { return undo_.get(); }
  bool pendingAt(const Place& place) const { return pending() && pending()->place == place; }

 private:
  ui::State<std::optional<Undo>> undo_;
};

// The collected ornaments with the latest door's ornament first.
QStringList boxOrnaments(const AdventStore& store);
// The ornament box's height for n collected ornaments: one to four rows of 68 points.
double boxHeight(int n);
// Why no tree can be saved now; empty when one can.
QString cantSave(const AdventStore& store);

// The sections of the Ornaments tab.
ui::View OrnamentBoxSection(AdventStore& store, ui::Color cardColor, ui::State<std::optional<QString>> lookingAt,
                            const Offers& offers);
ui::View SavedTreesSection(AdventStore& store, ui::Color cardColor, const Offers& offers);

}  // namespace treepage

// The page of decoration 1. `opensOrnaments` turns it to the Ornaments tab as it appears.
// Reads the store and `openDay` from the environment.
ui::View TreePage(ui::Color cardColor, bool opensOrnaments);

}  // namespace bk
