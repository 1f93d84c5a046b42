#pragma once
// Inside a component: the view, drawn again every second from its appearing to its
// disappearing (a running timer's card).
#include "platform/ui/View.h"

namespace bk {

ui::View everySecond(ui::Ctx& c, ui::View view);

}  // namespace bk
