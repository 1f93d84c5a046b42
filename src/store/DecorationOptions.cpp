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
  return QString::fromLatin1(order[((i % 3) + 3) % 3]);
}

}  // namespace bk
