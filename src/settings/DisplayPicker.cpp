#include "settings/DisplayPicker.h"

#include <QObject>
#include <algorithm>

#include "components/AppMenu.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

std::vector<DisplayOption> displayOptions(const QString& stored, const std::vector<Screen>& screens) {
  std::vector<DisplayOption> options{{"every", QObject::tr("Every display")},
                                     {"dock", QObject::tr("The display with the Dock")}};
  for (const Screen& s : screens) options.emplace_back(s.name, s.name);
  const bool known = std::any_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == stored; });
  if (stored != "dock" && stored != "every" && !known)
    options.emplace_back(stored, stored + QObject::tr(" (not connected)"));
  return options;
}

QString chosenName(const std::vector<DisplayOption>& options, const QString& choice) {
  for (const auto& [value, label] : options)
    if (value == choice) return label;
  return QObject::tr("The display with the Dock");
}

namespace {

QString noteFor(const QString& value) {
  if (value == "every") return QObject::tr("The same decorations on each one");
  if (value == "dock") return QObject::tr("Follows the Dock if you move it");
  return {};
}

View choiceRow(const DisplayOption& option, bool chosen, std::function<void()> pick) {
  const QString note = noteFor(option.first);
  View label = HStack(VAlign::top, 8,
                      {
                          Symbol("checkmark")
                              .font(Font::system(11, Weight::bold))
                              .foreground(Palette::pine)
                              .opacity(chosen ? 1 : 0)
                              .frame(12.0, std::nullopt)
                              .padding(kTop, 2),
                          VStack(HAlign::leading, 1,
                                 {
                                     Text(option.second).font(Fonts::text(12.5, W::bold)).foreground(Color::primary()),
                                     If(!note.isEmpty(),
                                        Text(note).font(Fonts::text(11, W::regular)).foreground(Color::secondary())),
                                 }),
                          Spacer(),
                      })
                   .padding(EdgeInsets{7, 10, 7, 10})
                   .frame(Frame().maxWidth(infinity), Alignment::leading())
                   .background(RoundedRectangle(8).fill(Color::primary().opacity(chosen ? 0.06 : 0)))
                   .contentShape(RoundedRectangle(8));
  return Button(std::move(pick), label).accessibilitySelected(chosen).id(option.first);
}

}  // namespace

View DisplayPicker(std::vector<DisplayOption> options, Binding<QString> choice) {
  return Component([options = std::move(options), choice](Ctx& c) {
    auto picking = c.state<bool>(false);
    const QString name = chosenName(options, choice.get());
    const Color capsule = c.dark() ? Color::white().opacity(0.09) : Color{0.945, 0.925, 0.886};
    View button =
        Button([picking] { picking.set(!picking.get()); },
               HStack(VAlign::center, 5,
                      {
                          Text(name)
                              .font(Fonts::text(12, W::bold))
                              .foreground(Color::primary())
                              .lineLimit(1)
                              .truncationMode(Truncation::middle),
                          Symbol("chevron.down").font(Font::system(9, Weight::bold)).foreground(Color::secondary()),
                      })
                   .padding(EdgeInsets{5, 11, 5, 11})
                   .background(Capsule().fill(capsule))
                   .contentShape(Capsule()))
            .accessibilityLabel(QObject::tr("Show decorations on, ") + name)
            .frame(Frame().maxWidth(190), Alignment::trailing())
            .layoutPriority(1);
    Children rows;
    for (const auto& option : options)
      rows.push_back(choiceRow(option, option.first == choice.get(), [choice, picking, value = option.first] {
        choice.set(value);
        picking.set(false);
      }));
    // The list hangs from the button's bottom edge over the page.
    const View list = appPopoverSurface(VStack(HAlign::leading, 2, std::move(rows)).padding(6).frame(250, std::nullopt))
                          .clipShape(RoundedRectangle(12))
                          .shadow(Color::black().opacity(0.18), 12, 0, 4);
    button = button.popover(picking.binding(), list, Edge::bottom);
    return HStack(VAlign::center, 8,
                  {
                      VStack(HAlign::leading, 2,
                             {
                                 Text(QObject::tr("Show decorations on")).font(Fonts::text(14, W::semibold)),
                                 Text(QObject::tr("The tree, snowman, fire and other desktop pieces."))
                                     .font(Fonts::text(11.5, W::regular))
                                     .foreground(Color::secondary())
                                     .fixedSize(false, true),
                             }),
                      Spacer(),
                      button,
                  })
        .padding(EdgeInsets{6, 0, 2, 0});
  });
}

}  // namespace bk
