#include "components/PictureRow.h"

#include <cmath>

#include "components/ArtImage.h"
#include "components/Palette.h"
#include "runtime/Fonts.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

const Color nightBlue(0.133, 0.188, 0.302);
const Color bulbGlow(1, 0.86, 0.6, 0.8);

View bulb(BulbShape shape, const QString& word, double w, double h) { return ArtImage(art(shape, word)).frame(w, h); }

}  // namespace

View PictureRowItem(const QString& label, bool chosen, std::function<void()> action, const View& picture) {
  View ring = RoundedRectangle(11).strokeBorder(Brand::gold, 2).opacity(chosen ? 1 : 0);
  View cell = VStack(HAlign::center, 3,
                     {
                         picture.padding(3).overlay(ring),
                         Text(label)
                             .font(Fonts::text(11, chosen ? W::bold : W::regular))
                             .foreground(chosen ? Color::primary() : Color::secondary())
                             .lineLimit(1)
                             .minimumScaleFactor(0.8)
                             .frame(std::nullopt, 15.0),
                     })
                  .frame(Frame().maxWidth(infinity))
                  .contentShape(Rectangle());
  return Button(std::move(action), cell).accessibilityLabel(label).accessibilitySelected(chosen);
}

namespace detail {

View pictureRow(Children items) { return HStack(VAlign::top, 0, std::move(items)).padding(kVertical, 6); }

}  // namespace detail

View Tiled(const QString& name, double scale) {
  const QImage image = picture(name);
  if (image.isNull()) return Fill(Color::gray(0.5, 0.3));
  return Rectangle().fill(Paint::tiled(image, scale));
}

View PaperSwatch(BowStyle style) {
  auto tile = [](const char* name) { return Tiled(QString::fromLatin1(name), 0.15); };
  View content = style == BowStyle::mix
                     ? VStack(0, {HStack(0, {tile("paper_classic"), tile("paper_holly"), tile("paper_blue")}),
                                  HStack(0, {tile("paper_snowflake"), tile("paper_candy")})})
                     : Tiled(QStringLiteral("paper_") + rawText(style), 0.15);
  return content.frame(36.0, 36.0)
      .clipShape(RoundedRectangle(8))
      .overlay(RoundedRectangle(8).strokeBorder(Color::black(0.08), 1).allowsHitTesting(false));
}

QStringList lightSwatchBulbs(const QStringList& palette) {
  QStringList bulbs;
  for (int i = 0; i < 3 && !palette.isEmpty(); ++i) bulbs << palette[i % palette.size()];
  return bulbs;
}

View LightSwatch(const QStringList& palette, BulbShape shape) {
  Children bulbs;
  const QStringList words = lightSwatchBulbs(palette);
  for (int i = 0; i < words.size(); ++i) bulbs.push_back(bulb(shape, words[i], 8, 14).shadow(bulbGlow, 3).id(i));
  return HStack(VAlign::center, 3, std::move(bulbs)).frame(44.0, 32.0).background(RoundedRectangle(8).fill(nightBlue));
}

QStringList bulbPalette(LightColours colours) {
  switch (colours) {
    case LightColours::colourful: return {"red", "green", "blue"};
    case LightColours::warmWhite: return {"white", "white", "white"};
    case LightColours::gold: return {"gold", "gold", "gold"};
  }
  return {"red", "green", "blue"};
}

double bulbScaleStep(double value) { return std::round(value * 100) / 100; }

View BulbSizeControl(Binding<double> scale, BulbShape shape, LightColours colours) {
  const QStringList palette = bulbPalette(colours);
  const double s = scale.get(), k = 1.4 * s;
  Children preview;
  for (int i = 0; i < palette.size(); ++i)
    preview.push_back(bulb(shape, palette[i], 9 * k, 15.75 * k).shadow(bulbGlow, 3).id(i));
  Binding<double> stepped{scale.get, [scale](double v) { scale.set(bulbScaleStep(v)); }};
  return VStack(HAlign::center, 3,
                {
                    HStack(VAlign::center, 8 * s, std::move(preview))
                        .frame(Frame().maxWidth(infinity).minHeight(32).maxHeight(32))
                        .background(RoundedRectangle(8).fill(nightBlue))
                        .padding(3),
                    HStack(VAlign::center, 8,
                           {
                               bulb(shape, palette[0], 7.2, 12.6),
                               Slider(stepped, 0.7, 1.25)
                                   .controlSize(ControlSize::mini)
                                   .tint(Palette::pine)
                                   .accessibilityLabel("Bulb size"),
                               bulb(shape, palette[0], 12.15, 21.2625),
                           })
                        .frame(std::nullopt, 22.0)
                        .padding(kHorizontal, 3),
                })
      .padding(kVertical, 6);
}

View ShineSwatch(const std::vector<double>& pattern) {
  return Component([pattern](Ctx& c) {
    Children dots;
    for (int i = 0; i < int(pattern.size()); ++i)
      dots.push_back(Circle().fill(Brand::gold.opacity(pattern[i])).frame(6.0, 6.0).id(i));
    return HStack(VAlign::center, 4, std::move(dots))
        .frame(44.0, 32.0)
        .background(RoundedRectangle(8).fill(Palette::tile(c.dark())));
  });
}

}  // namespace bk
