#pragma once
// The mistletoe's settings page: up or down, its size, hearts, love-note reminders,
// whether it hangs in front of windows, and a button that asks for a love note now.
#include "platform/ui/View.h"

namespace bk {

class AdventStore;

ui::Children MistletoePage(AdventStore& store, ui::Color cardColor);

}  // namespace bk
