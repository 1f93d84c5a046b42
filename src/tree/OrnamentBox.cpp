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

using namespace ui;
using W = Fonts::TextWeight;

namespace {

constexpr int kTreeLimit = 50;

View badge() {
  return Text(QObject::tr("New"))
      .font(Fonts::text(9, W::bold))
      .foreground(Palette::ink)
      .padding(EdgeInsets{1, 4, 1, 4})
      .background(Capsule().fill(Palette::gold))
      .accessibilityLabel(QObject::tr("New ornament"));
}

View OrnamentBoxCell(AdventStore& store, const QString& art, State<std::optional<QString>> lookingAt) {
  const int count = store.count(art);
  const bool full = int(store.ornaments().size()) >= kTreeLimit;
  const bool looking = lookingAt.get() == art;
  auto toggle = [lookingAt, art] {
    withAnimation(Animation::easeOut(0.18),
                  [&] { lookingAt.set(lookingAt.get() == art ? std::nullopt : std::optional<QString>(art)); });
  };
  View picture = Button(toggle, ArtImage(art).frame(36.0, 36.0).opacity(count > 0 ? 1 : 0.45).contentShape(Rectangle()))
                     .help(QObject::tr("Click for a closer look"))
                     .accessibilityLabel(AdventStore::ornamentTitle(art) + QObject::tr(", a closer look"));
  if (art == store.freshOrnament()) picture = picture.overlay(badge().offset(12, -2), Alignment::topTrailing());
  const View counts =
      HStack(
          VAlign::center, 4,
          {
              Button([&store, art] { store.takeDown(art); }, Symbol(QStringLiteral("minus.circle.fill")))
                  .disabled(count == 0)
                  .help(QObject::tr("Take one off the tree"))
                  .accessibilityLabel(QObject::tr("Take one off the tree")),
              Text(QString::number(count)).font(Fonts::text(12, W::bold)).monospacedDigit().frame(Frame().minWidth(12)),
              Button([&store, art] { store.hang(art); },
                     Symbol(QStringLiteral("plus.circle.fill")).opacity(full ? 0.35 : 1))
                  .disabled(full)
                  .help(full ? QObject::tr("The tree is full. Take one off to hang another.")
                             : QObject::tr("Hang another on the tree"))
                  .accessibilityLabel(QObject::tr("Hang another on the tree")),
          })
          .foreground(Color::secondary());
  return VStack(HAlign::center, 2, {picture, counts})
      .padding(EdgeInsets{8, 0, 4, 0})
      .frame(Frame().maxWidth(infinity))
      .background(RoundedRectangle(10).fill(Color::primary().opacity(looking ? 0.07 : 0)).allowsHitTesting(false))
      .overlay(RoundedRectangle(10).strokeBorder(Palette::gold.opacity(looking ? 1 : 0), 1.5).allowsHitTesting(false))
      .id(art);
}

View OrnamentCloseUp(AdventStore& store, const QString& art, std::function<void()> close) {
  const QString big = art + QStringLiteral("_big");
  const int count = store.count(art);
  const View picture =
      ZStack({
                 Circle().fill(Gradient::radial({{Palette::gold.opacity(0.22), 0}, {Palette::gold.opacity(0), 1}},
                                                UnitPoint{}, 4, 62)),
                 ArtImage(Art::has(big) ? big : art).frame(112.0, 112.0),
             })
          .frame(124.0, 124.0)
          .accessibilityHidden();
  const View about = VStack(
      HAlign::leading, 3,
      {
          Text(AdventStore::ornamentSource(art).toUpper()).font(Fonts::text(10.5, W::bold)).foreground(Palette::gold),
          Text(AdventStore::ornamentTitle(art))
              .font(Fonts::heading(20))
              .foreground(Color::primary())
              .fixedSize(false, true),
          Text(count > 0 ? QString::number(count) + QObject::tr(" on your tree") : QObject::tr("Not on your tree yet"))
              .font(Fonts::text(12.5, W::regular))
              .foreground(Color::secondary()),
      });
  const View closeButton =
      Button(std::move(close),
             Symbol(QStringLiteral("xmark.circle.fill")).font(Font::system(15)).foreground(Color::secondary()))
          .help(QObject::tr("Close"))
          .accessibilityLabel(QObject::tr("Close the closer look"));
  return HStack(VAlign::center, 14, {picture, about, Spacer(0)})
      .frame(Frame().maxWidth(infinity), Alignment::leading())
      .overlay(closeButton, Alignment::topTrailing());
}

View grid(AdventStore& store, const QStringList& arts, State<std::optional<QString>> lookingAt) {
  Children rows;
  for (qsizetype i = 0; i < arts.size(); i += 5) {
    Children row;
    for (qsizetype k = i; k < i + 5; ++k)
      row.push_back(k < arts.size() ? OrnamentBoxCell(store, arts[k], lookingAt)
                                    : Empty().frame(Frame().maxWidth(infinity)));  // keeps five equal columns
    rows.push_back(HStack(VAlign::top, 8, std::move(row)));
  }
  return VStack(HAlign::center, 8, std::move(rows)).padding(2);
}

}  // namespace

QStringList boxOrnaments(const AdventStore& store) {
  QStringList list = store.collectedOrnaments();
  const QString fresh = store.freshOrnament();
  if (const qsizetype at = list.indexOf(fresh); !fresh.isEmpty() && at > 0) list.move(at, 0);
  return list;
}

double boxHeight(int n) {
  const int rows = std::clamp(int(std::ceil(n / 5.0)), 1, 4);
  return 68.0 * rows + 8.0 * (rows - 1) + 4;
}

View OrnamentBoxSection(AdventStore& store, Color cardColor, State<std::optional<QString>> lookingAt,
                        const Offers& offers) {
  const QStringList arts = boxOrnaments(store);
  const int onTree = int(store.ornaments().size());
  Children section;
  section.push_back(HStack(VAlign::firstBaseline, 0,
                           {
                               SectionTitle(QObject::tr("Ornament box")),
                               Spacer(),
                               Text(QString::number(onTree) + QObject::tr(" of ") + QString::number(kTreeLimit) +
                                    QObject::tr(" on the tree"))
                                   .font(Fonts::text(12, W::semibold))
                                   .foreground(Color::secondary())
                                   .id("tree-count"),
                           }));
  if (const auto& art = lookingAt.get(); art && arts.contains(*art)) {
    auto close = [lookingAt] { withAnimation(Animation::easeOut(0.18), [&] { lookingAt.set(std::nullopt); }); };
    section.push_back(
        Card(cardColor, {OrnamentCloseUp(store, *art, close)}).transition(Transition::fade()).id("close-up"));
  }
  section.push_back(
      Card(cardColor, {ScrollView(grid(store, arts, lookingAt)).frame(std::nullopt, boxHeight(int(arts.size())))})
          .id("box"));
  if (offers.pendingAt(Place::tookDown())) {
    section.push_back(UndoStrip(offers.pending()->text, [offers] { offers.takeBack(); })
                          .padding(kHorizontal, 12)
                          .frame(Frame().maxWidth(infinity).minHeight(36))
                          .background(RoundedRectangle(10).fill(Color::primary().opacity(0.06)).allowsHitTesting(false))
                          .id("took-down"));
  } else {
    auto shuffle = [&store] {
      store.bringBack({Day::tree});
      store.shuffleTree();
    };
    auto takeAllDown = [&store, offers] {
      const Ornaments kept = store.ornaments();
      store.ornaments.set({});
      offers.offer(Place::tookDown(), QObject::tr("All ornaments taken down"),
                   [&store, kept] { store.ornaments.set(kept); });
    };
    section.push_back(HStack(VAlign::center, 8,
                             {
                                 ActionButton(QStringLiteral("shuffle"), QObject::tr("Shuffle now"), cardColor, true,
                                              std::nullopt, shuffle),
                                 ActionButton(QStringLiteral("xmark.circle"), QObject::tr("Take all down"), cardColor,
                                              onTree > 0, Brand::red, takeAllDown),
                             })
                          .id("actions"));
  }
  section.push_back(SectionTitle(QObject::tr("Hanging")));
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
