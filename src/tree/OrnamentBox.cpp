// The ornament box of the tree page: every collected ornament with how many hang on
// the tree, one at a time on or off, a close-up, and the box's two actions.
#include <QObject>
#include <cmath>

#include "components/ArtImage.h"
#include "components/Buttons.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "runtime/Art.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreePage.h"
#include "tree/TreePages.h"

namespace bk::treepage {

using W = Fonts::TextWeight;

namespace {

// Only this file's plus buttons hold to the limit, by being disabled at 50; their action calls
// store.hang() without checking again. The heading of the section prints the same number.
constexpr int kTreeLimit = 50;

ui::View badge() {
  return ui::Text(QObject::tr("New"))
      .font(Fonts::text(9, W::bold))
      .foreground(Palette::ink)
      .padding(ui::EdgeInsets{1, 4, 1, 4})
      .background(ui::Capsule().fill(Palette::gold))
      .accessibilityLabel(QObject::tr("New ornament"));
}

// One cell of the grid. Its picture writes the shared lookingAt, which the section reads to show
// the close-up, while minus and plus go straight to the store. Minus depends on this ornament's
// count and plus on the whole tree: with 50 hanging, 3 of them this one, minus works and plus
// doesn't.
ui::View OrnamentBoxCell(AdventStore& store, const QString& art, ui::State<std::optional<QString>> lookingAt) {
  const int count = store.count(art);
  const bool full = int(store.ornaments().size()) >= kTreeLimit;
  // An empty optional never equals a string, so no cell is marked while nothing is being looked
  // at.
  const bool looking = lookingAt.get() == art;
  // Runs long after this function has returned, so it holds its own copies of the state handle and
  // the name. It reads the state at the click instead of using `looking`: a second click on the
  // same ornament clears it, a click on another switches straight over.
  auto toggle = [lookingAt, art] {
    ui::withAnimation(ui::Animation::easeOut(0.18),
                      [&] { lookingAt.set(lookingAt.get() == art ? std::nullopt : std::optional<QString>(art)); });
  };
  ui::View picture =
      ui::Button(toggle, ArtImage(art).frame(36.0, 36.0).opacity(count > 0 ? 1 : 0.45).contentShape(ui::Rectangle()))
          .help(QObject::tr("Click for a closer look"))
          .accessibilityLabel(AdventStore::ornamentTitle(art) + QObject::tr(", a closer look"));
  if (art == store.freshOrnament()) picture = picture.overlay(badge().offset(12, -2), ui::Alignment::topTrailing());
  const ui::View counts =
      ui::HStack(ui::VAlign::center, 4,
                 {
                     Button([&store, art] { store.takeDown(art); }, ui::Symbol(QStringLiteral("minus.circle.fill")))
                         .disabled(count == 0)
                         .help(QObject::tr("Take one off the tree"))
                         .accessibilityLabel(QObject::tr("Take one off the tree")),
                     ui::Text(QString::number(count))
                         .font(Fonts::text(12, W::bold))
                         .monospacedDigit()
                         .frame(ui::Frame().minWidth(12)),
                     ui::Button([&store, art] { store.hang(art); },
                                ui::Symbol(QStringLiteral("plus.circle.fill")).opacity(full ? 0.35 : 1))
                         .disabled(full)
                         .help(full ? QObject::tr("The tree is full. Take one off to hang another.")
                                    : QObject::tr("Hang another on the tree"))
                         .accessibilityLabel(QObject::tr("Hang another on the tree")),
                 })
          .foreground(ui::Color::secondary());
  // The fill and the gold border are there for every cell and only change opacity. The border lies
  // over the picture and the buttons, so it has to let clicks through or none of them could be
  // pressed.
  return ui::VStack(ui::HAlign::center, 2, {picture, counts})
      .padding(ui::EdgeInsets{8, 0, 4, 0})
      .frame(ui::Frame().maxWidth(ui::infinity))
      .background(
          ui::RoundedRectangle(10).fill(ui::Color::primary().opacity(looking ? 0.07 : 0)).allowsHitTesting(false))
      .overlay(
          ui::RoundedRectangle(10).strokeBorder(Palette::gold.opacity(looking ? 1 : 0), 1.5).allowsHitTesting(false))
      .id(art);
}

// Shows the picture named with "_big" where there is one, and otherwise the grid's own picture
// enlarged to the same 112 by 112. The caller decides what `close` does; nothing here touches
// lookingAt.
ui::View OrnamentCloseUp(AdventStore& store, const QString& art, std::function<void()> close) {
  const QString big = art + QStringLiteral("_big");
  const int count = store.count(art);
  // Hidden from accessibility because the title beside it already names the ornament.
  const ui::View picture =
      ui::ZStack({
                     ui::Circle().fill(ui::Gradient::radial(
                         {{Palette::gold.opacity(0.22), 0}, {Palette::gold.opacity(0), 1}}, ui::UnitPoint{}, 4, 62)),
                     ArtImage(Art::has(big) ? big : art).frame(112.0, 112.0),
                 })
          .frame(124.0, 124.0)
          .accessibilityHidden();
  const ui::View about = ui::VStack(ui::HAlign::leading, 3,
                                    {
                                        ui::Text(AdventStore::ornamentSource(art).toUpper())
                                            .font(Fonts::text(10.5, W::bold))
                                            .foreground(Palette::gold),
                                        ui::Text(AdventStore::ornamentTitle(art))
                                            .font(Fonts::heading(20))
                                            .foreground(ui::Color::primary())
                                            .fixedSize(false, true),
                                        ui::Text(count > 0 ? QString::number(count) + QObject::tr(" on your tree")
                                                           : QObject::tr("Not on your tree yet"))
                                            .font(Fonts::text(12.5, W::regular))
                                            .foreground(ui::Color::secondary()),
                                    });
  const ui::View closeButton =
      ui::Button(
          std::move(close),
          ui::Symbol(QStringLiteral("xmark.circle.fill")).font(ui::Font::system(15)).foreground(ui::Color::secondary()))
          .help(QObject::tr("Close"))
          .accessibilityLabel(QObject::tr("Close the closer look"));
  return ui::HStack(ui::VAlign::center, 14, {picture, about, ui::Spacer(0)})
      .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
      .overlay(closeButton, ui::Alignment::topTrailing());
}

// Lays the ornaments out in rows of five. With 7 of them, the second row starts at i = 5, holds
// two cells and is filled up with three blanks. An empty list gives no rows at all.
ui::View grid(AdventStore& store, const QStringList& arts, ui::State<std::optional<QString>> lookingAt) {
  ui::Children rows;
  for (qsizetype i = 0; i < arts.size(); i += 5) {
    ui::Children row;
    // Runs to i + 5 even past the end of the list, so arts[k] may only be read behind the size
    // check.
    for (qsizetype k = i; k < i + 5; ++k)
      row.push_back(k < arts.size()
                        ? OrnamentBoxCell(store, arts[k], lookingAt)
                        : ui::Empty().frame(ui::Frame().maxWidth(ui::infinity)));  // keeps five equal columns
    rows.push_back(ui::HStack(ui::VAlign::top, 8, std::move(row)));
  }
  return ui::VStack(ui::HAlign::center, 8, std::move(rows)).padding(2);
}

}  // namespace

// The order the box shows: the fresh ornament first, the others as they were collected. With a, b,
// c collected and c fresh, the result is c, a, b. The move is made on a copy, so the store keeps
// its own order.
QStringList boxOrnaments(const AdventStore& store) {
  QStringList list = store.collectedOrnaments();
  const QString fresh = store.freshOrnament();
  // indexOf gives -1 for an ornament that isn't collected and 0 for one already in front; `at > 0`
  // leaves the list alone in both cases.
  if (const qsizetype at = list.indexOf(fresh); !fresh.isEmpty() && at > 0) list.move(at, 0);
  return list;
}

// Height of the scrolling box for n ornaments: 68 a row, 8 between rows and 4 for the grid's
// padding of 2 above and below. The 5, the 8 and the 4 repeat numbers from grid(), so change them
// together.
double boxHeight(int n) {
  // Dividing by 5.0 keeps the fraction for ceil: 12 ornaments give 2.4, so 3 rows and a height of
  // 224. An empty box keeps one row, 72 high, and from 16 ornaments on it stays at four rows, 300
  // high, with the rest reached by scrolling.
  const int rows = std::clamp(int(std::ceil(n / 5.0)), 1, 4);
  return 68.0 * rows + 8.0 * (rows - 1) + 4;
}

// Builds the section from top to bottom: heading with the tree's count, close-up if one is open,
// box, then either the undo strip or the two actions, and the hanging switches. lookingAt belongs
// to the caller and is handed on to each cell.
ui::View OrnamentBoxSection(AdventStore& store, ui::Color cardColor, ui::State<std::optional<QString>> lookingAt,
                            const Offers& offers) {
  const QStringList arts = boxOrnaments(store);
  const int onTree = int(store.ornaments().size());
  ui::Children section;
  section.push_back(ui::HStack(ui::VAlign::firstBaseline, 0,
                               {
                                   SectionTitle(QObject::tr("Ornament box")),
                                   ui::Spacer(),
                                   ui::Text(QString::number(onTree) + QObject::tr(" of ") +
                                            QString::number(kTreeLimit) + QObject::tr(" on the tree"))
                                       .font(Fonts::text(12, W::semibold))
                                       .foreground(ui::Color::secondary())
                                       .id("tree-count"),
                               }));
  // A name in lookingAt that is not among the collected ornaments shows no close-up; the state
  // itself is left as it is.
  if (const auto& art = lookingAt.get(); art && arts.contains(*art)) {
    auto close = [lookingAt] { ui::withAnimation(ui::Animation::easeOut(0.18), [&] { lookingAt.set(std::nullopt); }); };
    section.push_back(
        Card(cardColor, {OrnamentCloseUp(store, *art, close)}).transition(ui::Transition::fade()).id("close-up"));
  }
  section.push_back(
      Card(cardColor, {ui::ScrollView(grid(store, arts, lookingAt)).frame(std::nullopt, boxHeight(int(arts.size())))})
          .id("box"));
  // The undo strip stands in for both actions while "Take all down" can be taken back. pending()
  // is dereferenced only behind this check.
  if (offers.pendingAt(Place::tookDown())) {
    section.push_back(
        UndoStrip(offers.pending()->text, [offers] { offers.takeBack(); })
            .padding(ui::kHorizontal, 12)
            .frame(ui::Frame().maxWidth(ui::infinity).minHeight(36))
            .background(ui::RoundedRectangle(10).fill(ui::Color::primary().opacity(0.06)).allowsHitTesting(false))
            .id("took-down"));
  } else {
    auto shuffle = [&store] {
      store.bringBack({Day::tree});
      store.shuffleTree();
    };
    // The whole arrangement is copied before the tree is emptied, since afterwards there would be
    // nothing left to restore. Taking it back sets that copy as a whole, in place of whatever
    // hangs by then.
    auto takeAllDown = [&store, offers] {
      const Ornaments kept = store.ornaments();
      store.ornaments.set({});
      offers.offer(Place::tookDown(), QObject::tr("All ornaments taken down"),
                   [&store, kept] { store.ornaments.set(kept); });
    };
    section.push_back(HStack(ui::VAlign::center, 8,
                             {
                                 ActionButton(QStringLiteral("shuffle"), QObject::tr("Shuffle now"), cardColor, true,
                                              std::nullopt, shuffle),
                                 ActionButton(QStringLiteral("xmark.circle"), QObject::tr("Take all down"), cardColor,
                                              onTree > 0, Brand::red, takeAllDown),
                             })
                          .id("actions"));
  }
  section.push_back(SectionTitle(QObject::tr("Hanging")));
  // Both switches are bound to store settings, so flipping one writes it there directly, with no
  // undo offer.
  section.push_back(Rows({
      SwitchRow(QObject::tr("Hang each new ornament for me"),
                QObject::tr("The day\u2019s ornament goes straight on the tree"), QString(), {}, QString(),
                bind(store.autoHang)),
      SwitchRow(QObject::tr("Shuffle ornaments every day"), QObject::tr("A fresh arrangement once a day"), QString(),
                {}, QString(), bind(store.dailyShuffle)),
  }));
  return pageStack(std::move(section));
}

}  // namespace bk::treepage
