/*
 * Builds the picture choices and small previews for papers, lights and shine patterns.
 * PictureRowItem wraps a given picture in a button with a label and a ring, and pictureRow sets
 * such cells side by side. The swatches are plain pictures that could fill those cells: they take
 * a style, palette or pattern and know nothing of being chosen. LightSwatch and BulbSizeControl
 * draw their bulbs through one helper, on the same night blue in both colour schemes.
 */
#include "components/PictureRow.h"

#include <cmath>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using W = Fonts::TextWeight;

namespace {

const ui::Color nightBlue(0.133, 0.188, 0.302);
const ui::Color bulbGlow(1, 0.86, 0.6, 0.8);

ui::View bulb(BulbShape shape, const QString& word, double w, double h) {
  return ArtImage(art(shape, word)).frame(w, h);
}

}  // namespace

ui::View PictureRowItem(const QString& label, bool chosen, std::function<void()> action, const ui::View& picture) {
  // The ring stays in place and just turns transparent when the cell is not chosen, so choosing
  // changes no structure or size.
  ui::View ring = ui::RoundedRectangle(11).strokeBorder(Brand::gold, 2).opacity(chosen ? 1 : 0);
  ui::View cell = ui::VStack(ui::HAlign::center, 3,
                             {
                                 picture.padding(3).overlay(ring),
                                 ui::Text(label)
                                     .font(Fonts::text(11, chosen ? W::bold : W::regular))
                                     .foreground(chosen ? ui::Color::primary() : ui::Color::secondary())
                                     .lineLimit(1)
                                     .minimumScaleFactor(0.8)
                                     .frame(std::nullopt, 15.0),
                             })
                      .frame(ui::Frame().maxWidth(ui::infinity))
                      .contentShape(ui::Rectangle());
  return ui::Button(std::move(action), cell).accessibilityLabel(label).accessibilitySelected(chosen);
}

namespace detail {

ui::View pictureRow(ui::Children items) {
  // The spacing is 0 because PictureRowItem cells stretch to the width they are offered and so
  // divide the row among themselves.
  return HStack(ui::VAlign::top, 0, std::move(items)).padding(ui::kVertical, 6);
}

}  // namespace detail

ui::View Tiled(const QString& name, double scale) {
  const QImage image = ui::picture(name);
  // A missing picture shows as a translucent grey field, so the swatch keeps its size and stays
  // visible.
  if (image.isNull()) return ui::Fill(ui::Color::gray(0.5, 0.3));
  return ui::Rectangle().fill(ui::Paint::tiled(image, scale));
}

// The mix has no paper of its own and shows five papers in two rows, three above two. Other styles
// are looked up as "paper_" plus their raw text, so that text must match the picture's name.
ui::View PaperSwatch(BowStyle style) {
  auto tile = [](const char* name) { return Tiled(QString::fromLatin1(name), 0.15); };
  ui::View content =
      style == BowStyle::mix
          ? ui::VStack(0, {ui::HStack(0, {tile("paper_classic"), tile("paper_holly"), tile("paper_blue")}),
                           ui::HStack(0, {tile("paper_snowflake"), tile("paper_candy")})})
          : Tiled(QStringLiteral("paper_") + rawText(style), 0.15);
  return content.frame(36.0, 36.0)
      .clipShape(ui::RoundedRectangle(8))
      .overlay(ui::RoundedRectangle(8).strokeBorder(ui::Color::black(0.08), 1).allowsHitTesting(false));
}

QStringList lightSwatchBulbs(const QStringList& palette) {
  QStringList bulbs;
  // Repeats a short palette and cuts a long one: two words a, b give a, b, a, and five give the
  // first three. The empty test also keeps the modulo from dividing by zero, and the swatch is
  // then a bare night field.
  for (int i = 0; i < 3 && !palette.isEmpty(); ++i) bulbs << palette[i % palette.size()];
  return bulbs;
}

ui::View LightSwatch(const QStringList& palette, BulbShape shape) {
  ui::Children bulbs;
  const QStringList words = lightSwatchBulbs(palette);
  for (int i = 0; i < words.size(); ++i) bulbs.push_back(bulb(shape, words[i], 8, 14).shadow(bulbGlow, 3).id(i));
  return ui::HStack(ui::VAlign::center, 3, std::move(bulbs))
      .frame(44.0, 32.0)
      .background(ui::RoundedRectangle(8).fill(nightBlue));
}

QStringList bulbPalette(LightColours colours) {
  switch (colours) {
    case LightColours::colourful: return {"red", "green", "blue"};
    case LightColours::warmWhite: return {"white", "white", "white"};
    case LightColours::gold: return {"gold", "gold", "gold"};
  }
  // Reached for a value outside the enumerators, which then shows as colourful. The result thus
  // has three words in every case, and BulbSizeControl relies on that when it takes the first one.
  return {"red", "green", "blue"};
}

// Rounds to hundredths: 0.8333 becomes 83.33, then 83, then 0.83.
double bulbScaleStep(double value) { return std::round(value * 100) / 100; }

ui::View BulbSizeControl(ui::Binding<double> scale, BulbShape shape, LightColours colours) {
  const QStringList palette = bulbPalette(colours);
  // The preview is drawn 1.4 times larger than the base bulb of 9 by 15.75. At the slider's top
  // value of 1.25 a bulb is about 27.6 high, which still fits the fixed 32-point strip, so the
  // control does not change height while dragging.
  const double s = scale.get(), k = 1.4 * s;
  ui::Children preview;
  for (int i = 0; i < palette.size(); ++i)
    preview.push_back(bulb(shape, palette[i], 9 * k, 15.75 * k).shadow(bulbGlow, 3).id(i));
  // Reads pass straight through and writes are rounded, so the slider stores whole hundredths.
  ui::Binding<double> stepped{scale.get, [scale](double v) { scale.set(bulbScaleStep(v)); }};
  return ui::VStack(ui::HAlign::center, 3,
                    {
                        ui::HStack(ui::VAlign::center, 8 * s, std::move(preview))
                            .frame(ui::Frame().maxWidth(ui::infinity).minHeight(32).maxHeight(32))
                            .background(ui::RoundedRectangle(8).fill(nightBlue))
                            .padding(3),
                        HStack(ui::VAlign::center, 8,
                               {
                                   bulb(shape, palette[0], 7.2, 12.6),
                                   ui::Slider(stepped, 0.7, 1.25)
                                       .controlSize(ui::ControlSize::mini)
                                       .tint(Palette::pine)
                                       .accessibilityLabel("Bulb size"),
                                   bulb(shape, palette[0], 12.15, 21.2625),
                               })
                            .frame(std::nullopt, 22.0)
                            .padding(ui::kHorizontal, 3),
                    })
      .padding(ui::kVertical, 6);
}

// Each value becomes the opacity of one gold dot, in order: 1 is a full dot and 0 leaves an empty
// place. An empty pattern gives a bare tile.
ui::View ShineSwatch(const std::vector<double>& pattern) {
  return ui::Component([pattern](ui::Ctx& c) {
    ui::Children dots;
    for (int i = 0; i < int(pattern.size()); ++i)
      dots.push_back(ui::Circle().fill(Brand::gold.opacity(pattern[i])).frame(6.0, 6.0).id(i));
    return ui::HStack(ui::VAlign::center, 4, std::move(dots))
        .frame(44.0, 32.0)
        .background(ui::RoundedRectangle(8).fill(Palette::tile(c.dark())));
  });
}

}  // namespace bk
