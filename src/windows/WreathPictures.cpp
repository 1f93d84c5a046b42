/*
 * Turns a wreath's bow colour or trim into the name of its picture.
 */
#include "windows/WreathPictures.h"

namespace bk::WreathPictures {

QString bow(BowColor colour) { return "wreath_bow_" + rawText(colour); }

QString trim(WreathTrim trim) {
  switch (trim) {
    case WreathTrim::berries: return QStringLiteral("wreath_berries");
    case WreathTrim::goldLeaf: return QStringLiteral("wreath_goldleaf");
    case WreathTrim::ribbon: return QStringLiteral("wreath_ribbon");
    case WreathTrim::pinecones: return QStringLiteral("wreath_pinecones");
  }
  // Reached only by a value outside the cases above; the name is then null.
  return {};
}

}  // namespace bk::WreathPictures
