#pragma once
#include <QStringList>

namespace bk {

// The modal open dialog in which the user picks photos for the garland; the files in its
// order, empty when cancelled.
QStringList runPhotoDialog();

}  // namespace bk
