/*
 * Builds the gift page as a list of views from the store's current gifts: header, progress, one
 * card per person, the field for a new person, then the pile's options. Figures are worked out
 * once per build through the functions of bk::gifts, while the controls write back through
 * bindings to the store. The last child is an invisible view that tidies the list when the page
 * goes away.
 */
#include "gifts/GiftListPage.h"

#include <QObject>
#include <QPainter>
#include <QPainterPath>

#include "components/Choices.h"
#include "components/Chrome.h"
#include "components/DayHeader.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "gifts/GiftList.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {
using W = Fonts::TextWeight;

namespace {

// Pine for the wrapped share of the written gifts, gold for the bought share.
ui::View ProgressBar(const gifts::List& list) {
  // A floor of 1 avoids dividing by zero, and the double keeps the shares fractional: 5 written
  // gifts with 2 wrapped and 1 bought give 0.4 and 0.2.
  const double n = std::max<std::size_t>(1, gifts::written(list).size());
  const double wrapped = gifts::count(list, GiftStatus::wrapped) / n,
               bought = gifts::count(list, GiftStatus::bought) / n;
  // The colour scheme is known only inside the component, so the track colour is resolved here;
  // the shares are captured by value, because list is a reference that may not outlive the build.
  return ui::Component([=](ui::Ctx& c) {
    const auto scheme = c.dark() ? ui::ColorScheme::dark : ui::ColorScheme::light;
    const QColor track = ui::Color::secondary().opacity(0.15).qcolor(scheme);
    return ui::Drawing([=](QPainter& p, ui::Size size) {
             p.setRenderHint(QPainter::Antialiasing);
             QPainterPath capsule;
             capsule.addRoundedRect(QRectF(0, 0, size.w, size.h), size.h / 2, size.h / 2);
             // The clip rounds the ends of the plain rectangles. Gold starts where pine stops, and
             // the track stays visible for gifts still at the idea stage.
             p.setClipPath(capsule);
             p.fillRect(QRectF(0, 0, size.w, size.h), track);
             p.fillRect(QRectF(0, 0, size.w * wrapped, size.h), Palette::pine.qcolor());
             p.fillRect(QRectF(size.w * wrapped, 0, size.w * bought, size.h), Brand::gold.qcolor());
           })
        .frame(ui::Frame().maxWidth(ui::infinity).minHeight(5).maxHeight(5));
  });
}

std::vector<std::pair<GiftPileSize, QString>> sizes() {
  std::vector<std::pair<GiftPileSize, QString>> all;
  for (GiftPileSize s : allCases<GiftPileSize>()) {
    // The label gets a capital first letter, while the pair keeps the enum value for the binding.
    const QString raw = rawText(s);
    all.emplace_back(s, raw.left(1).toUpper() + raw.mid(1));
  }
  return all;
}

}  // namespace

ui::Children GiftListPage(AdventStore& store, ui::Color cardColor) {
  const gifts::List& list = store.gifts();
  const auto people = gifts::people(list);
  // Counts gifts with real text, which decide the pile's options. The limit below counts every
  // item, name-only ones included, as addPerson does.
  const auto real = gifts::real(list).size();
  const bool full = int(list.size()) >= gifts::kMaxItems;
  const QString fullLine =
      QObject::tr("Your list is full at ") + QString::number(gifts::kMaxItems) + QObject::tr(" gifts.");

  ui::Children page{DayHeader(Day::gifts, QObject::tr("Gift list and pile"),
                              QObject::tr("Plan gifts for everyone, with a present under your tree for each one."),
                              showing(store, Day::gifts))};
  if (store.hidden().contains(Day::tree))
    page.push_back(TreeNeeded(cardColor, Day::gifts, QObject::tr("Turn on the tree to see the presents.")));
  page.push_back(ui::HStack(
      ui::VAlign::firstBaseline, 0,
      {SectionTitle(QObject::tr("Your gift list")), ui::Spacer(),
       ui::Text(gifts::progress(list)).font(Fonts::text(12, W::semibold)).foreground(ui::Color::secondary())}));
  if (!gifts::written(list).empty()) page.push_back(ProgressBar(list));
  ui::Children cards;
  // Cards are keyed by person id rather than by position, so removing one person doesn't pass
  // their key to the next.
  for (const auto& person : people)
    cards.push_back(GiftPersonCard(store, person.id, cardColor).id(person.id.toString()));
  cards.push_back(GiftAddPerson(store));
  page.push_back(ui::VStack(ui::HAlign::leading, 8, cards).padding(ui::kTop, 4));
  if (full) page.push_back(Hints({fullLine}));
  page.push_back(SectionTitle(QObject::tr("The pile under the tree")));
  ui::Children rows{
      ui::HStack(0, {GiftStageSample(QObject::tr("Idea"), QObject::tr("A plain box"), false, false),
                     GiftStageSample(QObject::tr("Bought"), QObject::tr("A bow goes on"), false, true),
                     GiftStageSample(QObject::tr("Wrapped"), QObject::tr("In its paper"), true, false)})
          .padding(ui::kVertical, 8),
      LabeledControl(QObject::tr("Size"), Segmented<GiftPileSize>(sizes(), bind(store.giftPileSize), 13)),
      SwitchRow(QObject::tr("Name tags"), QObject::tr("Hover over a present to see who it\u2019s for"), {}, {}, {},
                bind(store.giftPileNames)),
  };
  // Up to 20 real gifts, both settings show the same pile, so the switch would change nothing.
  // With 25 the text reads "25 gifts: up to 60 show, further back".
  if (real > std::size_t(gifts::kPileCap))
    rows.push_back(SwitchRow(QObject::tr("Show more presents"),
                             QString::number(real) + QObject::tr(" gifts: up to ") +
                                 QString::number(gifts::kPileCapAll) + QObject::tr(" show, further back"),
                             {}, {}, {}, bind(store.giftPileShowAll)));
  page.push_back(Rows(rows));
  // Leaving the page (or closing the popover) lets go of people whose name was erased.
  page.push_back(ui::Empty().frame(std::nullopt, 0).onDisappear([&store] {
    // The tidying works on a copy and sets the whole list at once. Waiting until the page goes
    // away lets a name be emptied and typed anew without losing the card. The store is held by
    // reference and must outlive this view.
    gifts::List tidied = store.gifts();
    gifts::tidy(tidied);
    store.gifts.set(std::move(tidied));
  }));
  return page;
}

}  // namespace bk
