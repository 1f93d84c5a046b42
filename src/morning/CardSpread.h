#pragma once
// Compositions of the card faces: the open spread saved as the card's picture, the small
// preview of the user's card and the cover thumbnails that choose its design. The small
// ones scale whole pages down, so they always match the full-size card.
#include <functional>

#include "morning/CardInfo.h"
#include "platform/ui/View.h"

namespace bk {

inline constexpr ui::Size kSpreadSize{816, 600};
inline constexpr double kPreviewScale = 0.27, kDesignScale = 0.13;

// The open card (door open onto the room, message beside it) on the backdrop: 816 by 600.
ui::View CardSpread(const CardInfo& info);
// The cover and the open card side by side at 0.27, across the width offered, 136.08 high.
ui::View CardPreview(const CardInfo& info);
// One design's cover with the user's own lettering at 0.13, ringed when chosen (54.8 by 73.52).
ui::View CardDesignChoice(CardDesign design, const CardInfo& info, bool chosen, std::function<void()> pick);

}  // namespace bk
