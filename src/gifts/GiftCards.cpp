/*
 * Builds the views of the gift list: a person's card with its gift lines and step picker, the
 * field that adds a person, and a small picture of a gift at one stage. The views look people and
 * gifts up by id in the store's list. A change goes through one helper, which copies the whole
 * list, lets a function from gifts alter the copy and assigns it back. Text for a new entry and
 * the question before a person is removed stay in component state until they are settled, so the
 * store does not see them.
 */
#include <QObject>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "gifts/GiftList.h"
#include "gifts/GiftListPage.h"
#include "gifts/GiftLook.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {
using W = Fonts::TextWeight;

namespace {

const ui::Animation kEase = ui::Animation::easeOut(0.15);

// Every edit takes the whole list and assigns it back; the store saves it.
template <class F>
void edit(AdventStore& store, F&& change, bool animated = true) {
  // The store gets the finished list in one assignment and sees no half-made change. The
  // assignment happens even when the change refused to do anything, such as an add that returned
  // false.
  gifts::List list = store.gifts();
  // Runs here, before edit returns, which is why callers may capture their locals by reference and
  // read a result from them afterwards.
  change(list);
  if (animated)
    withAnimation(kEase, [&] { store.gifts.set(std::move(list)); });
  else
    store.gifts.set(std::move(list));
}

ui::View hairline() {
  // Takes no hits, so a click on the line goes to the row it lies over.
  return ui::Rectangle().fill(ui::Color::secondary().opacity(0.15)).frame(std::nullopt, 1).allowsHitTesting(false);
}

// A row of a card: indented 30 points, a hairline across its top.
ui::View cardRow(ui::Children parts, double minHeight) {
  // The order of the modifiers matters: the hairline is laid on before the leading padding, so it
  // begins at the indent and not at the card's edge.
  return HStack(ui::VAlign::center, 8, std::move(parts))
      .frame(ui::Frame().maxWidth(ui::infinity).minHeight(minHeight), ui::Alignment::leading())
      .overlay(hairline(), ui::Alignment::top())
      .padding(ui::kLeading, 30);
}

QString orThem(const QString& name) { return name.isEmpty() ? QObject::tr("them") : name; }

}  // namespace

ui::View GiftPersonCard(AdventStore& store, const QUuid& personID, ui::Color cardColor) {
  return ui::Component([&store, personID, cardColor](ui::Ctx& c) {
    // The typed gift, the pending question and the add field's focus belong to this one card. They
    // are kept apart from the list, so a half-typed gift is not saved.
    auto newGift = c.state<QString>({});
    auto askingRemove = c.state<bool>(false);
    auto adding = c.state<bool>(false);
    const gifts::List& list = store.gifts();
    const QString name = gifts::nameOf(list, personID);
    // The limit is on the length of the whole list, not on this person's gifts, so reaching it
    // closes the add field on the cards of other people too.
    const bool full = int(list.size()) >= gifts::kMaxItems;

    // The getter asks the store each time instead of returning the name read above, so the field
    // follows the latest edit. Writing passes false to edit: a change of text is applied without
    // animation.
    ui::Binding<QString> nameBinding{[&store, personID] { return gifts::nameOf(store.gifts(), personID); },
                                     [&store, personID](QString v) {
                                       edit(
                                           store, [&](gifts::List& l) { gifts::rename(l, personID, v); }, false);
                                     }};
    // Removing a person takes two clicks, as their gifts go too. The bin only raises the question;
    // then Remove carries it out, and Keep puts the bin back.
    ui::View trash =
        askingRemove.get()
            ? ui::HStack(
                  8,
                  {ui::Button(
                       [&store, personID] { edit(store, [&](gifts::List& l) { gifts::removePerson(l, personID); }); },
                       ui::Text(QObject::tr("Remove")).font(Fonts::text(11.5, W::bold)).foreground(Brand::red)),
                   ui::Button([askingRemove] { withAnimation(kEase, [&] { askingRemove.set(false); }); },
                              ui::Text(QObject::tr("Keep"))
                                  .font(Fonts::text(11.5, W::semibold))
                                  .foreground(ui::Color::secondary()))})
            : Button([askingRemove] { withAnimation(kEase, [&] { askingRemove.set(true); }); },
                     ui::Symbol("trash")
                         .font(ui::Font::system(10.5, ui::Weight::semibold))
                         .foreground(ui::Color::secondary())
                         .frame(22, 22)
                         .contentShape(ui::Rectangle()))
                  .help(QObject::tr("Take ") + orThem(name) + QObject::tr(" and their gifts off the list"))
                  .accessibilityLabel(QObject::tr("Remove ") + name);
    // An empty name still gets a mark in its disc, a question mark; "anna" gives A.
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    ui::Children rows{HStack(ui::VAlign::center, 8,
                             {ui::Text(initial)
                                  .font(Fonts::text(11, W::bold))
                                  .foreground(ui::Color::primary())
                                  .frame(22, 22)
                                  .background(ui::Circle().fill(ui::Color::secondary().opacity(0.22))),
                              TextField(QObject::tr("Name"), nameBinding)
                                  .maxLength(gifts::kNameLength, nameBinding)
                                  .font(Fonts::text(14, W::bold))
                                  .fixedSize(true, false),
                              ui::Text(gifts::summary(list, personID))
                                  .font(Fonts::text(11.5, W::semibold))
                                  .foreground(ui::Color::secondary()),
                              ui::Spacer(0), trash})
                          .padding(ui::kBottom, 4)};
    // Each line is identified by the gift's id and not by its place, so taking out one gift does
    // not pass its line's identity on to the next.
    for (const auto& g : gifts::giftsOf(list, personID)) rows.push_back(GiftLine(store, g.id).id(g.id.toString()));
    const auto add = [&store, personID, newGift, adding] {
      bool added = false;
      edit(store, [&](gifts::List& l) { added = gifts::addGift(l, personID, newGift.get()); });
      // A refused gift leaves the typed text in the field. After a successful one the field is
      // emptied and given the focus, so that several gifts can be typed one after another.
      if (!added) return;
      newGift.set({});
      adding.set(true);
    };
    // When the list is full the field is disabled but stays in place, so the card keeps its
    // height. Its focus is bound to the state that add sets.
    rows.push_back(cardRow({ui::Symbol("plus")
                                .font(ui::Font::system(10, ui::Weight::bold))
                                .foreground(ui::Color::secondary())
                                .frame(16, std::nullopt),
                            ui::TextField(QObject::tr("Add a gift for ") + orThem(name), newGift.binding())
                                .maxLength(gifts::kIdeaLength, newGift.binding())
                                .font(Fonts::text(13, W::regular))
                                .focused(adding.binding())
                                .onSubmit(add)
                                .disabled(full)},
                           32));
    return ui::VStack(ui::HAlign::leading, 0, rows)
        .padding(ui::kHorizontal, 12)
        .padding(ui::kVertical, 10)
        .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
        .background(
            ui::RoundedRectangle(12).fill(c.dark() ? Palette::nightCard : ui::Color::white()).allowsHitTesting(false));
  });
}

ui::View GiftLine(AdventStore& store, const QUuid& id) {
  const gifts::List& list = store.gifts();
  const auto it = std::find_if(list.begin(), list.end(), [&](const GiftItem& g) { return g.id == id; });
  // An id that is no longer in the list gives an empty view, so a line built for a gift just
  // removed does no harm.
  if (it == list.end()) return ui::Empty();
  // A copy, because the closures below outlive this call, and an iterator into the list would not
  // survive the next edit, which replaces the list.
  const GiftItem gift = *it;
  const bool wrapped = gift.status == GiftStatus::wrapped;
  // Reads and writes go by id through the store's current list, not by position, so the field
  // stays with its gift when others are added or removed. Once the gift is gone, reading gives an
  // empty text.
  ui::Binding<QString> idea{[&store, id] {
                              for (const auto& g : store.gifts())
                                if (g.id == id) return g.idea;
                              return QString();
                            },
                            [&store, id](QString v) {
                              edit(
                                  store, [&](gifts::List& l) { gifts::setIdea(l, id, v); }, false);
                            }};
  // Unlike the idea above, the status is the one copied when the line was built, so the picker
  // shows a new step once the line is built again from the changed list.
  ui::Binding<GiftStatus> status{
      [gift] { return gift.status; },
      [&store, id](GiftStatus s) { edit(store, [&](gifts::List& l) { gifts::setStatus(l, id, s); }); }};
  // Only the wrapped step changes the line itself, with a green check mark and dimmed text. The
  // other steps share the gift symbol and differ just in the picker.
  return cardRow({ui::Symbol(wrapped ? "checkmark.circle.fill" : "gift")
                      .font(ui::Font::system(11, ui::Weight::semibold))
                      .foreground(wrapped ? Palette::pine : ui::Color::secondary())
                      .frame(16, std::nullopt),
                  ui::TextField(QObject::tr("Gift idea"), idea)
                      .maxLength(gifts::kIdeaLength, idea)
                      .font(Fonts::text(13, W::regular))
                      .foreground(wrapped ? ui::Color::secondary() : ui::Color::primary()),
                  GiftStepPicker(status),
                  ui::Button([&store, id] { edit(store, [&](gifts::List& l) { gifts::removeGift(l, id); }); },
                             ui::Symbol("xmark")
                                 .font(ui::Font::system(9, ui::Weight::bold))
                                 .foreground(ui::Color::secondary())
                                 .frame(18, 24)
                                 .contentShape(ui::Rectangle()))
                      .help(QObject::tr("Take this gift off the list"))
                      .accessibilityLabel(QObject::tr("Remove gift"))},
                 34);
}

ui::View GiftStepPicker(ui::Binding<GiftStatus> status) {
  return ui::Component([status](ui::Ctx& c) {
    const GiftStatus now = status.get();
    ui::Children segments;
    // The segments follow the enum, so a new step gets one without a change here. It would need
    // its own colours below, though: without them its current state would show in bold type alone.
    for (GiftStatus step : allCases<GiftStatus>()) {
      const bool current = step == now;
      const QString raw = rawText(step);
      const QString label = raw.left(1).toUpper() + raw.mid(1);
      // The look of a step that is not current. A step has one value, so at most one of the tests
      // below replaces it.
      ui::Color fill = ui::Color::clear(), ink = ui::Color::secondary();
      if (current && step == GiftStatus::idea) fill = ui::Color::secondary().opacity(0.18), ink = ui::Color::primary();
      // On a light background gold ink would hardly stand out from its own tint, so a dark brown
      // is used there.
      if (current && step == GiftStatus::bought)
        fill = Brand::gold.opacity(0.3), ink = c.dark() ? Brand::gold : ui::Color(0.478, 0.353, 0.11);
      if (current && step == GiftStatus::wrapped) fill = Palette::pine, ink = Palette::cream;
      // The step is captured by value because the button outlives the loop. What a click does to
      // the list is left to the binding, so the picker needs neither the store nor a gift's id.
      segments.push_back(ui::Button([status, step] { withAnimation(kEase, [&] { status.set(step); }); },
                                    ui::Text(label)
                                        .font(Fonts::text(11, current ? W::bold : W::semibold))
                                        .foreground(ink)
                                        .padding(ui::kHorizontal, 8)
                                        .frame(std::nullopt, 24)
                                        .background(fill)
                                        .contentShape(ui::Rectangle()))
                             .accessibilityLabel(label)
                             .accessibilitySelected(current));
    }
    // Clipping comes before the border: the square fills of the outer segments are cut to the
    // round ends, and the outline is then drawn whole on top. The outline takes no hits, so the
    // segments under it stay clickable.
    return ui::HStack(0, segments)
        .clipShape(ui::Capsule())
        .overlay(ui::Capsule().strokeBorder(ui::Color::secondary().opacity(0.3), 1).allowsHitTesting(false))
        .fixedSize();
  });
}

ui::View GiftAddPerson(AdventStore& store) {
  return ui::Component([&store](ui::Ctx& c) {
    auto who = c.state<QString>({});
    const gifts::List& list = store.gifts();
    // The same limit as on a person's card, counted over the whole list, so a full list stops both
    // new people and new gifts.
    const bool full = int(list.size()) >= gifts::kMaxItems;
    const auto add = [&store, who] {
      bool done = false;
      edit(store, [&](gifts::List& l) { done = gifts::addPerson(l, who.get()); });
      // The field is emptied only when the person was added; a refused name stays there to be
      // changed.
      if (done) who.set({});
    };
    // The longer prompt is for an empty list, where it has to explain the page's first step. A
    // full list dims the field to half and disables it but keeps it in view.
    return ui::HStack(ui::VAlign::center, 8,
                      {ui::Symbol("person.badge.plus")
                           .font(ui::Font::system(12, ui::Weight::semibold))
                           .foreground(ui::Color::secondary()),
                       ui::TextField(list.empty() ? QObject::tr("Who are you shopping for? Type a name, then Return")
                                                  : QObject::tr("Add someone to your list"),
                                     who.binding())
                           .font(Fonts::text(13, W::regular))
                           .onSubmit(add)
                           .disabled(full)})
        .padding(ui::kHorizontal, 12)
        .frame(ui::Frame().maxWidth(ui::infinity).minHeight(36).maxHeight(36), ui::Alignment::leading())
        .overlay(ui::RoundedRectangle(10)
                     .strokeBorder(ui::Color::secondary().opacity(0.35), ui::StrokeStyle{.width = 1, .dash = {4, 3}})
                     .allowsHitTesting(false))
        .opacity(full ? 0.5 : 1);
  });
}

ui::View GiftStageSample(const QString& stage, const QString& note, bool wrapped, bool bow) {
  ui::Children box{ArtImage(wrapped ? "gift_classic_cube" : "gift_plain_cube").frame(58, 54)};
  if (bow) {
    // On the lid, as on the pile: the cube picture (431 by 451) fitted to the frame's
    // height, the bow centred where the pile centres it (y up from the box's foot).
    const double high = 54, wide = high * 431 / 451;
    // bowFrame counts up from the foot while the offset below counts down from the top, so the
    // value is taken from the height: a centre 50 above the foot lies 4 below the top.
    const double centre = high - gifts::bowFrame("cube", wide).center().y();
    // The stack lines up top edges, so half the bow's height of 22 comes off to turn its centre
    // into its top. A centre at 4 gives an offset of -7, which puts the bow partly above the box.
    box.push_back(ArtImage("bow_classic").frame(32, 22).offset(0, centre - 11));
  }
  // The picture area has a fixed height and the bow is moved by an offset only, so captions of
  // samples set side by side line up with or without a bow.
  return ui::VStack(ui::HAlign::center, 4,
                    {ui::ZStack(box, ui::Alignment::top()).frame(std::nullopt, 56, ui::Alignment::top()),
                     ui::Text(stage).font(Fonts::text(12.5, W::bold)),
                     ui::Text(note).font(Fonts::text(11, W::regular)).foreground(ui::Color::secondary()).lineLimit(1)})
      .frame(ui::Frame().maxWidth(ui::infinity));
}

}  // namespace bk
