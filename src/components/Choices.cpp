/*
 * Draws rows of choices that know nothing of the option type: the templates in the header split
 * the options into parallel lists, and a press hands back an index that they turn into a value for
 * the binding. Which cell looks chosen is decided by the caller's list, not kept here. The note
 * about the tree is separate and acts on the store from the environment.
 */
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

using W = Fonts::TextWeight;

namespace {

ui::View caption(const QString& text, bool chosen) {
  return ui::Text(text)
      .font(Fonts::text(11, chosen ? W::semibold : W::regular))
      .foreground(chosen ? ui::Color::primary() : ui::Color::secondary());
}

}  // namespace

namespace detail {

// The three lists must have the same length: the loop runs over captions and indexes the others
// with no bounds check.
ui::View swatchRow(const std::vector<QString>& captions, const std::vector<std::optional<ui::Color>>& colors,
                   const std::vector<bool>& chosen, std::function<void(int)> pick) {
  ui::Children cells;
  for (int i = 0; i < int(captions.size()); ++i) {
    ui::View dot =
        colors[i]
            ? ui::View(ui::Circle().fill(*colors[i]))
            : ui::ZStack({ui::Circle().fill(ui::Color::clear()),
                          ui::Symbol("slash.circle").font(ui::Font::system(20)).foreground(ui::Color::secondary())});
    // Padding comes between the two overlays, so the ring is drawn on a larger circle than the
    // dot: 22 plus 3 on both sides makes 28, leaving a gap between dot and ring. The ring is
    // present at zero opacity when not chosen, so picking a colour does not shift the layout.
    dot = dot.frame(22.0, 22.0)
              .overlay(ui::Circle().stroke(ui::Color::primary().opacity(0.15), 1))
              .padding(3)
              .overlay(ui::Circle().stroke(Brand::gold, 2).opacity(chosen[i] ? 1 : 0));
    // The unlimited width lets the cells share the row, and the content shape makes the blank
    // space around dot and caption clickable.
    ui::View label = ui::VStack(ui::HAlign::center, 4, {dot, caption(captions[i], chosen[i])})
                         .frame(ui::Frame().maxWidth(ui::infinity))
                         .padding(ui::kHorizontal, 2)
                         .contentShape(ui::Rectangle());
    // The index is captured by value, so a press reports its own cell and not where the loop
    // ended.
    cells.push_back(ui::Button([pick, i] { pick(i); }, label)
                        .accessibilityLabel(captions[i])
                        .accessibilitySelected(chosen[i])
                        .id(i));
  }
  return ui::HStack(ui::VAlign::center, 0, std::move(cells));
}

// Follows the same rule as the swatches: pictures and chosen need an entry for each caption.
ui::View pictureChoiceRow(const std::vector<QString>& captions, const std::vector<QString>& pictures,
                          const std::vector<bool>& chosen, std::function<void(int)> pick) {
  ui::Children cells;
  for (int i = 0; i < int(captions.size()); ++i) {
    // The height of 40 is set before the padding of 6, so the gold frame is 52 high whatever the
    // picture's shape. A missing picture shows ArtImage's gray fill and can still be picked.
    ui::View picture = ArtImage(pictures[i])
                           .frame(std::nullopt, 40.0)
                           .frame(ui::Frame().maxWidth(ui::infinity))
                           .padding(6)
                           .overlay(ui::RoundedRectangle(10).stroke(Brand::gold, 2).opacity(chosen[i] ? 1 : 0));
    ui::View label =
        ui::VStack(ui::HAlign::center, 4, {picture, caption(captions[i], chosen[i])}).contentShape(ui::Rectangle());
    cells.push_back(ui::Button([pick, i] { pick(i); }, label)
                        .accessibilityLabel(captions[i])
                        .accessibilitySelected(chosen[i])
                        .id(i));
  }
  return ui::HStack(ui::VAlign::center, 6, std::move(cells));
}

}  // namespace detail

ui::View TreeNeeded(ui::Color cardColor, Day::Id day, const QString& message) {
  return ui::Component([=](ui::Ctx& c) {
    // The button keeps this bare pointer, so the store has to outlive the view.
    AdventStore* store = storeOf(c);
    return Card(cardColor, {ui::HStack(ui::VAlign::center, 10,
                                       {
                                           ui::Text(message)
                                               .font(Fonts::text(13, W::regular))
                                               .foreground(ui::Color::secondary())
                                               .fixedSize(false, true)
                                               .frame(ui::Frame().maxWidth(ui::infinity), ui::Alignment::leading()),
                                           ui::Rectangle().fill(ui::Color::clear()).frame(4.0, 0.0),
                                           ui::Button(QObject::tr("Show the tree"),
                                                      [store, day] {
                                                        // Without a store in the environment the card still
                                                        // shows, and a press does nothing.
                                                        if (store) store->bringBack({Day::tree, day});
                                                      })
                                               .buttonStyle(OutlineButtonStyle()),
                                       })});
  });
}

ui::Color swatch(BowColor color) {
  switch (color) {
    case BowColor::red: return {0.69, 0.12, 0.15};
    case BowColor::gold: return {0.83, 0.6, 0.18};
    case BowColor::green: return {0.12, 0.4, 0.27};
    case BowColor::silver: return {0.72, 0.75, 0.8};
    case BowColor::blue: return {0.13, 0.28, 0.6};
  }
  // Reached just by a value outside the cases above, which then gets the same colour as red. With
  // no default case, a compiler can warn when BowColor gains a value that is not handled here.
  return {0.69, 0.12, 0.15};
}

}  // namespace bk
