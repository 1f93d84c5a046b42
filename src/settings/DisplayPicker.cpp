/*
 * Offers the choice of the display that carries the decorations. The list of choices is built from
 * the stored value and the connected screens, then handed to a row whose capsule names the current
 * choice. Pressing the capsule toggles a popover of rows, and picking a row writes its value
 * through the caller's binding and closes the popover. Values and labels travel as pairs: code
 * compares only the values, while the labels are translated and only shown.
 */
#include "settings/DisplayPicker.h"

#include <QObject>
#include <algorithm>

#include "components/AppMenu.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

// With screens "A" and "B" and a stored "C", the result is every, dock, A, B and then C marked as
// not connected. With "A" stored, the last entry is left out because the screen loop has already
// added it.
std::vector<DisplayOption> displayOptions(const QString& stored, const std::vector<Screen>& screens) {
  std::vector<DisplayOption> options{{"every", QObject::tr("Every display")},
                                     {"dock", QObject::tr("The display with the Dock")}};
  // A screen's name serves as both its stored value and its label.
  for (const Screen& s : screens) options.emplace_back(s.name, s.name);
  const bool known = std::any_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == stored; });
  // Keeps a row for a display that is unplugged, so the list can still tick the stored choice and
  // the setting isn't lost from view.
  if (stored != "dock" && stored != "every" && !known)
    options.emplace_back(stored, stored + QObject::tr(" (not connected)"));
  return options;
}

// Compares values, never labels, and returns at the first match.
QString chosenName(const std::vector<DisplayOption>& options, const QString& choice) {
  for (const auto& [value, label] : options)
    if (value == choice) return label;
  return QObject::tr("The display with the Dock");
}

namespace {

// Only the two fixed values get a note. A screen's name falls through to an empty string, and the
// row then leaves the note line out.
QString noteFor(const QString& value) {
  if (value == "every") return QObject::tr("The same decorations on each one");
  if (value == "dock") return QObject::tr("Follows the Dock if you move it");
  return {};
}

// The checkmark is present in each row and merely turns transparent when the row isn't chosen, so
// the labels line up whichever one is ticked.
ui::View choiceRow(const DisplayOption& option, bool chosen, std::function<void()> pick) {
  const QString note = noteFor(option.first);
  ui::View label =
      ui::HStack(
          ui::VAlign::top, 8,
          {
              ui::Symbol("checkmark")
                  .font(ui::Font::system(11, ui::Weight::bold))
                  .foreground(Palette::pine)
                  .opacity(chosen ? 1 : 0)
                  .frame(12.0, std::nullopt)
                  .padding(ui::kTop, 2),
              ui::VStack(
                  ui::HAlign::leading, 1,
                  {
                      ui::Text(option.second).font(Fonts::text(12.5, W::bold)).foreground(ui::Color::primary()),
                      ui::If(!note.isEmpty(),
                             ui::Text(note).font(Fonts::text(11, W::regular)).foreground(ui::Color::secondary())),
                  }),
              ui::Spacer(),
          })
          .padding(ui::EdgeInsets{7, 10, 7, 10})
          .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading())
          .background(ui::RoundedRectangle(8).fill(ui::Color::primary().opacity(chosen ? 0.06 : 0)))
          .contentShape(ui::RoundedRectangle(8));
  // The stored value is the row's id, so it stays the same when the label's language or the "not
  // connected" mark changes.
  return ui::Button(std::move(pick), label).accessibilitySelected(chosen).id(option.first);
}

}  // namespace

ui::View DisplayPicker(std::vector<DisplayOption> options, ui::Binding<QString> choice) {
  // The options are moved into the builder, which may run again long after the caller's own list
  // is gone.
  return ui::Component([options = std::move(options), choice](ui::Ctx& c) {
    // Whether the list is open belongs to this component alone and isn't stored; it starts closed.
    auto picking = c.state<bool>(false);
    const QString name = chosenName(options, choice.get());
    const ui::Color capsule = c.dark() ? ui::Color::white().opacity(0.09) : ui::Color{0.945, 0.925, 0.886};
    ui::View button = ui::Button([picking] { picking.set(!picking.get()); },
                                 ui::HStack(ui::VAlign::center, 5,
                                            {
                                                ui::Text(name)
                                                    .font(Fonts::text(12, W::bold))
                                                    .foreground(ui::Color::primary())
                                                    .lineLimit(1)
                                                    .truncationMode(ui::Truncation::middle),
                                                ui::Symbol("chevron.down")
                                                    .font(ui::Font::system(9, ui::Weight::bold))
                                                    .foreground(ui::Color::secondary()),
                                            })
                                     .padding(ui::EdgeInsets{5, 11, 5, 11})
                                     .background(ui::Capsule().fill(capsule))
                                     .contentShape(ui::Capsule()))
                          .accessibilityLabel(QObject::tr("Show decorations on, ") + name)
                          .frame(ui::Frame().maxWidth(190), ui::Alignment::trailing())
                          .layoutPriority(1);
    ui::Children rows;
    // Each handler copies its value, since the loop's reference must not be relied on once the
    // builder has returned.
    for (const auto& option : options)
      rows.push_back(choiceRow(option, option.first == choice.get(), [choice, picking, value = option.first] {
        choice.set(value);
        // Picking closes the list even when the row was already the chosen one.
        picking.set(false);
      }));
    // The list hangs from the button's bottom edge over the page.
    const ui::View list =
        appPopoverSurface(VStack(ui::HAlign::leading, 2, std::move(rows)).padding(6).frame(250, std::nullopt))
            .clipShape(ui::RoundedRectangle(12))
            .shadow(ui::Color::black().opacity(0.18), 12, 0, 4);
    // The popover gets the same state the capsule toggles, so the button, the rows and the popover
    // agree on whether the list is open.
    button = button.popover(picking.binding(), list, ui::Edge::bottom);
    return HStack(ui::VAlign::center, 8,
                  {
                      ui::VStack(ui::HAlign::leading, 2,
                                 {
                                     ui::Text(QObject::tr("Show decorations on")).font(Fonts::text(14, W::semibold)),
                                     ui::Text(QObject::tr("The tree, snowman, fire and other desktop pieces."))
                                         .font(Fonts::text(11.5, W::regular))
                                         .foreground(ui::Color::secondary())
                                         .fixedSize(false, true),
                                 }),
                      ui::Spacer(),
                      button,
                  })
        .padding(ui::EdgeInsets{6, 0, 2, 0});
  });
}

}  // namespace bk
