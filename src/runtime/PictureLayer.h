#pragma once
#include <QString>
#include <memory>

namespace bk {

class Layer;

// A layer showing the picture `name` (Art::picture) stretched over its bounds; one that
// draws nothing when the picture is missing.
std::shared_ptr<Layer> pictureLayer(const QString& name);

}  // namespace bk
