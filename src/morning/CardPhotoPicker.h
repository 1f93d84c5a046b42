#pragma once
// The photos of the user's own card, chosen from the photo garland's: every garland photo
// in a strip, clicked on or off the card, numbered in the order of the clicks.
#include <QStringList>

#include "platform/ui/View.h"
#include "store/StoreIO.h"

namespace bk {

class AdventStore;

// How many photos a card carries.
inline constexpr int kCardPhotoLimit = 4;

// Puts `photo` on the card at the end or takes it off (the rest moving up); a fifth photo
// is refused. The choice starts from the photos now on the card, so the first click takes
// over the default choice and photos gone from the garland drop out.
void toggleCardPhoto(AdventStore& store, const PhotoItem& photo);

// The strip of garland photos with their card numbers, and the hint under it. Reads the store (`StoreKey`).
ui::View CardPhotoPicker();
// "None yet." and the way to the photo garland's page, for a garland without photos.
// Opens the page through `Environment::openDay`.
ui::View CardNoPhotos();

}  // namespace bk
