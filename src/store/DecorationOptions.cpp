/*
 * Turns saved option values into picture names, frame colours and curtain palettes. The art names
 * are a fixed prefix plus the option's raw text, so renaming an option value also changes which
 * picture is asked for. Nothing is kept between calls apart from constant tables.
 */
#include "store/DecorationOptions.h"

namespace bk {
namespace {
QString raw(auto option) { return rawText(option); }
}  // namespace

QString art(SnowmanScarf scarf) { return "snowman_scarf_" + raw(scarf); }
QString art(SnowmanHat hat) { return "snowman_hat_" + raw(hat); }

QString nameAt(PhotoYarn yarn, int i) {
  if (yarn != PhotoYarn::mix) return raw(yarn);
  static const char* const order[] = {"red", "cream", "green"};
  // The double remainder keeps the index within 0 to 2 for negative positions too: -1 gives -1,
  // then 2, so green.
  return QString::fromLatin1(order[((i % 3) + 3) % 3]);
}

std::array<std::vector<QColor>, 3> curtains(AuroraColours colours) {
  auto c = [](int r, int g, int b) { return QColor(r, g, b); };
  switch (colours) {
    case AuroraColours::green:
      return {{{c(90, 255, 190), c(150, 90, 255)},
               {c(80, 255, 150), c(120, 110, 255)},
               {c(120, 255, 170), c(60, 220, 220)}}};
    case AuroraColours::violet:
      return {{{c(120, 200, 255), c(190, 90, 255)},
               {c(110, 255, 200), c(170, 90, 255)},
               {c(150, 170, 255), c(230, 110, 240)}}};
    case AuroraColours::rose:
      return {{{c(255, 150, 200), c(150, 90, 255)},
               {c(120, 255, 170), c(255, 110, 170)},
               {c(255, 190, 160), c(240, 100, 200)}}};
    case AuroraColours::spectrum: break;
  }
  const std::vector<QColor> cycle{c(255, 95, 130), c(255, 170, 80),  c(250, 235, 110), c(90, 255, 150),
                                  c(70, 220, 240), c(110, 130, 255), c(190, 100, 255), c(255, 95, 130)};
  // A rotation of the cycle that again ends on its own first colour.
  auto turned = [&cycle](size_t k) {
    const size_t n = cycle.size();
    std::vector<QColor> out;
    // The eighth colour repeats the first, so the wrap is over 7 to skip the repeat: turned(4)
    // takes indexes 4, 5, 6, 0, 1, 2, 3 and then 4 again.
    for (size_t i = 0; i < n; ++i) out.push_back(cycle[(i + k) % (n - 1)]);
    return out;
  };
  return {turned(4), turned(0), turned(2)};
}

}  // namespace bk
