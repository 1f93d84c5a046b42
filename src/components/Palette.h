#pragma once
#include "platform/ui/Color.h"

namespace bk {

// The named colours of the popover's pages. Most come in pairs, the first for the dark
// scheme and the second for the light one: nightBody/snowBody, nightCard/white,
// nightTile/dayTile, nightLine/snowLine, nightChosen/ink, pine/ink.
struct Palette {
  static constexpr ui::Color nightBody{0.075, 0.11, 0.18};
  static constexpr ui::Color snowBody{0.984, 0.973, 0.949};
  static constexpr ui::Color nightCard{0.106, 0.153, 0.243};
  static constexpr ui::Color nightTile{0.094, 0.137, 0.224};
  static constexpr ui::Color dayTile{0.957, 0.937, 0.898};
  static constexpr ui::Color nightLine{0.173, 0.227, 0.337};
  static constexpr ui::Color snowLine{0.894, 0.863, 0.796};
  static constexpr ui::Color nightChosen{0.169, 0.22, 0.329};
  static constexpr ui::Color nightChosenLine{0.231, 0.29, 0.416};
  static constexpr ui::Color ink{0.118, 0.141, 0.2};
  static constexpr ui::Color pine{0.18, 0.408, 0.306};
  static constexpr ui::Color cream{1, 0.992, 0.965};
  static constexpr ui::Color berry{0.698, 0.251, 0.22};
  static constexpr ui::Color berryDark{0.561, 0.165, 0.141};
  static constexpr ui::Color gold{0.808, 0.627, 0.275};

  // The pair members by scheme, as most views pick them.
  static constexpr ui::Color body(bool dark) { return dark ? nightBody : snowBody; }
  static constexpr ui::Color card(bool dark) { return dark ? nightCard : ui::Color::white(); }
  static constexpr ui::Color tile(bool dark) { return dark ? nightTile : dayTile; }
  static constexpr ui::Color line(bool dark) { return dark ? nightLine : snowLine; }
};

// The calendar's fixed door and accent colours.
struct Brand {
  static constexpr ui::Color red{0.698, 0.251, 0.22};
  static constexpr ui::Color redOnDark{0.878, 0.478, 0.439};
  static constexpr ui::Color green{0.18, 0.408, 0.306};
  static constexpr ui::Color gold{0.808, 0.627, 0.275};
  static constexpr ui::Color warm{0.965, 0.839, 0.549};

  // Paint and number colours of the ordinary doors, by door number modulo 3.
  static ui::Color closed(int door, bool dark);
  static ui::Color number(int door, bool dark);
};

}  // namespace bk
