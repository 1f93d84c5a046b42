#include "components/Swatches.h"

#include "components/ArtImage.h"

namespace bk {

using namespace ui;

double frostCorner(FrostAmount amount) {
  switch (amount) {
    case FrostAmount::light: return 18;
    case FrostAmount::medium: return 26;
    case FrostAmount::heavy: return 36;
  }
  return 18;
}

View FrostSwatch(FrostAmount amount) {
  const double s = frostCorner(amount);
  const View corner = ArtImage(QStringLiteral("frost_corner")).frame(s, s);
  return ZStack({
                    RoundedRectangle(8).fill(
                        Gradient::linear(Gradient::spread({Color(0.62, 0.71, 0.82), Color(0.45, 0.55, 0.70)}),
                                         UnitPoint::top(), UnitPoint::bottom())),
                    corner.frame(Frame().maxWidth(infinity).maxHeight(infinity), Alignment::topLeading()),
                    corner.rotationEffect(180).frame(Frame().maxWidth(infinity).maxHeight(infinity),
                                                     Alignment::bottomTrailing()),
                })
      .frame(46.0, 34.0)
      .clipShape(RoundedRectangle(8));
}

std::vector<Color> auroraGlow(AuroraColours colours) {
  std::vector<Color> glow;
  const auto sets = curtains(colours);
  for (const QColor& c : sets[1]) glow.emplace_back(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0);
  return glow;
}

View AuroraSwatch(AuroraColours colours) {
  const bool across = colours == AuroraColours::spectrum;
  const Gradient glow =
      Gradient::linear(Gradient::spread(auroraGlow(colours)), across ? UnitPoint::leading() : UnitPoint::bottom(),
                       across ? UnitPoint::trailing() : UnitPoint::top());
  const Gradient rise = Gradient::linear(Gradient::spread({Color::clear(), Color::white(), Color::white(0.4)}),
                                         UnitPoint::bottom(), UnitPoint::top());
  return ZStack({
                    RoundedRectangle(8).fill(Color(0.07, 0.10, 0.20)),
                    RoundedRectangle(8).fill(glow).opacity(0.75).mask(Fill(rise)),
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

View YarnSwatch(PhotoYarn yarn) {
  Children stripes;
  for (const QString& name : yarnNames(yarn)) stripes.push_back(Fill(YarnColors::color(name)));
  return HStack(VAlign::center, 0, std::move(stripes))
      .frame(40.0, 30.0)
      .clipShape(RoundedRectangle(8))
      .overlay(RoundedRectangle(8).strokeBorder(Color::black(0.1), 1).allowsHitTesting(false));
}

Color YarnColors::color(const QString& name) {
  if (name == QLatin1String("red")) return {0.70, 0.18, 0.17};
  if (name == QLatin1String("green")) return {0.18, 0.42, 0.30};
  return {0.95, 0.91, 0.83};
}

}  // namespace bk
