#include "components/Chrome.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

View BackLabel() {
  return HStack(VAlign::center, 4,
                {
                    Symbol("chevron.left").font(Font::system(12, Weight::semibold)),
                    Text(QObject::tr("All doors")).font(Fonts::text(13, W::semibold)),
                })
      .foreground(Color::secondary())
      .frame(Frame().minHeight(32))
      .contentShape(Rectangle());
}

Font DisplayFont(double size) { return Fonts::heading(size); }

View DayChrome(std::function<void()> onBack, Children content) {
  return VStack(HAlign::leading, 14, std::move(content))
      .padding(EdgeInsets{14, 24, 22, 24})
      .frame(Frame().maxWidth(infinity), Alignment::leading())
      .environment([onBack = std::move(onBack)](Environment& e) { e.goBack = onBack; });
}

View PageChrome(const QString& title, const QString& art, std::function<void()> onBack, Children content) {
  return Component([=](Ctx& c) {
    const bool dark = c.dark();
    Children row;
    if (!art.isEmpty())
      row.push_back(ArtImage(art)
                        .padding(5)
                        .frame(52.0, 52.0)
                        .background(RoundedRectangle(12).fill(Palette::card(dark)))
                        .overlay(RoundedRectangle(12).strokeBorder(Palette::line(dark), 0.75).allowsHitTesting(false)));
    row.push_back(Text(title).font(DisplayFont(22)).foreground(Color::primary()));
    Children stack{
        Button(onBack, BackLabel()).accessibilityLabel(QObject::tr("Back")),
        HStack(VAlign::center, 12, std::move(row)).padding(kBottom, 4),
    };
    for (const View& v : content) stack.push_back(v);
    return VStack(HAlign::leading, 12, std::move(stack))
        .padding(EdgeInsets{14, 24, 20, 24})
        .frame(Frame().maxWidth(infinity), Alignment::leading());
  });
}

View Card(Color color, Children content) {
  return Component([=](Ctx& c) {
    return VStack(HAlign::leading, 10, content)
        .padding(12)
        .frame(Frame().maxWidth(infinity), Alignment::leading())
        // The card is scenery: clicks belong to what it holds.
        .background(RoundedRectangle(12).fill(color).allowsHitTesting(false))
        .overlay(RoundedRectangle(12).strokeBorder(Palette::line(c.dark()), 0.75).allowsHitTesting(false));
  });
}

View SectionTitle(const QString& text) {
  return Text(text.toUpper())
      .font(Fonts::text(11, W::bold))
      .tracking(0.6)
      .foreground(Color::secondary())
      .padding(EdgeInsets{8, 4, -8, 0});
}

View Hints(const QStringList& lines) {
  return Component([lines](Ctx& c) {
    auto showingAll = c.state<bool>(false);
    const bool folds = lines.size() >= 4;
    const qsizetype shown = !folds || showingAll.get() ? lines.size() : 2;
    Children stack;
    for (qsizetype i = 0; i < shown; ++i)
      stack.push_back(Text(lines[i])
                          .font(Fonts::text(12, W::regular))
                          .foreground(Color::secondary())
                          .fixedSize(false, true)
                          .id(int(i)));
    if (folds)
      stack.push_back(
          Button([showingAll] { withAnimation(Animation::easeInOut(0.2), [&] { showingAll.set(!showingAll.get()); }); },
                 Text(showingAll.get() ? QObject::tr("Fewer tips") : QObject::tr("More tips"))
                     .font(Fonts::text(12, W::semibold))
                     .foreground(Color::secondary())
                     .underline())
              .padding(kTop, 2));
    return VStack(HAlign::leading, 4, std::move(stack))
        .frame(Frame().maxWidth(infinity), Alignment::leading())
        .padding(EdgeInsets{2, 4, 0, 0});
  });
}

View withHairline(const View& row) {
  return row.overlay(
      Rectangle().fill(Color::secondary().opacity(0.22)).frame(std::nullopt, 1.0).allowsHitTesting(false),
      Alignment::top());
}

}  // namespace bk
