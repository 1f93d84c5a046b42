#pragma once
#include <QString>
#include <functional>

#include "platform/ui/View.h"
#include "store/PhotoItem.h"

namespace bk {

// One garland photo as a small print on a card of its yarn colour, a button that
// takes it down, and three buttons choosing its frame. Reads the store (`StoreKey`).
ui::View PhotoTile(ui::Binding<PhotoItem> photo, const QString& yarn);
// A dashed square with a plus and "Add".
ui::View AddPhotoTile(std::function<void()> action);
// The same square while picked photos are read: "Adding…" and how many are still to come.
ui::View AddingPhotosTile(int coming);

}  // namespace bk
