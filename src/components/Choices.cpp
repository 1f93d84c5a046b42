#include "components/Choices.h"

#include <QObject>

#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "runtime/Fonts.h"
#include "store/AdventStore.h"
#include "store/Day.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

View caption(const QString& text, bool chosen) {
  return Text(text)
      .font(Fonts::text(11, chosen ? W::semibold : W::regular))
      .foreground(chosen ? Color::primary() : Color::secondary());
}

}  // namespace

namespace detail {

View swatchRow(const std::vector<QString>& captions, const std::vector<std::optional<Color>>& colors,
               const std::vector<bool>& chosen, std::function<void(int)> pick) {
  Children cells;
  for (int i = 0; i < int(captions.size()); ++i) {
    View dot = colors[i] ? View(Circle().fill(*colors[i]))
                         : ZStack({Circle().fill(Color::clear()),
                                   Symbol("slash.circle").font(Font::system(20)).foreground(Color::secondary())});
    dot = dot.frame(22.0, 22.0)
              .overlay(Circle().stroke(Color::primary().opacity(0.15), 1))
              .padding(3)
              .overlay(Circle().stroke(Brand::gold, 2).opacity(chosen[i] ? 1 : 0));
    View label = VStack(HAlign::center, 4, {dot, caption(captions[i], chosen[i])})
                     .frame(Frame().maxWidth(infinity))
                     .padding(kHorizontal, 2)
                     .contentShape(Rectangle());
    cells.push_back(
        Button([pick, i] { pick(i); }, label).accessibilityLabel(captions[i]).accessibilitySelected(chosen[i]).id(i));
  }
  return HStack(VAlign::center, 0, std::move(cells));
}

View pictureChoiceRow(const std::vector<QString>& captions, const std::vector<QString>& pictures,
                      const std::vector<bool>& chosen, std::function<void(int)> pick) {
  Children cells;
  for (int i = 0; i < int(captions.size()); ++i) {
    View picture = ArtImage(pictures[i])
                       .frame(std::nullopt, 40.0)
                       .frame(Frame().maxWidth(infinity))
                       .padding(6)
                       .overlay(RoundedRectangle(10).stroke(Brand::gold, 2).opacity(chosen[i] ? 1 : 0));
    View label = VStack(HAlign::center, 4, {picture, caption(captions[i], chosen[i])}).contentShape(Rectangle());
    cells.push_back(
        Button([pick, i] { pick(i); }, label).accessibilityLabel(captions[i]).accessibilitySelected(chosen[i]).id(i));
  }
  return HStack(VAlign::center, 6, std::move(cells));
}

}  // namespace detail

View TreeNeeded(Color cardColor, Day::Id day, const QString& message) {
  return Component([=](Ctx& c) {
    AdventStore* store = storeOf(c);
    return Card(cardColor, {HStack(VAlign::center, 10,
                                   {
                                       Text(message)
                                           .font(Fonts::text(13, W::regular))
                                           .foreground(Color::secondary())
                                           .fixedSize(false, true)
                                           .frame(Frame().maxWidth(infinity), Alignment::leading()),
                                       Rectangle().fill(Color::clear()).frame(4.0, 0.0),
                                       Button(QObject::tr("Show the tree"),
                                              [store, day] {
                                                if (store) store->bringBack({Day::tree, day});
                                              })
                                           .buttonStyle(OutlineButtonStyle()),
                                   })});
  });
}

Color swatch(BowColor color) {
  switch (color) {
    case BowColor::red: return {0.69, 0.12, 0.15};
    case BowColor::gold: return {0.83, 0.6, 0.18};
    case BowColor::green: return {0.12, 0.4, 0.27};
    case BowColor::silver: return {0.72, 0.75, 0.8};
    case BowColor::blue: return {0.13, 0.28, 0.6};
  }
  return {0.69, 0.12, 0.15};
}

}  // namespace bk
