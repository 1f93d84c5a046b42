#include "tree/TreeTopPage.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/PictureRow.h"
#include "components/Rows.h"
#include "components/StoreEnvironment.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreePages.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

constexpr int kNameLetters = 10, kNameLimit = 6, kTreeLimit = 50;

bool horizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

View starRow(AdventStore& store) {
  const bool on = store.treeStar();
  const View action =
      on ? Button(QObject::tr("Remove"), [&store] { store.treeStar.set(false); }).buttonStyle(OutlineButtonStyle())
         : Button(QObject::tr("Place the star"), [&store] {
             store.bringBack({Day::treeTop, Day::tree});
             store.treeStar.set(true);
           }).buttonStyle(FestiveButtonStyle());
  return HStack(
             VAlign::center, 12,
             {
                 ArtImage(QStringLiteral("tree_star_") + rawText(store.treeStarColour()))
                     .frame(34.0, 34.0)
                     .opacity(on ? 1 : 0.5),
                 VStack(HAlign::leading, 1,
                        {
                            Text(on ? QObject::tr("On top of the tree") : QObject::tr("Not on the tree yet"))
                                .font(Fonts::text(14, W::semibold)),
                            Text(on ? QObject::tr("Take it down any time") : QObject::tr("Pick a color, then place it"))
                                .font(Fonts::text(11, W::regular))
                                .foreground(Color::secondary()),
                        }),
                 Spacer(6),
                 action.id(on ? "remove-star" : "place-star"),
             })
      .padding(kVertical, 8);
}

View nameRow(AdventStore& store, const PlacedOrnament& o) {
  const QUuid id = o.id;
  return withHairline(HStack(VAlign::center, 10,
                             {
                                 ArtImage(QStringLiteral("o_keepsake")).frame(26.0, 26.0),
                                 Text(o.name.value_or(QString())).font(Fonts::text(14, W::semibold)),
                                 Spacer(),
                                 Button([&store, id] { store.removeOrnament(id); },
                                        Symbol(QStringLiteral("minus.circle.fill")).foreground(Color::secondary()))
                                     .help(QObject::tr("Take this ornament down"))
                                     .accessibilityLabel(QObject::tr("Take this ornament down")),
                             })
                          .frame(Frame().maxWidth(infinity).minHeight(34)))
      .id(id.toString());
}

}  // namespace

QString trimmedName(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && horizontalSpace(text[from])) ++from;
  while (to > from && horizontalSpace(text[to - 1])) --to;
  return text.mid(from, to - from);
}

View TreeTopPage(Color cardColor) {
  return Component([cardColor](Ctx& c) {
    AdventStore& store = *storeOf(c);
    auto newName = c.state<QString>(QString());
    Children page{DayHeader(Day::treeTop, QObject::tr("Star and name ornaments"),
                            QObject::tr("A star for the top, and ornaments with your names."),
                            showing(store, Day::treeTop))};
    if (store.hidden().count(Day::tree))
      page.push_back(
          TreeNeeded(cardColor, Day::treeTop, QObject::tr("Turn on the tree to see these.")).id("tree-needed"));

    const std::vector<std::pair<StarColour, QString>> colours{{StarColour::gold, QObject::tr("Gold")},
                                                              {StarColour::silver, QObject::tr("Silver")}};
    page.push_back(SectionTitle(QObject::tr("The star")));
    page.push_back(Rows({
        starRow(store),
        LabeledControl(
            QObject::tr("Color"),
            PictureRow<StarColour>(colours, bind(store.treeStarColour),
                                   [](const StarColour& v) {
                                     return ArtImage(QStringLiteral("tree_star_") + rawText(v)).frame(40.0, 40.0);
                                   })),
        SwitchRow(QObject::tr("Glimmer"), QObject::tr("Its light slowly brightens and dims"), QString(), {}, QString(),
                  bind(store.treeStarTwinkle)),
    }));

    const Ornaments names = store.nameOrnaments();
    page.push_back(HStack(VAlign::firstBaseline, 0,
                          {
                              SectionTitle(QObject::tr("Name ornaments")),
                              Spacer(),
                              Text(QString::number(names.size()) + QObject::tr(" of ") + QString::number(kNameLimit))
                                  .font(Fonts::text(12, W::semibold))
                                  .foreground(Color::secondary())
                                  .id("name-count"),
                          }));
    Children rows;
    if (int(names.size()) < kNameLimit && int(store.ornaments().size()) < kTreeLimit) {
      auto hang = [&store, newName] {
        store.bringBack({Day::treeTop, Day::tree});
        store.hangName(newName.get());
        newName.set(QString());
      };
      const Binding<QString> text = newName.binding();
      const Color fill = c.dark() ? Palette::nightTile : Palette::dayTile;
      rows.push_back(
          HStack(VAlign::center, 8,
                 {
                     TextField(QObject::tr("A name, up to ") + QString::number(kNameLetters) + QObject::tr(" letters"),
                               text)
                         .maxLength(kNameLetters, text)
                         .onSubmit(hang)
                         .font(Fonts::heading(16))
                         .padding(kHorizontal, 12)
                         .frame(Frame().maxWidth(infinity).minHeight(36), Alignment::leading())
                         .background(RoundedRectangle(10).fill(fill).allowsHitTesting(false))
                         .overlay(RoundedRectangle(10)
                                      .strokeBorder(Color::secondary().opacity(0.35), 1)
                                      .allowsHitTesting(false))
                         .id("name-field"),
                     Button(QObject::tr("Hang"), hang)
                         .buttonStyle(OutlineButtonStyle())
                         .disabled(trimmedName(newName.get()).isEmpty())
                         .id("hang"),
                 })
              .padding(kVertical, 8)
              .id("name-input"));
    }
    if (names.empty())
      rows.push_back(Text(QObject::tr("No names yet"))
                         .foreground(Color::secondary())
                         .frame(Frame().maxWidth(infinity).minHeight(30))
                         .id("no-names"));
    for (const auto& o : names) rows.push_back(nameRow(store, o));
    page.push_back(Rows(std::move(rows)));
    return pageStack(std::move(page));
  });
}

}  // namespace bk
