#pragma once
// The countdown calendar's settings page: a small picture of today's page, and what it
// counts to, in which words and at which size.
#include <QString>

#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// Today's page in miniature: the date on a red band, the figure and the phrase; read
// aloud as one sentence.
ui::View CountdownPreview(const QString& number, const QString& phrase);
ui::Children CountdownPage(AdventStore& store);

}  // namespace bk
