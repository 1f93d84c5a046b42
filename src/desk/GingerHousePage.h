#pragma once
// The gingerbread house's settings page: its size, roof and door, and its trimmings
// with the name on the cookie plaque.
#include "platform/ui/View.h"

namespace bk {

class AdventStore;
enum class HouseRoof;

// One roof choice as a small picture wearing the chosen door.
ui::View roofThumb(AdventStore& store, HouseRoof roof);
ui::Children GingerHousePage(AdventStore& store);

}  // namespace bk
