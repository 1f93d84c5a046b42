#include "components/Rows.h"

#include <QObject>
#include <map>

#include "components/Chrome.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

Color rowsPanel(bool dark) { return Palette::card(dark); }

View Rows(Children content) {
  return Component([content](Ctx& c) {
    const Color panel = rowsPanel(c.dark());
    return VStack(HAlign::leading, 6, content)
        .fixedSize(false, true)
        .padding(EdgeInsets{4, 14, 10, 14})
        .frame(Frame().maxWidth(infinity), Alignment::leading())
        .background(RoundedRectangle(12).fill(panel).allowsHitTesting(false))
        // The first row's hairline lies at the top padding; a strip of panel colour hides it.
        .overlay(
            Rectangle().fill(panel).frame(std::nullopt, 1.5).padding(EdgeInsets{4, 1, 0, 1}).allowsHitTesting(false),
            Alignment::top())
        .overlay(RoundedRectangle(12).strokeBorder(Palette::line(c.dark()), 0.75).allowsHitTesting(false));
  });
}

View SwitchRow(const QString& title, const QString& note, const QString& tag, const QStringList& keys,
               const QString& symbol, Binding<bool> isOn) {
  Children head{Text(title).font(Fonts::text(14, W::semibold))};
  if (!tag.isEmpty()) head.push_back(DayTag(tag));
  if (!keys.isEmpty()) head.push_back(KeyCaps(keys, 11));
  Children words{HStack(VAlign::center, 6, std::move(head))};
  if (!note.isEmpty())
    words.push_back(Text(note).font(Fonts::text(11, W::regular)).foreground(Color::secondary()).fixedSize(false, true));
  Children row;
  if (!symbol.isEmpty()) row.push_back(RowSymbol(symbol));
  // The words take the width the switch leaves, as a spacer before the switch would.
  row.push_back(VStack(HAlign::leading, 1, std::move(words)).frame(Frame().maxWidth(infinity), Alignment::leading()));
  row.push_back(Toggle(title, isOn).tint(Palette::pine));
  return withHairline(HStack(VAlign::center, 10, std::move(row)).frame(Frame().minHeight(30)).padding(kTop, 7));
}

View RowSymbol(const QString& name) {
  return Symbol(name)
      .font(Font::system(13, Weight::medium))
      .foreground(Color::secondary())
      .frame(20.0, std::nullopt)
      .accessibilityHidden();
}

QString keyCapsLabel(const QStringList& keys) {
  // Spoken as the keys are named on this platform's keyboards.
  static const std::map<QString, QString> names{
      {QStringLiteral("⌃"), QStringLiteral("Ctrl")},
      {QStringLiteral("⌥"), QStringLiteral("Alt")},
      {QStringLiteral("⌘"), QStringLiteral("Ctrl")},
      {QStringLiteral("⇧"), QStringLiteral("Shift")},
  };
  QStringList spoken;
  for (const QString& k : keys) {
    auto it = names.find(k);
    spoken << (it == names.end() ? k : it->second);
  }
  return spoken.join(' ');
}

View KeyCaps(const QStringList& keys, double size) {
  return Component([keys, size](Ctx& c) {
    const double fillAlpha = c.dark() ? 0.10 : 0.05;
    Children caps;
    for (int i = 0; i < keys.size(); ++i)
      caps.push_back(Text(keys[i])
                         .font(Font::system(size, Weight::semibold, Font::Design::rounded))
                         .foreground(Color::secondary())
                         .fixedSize()
                         // Word keys ("Ctrl") are wider than a glyph's cap: keep them off its edges.
                         .padding(kHorizontal, keys[i].size() > 1 ? 3 : 0)
                         .frame(Frame().minWidth(size + 7).minHeight(size + 7))
                         .background(RoundedRectangle(4).fill(Color::primary().opacity(fillAlpha)))
                         .overlay(RoundedRectangle(4).strokeBorder(Color::primary().opacity(0.18), 0.75))
                         .overlay(RoundedRectangle(4)
                                      .fill(Color::primary().opacity(0.12))
                                      .frame(std::nullopt, 1.5)
                                      .padding(kHorizontal, 2),
                                  Alignment::bottom())
                         .fixedSize()
                         .id(i));
    return HStack(VAlign::center, 3, std::move(caps))
        .accessibilityElement(AccessibilityChildren::ignore)
        .accessibilityLabel(keyCapsLabel(keys));
  });
}

View DayTag(const QString& text) {
  return Component([text](Ctx& c) {
    const bool dark = c.dark();
    return Text(text.toUpper())
        .font(Fonts::text(9.5, W::bold))
        .tracking(0.4)
        .foreground(dark ? Brand::gold : Color(0.541, 0.416, 0.165))
        .padding(EdgeInsets{1.5, 5, 1.5, 5})
        .background(RoundedRectangle(5).fill(Brand::gold.opacity(dark ? 0.20 : 0.22)));
  });
}

View LabeledControl(const QString& title, const View& control) {
  return withHairline(VStack(HAlign::leading, 7,
                             {
                                 Text(title).font(Fonts::text(14, W::semibold)).lineLimit(1),
                                 control.frame(Frame().maxWidth(infinity), Alignment::leading()),
                             })
                          .fixedSize(false, true)
                          .padding(kBottom, 3)
                          .frame(Frame().minHeight(30))
                          .padding(kTop, 7));
}

}  // namespace bk
