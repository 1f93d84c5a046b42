/*
 * Builds the tree's page and keeps its single undo offer. While the tree's door is closed the page
 * ends after a hint; otherwise a two-way switch picks between the look settings and the ornament
 * sections. The settings are bound straight to the store, and the link rows hand their day to
 * openDay from the environment. The tab, lookingAt and the offer live in the page's view state, so
 * both ornament sections work on the same offer. That offer ends by its timer, by a newer one or
 * by takeBack.
 */
#include "tree/TreePage.h"

#include <QObject>

#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreEnvironment.h"
#include "platform/RunLoop.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"
#include "tree/TreePages.h"

namespace bk {

using W = Fonts::TextWeight;

namespace treepage {

void Offers::offer(Place place, const QString& text, std::function<void()> restore) const {
  // Place and text can be equal in two offers, so a fresh id tells them apart. With one offer at 0
  // s and another at 4 s, the first timer fires at 6 s, finds the second id and does nothing; the
  // second offer goes at 10 s.
  const QUuid id = QUuid::createUuid();
  undo_.set(Undo{id, place, text, std::move(restore)});
  // A later offer has another id, so this timer leaves it alone.
  RunLoop::after(6, [undo = undo_, id] {
    // The state may be empty by now, after takeBack, so it is tested before its id is read. The
    // state and the id are captured by value, since this Offers object may be gone when the timer
    // fires.
    if (undo.get() && undo.get()->id == id)
      ui::withAnimation(ui::Animation::easeOut(0.2), [&] { undo.set(std::nullopt); });
  });
}

void Offers::takeBack() const {
  if (const auto& pending = undo_.get()) {
    // Copied because pending refers into the state: a restore that changed that state could
    // otherwise destroy the function while it runs.
    const auto restore = pending->restore;
    if (restore) restore();
  }
  // Cleared after the restore, so an offer made by the restore itself would end here too.
  undo_.set(std::nullopt);
}

}  // namespace treepage

namespace {

ui::View linkRow(const std::function<void(int)>& openDay, const QString& title, const QString& note, Day::Id day) {
  ui::Children titleColumn{
      ui::HStack(ui::VAlign::center, 6,
                 {
                     ui::Text(title).font(Fonts::text(14, W::semibold)).foreground(ui::Color::primary()),
                     DayTag(QObject::tr("Day ") + QString::number(AdventStore::doorNumber(day))).fixedSize(),
                 })
          .fixedSize(true, false)};  // a title line: never wrapped
  // An empty note adds no second line, and the title then stands alone in the column, as in both
  // links of treeTab.
  if (!note.isEmpty())
    titleColumn.push_back(ui::Text(note).font(Fonts::text(11, W::regular)).foreground(ui::Color::secondary()));
  // The spacer pushes "Change" to the trailing edge, and the rectangular content shape lets the
  // empty stretch between take clicks as well.
  const ui::View label =
      HStack(ui::VAlign::center, 0,
             {
                 VStack(ui::HAlign::leading, 1, std::move(titleColumn)),
                 ui::Spacer(),
                 HStack(ui::VAlign::center, 3,
                        {
                            ui::Text(QObject::tr("Change")).font(Fonts::text(12.5, W::semibold)),
                            ui::Symbol(QStringLiteral("chevron.right")).font(ui::Font::system(10, ui::Weight::bold)),
                        })
                     .foreground(ui::Color::secondary()),
             })
          .frame(ui::Frame().maxWidth(ui::infinity).minHeight(30))
          .padding(ui::kTop, 7)
          .contentShape(ui::Rectangle());
  return withHairline(ui::Button(
                          [openDay, day] {
                            // Calling an empty std::function throws, so without an openDay in the
                            // environment the button does nothing.
                            if (openDay) openDay(day);
                          },
                          label)
                          .accessibilityLabel(title));
}

ui::View treeTab(AdventStore& store, const std::function<void(int)>& openDay) {
  const bool lights = store.opened().count(Day::treeLights), star = store.opened().count(Day::treeTop);
  // The section titles only serve to tell two sections apart. With neither door opened the tab is
  // just the three look rows, without a title.
  const bool also = lights || star;
  std::vector<std::pair<TreeSize, QString>> sizes{{TreeSize::small, QObject::tr("Small")},
                                                  {TreeSize::medium, QObject::tr("Medium")},
                                                  {TreeSize::large, QObject::tr("Large")}};
  using Swatch = std::optional<ui::Color>;
  const std::vector<std::tuple<PotColour, QString, Swatch>> pots{
      {PotColour::red, QObject::tr("Red"), ui::Color(0.72, 0.2, 0.17)},
      {PotColour::green, QObject::tr("Green"), ui::Color(0.15, 0.43, 0.28)},
      {PotColour::cream, QObject::tr("Cream"), ui::Color(0.94, 0.9, 0.81)},
      {PotColour::navy, QObject::tr("Navy"), ui::Color(0.17, 0.27, 0.56)},
      {PotColour::terracotta, QObject::tr("Clay"), ui::Color(0.77, 0.45, 0.27)},
      {PotColour::charcoal, QObject::tr("Slate"), ui::Color(0.31, 0.33, 0.36)}};
  // The swatch type is optional for the sake of "None", which has no colour to show.
  const std::vector<std::tuple<PotRibbon, QString, Swatch>> bows{
      {PotRibbon::plain, QObject::tr("None"), std::nullopt},
      {PotRibbon::gold, QObject::tr("Gold"), ui::Color(0.83, 0.6, 0.18)},
      {PotRibbon::red, QObject::tr("Red"), ui::Color(0.69, 0.12, 0.15)},
      {PotRibbon::green, QObject::tr("Green"), ui::Color(0.12, 0.4, 0.27)},
      {PotRibbon::silver, QObject::tr("Silver"), ui::Color(0.72, 0.75, 0.8)},
      {PotRibbon::blue, QObject::tr("Blue"), ui::Color(0.13, 0.28, 0.6)}};

  ui::Children tab;
  if (also) tab.push_back(SectionTitle(QObject::tr("Look")));
  tab.push_back(Rows({
                         LabeledControl(QObject::tr("Size"), Segmented<TreeSize>(sizes, bind(store.treeSize), 13)),
                         LabeledControl(QObject::tr("Pot"), Swatches<PotColour>(pots, bind(store.potColour))),
                         LabeledControl(QObject::tr("Bow"), Swatches<PotRibbon>(bows, bind(store.potRibbon))),
                     })
                    .id("look"));
  if (also) {
    tab.push_back(SectionTitle(QObject::tr("Also on your tree")));
    ui::Children rows;
    // The ribbon's switch comes with the lights' door, not the star's: with only the star's door
    // opened, this section holds a single link.
    if (lights) {
      rows.push_back(linkRow(openDay, QObject::tr("Lights"), QString(), Day::treeLights));
      rows.push_back(SwitchRow(QObject::tr("Ribbon around the tree"), QObject::tr("Winds down from the top"),
                               QObject::tr("Day 17"), {}, QString(), bind(store.treeRibbon)));
    }
    if (star) rows.push_back(linkRow(openDay, QObject::tr("Star and name ornaments"), QString(), Day::treeTop));
    tab.push_back(Rows(std::move(rows)).id("also"));
  }
  return ui::Group(std::move(tab));
}

}  // namespace

ui::View TreePage(ui::Color cardColor, bool opensOrnaments) {
  return ui::Component([cardColor, opensOrnaments](ui::Ctx& c) {
    AdventStore& store = *storeOf(c);
    const auto openDay = c.env().openDay;
    auto lookingAt = c.state<std::optional<QString>>(std::nullopt);
    auto tab = c.state<treepage::Tab>(treepage::Tab::tree);
    // Offers is made anew at each build but wraps the same state, so a pending offer survives a
    // rebuild and a change of tab.
    const treepage::Offers offers(c.state<std::optional<treepage::Undo>>(std::nullopt));

    ui::Children page{DayHeader(Day::tree, QObject::tr("Christmas tree"),
                                QObject::tr("A little tree for your desktop. Each door you open adds a new ornament."),
                                showing(store, Day::tree))};
    // The switch below is not built while the door is closed, so opensOrnaments takes effect only
    // once it is open.
    if (!store.opened().count(Day::tree)) {
      page.push_back(Hints({QObject::tr("Door 1 brings the tree.")}).id("closed"));
      return pageStack(std::move(page));
    }
    const std::vector<std::pair<treepage::Tab, QString>> tabs{{treepage::Tab::tree, QObject::tr("Tree")},
                                                              {treepage::Tab::ornaments, QObject::tr("Ornaments")}};
    page.push_back(Segmented<treepage::Tab>(tabs, tab.binding(), 13)
                       .onAppear([tab, opensOrnaments] {
                         // Set as the switch appears and not at each build; otherwise the user
                         // could not turn back to the Tree tab.
                         if (opensOrnaments) tab.set(treepage::Tab::ornaments);
                       })
                       .id("tabs"));
    if (tab.get() == treepage::Tab::tree) {
      page.push_back(treeTab(store, openDay));
    } else {
      page.push_back(treepage::OrnamentBoxSection(store, cardColor, lookingAt, offers));
      page.push_back(treepage::SavedTreesSection(store, cardColor, offers));
    }
    return pageStack(std::move(page));
  });
}

}  // namespace bk
