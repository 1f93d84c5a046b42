#pragma once
// The names of the in-process notifications (platform/Notifications), each spelt once.

namespace bk {

inline constexpr const char* kClearSnow = "BrambleknotClearSnow";
inline constexpr const char* kDropBlanket = "BrambleknotDropBlanket";  // drops a blanket at once
inline constexpr const char* kOpenCardMaker = "BrambleknotOpenCardMaker";
inline constexpr const char* kPopoverShown = "BrambleknotPopoverShown";
inline constexpr const char* kShowCardMaker = "BrambleknotShowCardMaker";
inline constexpr const char* kStockingsPageShown = "BrambleknotStockingsPageShown";
inline constexpr const char* kTakeDownWreath = "BrambleknotTakeDownWreath";
inline constexpr const char* kWreathsMoved = "BrambleknotWreathsMoved";

}  // namespace bk
