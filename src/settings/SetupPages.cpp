#include "settings/SetupPages.h"

#include <QObject>
#include <algorithm>

#include "components/AppMenu.h"
#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

constexpr std::size_t kMostSetups = 4;

const SavedSetup* setupInUse(const AdventStore& store) {
  const auto& list = store.setups();
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const SavedSetup& s) { return store.setupInUse() == std::optional<QUuid>(s.id); });
  return it == list.end() ? nullptr : &*it;
}

bool inUseAndChanged(AdventStore& store, const SavedSetup& setup) {
  return store.setupInUse() == std::optional<QUuid>(setup.id) && store.differs(setup);
}

// A menu shown over the page from its anchor; `above` hangs it over the anchor's top edge.
View withMenu(const View& anchor, const View& menu, bool above, Binding<bool> open) {
  return anchor.popover(open, menu.clipShape(RoundedRectangle(12)).shadow(Color::black(0.18), 12, 0, 4),
                        above ? Edge::top : Edge::bottom);
}

View pill(const PillLook& look, bool hovering) {
  return HStack(VAlign::center, 6,
                {
                    Symbol(look.symbol).font(Font::system(11, Weight::semibold)).foreground(Color::secondary()),
                    Text(look.title).font(Fonts::text(13, W::semibold)).foreground(Color::primary()).lineLimit(1),
                    If(look.showsMenu, Symbol("chevron.up.chevron.down")
                                           .font(Font::system(8, Weight::bold))
                                           .foreground(Color::secondary())),
                })
      .padding(EdgeInsets{0, 10, 0, 9})
      .frame(std::nullopt, 28.0)
      .background(Capsule().fill(Color::primary().opacity(hovering ? 0.09 : 0.05)))
      .overlay(Capsule().strokeBorder(Color::secondary().opacity(hovering ? 0.45 : 0.3), 1))
      .contentShape(Capsule());
}

View setupRow(AdventStore& store, const SavedSetup& setup, Color cardColor) {
  const QUuid id = setup.id;
  return Component([&store, id, cardColor](Ctx& c) {
    auto moreOpen = c.state<bool>(false);
    const auto& list = store.setups();
    const auto it = std::find_if(list.begin(), list.end(), [&](const SavedSetup& s) { return s.id == id; });
    if (it == list.end()) return Empty();
    const SavedSetup& setup = *it;
    const bool inUse = store.setupInUse() == std::optional<QUuid>(id);
    const bool changed = inUse && store.differs(setup);
    const Binding<QString> name{[&store, id] {
                                  for (const auto& s : store.setups())
                                    if (s.id == id) return s.name;
                                  return QString();
                                },
                                [&store, id](QString v) {
                                  store.setups.edit([&](Setups& l) {
                                    for (auto& s : l)
                                      if (s.id == id) s.name = v;
                                  });
                                }};
    View badge =
        inUse && !changed
            ? Text(QObject::tr("In use"))
                  .font(Fonts::text(12, W::bold))
                  .foreground(Palette::berry)
                  .padding(kHorizontal, 10)
                  .frame(Frame().minHeight(26))
                  .background(Capsule().fill(Color(Palette::berry).opacity(0.14)))
            : Button(QObject::tr("Use"), [&store, id] { store.useSetup(id); }).buttonStyle(OutlineButtonStyle());
    View more = Button([moreOpen] { moreOpen.set(!moreOpen.get()); },
                       Symbol("ellipsis")
                           .font(Font::system(12, Weight::bold))
                           .foreground(Color::secondary())
                           .frame(30, 30)
                           .background(RoundedRectangle(8).fill(Color::primary().opacity(0.06)))
                           .contentShape(RoundedRectangle(8)))
                    .help(QObject::tr("Update or delete this setup"))
                    .accessibilityLabel(QObject::tr("More for this setup"));
    more = withMenu(
        more,
        AppMenu(240, {AppMenuRow(QObject::tr("Update with what I have now"), QString("arrow.clockwise"), false, false,
                                 [&store, id, moreOpen] {
                                   store.updateSetup(id);
                                   moreOpen.set(false);
                                 }),
                      AppMenuDivider(),
                      AppMenuRow(QObject::tr("Delete"), QString("trash"), false, true,
                                 [&store, id, moreOpen] {
                                   moreOpen.set(false);
                                   store.deleteSetup(id);
                                 })}),
        false, moreOpen.binding());
    return HStack(VAlign::center, 10,
                  {
                      Symbol(setup.symbol())
                          .font(Font::system(18, Weight::semibold))
                          .foreground(inUse ? Color(Palette::berry) : Color::secondary())
                          .frame(26.0, std::nullopt),
                      VStack(HAlign::leading, 1,
                             {
                                 TextField(QObject::tr("Name"), name).font(Fonts::text(14, W::bold)),
                                 Text(setupSummary(store, setup))
                                     .font(Fonts::text(12, W::regular))
                                     .foreground(Color::secondary()),
                             })
                          .frame(Frame().maxWidth(infinity), Alignment::leading()),
                      badge,
                      more,
                  })
        .padding(12)
        .frame(Frame().maxWidth(infinity), Alignment::leading())
        .background(RoundedRectangle(14).fill(cardColor))
        .overlay(RoundedRectangle(14).stroke(Color(Palette::berry).opacity(inUse ? 0.9 : 0), 2));
  });
}

}  // namespace

PillLook setupPill(const AdventStore& store) {
  const SavedSetup* current = setupInUse(store);
  const bool any = !store.setups().empty();
  return {current ? current->symbol() : QStringLiteral("sparkles"),
          current ? current->name
          : any   ? QObject::tr("Setups")
                  : QObject::tr("Save a look"),
          any};
}

QString setupSummary(AdventStore& store, const SavedSetup& setup) {
  const long on = long(setup.days.size()) - long(setup.off.size());
  QString text = on == 1 ? QObject::tr("1 decoration on") : QString::number(on) + QObject::tr(" decorations on");
  if (inUseAndChanged(store, setup)) text += QStringLiteral(" · ") + QObject::tr("changed");
  return text;
}

View SetupMenu(AdventStore& store, std::function<void()> manage) {
  return Component([&store, manage](Ctx& c) {
    auto open = c.state<bool>(false);
    auto hovering = c.state<bool>(false);
    const PillLook look = setupPill(store);
    View button = Button(
                      [&store, manage, open, any = look.showsMenu] {
                        if (any) return open.set(!open.get());
                        store.saveSetup();
                        manage();
                      },
                      pill(look, hovering.get()))
                      .onHover([hovering](bool inside) {
                        if (hovering.get() != inside) withoutAnimation([&] { hovering.set(inside); });
                      })
                      .help(QObject::tr("Switch between your saved setups"))
                      .fixedSize(false, true);
    Children rows{AppMenuLabel(QObject::tr("Switch to"))};
    for (const SavedSetup& s : store.setups())
      rows.push_back(AppMenuRow(s.name, std::nullopt, store.setupInUse() == std::optional<QUuid>(s.id), false,
                                [&store, open, id = s.id] {
                                  store.useSetup(id);
                                  open.set(false);
                                }));
    rows.push_back(AppMenuDivider());
    if (store.setups().size() < kMostSetups)
      rows.push_back(
          AppMenuRow(QObject::tr("Save this look as a setup"), QString("plus"), false, false, [&store, open, manage] {
            store.saveSetup();
            open.set(false);
            manage();
          }));
    rows.push_back(
        AppMenuRow(QObject::tr("Manage setups"), QString("slider.horizontal.3"), false, false, [open, manage] {
          open.set(false);
          manage();
        }));
    return withMenu(button, AppMenu(230, std::move(rows)), true, open.binding());
  });
}

Children SetupsPage(AdventStore& store, Color cardColor) {
  const std::size_t count = store.setups().size();
  Children page{
      Text(QObject::tr("Save your decorations as they are now."))
          .font(Fonts::text(13, W::regular))
          .foreground(Color::secondary())
          .fixedSize(false, true),
      HStack(VAlign::firstBaseline, 0,
             {
                 SectionTitle(QObject::tr("Saved setups")),
                 Spacer(),
                 Text(QString::number(count) + QObject::tr(" of ") + QString::number(kMostSetups))
                     .font(Fonts::text(12, W::semibold))
                     .foreground(Color::secondary()),
             }),
  };
  for (const SavedSetup& s : store.setups()) page.push_back(setupRow(store, s, cardColor).id(s.id.toString()));
  if (count < kMostSetups)
    page.push_back(Button([&store] { store.saveSetup(); },
                          HStack(VAlign::center, 6, {Symbol("plus"), Text(QObject::tr("Save what I have now"))})
                              .font(Fonts::text(13, W::bold))
                              .foreground(Color::secondary())
                              .frame(Frame().maxWidth(infinity).minHeight(44))
                              .background(RoundedRectangle(14).stroke(Color::secondary().opacity(0.5),
                                                                      StrokeStyle{.width = 1.5, .dash = {5, 4}}))
                              .contentShape(RoundedRectangle(14)))
                       .buttonStyle(PressableStyle()));
  page.push_back(Hints({QObject::tr("Click a name to rename it."),
                        QObject::tr("Switching keeps your gift list, stockings and ornaments."),
                        QObject::tr("Using a setup switches on only what it had on.")}));
  return page;
}

}  // namespace bk
