#include "popover/OrnamentReveal.h"
#include <QObject>

#include <algorithm>

#include "components/Chrome.h"
#include "popover/Look.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk::popover {
using namespace ui;
using W = Fonts::TextWeight;

namespace {
constexpr int kTreeHolds = 50;

int doorNumber(Day::Id day) {
  const auto& order = AdventStore::doorOrder;
  const auto it = std::find(order.begin(), order.end(), day);
  return it == order.end() ? day : int(it - order.begin()) + 1;
}
}  // namespace

View OrnamentReveal(AdventStore& store, Day::Id day, bool hasSettings, std::function<void()> onSee) {
  return Component([&store, day, hasSettings, onSee](Ctx& c) {
    auto swinging = c.state<bool>(false);
    auto arrived = c.state<bool>(false);
    const bool dark = c.dark(), reduceMotion = c.env().reduceMotion;
    const QString title = day >= 1 && day <= 25 ? QString::fromUtf8(AdventStore::days[day - 1].title) : QString();
    const int index = ((day - 1) % 25 + 25) % 25;
    const QString ornament = QString::fromLatin1(AdventStore::ornamentArt[index]);
    const QString ornamentName = QString::fromUtf8(AdventStore::ornamentNames[index]);
    const bool isHung = store.count(ornament) > 0;
    const bool hidden = store.hidden().count(day) > 0;
    const Color line = Palette::line(dark);

    auto close = [&store] { withAnimation(Animation::easeInOut(0.2), [&] { store.revealDay.set(std::nullopt); }); };
    auto see = [&store, day, close, onSee] {
      close();
      if (day == Day::morning) {
        store.bringBack({Day::morning});
        store.playOwnCard.set(false);
        store.morningShows.set(store.morningShows() + 1);
      } else {
        onSee();
      }
    };

    View hang;
    if (!isHung) {
      if (int(store.ornaments().size()) < kTreeHolds)
        hang = Button(QObject::tr("Hang it"),
                      [&store, ornament] {
                        store.bringBack({Day::tree});
                        store.hang(ornament);
                      })
                   .buttonStyle(OutlineButtonStyle())
                   .id("hang");
      else
        hang = Text(QObject::tr("Tree is full"))
                   .font(Fonts::text(12, W::regular))
                   .foreground(Color::secondary())
                   .help(QObject::tr("The tree holds ") + QString::number(kTreeHolds) +
                         QObject::tr(" ornaments. Take one off on the Tree page to hang this one."));
    }
    const double angle = reduceMotion ? 0 : swinging.get() ? 7 : -7;
    const std::optional<Animation> swing =
        reduceMotion ? std::nullopt : std::optional(Animation::easeInOut(1.2).repeatForever(true));

    auto wide = [](View v) { return v.frame(Frame().maxWidth(infinity).minHeight(40)); };
    const View mainButton = If(
        hasSettings,
        Button(see,
               wide(Text(day == Day::morning ? QObject::tr("Open it") : QObject::tr("See it"))
                        .font(Fonts::text(14, W::bold))
                        .foreground(Palette::cream))
                   .background(RoundedRectangle(10).fill(dark ? Palette::pine : Palette::ink).allowsHitTesting(false))
                   .contentShape(RoundedRectangle(10)))
            .buttonStyle(PressableStyle())
            .id("see"));
    const View secondButton =
        Button(close, wide(Text(hasSettings ? QObject::tr("Back to doors") : QObject::tr("Done"))
                               .font(Fonts::text(14, W::semibold))
                               .foreground(Color::primary()))
                          .overlay(RoundedRectangle(10).strokeBorder(line, 1).allowsHitTesting(false))
                          .contentShape(RoundedRectangle(10)))
            .buttonStyle(PressableStyle())
            .id("back");

    return VStack(
               HAlign::center, 0,
               {
                   HStack({
                       Button(close, BackLabel()),
                       Spacer(),
                   }),
                   Text(QObject::tr("DAY ") + QString::number(doorNumber(day)))
                       .font(Fonts::text(11, W::bold))
                       .tracking(0.6)
                       .foreground(Brand::gold)
                       .padding(kTop, 10),
                   Text(title)
                       .font(Fonts::heading(26))
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .padding(kTop, 2),
                   ArtImage("door" + QString::number(day))
                       .padding(22)
                       .frame(Frame().maxWidth(infinity).minHeight(210).maxHeight(210))
                       .background(RoundedRectangle(16).fill(Palette::card(dark)).allowsHitTesting(false))
                       .overlay(RoundedRectangle(16).strokeBorder(line, 0.75).allowsHitTesting(false))
                       .scaleEffect(arrived.get() ? 1 : 0.94)
                       .padding(kTop, 16),
                   HStack(VAlign::center, 6,
                          {
                              Text(hidden ? QObject::tr("Put away for now.") : QObject::tr("It's on your desktop now."))
                                  .font(Fonts::text(13, W::regular))
                                  .foreground(Color::secondary()),
                              If(day != Day::morning,
                                 Button([&store, day] { store.toggle(day); },
                                        Text(hidden ? QObject::tr("Put it up") : QObject::tr("Not now"))
                                            .font(Fonts::text(13, W::semibold))
                                            .foreground(Color::secondary())
                                            .underline())
                                     .id("toggle")),
                          })
                       .padding(kTop, 10),
                   VStack(HAlign::center, 0,
                          {
                              HStack(VAlign::center, 12,
                                     {
                                         ArtImage(ornament)
                                             .frame(36.0, 36.0)
                                             .rotationEffect(angle, UnitPoint::top())
                                             .animation(swing, swinging.get()),
                                         VStack(HAlign::leading, 1,
                                                {
                                                    Text(QObject::tr("New ornament"))
                                                        .font(Fonts::text(12, W::regular))
                                                        .foreground(Color::secondary()),
                                                    Text(ornamentName)
                                                        .font(Fonts::text(14, W::semibold))
                                                        .foreground(Color::primary())
                                                        .fixedSize(false, true),
                                                }),
                                         Spacer(4),
                                         hang,
                                     })
                                  .padding(kVertical, 10),
                          })
                       .padding(kHorizontal, 12)
                       .background(RoundedRectangle(12).fill(Palette::card(dark)).allowsHitTesting(false))
                       .overlay(RoundedRectangle(12).strokeBorder(line, 0.75).allowsHitTesting(false))
                       .padding(kTop, 14),
                   HStack(VAlign::center, 8, {mainButton, secondButton}).padding(kTop, 16),
                   Spacer(0),
               })
        .padding(EdgeInsets{14, 24, 20, 24})
        .frame(Frame().maxWidth(infinity).maxHeight(infinity), Alignment::top())
        .background(Fill(Palette::body(dark)).allowsHitTesting(false))
        .contentShape(Rectangle())  // the card covers the doors: none of them takes a click through it
        .opacity(arrived.get() ? 1 : 0)
        .onAppear([swinging, arrived, reduceMotion] {
          withoutAnimation([&] { swinging.set(true); });
          const auto fadeIn = Animation::easeOut(0.35);
          withAnimation(reduceMotion ? fadeIn : fadeIn.delayed(0.85), [&] { arrived.set(true); });
        });
  });
}

}  // namespace bk::popover
