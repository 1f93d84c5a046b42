#pragma once
// The card maker behind door 25: the makers' card or the user's own, its cover, photos
// and words, a preview, the Christmas-morning show played with it, and its picture and
// video saved in Downloads.
#include "morning/CardInfo.h"
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The page as one view; reads the store (`StoreKey`) and `Environment::openDay`. The
// preview's card shows the desktop tree's picture from `tree`.
ui::View MorningPage(CardInfo::TreePicture tree = {});

namespace morning {
// The signature's placeholder: the household of the last name, else the user's name, else "The Smiths".
QString coverHint(const AdventStore& store);
// A binding that stores at most the first `limit` characters the user sees of what is
// written, so typing and pasting past the limit leave the text as it was.
ui::Binding<QString> limited(ui::Binding<QString> text, int limit);
// The play button's three steps: door 25 back, which card, one more show asked for.
void playCard(AdventStore& store, bool ours);
}  // namespace morning

}  // namespace bk
