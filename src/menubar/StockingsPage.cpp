/*
 * Builds the settings page as one component that reads the stockings from the store and writes
 * them back. Each change here copies the store's list, edits the copy and sets it whole, so the
 * store sees one finished list per change. Two pieces of state belong to the page: the id of the
 * stocking just added and the last removal that can still be undone. A removal fills the second, a
 * timer or an undo empties it, and the undo strip is drawn from it where the stocking hung. Rows
 * edit through a binding that finds its stocking by id at each use.
 */
#include "menubar/StockingsPage.h"

#include <QObject>
#include <algorithm>

#include "components/ButtonStyles.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/StoreBindings.h"
#include "menubar/StockingRow.h"
#include "menubar/StockingsController.h"
#include "platform/Notifications.h"
#include "platform/RunLoop.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

using W = Fonts::TextWeight;

namespace stockingspage {
namespace {

// Blanks other than line breaks, from both ends.
QString trimmedBlanks(const QString& s) {
  // Line breaks count as text here, so they stop the trimming: " \nAnna " becomes "\nAnna".
  auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
  // The text kept is [from, to). The second loop stops at `from`, so a string of blanks ends as an
  // empty range.
  qsizetype from = 0, to = s.size();
  while (from < to && blank(s[from])) ++from;
  while (to > from && blank(s[to - 1])) --to;
  return s.mid(from, to - from);
}

// The position holds only for the list passed in and only until that list changes, so callers look
// it up again on each copy they are about to index.
std::optional<size_t> indexOf(const Stockings& list, const QUuid& id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const Stocking& s) { return s.id == id; });
  if (it == list.end()) return std::nullopt;
  return size_t(it - list.begin());
}

// The stocking with `id` in the store's list, or the copy the binding was made from.
ui::Binding<Stocking> binding(AdventStore& store, const Stocking& copy) {
  // The store is held by reference and has to outlive the binding.
  return {[&store, copy] {
            const auto at = indexOf(store.stockings(), copy.id);
            return at ? store.stockings()[*at] : copy;
          },
          [&store, id = copy.id](Stocking s) {
            // Starts from the store's list as it is now, so edits made to other stockings since
            // the binding was built are kept. If the id has gone, the write is dropped and a late
            // edit cannot bring a removed stocking back.
            Stockings list = store.stockings();
            const auto at = indexOf(list, id);
            if (!at) return;
            list[*at] = std::move(s);
            store.stockings.set(std::move(list));
          }};
}

}  // namespace

// Only the first stocking of an empty list takes the user's name, trimmed before it is cut so that
// leading blanks use up none of the length. Designs go round by the count: with four designs, n =
// 5 picks designs[1]. Because the count falls with a removal, a design can repeat while another is
// unused. The list of designs must not be empty, or the remainder divides by zero.
Stocking nextStocking(const AdventStore& store) {
  const size_t n = store.stockings().size();
  const auto& designs = StockingDesign::all();
  const QString name = n == 0 ? ui::firstCharacters(trimmedBlanks(store.yourName()), kStockingNameLength) : QString();
  return Stocking{QUuid::createUuid(), name, designs[n % designs.size()].id, std::nullopt, std::nullopt};
}

// A name made only of blanks gets the same message as an empty one.
QString removedMessage(const Stocking& stocking) {
  const QString name = trimmedBlanks(stocking.name);
  return name.isEmpty() ? QObject::tr("Stocking removed") : name + QObject::tr("\u2019s stocking removed");
}

}  // namespace stockingspage

using namespace stockingspage;

ui::View StockingsPage(AdventStore& store, ui::Color) {
  return ui::Component([&store](ui::Ctx& c) {
    // Tells the matching row that it is new; it is cleared again if that stocking is removed.
    auto justAdded = c.state<std::optional<QUuid>>(std::nullopt);
    auto removed = c.state<std::optional<Removed>>(std::nullopt);
    const Stockings& list = store.stockings();
    const int count = int(list.size());

    // Has no limit check of its own: the button that calls it is drawn only below kMostStockings.
    // The id is noted before the list changes, so the new row can be told apart the first time it
    // is drawn, and before `s` is moved from.
    auto add = [&store, justAdded] {
      Stocking s = nextStocking(store);
      justAdded.set(s.id);
      Stockings next = store.stockings();
      next.push_back(std::move(s));
      store.stockings.set(std::move(next));
    };
    // Only one removal is remembered, so a second one within the six seconds replaces the first,
    // which can then no longer be undone.
    auto remove = [&store, justAdded, removed](const QUuid& id) {
      if (justAdded.get() == id) justAdded.set(std::nullopt);
      Stockings next = store.stockings();
      const auto at = indexOf(next, id);
      if (!at) return;
      // Keeps both the position, for putting the stocking back, and the neighbour before it, for
      // placing the strip. Removing C from A, B, C records index 2 and B's id; removing A records
      // index 0 and no neighbour.
      Removed record{QUuid::createUuid(), next[*at], *at, *at > 0 ? std::optional(next[*at - 1].id) : std::nullopt};
      next.erase(next.begin() + std::ptrdiff_t(*at));
      store.stockings.set(std::move(next));
      // Copied out first, because the record is moved into the state on the next line and the
      // timer needs the token later.
      const QUuid token = record.token;
      removed.set(std::move(record));
      // A later removal or an undo has another token (or none), so this leaves it alone.
      RunLoop::after(6, [removed, token] {
        if (removed.get() && removed.get()->token == token)
          ui::withAnimation(ui::Animation::easeOut(0.2), [&] { removed.set(std::nullopt); });
      });
    };
    // Works on a copy of the pending removal, since the state is emptied before the stocking is
    // inserted. Emptying it first also makes a second press do nothing.
    auto putBack = [&store, removed] {
      const auto pending = removed.get();
      if (!pending) return;
      removed.set(std::nullopt);
      Stockings next = store.stockings();
      // Stockings added since the removal may have filled the list, and the limit of ten comes
      // first.
      if (int(next.size()) >= kMostStockings) return;
      // The list may have become shorter in the meantime, so the position is held to its end:
      // index 4 in a list of three inserts at 3.
      next.insert(next.begin() + std::ptrdiff_t(std::min(pending->index, next.size())), pending->stocking);
      store.stockings.set(std::move(next));
    };
    auto undoRow = [putBack](const Removed& r) {
      return withHairline(UndoStrip(removedMessage(r.stocking), putBack)
                              .frame(ui::Frame().maxWidth(ui::infinity).minHeight(44), ui::Alignment::leading())
                              .padding(ui::kTop, 7))
          .id("undo");
    };

    ui::Children page{DayHeader(Day::stockings, QObject::tr("Stockings"),
                                QObject::tr("Stockings with your loved ones\u2019 names, hung from the menu bar."),
                                showing(store, Day::stockings))};
    if (!store.opened().count(Day::stockings)) page.push_back(Hints({QObject::tr("Door 9 brings the stockings.")}));
    page.push_back(
        ui::HStack(ui::VAlign::firstBaseline, 0,
                   {
                       SectionTitle(QObject::tr("Your stockings")),
                       ui::Spacer(),
                       ui::Text(QString::number(count) + QObject::tr(" of ") + QString::number(kMostStockings))
                           .font(Fonts::text(12, W::semibold))
                           .foreground(ui::Color::secondary()),
                   }));
    // A pending removal keeps the block of rows on the page even at a count of zero, or the strip
    // for the last stocking would have nowhere to show.
    const auto& pending = removed.get();
    if (count > 0 || pending) {
      ui::Children rows;
      if (pending && !pending->after) rows.push_back(undoRow(*pending));
      for (const Stocking& s : list) {
        const QUuid id = s.id;
        rows.push_back(StockingRow(store, binding(store, s), justAdded.get() == id, [remove, id] {
                         remove(id);
                       }).id(id.toString()));
        // The strip takes the removed stocking's place, right below the neighbour that hung before
        // it.
        if (pending && pending->after == id) rows.push_back(undoRow(*pending));
      }
      page.push_back(Rows(std::move(rows)));
    }
    // This choice is what keeps adding within the limit: at ten the button gives way to a line of
    // text.
    const ui::View actions =
        count < kMostStockings ? ui::Button(add, ui::Text(QObject::tr("Add stocking")))
                                     .buttonStyle(SolidButtonStyle())
                                     .accessibilityLabel(QObject::tr("Add stocking"))
                               : ui::Text(QString::number(kMostStockings) + QObject::tr(" of ") +
                                          QString::number(kMostStockings) + QObject::tr(". Remove one to add another."))
                                     .font(Fonts::text(12.5, W::regular))
                                     .foreground(ui::Color::secondary())
                                     .padding(ui::kLeading, 4);
    // One block whatever it holds, so its coming and going are the page's own.
    page.push_back(ui::VStack(ui::HAlign::leading, 0, {actions})
                       .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
                       .onAppear([] { Notifications::post(kStockingsPageShown, QVariant(true)); })
                       .onDisappear([] { Notifications::post(kStockingsPageShown, QVariant(false)); }));
    return VStack(ui::HAlign::leading, 14, std::move(page))
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading());
  });
}

}  // namespace bk
