#pragma once
#include "platform/layers/KeptTurn.h"
#include "platform/layers/KeyedBitmap.h"
#include "platform/layers/Layer.h"
#include "platform/layers/StillBitmap.h"

namespace bk {

// The bitmaps a layer keeps between frames, made empty at first need.
struct Layer::Cache {
  KeyedBitmap shadow;   // coloured, blurred; its area offset with the shadow
  KeyedBitmap raster;   // the layer rasterized
  KeyedBitmap content;  // text and other drawn content
  KeptTurn turn;        // of its raster or its contents, where it keeps turns
  StillBitmap still;    // its still subtree on its host

  long long bytes() const {
    return still.image().sizeInBytes() + raster.image().sizeInBytes() + shadow.image().sizeInBytes() +
           content.image().sizeInBytes();
  }
};

}  // namespace bk
