#include <QObject>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "gifts/GiftList.h"
#include "gifts/GiftListPage.h"
#include "gifts/GiftLook.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {
using namespace ui;
using W = Fonts::TextWeight;

namespace {

const Animation kEase = Animation::easeOut(0.15);

// Every edit takes the whole list and assigns it back; the store saves it.
template <class F>
void edit(AdventStore& store, F&& change, bool animated = true) {
  gifts::List list = store.gifts();
  change(list);
  if (animated)
    withAnimation(kEase, [&] { store.gifts.set(std::move(list)); });
  else
    store.gifts.set(std::move(list));
}

View hairline() {
  return Rectangle().fill(Color::secondary().opacity(0.15)).frame(std::nullopt, 1).allowsHitTesting(false);
}

// A row of a card: indented 30 points, a hairline across its top.
View cardRow(Children parts, double minHeight) {
  return HStack(VAlign::center, 8, std::move(parts))
      .frame(Frame().maxWidth(infinity).minHeight(minHeight), Alignment::leading())
      .overlay(hairline(), Alignment::top())
      .padding(kLeading, 30);
}

QString orThem(const QString& name) { return name.isEmpty() ? QObject::tr("them") : name; }

}  // namespace

View GiftPersonCard(AdventStore& store, const QUuid& personID, Color cardColor) {
  return Component([&store, personID, cardColor](Ctx& c) {
    auto newGift = c.state<QString>({});
    auto askingRemove = c.state<bool>(false);
    auto adding = c.state<bool>(false);
    const gifts::List& list = store.gifts();
    const QString name = gifts::nameOf(list, personID);
    const bool full = int(list.size()) >= gifts::kMaxItems;

    Binding<QString> nameBinding{[&store, personID] { return gifts::nameOf(store.gifts(), personID); },
                                 [&store, personID](QString v) {
                                   edit(
                                       store, [&](gifts::List& l) { gifts::rename(l, personID, v); }, false);
                                 }};
    View trash =
        askingRemove.get()
            ? HStack(
                  8,
                  {Button(
                       [&store, personID] { edit(store, [&](gifts::List& l) { gifts::removePerson(l, personID); }); },
                       Text(QObject::tr("Remove")).font(Fonts::text(11.5, W::bold)).foreground(Brand::red)),
                   Button(
                       [askingRemove] { withAnimation(kEase, [&] { askingRemove.set(false); }); },
                       Text(QObject::tr("Keep")).font(Fonts::text(11.5, W::semibold)).foreground(Color::secondary()))})
            : Button([askingRemove] { withAnimation(kEase, [&] { askingRemove.set(true); }); },
                     Symbol("trash")
                         .font(Font::system(10.5, Weight::semibold))
                         .foreground(Color::secondary())
                         .frame(22, 22)
                         .contentShape(Rectangle()))
                  .help(QObject::tr("Take ") + orThem(name) + QObject::tr(" and their gifts off the list"))
                  .accessibilityLabel(QObject::tr("Remove ") + name);
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    Children rows{
        HStack(
            VAlign::center, 8,
            {Text(initial)
                 .font(Fonts::text(11, W::bold))
                 .foreground(Color::primary())
                 .frame(22, 22)
                 .background(Circle().fill(Color::secondary().opacity(0.22))),
             TextField(QObject::tr("Name"), nameBinding)
                 .maxLength(gifts::kNameLength, nameBinding)
                 .font(Fonts::text(14, W::bold))
                 .fixedSize(true, false),
             Text(gifts::summary(list, personID)).font(Fonts::text(11.5, W::semibold)).foreground(Color::secondary()),
             Spacer(0), trash})
            .padding(kBottom, 4)};
    for (const auto& g : gifts::giftsOf(list, personID)) rows.push_back(GiftLine(store, g.id).id(g.id.toString()));
    const auto add = [&store, personID, newGift, adding] {
      bool added = false;
      edit(store, [&](gifts::List& l) { added = gifts::addGift(l, personID, newGift.get()); });
      if (!added) return;
      newGift.set({});
      adding.set(true);
    };
    rows.push_back(cardRow(
        {Symbol("plus").font(Font::system(10, Weight::bold)).foreground(Color::secondary()).frame(16, std::nullopt),
         TextField(QObject::tr("Add a gift for ") + orThem(name), newGift.binding())
             .maxLength(gifts::kIdeaLength, newGift.binding())
             .font(Fonts::text(13, W::regular))
             .focused(adding.binding())
             .onSubmit(add)
             .disabled(full)},
        32));
    return VStack(HAlign::leading, 0, rows)
        .padding(kHorizontal, 12)
        .padding(kVertical, 10)
        .frame(Frame().maxWidth(infinity), Alignment::leading())
        .background(RoundedRectangle(12).fill(c.dark() ? Palette::nightCard : Color::white()).allowsHitTesting(false));
  });
}

View GiftLine(AdventStore& store, const QUuid& id) {
  const gifts::List& list = store.gifts();
  const auto it = std::find_if(list.begin(), list.end(), [&](const GiftItem& g) { return g.id == id; });
  if (it == list.end()) return Empty();
  const GiftItem gift = *it;
  const bool wrapped = gift.status == GiftStatus::wrapped;
  Binding<QString> idea{[&store, id] {
                          for (const auto& g : store.gifts())
                            if (g.id == id) return g.idea;
                          return QString();
                        },
                        [&store, id](QString v) {
                          edit(
                              store, [&](gifts::List& l) { gifts::setIdea(l, id, v); }, false);
                        }};
  Binding<GiftStatus> status{
      [gift] { return gift.status; },
      [&store, id](GiftStatus s) { edit(store, [&](gifts::List& l) { gifts::setStatus(l, id, s); }); }};
  return cardRow({Symbol(wrapped ? "checkmark.circle.fill" : "gift")
                      .font(Font::system(11, Weight::semibold))
                      .foreground(wrapped ? Palette::pine : Color::secondary())
                      .frame(16, std::nullopt),
                  TextField(QObject::tr("Gift idea"), idea)
                      .maxLength(gifts::kIdeaLength, idea)
                      .font(Fonts::text(13, W::regular))
                      .foreground(wrapped ? Color::secondary() : Color::primary()),
                  GiftStepPicker(status),
                  Button([&store, id] { edit(store, [&](gifts::List& l) { gifts::removeGift(l, id); }); },
                         Symbol("xmark")
                             .font(Font::system(9, Weight::bold))
                             .foreground(Color::secondary())
                             .frame(18, 24)
                             .contentShape(Rectangle()))
                      .help(QObject::tr("Take this gift off the list"))
                      .accessibilityLabel(QObject::tr("Remove gift"))},
                 34);
}

View GiftStepPicker(Binding<GiftStatus> status) {
  return Component([status](Ctx& c) {
    const GiftStatus now = status.get();
    Children segments;
    for (GiftStatus step : allCases<GiftStatus>()) {
      const bool current = step == now;
      const QString raw = rawText(step);
      const QString label = raw.left(1).toUpper() + raw.mid(1);
      Color fill = Color::clear(), ink = Color::secondary();
      if (current && step == GiftStatus::idea) fill = Color::secondary().opacity(0.18), ink = Color::primary();
      if (current && step == GiftStatus::bought)
        fill = Brand::gold.opacity(0.3), ink = c.dark() ? Brand::gold : Color(0.478, 0.353, 0.11);
      if (current && step == GiftStatus::wrapped) fill = Palette::pine, ink = Palette::cream;
      segments.push_back(Button([status, step] { withAnimation(kEase, [&] { status.set(step); }); },
                                Text(label)
                                    .font(Fonts::text(11, current ? W::bold : W::semibold))
                                    .foreground(ink)
                                    .padding(kHorizontal, 8)
                                    .frame(std::nullopt, 24)
                                    .background(fill)
                                    .contentShape(Rectangle()))
                             .accessibilityLabel(label)
                             .accessibilitySelected(current));
    }
    return HStack(0, segments)
        .clipShape(Capsule())
        .overlay(Capsule().strokeBorder(Color::secondary().opacity(0.3), 1).allowsHitTesting(false))
        .fixedSize();
  });
}

View GiftAddPerson(AdventStore& store) {
  return Component([&store](Ctx& c) {
    auto who = c.state<QString>({});
    const gifts::List& list = store.gifts();
    const bool full = int(list.size()) >= gifts::kMaxItems;
    const auto add = [&store, who] {
      bool done = false;
      edit(store, [&](gifts::List& l) { done = gifts::addPerson(l, who.get()); });
      if (done) who.set({});
    };
    return HStack(VAlign::center, 8,
                  {Symbol("person.badge.plus").font(Font::system(12, Weight::semibold)).foreground(Color::secondary()),
                   TextField(list.empty() ? QObject::tr("Who are you shopping for? Type a name, then Return")
                                          : QObject::tr("Add someone to your list"),
                             who.binding())
                       .font(Fonts::text(13, W::regular))
                       .onSubmit(add)
                       .disabled(full)})
        .padding(kHorizontal, 12)
        .frame(Frame().maxWidth(infinity).minHeight(36).maxHeight(36), Alignment::leading())
        .overlay(RoundedRectangle(10)
                     .strokeBorder(Color::secondary().opacity(0.35), StrokeStyle{.width = 1, .dash = {4, 3}})
                     .allowsHitTesting(false))
        .opacity(full ? 0.5 : 1);
  });
}

View GiftStageSample(const QString& stage, const QString& note, bool wrapped, bool bow) {
  Children box{ArtImage(wrapped ? "gift_classic_cube" : "gift_plain_cube").frame(58, 54)};
  if (bow) {
    // On the lid, as on the pile: the cube picture (431 by 451) fitted to the frame's
    // height, the bow centred where the pile centres it (y up from the box's foot).
    const double high = 54, wide = high * 431 / 451;
    const double centre = high - gifts::bowFrame("cube", wide).center().y();
    box.push_back(ArtImage("bow_classic").frame(32, 22).offset(0, centre - 11));
  }
  return VStack(HAlign::center, 4,
                {ZStack(box, Alignment::top()).frame(std::nullopt, 56, Alignment::top()),
                 Text(stage).font(Fonts::text(12.5, W::bold)),
                 Text(note).font(Fonts::text(11, W::regular)).foreground(Color::secondary()).lineLimit(1)})
      .frame(Frame().maxWidth(infinity));
}

}  // namespace bk
