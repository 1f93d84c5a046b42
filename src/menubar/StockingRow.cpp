/*
 * Builds the row that edits one stocking, together with the two choosers it uses. Each control
 * gets a small binding carved out of the row's `Stocking` binding: its getter reads one field, and
 * its setter reads the whole record again, changes that field and writes the record back. The row
 * itself holds only passing state: whether the designs are open, whether the pointer is over the
 * design button and whether the name field has the keyboard. The design button flips the first of
 * these, which adds the picker below the line, and a pick stores the design and closes it again.
 */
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

using W = Fonts::TextWeight;

namespace {

// Searches the designs in order; an id that matches none gives an empty string, so the button's
// accessibility label is then just the prefix.
QString designName(const QString& id) {
  for (const StockingDesign& d : StockingDesign::all())
    if (d.id == id) return d.label;
  return {};
}

// Keeps no state of its own: presses and hovering go out through the two callbacks, and the caller
// passes the results back in on the next build.
ui::View designButton(const QString& design, bool dark, bool hovering, bool choosing, std::function<void()> toggle,
                      std::function<void(bool)> hover) {
  const ui::View badge = ui::Symbol(choosing ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"))
                             .font(ui::Font::system(7, ui::Weight::heavy))
                             .foreground(Palette::cream)
                             .frame(14.0, 14.0)
                             .background(ui::Circle().fill(dark ? Palette::pine : Palette::ink))
                             .overlay(ui::Circle().strokeBorder(Palette::tile(dark), 1.5))
                             .offset(5, 4);
  // The gold border is there in each state and only its opacity changes. It stays lit while the
  // designs are open, even after the pointer has left.
  const ui::View face =
      ArtImage(design)
          .padding(3)
          .frame(32.0, 38.0)
          .background(ui::RoundedRectangle(8).fill(Palette::tile(dark)))
          .overlay(ui::RoundedRectangle(8).strokeBorder(Brand::gold, 1.5).opacity(hovering || choosing ? 1 : 0))
          .overlay(badge, ui::Alignment::bottomTrailing())
          .contentShape(ui::RoundedRectangle(8));
  return ui::Button(std::move(toggle), face)
      .buttonStyle(PressableStyle())
      .onHover(std::move(hover))
      .help(QObject::tr("Change its design"))
      .accessibilityLabel(QObject::tr("Design: ") + designName(design));
}

}  // namespace

// A press only writes the binding; the highlight comes from reading the binding again when the
// component is rebuilt.
ui::View MiniSizeSwitch(ui::Binding<StockingSize> selection) {
  return ui::Component([selection](ui::Ctx& c) {
    const bool dark = c.dark();
    ui::Children cells;
    for (StockingSize size : allCases<StockingSize>()) {
      const bool selected = selection.get() == size;
      // The cell shows just the first letter, so the tooltip and the accessibility label carry the
      // whole word.
      const QString name = capitalised(rawText(size));
      cells.push_back(ui::Button([selection, size] { selection.set(size); },
                                 ui::Text(name.left(1))
                                     .font(Fonts::text(11.5, W::bold))
                                     .foreground(selected ? ui::Color(Palette::cream) : ui::Color::secondary())
                                     .frame(22.0, 22.0)
                                     .background(ui::RoundedRectangle(6).fill(
                                         selected ? (dark ? Palette::nightChosen : Palette::ink) : ui::Color::clear()))
                                     .contentShape(ui::RoundedRectangle(6)))
                          .help(name)
                          .accessibilityLabel(name)
                          .accessibilitySelected(selected)
                          .id(rawText(size)));
    }
    return ui::HStack(ui::VAlign::center, 2, std::move(cells))
        .padding(2)
        .background(ui::RoundedRectangle(8).fill(Palette::tile(dark)));
  });
}

// Not a component of its own: the selection is read when this is called, so the marked design is
// as fresh as the caller's build.
ui::View StockingDesignPicker(ui::Binding<QString> selection) {
  ui::Children cells;
  for (const StockingDesign& d : StockingDesign::all()) {
    const bool selected = selection.get() == d.id;
    // The press handler runs after this loop has ended, so it captures its own copy of the id and
    // not the loop's reference.
    const QString id = d.id;
    cells.push_back(
        ui::Button([selection, id] { selection.set(id); },
                   ArtImage(id)
                       .padding(3)
                       .frame(ui::Frame().maxWidth(ui::infinity).minHeight(58).maxHeight(58))
                       .background(ui::RoundedRectangle(7).fill(ui::Color::primary().opacity(selected ? 0 : 0.04)))
                       .overlay(ui::RoundedRectangle(7).strokeBorder(Brand::gold, 2).opacity(selected ? 1 : 0))
                       .contentShape(ui::RoundedRectangle(7)))
            .help(d.label)
            .accessibilityLabel(d.label)
            .accessibilitySelected(selected)
            .id(id));
  }
  return ui::HStack(ui::VAlign::center, 8, std::move(cells));
}

// The store is captured by reference and read for the shared size, so it must outlive the row.
ui::View StockingRow(AdventStore& store, ui::Binding<Stocking> stocking, bool takesCursor,
                     std::function<void()> onRemove) {
  return ui::Component([&store, stocking, takesCursor, onRemove](ui::Ctx& c) {
    const bool dark = c.dark();
    auto choosing = c.state<bool>(false);
    auto hovering = c.state<bool>(false);
    auto naming = c.state<bool>(false);
    // For drawing this build only. The setters below read the binding again, since writing this
    // copy back could undo a change made to another field in the meantime.
    const Stocking current = stocking.get();

    const ui::Binding<QString> design{[stocking] { return stocking.get().design; },
                                      [stocking, choosing](QString id) {
                                        Stocking s = stocking.get();
                                        s.design = std::move(id);
                                        stocking.set(s);
                                        choosing.set(false);
                                      }};
    // A stocking without a size of its own shows the shared one, but a press always stores an own
    // size. With M shared and none set, M is lit; pressing M looks the same, yet the stocking no
    // longer follows later changes of the shared size.
    const ui::Binding<StockingSize> size{
        [stocking, &store] { return stocking.get().size.value_or(store.stockingSize()); },
        [stocking](StockingSize v) {
          Stocking s = stocking.get();
          s.size = v;
          stocking.set(s);
        }};
    // Stores whatever it is given: the length limit sits on the text field, not here.
    const ui::Binding<QString> name{[stocking] { return stocking.get().name; },
                                    [stocking](QString v) {
                                      Stocking s = stocking.get();
                                      s.name = std::move(v);
                                      stocking.set(s);
                                    }};

    // The name field alone has no maximum width, so it takes the room left over by the fixed-size
    // controls.
    const ui::View line = ui::HStack(
        ui::VAlign::center, 10,
        {
            designButton(
                current.design, dark, hovering.get(), choosing.get(),
                [choosing] { ui::withAnimation(ui::Animation::easeOut(0.15), [&] { choosing.set(!choosing.get()); }); },
                [hovering](bool in) { hovering.set(in); }),
            TextField(QObject::tr("Name"), name)
                .font(Fonts::heading(15))
                .maxLength(kStockingNameLength, name)
                .focused(naming.binding())
                .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
            MiniSizeSwitch(size),
            ui::Button(
                [naming, onRemove] {
                  // The keyboard focus is given up first, while the row is still there; the
                  // callback may take the row away.
                  naming.set(false);
                  onRemove();
                },
                ui::Symbol(QStringLiteral("xmark"))
                    .font(ui::Font::system(11, ui::Weight::semibold))
                    .frame(22.0, 28.0)
                    .contentShape(ui::Rectangle()))
                .foreground(ui::Color::secondary())
                .help(QObject::tr("Remove this stocking"))
                .accessibilityLabel(QObject::tr("Remove this stocking")),
        });
    ui::Children parts{line};
    if (choosing.get()) parts.push_back(StockingDesignPicker(design).padding(ui::kBottom, 4));
    // The minimum height applies before the top padding, so a closed row takes at least 44 + 7 =
    // 51 points. Open, the 38-point button, the gap of 8, the 58-point designs and their 4 below
    // need at least 108, and the row grows.
    return withHairline(ui::VStack(ui::HAlign::leading, 8, std::move(parts))
                            .frame(ui::Frame().maxWidth(ui::infinity).minHeight(44), ui::Alignment::leading())
                            .padding(ui::kTop, 7))
        .onAppear([takesCursor, naming] {
          // The focus is requested one turn of the run loop later, after the appearing has been
          // handled. The inner lambda copies the state handle because it runs after this callback
          // has returned.
          if (takesCursor) RunLoop::nextTurn([naming] { naming.set(true); });
        });
  });
}

}  // namespace bk
