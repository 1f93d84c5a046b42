#include "components/ArtImage.h"

namespace bk {

using namespace ui;

View ArtImage(const QString& name) {
  // The picture source keeps the cache; looking up here is cheap after the first time.
  if (picture(name).isNull()) return Fill(Color::gray(0.5, 0.3));
  // It takes the space offered and centres the fitted picture in it.
  return Image(name).resizable().scaledToFit().frame(Frame().maxWidth(infinity).maxHeight(infinity));
}

}  // namespace bk
