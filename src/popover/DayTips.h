#pragma once
#include <QStringList>
#include <functional>

#include "platform/ui/View.h"
#include "store/Day.h"

namespace bk::popover {

// How-to hints of each decoration's page, by decoration id.
namespace DayTips {
// The lines of a decoration, in order; empty when it has none (the tree lights, 12).
const QStringList& all(Day::Id day);
}  // namespace DayTips

// The "How it works" card of a decoration page; "Got it" runs `close`.
ui::View DayTipsCard(const QStringList& tips, std::function<void()> close);

}  // namespace bk::popover
