/*
 * Draws small fixed-size previews of decoration choices. Each view takes its size or colours from
 * a helper that maps the option to plain data, so a new option value is added in the helper first.
 * The returns after the switches only serve values outside the enum.
 */
#include "components/Swatches.h"

#include "components/ArtImage.h"

namespace bk {

// Two corners of 18 stay apart in the 46 by 34 swatch; at 26 their squares overlap, and at 36 they
// are taller than the swatch and get clipped.
double frostCorner(FrostAmount amount) {
  switch (amount) {
    case FrostAmount::light: return 18;
    case FrostAmount::medium: return 26;
    case FrostAmount::heavy: return 36;
  }
  return 18;
}

ui::View FrostSwatch(FrostAmount amount) {
  const double s = frostCorner(amount);
  // One picture serves both corners: the second copy is turned by 180 degrees.
  const ui::View corner = ArtImage(QStringLiteral("frost_corner")).frame(s, s);
  return ui::ZStack(
             {
                 ui::RoundedRectangle(8).fill(ui::Gradient::linear(
                     ui::Gradient::spread({ui::Color(0.62, 0.71, 0.82), ui::Color(0.45, 0.55, 0.70)}),
                     ui::UnitPoint::top(), ui::UnitPoint::bottom())),
                 corner.frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity), ui::Alignment::topLeading()),
                 corner.rotationEffect(180).frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity),
                                                  ui::Alignment::bottomTrailing()),
             })
      .frame(46.0, 34.0)
      .clipShape(ui::RoundedRectangle(8));
}

std::vector<ui::Color> auroraGlow(AuroraColours colours) {
  std::vector<ui::Color> glow;
  // Kept in a local so that the curtain read by the loop stays alive until it ends.
  const auto sets = curtains(colours);
  // Channels go from 0–255 to 0–1, so 51 becomes 0.2; alpha is not carried over.
  for (const QColor& c : sets[1]) glow.emplace_back(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0);
  return glow;
}

// The spectrum runs from left to right, the other palettes from bottom to top.
ui::View AuroraSwatch(AuroraColours colours) {
  const bool across = colours == AuroraColours::spectrum;
  const ui::Gradient glow = ui::Gradient::linear(ui::Gradient::spread(auroraGlow(colours)),
                                                 across ? ui::UnitPoint::leading() : ui::UnitPoint::bottom(),
                                                 across ? ui::UnitPoint::trailing() : ui::UnitPoint::top());
  // Used as a mask: the glow starts from nothing at the bottom, reaches its full 0.75 and ends at
  // 0.75 × 0.4 = 0.3 at the top.
  const ui::Gradient rise =
      ui::Gradient::linear(ui::Gradient::spread({ui::Color::clear(), ui::Color::white(), ui::Color::white(0.4)}),
                           ui::UnitPoint::bottom(), ui::UnitPoint::top());
  return ui::ZStack({
                        ui::RoundedRectangle(8).fill(ui::Color(0.07, 0.10, 0.20)),
                        ui::RoundedRectangle(8).fill(glow).opacity(0.75).mask(ui::Fill(rise)),
                    })
      .frame(46.0, 34.0);
}

QStringList yarnNames(PhotoYarn yarn) {
  switch (yarn) {
    case PhotoYarn::mix: return {"red", "cream", "green"};
    case PhotoYarn::red: return {"red"};
    case PhotoYarn::green: return {"green"};
    case PhotoYarn::cream: return {"cream"};
  }
  return {"cream"};
}

// The stripes share the 40 points with no gap, so three names give about 13.3 each and a single
// name fills the swatch.
ui::View YarnSwatch(PhotoYarn yarn) {
  ui::Children stripes;
  for (const QString& name : yarnNames(yarn)) stripes.push_back(Fill(YarnColors::color(name)));
  return ui::HStack(ui::VAlign::center, 0, std::move(stripes))
      .frame(40.0, 30.0)
      .clipShape(ui::RoundedRectangle(8))
      .overlay(ui::RoundedRectangle(8).strokeBorder(ui::Color::black(0.1), 1).allowsHitTesting(false));
}

// "cream" has no test of its own, so a new name needs a line here or it draws as cream.
ui::Color YarnColors::color(const QString& name) {
  if (name == QLatin1String("red")) return {0.70, 0.18, 0.17};
  if (name == QLatin1String("green")) return {0.18, 0.42, 0.30};
  return {0.95, 0.91, 0.83};
}

}  // namespace bk
