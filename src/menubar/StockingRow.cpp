#include "menubar/StockingRow.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/Segmented.h"
#include "platform/RunLoop.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

QString designName(const QString& id) {
  for (const StockingDesign& d : StockingDesign::all())
    if (d.id == id) return d.label;
  return {};
}

View designButton(const QString& design, bool dark, bool hovering, bool choosing, std::function<void()> toggle,
                  std::function<void(bool)> hover) {
  const View badge = Symbol(choosing ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"))
                         .font(Font::system(7, Weight::heavy))
                         .foreground(Palette::cream)
                         .frame(14.0, 14.0)
                         .background(Circle().fill(dark ? Palette::pine : Palette::ink))
                         .overlay(Circle().strokeBorder(Palette::tile(dark), 1.5))
                         .offset(5, 4);
  const View face =
      ArtImage(design)
          .padding(3)
          .frame(32.0, 38.0)
          .background(RoundedRectangle(8).fill(Palette::tile(dark)))
          .overlay(RoundedRectangle(8).strokeBorder(Brand::gold, 1.5).opacity(hovering || choosing ? 1 : 0))
          .overlay(badge, Alignment::bottomTrailing())
          .contentShape(RoundedRectangle(8));
  return Button(std::move(toggle), face)
      .buttonStyle(PressableStyle())
      .onHover(std::move(hover))
      .help(QObject::tr("Change its design"))
      .accessibilityLabel(QObject::tr("Design: ") + designName(design));
}

}  // namespace

View MiniSizeSwitch(Binding<StockingSize> selection) {
  return Component([selection](Ctx& c) {
    const bool dark = c.dark();
    Children cells;
    for (StockingSize size : allCases<StockingSize>()) {
      const bool selected = selection.get() == size;
      const QString name = capitalised(rawText(size));
      cells.push_back(Button([selection, size] { selection.set(size); },
                             Text(name.left(1))
                                 .font(Fonts::text(11.5, W::bold))
                                 .foreground(selected ? Color(Palette::cream) : Color::secondary())
                                 .frame(22.0, 22.0)
                                 .background(RoundedRectangle(6).fill(
                                     selected ? (dark ? Palette::nightChosen : Palette::ink) : Color::clear()))
                                 .contentShape(RoundedRectangle(6)))
                          .help(name)
                          .accessibilityLabel(name)
                          .accessibilitySelected(selected)
                          .id(rawText(size)));
    }
    return HStack(VAlign::center, 2, std::move(cells))
        .padding(2)
        .background(RoundedRectangle(8).fill(Palette::tile(dark)));
  });
}

View StockingDesignPicker(Binding<QString> selection) {
  Children cells;
  for (const StockingDesign& d : StockingDesign::all()) {
    const bool selected = selection.get() == d.id;
    const QString id = d.id;
    cells.push_back(Button([selection, id] { selection.set(id); },
                           ArtImage(id)
                               .padding(3)
                               .frame(Frame().maxWidth(infinity).minHeight(58).maxHeight(58))
                               .background(RoundedRectangle(7).fill(Color::primary().opacity(selected ? 0 : 0.04)))
                               .overlay(RoundedRectangle(7).strokeBorder(Brand::gold, 2).opacity(selected ? 1 : 0))
                               .contentShape(RoundedRectangle(7)))
                        .help(d.label)
                        .accessibilityLabel(d.label)
                        .accessibilitySelected(selected)
                        .id(id));
  }
  return HStack(VAlign::center, 8, std::move(cells));
}

View StockingRow(AdventStore& store, Binding<Stocking> stocking, bool takesCursor, std::function<void()> onRemove) {
  return Component([&store, stocking, takesCursor, onRemove](Ctx& c) {
    const bool dark = c.dark();
    auto choosing = c.state<bool>(false);
    auto hovering = c.state<bool>(false);
    auto naming = c.state<bool>(false);
    const Stocking current = stocking.get();

    const Binding<QString> design{[stocking] { return stocking.get().design; },
                                  [stocking, choosing](QString id) {
                                    Stocking s = stocking.get();
                                    s.design = std::move(id);
                                    stocking.set(s);
                                    choosing.set(false);
                                  }};
    const Binding<StockingSize> size{[stocking, &store] { return stocking.get().size.value_or(store.stockingSize()); },
                                     [stocking](StockingSize v) {
                                       Stocking s = stocking.get();
                                       s.size = v;
                                       stocking.set(s);
                                     }};
    const Binding<QString> name{[stocking] { return stocking.get().name; },
                                [stocking](QString v) {
                                  Stocking s = stocking.get();
                                  s.name = std::move(v);
                                  stocking.set(s);
                                }};

    const View line =
        HStack(VAlign::center, 10,
               {
                   designButton(
                       current.design, dark, hovering.get(), choosing.get(),
                       [choosing] { withAnimation(Animation::easeOut(0.15), [&] { choosing.set(!choosing.get()); }); },
                       [hovering](bool in) { hovering.set(in); }),
                   TextField(QObject::tr("Name"), name)
                       .font(Fonts::heading(15))
                       .maxLength(kStockingNameLength, name)
                       .focused(naming.binding())
                       .frame(Frame().maxWidth(infinity), Alignment::leading()),
                   MiniSizeSwitch(size),
                   Button(
                       [naming, onRemove] {
                         naming.set(false);
                         onRemove();
                       },
                       Symbol(QStringLiteral("xmark"))
                           .font(Font::system(11, Weight::semibold))
                           .frame(22.0, 28.0)
                           .contentShape(Rectangle()))
                       .foreground(Color::secondary())
                       .help(QObject::tr("Remove this stocking"))
                       .accessibilityLabel(QObject::tr("Remove this stocking")),
               });
    Children parts{line};
    if (choosing.get()) parts.push_back(StockingDesignPicker(design).padding(kBottom, 4));
    return withHairline(VStack(HAlign::leading, 8, std::move(parts))
                            .frame(Frame().maxWidth(infinity).minHeight(44), Alignment::leading())
                            .padding(kTop, 7))
        .onAppear([takesCursor, naming] {
          if (takesCursor) RunLoop::nextTurn([naming] { naming.set(true); });
        });
  });
}

}  // namespace bk
