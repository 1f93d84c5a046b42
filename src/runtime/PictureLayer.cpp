/*
 * Looks a picture up by name and hands back a new layer for it, left without contents when the
 * lookup fails.
 */
#include "runtime/PictureLayer.h"

#include "platform/layers/Layer.h"
#include "runtime/Art.h"

namespace bk {

std::shared_ptr<Layer> pictureLayer(const QString& name) {
  auto layer = Layer::make();
  if (const auto art = Art::picture(name)) layer->setContents(*art);
  layer->setContentsGravity(ContentsGravity::Resize);
  return layer;
}

}  // namespace bk
