/*
 * Builds the page for the tree's star and its name ornaments. One row places or removes the star,
 * with its colour and glimmer bound to the store; below, a text field hangs new names and each
 * hung name has a row that takes it down. What is placed or hung is read from the store at each
 * build, and only the text being typed is the page's own state. The buttons hold a reference to
 * the store, so it must outlive the views.
 */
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

using W = Fonts::TextWeight;

namespace {

// The letters one name may have, the name ornaments allowed, and the ornaments of every kind the
// tree may hold before the name field goes away.
constexpr int kNameLetters = 10, kNameLimit = 6, kTreeLimit = 50;

// Tab needs its own test because Unicode files it under control characters, not space separators.
// No-break spaces do count as separators; line breaks do not.
bool horizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// One button slot with two faces: treeStar decides the action, its style, the texts and whether
// the picture is at full or half strength. Removing the star clears only treeStar, so its chosen
// colour is kept for the next time.
ui::View starRow(AdventStore& store) {
  const bool on = store.treeStar();
  const ui::View action =
      on ? ui::Button(QObject::tr("Remove"), [&store] { store.treeStar.set(false); }).buttonStyle(OutlineButtonStyle())
         : ui::Button(QObject::tr("Place the star"), [&store] {
             // Both days go to bringBack before the star is set, since the star sits on the tree
             // and the tree may be among the hidden days.
             store.bringBack({Day::treeTop, Day::tree});
             store.treeStar.set(true);
           }).buttonStyle(FestiveButtonStyle());
  return ui::HStack(
             ui::VAlign::center, 12,
             {
                 ArtImage(QStringLiteral("tree_star_") + rawText(store.treeStarColour()))
                     .frame(34.0, 34.0)
                     .opacity(on ? 1 : 0.5),
                 ui::VStack(ui::HAlign::leading, 1,
                            {
                                ui::Text(on ? QObject::tr("On top of the tree") : QObject::tr("Not on the tree yet"))
                                    .font(Fonts::text(14, W::semibold)),
                                ui::Text(on ? QObject::tr("Take it down any time")
                                            : QObject::tr("Pick a color, then place it"))
                                    .font(Fonts::text(11, W::regular))
                                    .foreground(ui::Color::secondary()),
                            }),
                 ui::Spacer(6),
                 action.id(on ? "remove-star" : "place-star"),
             })
      .padding(ui::kVertical, 8);
}

ui::View nameRow(AdventStore& store, const PlacedOrnament& o) {
  // The button runs long after this build, when the ornament behind the reference may be gone, so
  // it captures a copy of the id. The same id names the row, which keeps two ornaments with equal
  // names apart.
  const QUuid id = o.id;
  return withHairline(
             ui::HStack(
                 ui::VAlign::center, 10,
                 {
                     ArtImage(QStringLiteral("o_keepsake")).frame(26.0, 26.0),
                     ui::Text(o.name.value_or(QString())).font(Fonts::text(14, W::semibold)),
                     ui::Spacer(),
                     ui::Button([&store, id] { store.removeOrnament(id); },
                                ui::Symbol(QStringLiteral("minus.circle.fill")).foreground(ui::Color::secondary()))
                         .help(QObject::tr("Take this ornament down"))
                         .accessibilityLabel(QObject::tr("Take this ornament down")),
                 })
                 .frame(ui::Frame().maxWidth(ui::infinity).minHeight(34)))
      .id(id.toString());
}

}  // namespace

// Narrows a range from both ends and cuts once, leaving spaces inside the name alone. For "  Ada "
// from stops at 2 and to at 5, giving the 3 letters "Ada". For three blanks from reaches 3, the
// second loop never runs, and the result is empty.
QString trimmedName(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && horizontalSpace(text[from])) ++from;
  while (to > from && horizontalSpace(text[to - 1])) --to;
  return text.mid(from, to - from);
}

ui::View TreeTopPage(ui::Color cardColor) {
  return ui::Component([cardColor](ui::Ctx& c) {
    AdventStore& store = *storeOf(c);
    auto newName = c.state<QString>(QString());
    ui::Children page{DayHeader(Day::treeTop, QObject::tr("Star and name ornaments"),
                                QObject::tr("A star for the top, and ornaments with your names."),
                                showing(store, Day::treeTop))};
    // Only a notice is added when the tree is hidden; the controls below are still built and can
    // be used.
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
                                     // The same picture as in the star's row, only larger. The
                                     // choice is written to the store at once, so that row changes
                                     // colour with it even before the star is placed.
                                     return ArtImage(QStringLiteral("tree_star_") + rawText(v)).frame(40.0, 40.0);
                                   })),
        SwitchRow(QObject::tr("Glimmer"), QObject::tr("Its light slowly brightens and dims"), QString(), {}, QString(),
                  bind(store.treeStarTwinkle)),
    }));

    // One snapshot serves the count, the limit and the rows, so they agree within a build.
    const Ornaments names = store.nameOrnaments();
    page.push_back(
        ui::HStack(ui::VAlign::firstBaseline, 0,
                   {
                       SectionTitle(QObject::tr("Name ornaments")),
                       ui::Spacer(),
                       ui::Text(QString::number(names.size()) + QObject::tr(" of ") + QString::number(kNameLimit))
                           .font(Fonts::text(12, W::semibold))
                           .foreground(ui::Color::secondary())
                           .id("name-count"),
                   }));
    ui::Children rows;
    // Both limits must leave room. With 5 names among 49 ornaments the field shows; a sixth name
    // or a fiftieth ornament removes it until something is taken down.
    if (int(names.size()) < kNameLimit && int(store.ornaments().size()) < kTreeLimit) {
      // Shared by the Return key and the button. The text is read when this runs, goes to hangName
      // as typed, and is cleared only afterwards.
      auto hang = [&store, newName] {
        store.bringBack({Day::treeTop, Day::tree});
        store.hangName(newName.get());
        newName.set(QString());
      };
      const ui::Binding<QString> text = newName.binding();
      const ui::Color fill = c.dark() ? Palette::nightTile : Palette::dayTile;
      // The field's fill and outline are drawn by shapes that ignore clicks, so clicks reach the
      // text field. The button is disabled while the trimmed text is empty, so blanks alone do not
      // enable it.
      rows.push_back(
          HStack(ui::VAlign::center, 8,
                 {
                     ui::TextField(
                         QObject::tr("A name, up to ") + QString::number(kNameLetters) + QObject::tr(" letters"), text)
                         .maxLength(kNameLetters, text)
                         .onSubmit(hang)
                         .font(Fonts::heading(16))
                         .padding(ui::kHorizontal, 12)
                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(36), ui::Alignment::leading())
                         .background(ui::RoundedRectangle(10).fill(fill).allowsHitTesting(false))
                         .overlay(ui::RoundedRectangle(10)
                                      .strokeBorder(ui::Color::secondary().opacity(0.35), 1)
                                      .allowsHitTesting(false))
                         .id("name-field"),
                     ui::Button(QObject::tr("Hang"), hang)
                         .buttonStyle(OutlineButtonStyle())
                         .disabled(trimmedName(newName.get()).isEmpty())
                         .id("hang"),
                 })
              .padding(ui::kVertical, 8)
              .id("name-input"));
    }
    // Keeps the list from ever being empty: on a full tree without names the input row is missing
    // as well, and this line is all that remains.
    if (names.empty())
      rows.push_back(ui::Text(QObject::tr("No names yet"))
                         .foreground(ui::Color::secondary())
                         .frame(ui::Frame().maxWidth(ui::infinity).minHeight(30))
                         .id("no-names"));
    for (const auto& o : names) rows.push_back(nameRow(store, o));
    page.push_back(Rows(std::move(rows)));
    return pageStack(std::move(page));
  });
}

}  // namespace bk
