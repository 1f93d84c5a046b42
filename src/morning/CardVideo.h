#pragma once
// The card's video: on a warm paper backdrop the closed card fades in and grows a little,
// its cover swings open like a book, then the little door on the inside page opens, and
// the open card rests: 255 frames of 1080 by 1350 at 30 a second, H.264 in MP4, silent,
// saved in Downloads beside the picture.
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "morning/CardInfo.h"
#include "platform/ui/View.h"

namespace bk {

// The video's backdrop, 1080 by 1350 points: warm paper with the makers' line at the foot.
ui::View CardVideoBackdrop();

class CardVideo {
 public:
  static constexpr int kWidth = 1080, kHeight = 1350, kFramesPerSecond = 30, kFrames = 255;

  // The six pictures every frame is made of, drawn once: the faces at scale 2 and the
  // backdrop at scale 1 (device pixel ratio 1: sizes in pixels).
  struct Faces {
    QImage cover, insideLeft, doorFront, doorBack, messagePage, backdrop;
  };
  // Draws the faces on the main thread; none when one of them could not be drawn.
  static std::optional<Faces> faces(const CardInfo& info);
  // The frame at `seconds` (opaque, 1080 by 1350). Thread-safe: it only reads `faces`.
  static QImage frame(double seconds, const Faces& faces);

  // Saves the card's video in a new file in Downloads (named as the picture is, with
  // "mp4"); when `reveal`, shows it in the file manager once written. `done` runs exactly
  // once on the main thread: at once with false when the faces could not be drawn or no
  // file could be made, else when the file is finished or has failed (a failed file is
  // removed and a line logged).
  static void save(const CardInfo& info, bool reveal, std::function<void(bool ok)> done = {});
};

}  // namespace bk
