// The saved trees of the tree page: up to five named arrangements of the ornaments,
// saved, renamed in place, put back on the tree and deleted, with undo.
#include <QObject>
#include <algorithm>

#include "components/ButtonStyles.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreePage.h"
#include "tree/TreePages.h"

namespace bk::treepage {

using W = Fonts::TextWeight;

namespace {

// Used in three places that must agree: cantSave(), the undo in remove(), and the texts that show
// the number.
constexpr int kSavedLimit = 5;

// Looks a saved tree up by id, with nullopt once it is gone. Deleting and restoring shift the
// positions, so code that runs later keeps the id and asks again instead of keeping an index.
std::optional<size_t> positionOf(const AdventStore& store, const QUuid& id) {
  const auto& trees = store.savedTrees();
  const auto it = std::find_if(trees.begin(), trees.end(), [&](const SavedTree& t) { return t.id == id; });
  if (it == trees.end()) return std::nullopt;
  return size_t(it - trees.begin());
}

// The name of the saved tree with `id`, written through to the store on every edit.
ui::Binding<QString> nameOf(AdventStore& store, const QUuid& id) {
  // Both halves of the binding hold the id, not the tree, and look it up on each call. A field
  // whose tree has since been deleted reads an empty name.
  return {[&store, id] {
            const auto at = positionOf(store, id);
            return at ? store.savedTrees()[*at].name : QString();
          },
          [&store, id](QString name) {
            // An edit that arrives after the tree was deleted is dropped, so it can't land on the
            // tree that moved into its position.
            const auto at = positionOf(store, id);
            if (!at) return;
            // Edits a copy of the list and hands the whole of it back through set(), so the rename
            // reaches the store as a change of savedTrees.
            auto trees = store.savedTrees();
            trees[*at].name = std::move(name);
            store.savedTrees.set(std::move(trees));
          }};
}

// One row, with its own state for renaming and hovering. The component's builder keeps only the id
// and the number of ornaments, not `tree`, which refers into the store's list and may not last as
// long. The name is left out on purpose of those copies: the field reads and writes it through
// nameOf().
ui::View SavedTreeRow(AdventStore& store, const SavedTree& tree, std::function<void()> putOn,
                      std::function<void()> remove) {
  const QUuid id = tree.id;
  const int size = int(tree.ornaments.size());
  return ui::Component([&store, id, size, putOn, remove](ui::Ctx& c) {
    auto naming = c.state<bool>(false);
    auto hovering = c.state<bool>(false);
    // Renaming wins over hovering: the pencil is gone while the name is being edited, 0.9 strong
    // under the pointer and 0.45 otherwise.
    const double pencilOpacity = naming.get() ? 0 : hovering.get() ? 0.9 : 0.45;
    // `naming` works both ways. It is bound to the field's focus, so clicking into the name sets
    // it, and a tap on the pencil sets it to true and so puts the focus in the field. The hover
    // area takes in the name and the count below, not the buttons.
    const ui::View nameArea =
        ui::VStack(
            ui::HAlign::leading, 1,
            {
                ui::HStack(ui::VAlign::center, 5,
                           {
                               TextField(QObject::tr("Name"), nameOf(store, id))
                                   .font(Fonts::text(14, W::semibold))
                                   .fixedSize()
                                   .focused(naming.binding()),
                               ui::Symbol(QStringLiteral("pencil"))
                                   .font(ui::Font::system(10, ui::Weight::semibold))
                                   .foreground(ui::Color::secondary())
                                   .opacity(pencilOpacity)
                                   .onTap([naming] { naming.set(true); })
                                   .accessibilityHidden(),
                           }),
                ui::Text(QString::number(size) + (size == 1 ? QObject::tr(" ornament") : QObject::tr(" ornaments")))
                    .font(Fonts::text(11.5, W::regular))
                    .foreground(ui::Color::secondary()),
            })
            .onHover([hovering](bool in) { hovering.set(in); })
            .help(QObject::tr("Click the name to rename it"));
    const ui::View putOnButton =
        ui::Button(putOn, ui::Text(QObject::tr("Put it on"))
                              .font(Fonts::text(12, W::bold))
                              .foreground(Palette::cream)
                              .padding(ui::kHorizontal, 12)
                              .frame(ui::Frame().minHeight(26))
                              .background(ui::Capsule().fill(c.dark() ? Palette::pine : Palette::ink))
                              .contentShape(ui::Capsule()))
            .buttonStyle(PressableStyle())
            .help(QObject::tr("Swap your tree\u2019s ornaments for this one\u2019s"))
            .accessibilityLabel(QObject::tr("Put it on"));
    const ui::View deleteButton =
        ui::Button(remove, ui::Symbol(QStringLiteral("minus.circle.fill")).foreground(ui::Color::secondary()))
            .help(QObject::tr("Delete this saved tree"))
            .accessibilityLabel(QObject::tr("Delete this saved tree"));
    return ui::HStack(ui::VAlign::center, 10, {nameArea, ui::Spacer(6), putOnButton, deleteButton})
        .padding(ui::kVertical, 4);
  });
}

// Swaps the tree's ornaments for the saved ones and offers to undo it. An id that is no longer
// saved does nothing. The offer's place carries the id, which makes SavedTreesSection show the
// strip instead of this tree's row.
void putOn(AdventStore& store, const Offers& offers, const QUuid& id) {
  const auto at = positionOf(store, id);
  if (!at) return;
  const QString name = store.savedTrees()[*at].name;
  // Must be copied before useTree() changes the ornaments. The undo puts back these ornaments
  // only; it doesn't reverse bringBack().
  const Ornaments kept = store.ornaments();
  store.bringBack({Day::tree});
  store.useTree(id);
  offers.offer(Place::putOn(id), name + QObject::tr(" is on the tree"), [&store, kept] { store.ornaments.set(kept); });
}

// Deletes a saved tree and offers to undo it. Since the row itself disappears, the strip's place
// is given by the tree before it: of A, B and C, deleting B puts the strip below A, and deleting
// A, which has none before it, puts it at the top.
void remove(AdventStore& store, const Offers& offers, const QUuid& id) {
  const auto at = positionOf(store, id);
  if (!at) return;
  // A full copy, taken before the deletion: the undo needs the ornaments and the name as well as
  // the id.
  const SavedTree deleted = store.savedTrees()[*at];
  // Read before deleteTree(), while *at still points into the unchanged list.
  const std::optional<QUuid> after = *at > 0 ? std::optional(store.savedTrees()[*at - 1].id) : std::nullopt;
  store.deleteTree(id);
  const size_t position = *at;
  offers.offer(Place::deleted(after), deleted.name + QObject::tr(" deleted"), [&store, deleted, position] {
    auto trees = store.savedTrees();
    // Another tree may have been saved since the deletion. If that filled the list to five again,
    // the undo leaves it as it is.
    if (int(trees.size()) >= kSavedLimit) return;
    // The list may have become shorter in the meantime, so the old position is held to its end: a
    // tree deleted from position 4 goes in at 2 if only two are left.
    trees.insert(trees.begin() + std::ptrdiff_t(std::min(position, trees.size())), deleted);
    store.savedTrees.set(std::move(trees));
  });
}

}  // namespace

// The reason why the tree can't be saved now, or an empty string if it can. The limit is tested
// first, so with five saved trees and a bare tree the text speaks of the limit.
QString cantSave(const AdventStore& store) {
  if (int(store.savedTrees().size()) >= kSavedLimit)
    return QString::number(kSavedLimit) + QObject::tr(" of ") + QString::number(kSavedLimit) +
           QObject::tr(" saved. Delete one to save another.");
  if (store.ornaments().empty()) return QObject::tr("Hang an ornament to save a tree.");
  return QString();
}

ui::View SavedTreesSection(AdventStore& store, ui::Color cardColor, const Offers& offers) {
  const auto& trees = store.savedTrees();
  // Makes the undo strip for each of the three places below. It dereferences pending(), so call it
  // only where pendingAt() has just said yes.
  auto strip = [&offers](const char* id) {
    return UndoStrip(offers.pending()->text, [offers] { offers.takeBack(); })
        .frame(ui::Frame().maxWidth(ui::infinity).minHeight(34))
        .id(id);
  };
  ui::Children card;
  // Stands before the loop because no row comes before a deleted first tree. It also shows when
  // that was the only one and the loop has nothing to draw.
  if (offers.pendingAt(Place::deleted(std::nullopt))) card.push_back(strip("deleted-first"));
  for (const SavedTree& tree : trees) {
    // The row's actions run later, when `tree` may no longer refer to anything, so they capture
    // this copy of the id.
    const QUuid id = tree.id;
    // This strip replaces the row, while the one for a deletion further down is added below a row
    // that stays.
    if (offers.pendingAt(Place::putOn(id)))
      card.push_back(strip("put-on"));
    else
      card.push_back(SavedTreeRow(
                         store, tree, [&store, offers, id] { putOn(store, offers, id); },
                         [&store, offers, id] { remove(store, offers, id); })
                         .id(id.toString()));
    if (offers.pendingAt(Place::deleted(id))) card.push_back(strip("deleted"));
  }
  // The save button exists only while cantSave() gives no reason; otherwise the reason takes its
  // place. This is the check that saveTree() relies on here, as the button's action makes none.
  if (const QString why = cantSave(store); !why.isEmpty()) {
    card.push_back(ui::Text(why)
                       .font(Fonts::text(12.5, W::regular))
                       .foreground(ui::Color::secondary())
                       .frame(ui::Frame().maxWidth(ui::infinity).minHeight(26), ui::Alignment::leading())
                       .id("cant-save"));
  } else {
    card.push_back(
        ui::Button(
            [&store] { store.saveTree(); },
            ui::HStack(ui::VAlign::center, 6,
                       {
                           ui::Symbol(QStringLiteral("plus")).font(ui::Font::system(11, ui::Weight::bold)),
                           ui::Text(QObject::tr("Save the tree as it is now")).font(Fonts::text(13, W::semibold)),
                           ui::Spacer(),
                       })
                .foreground(ui::Color::primary())
                .frame(ui::Frame().maxWidth(ui::infinity).minHeight(26))
                .contentShape(ui::Rectangle()))
            .accessibilityLabel(QObject::tr("Save the tree as it is now"))
            .id("save"));
  }
  const int n = int(trees.size());
  return pageStack({
      ui::HStack(ui::VAlign::firstBaseline, 0,
                 {
                     SectionTitle(QObject::tr("Saved trees")),
                     ui::Spacer(),
                     ui::If(n > 0, ui::Text(QString::number(n) + QObject::tr(" of ") + QString::number(kSavedLimit))
                                       .font(Fonts::text(12, W::semibold))
                                       .foreground(ui::Color::secondary())
                                       .id("saved-count")),
                 }),
      Card(cardColor, std::move(card)),
  });
}

}  // namespace bk::treepage
