#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <optional>

namespace bk {

// The turn a layer's picture (its raster or its contents) was last drawn at (see
// Layer::keepsTurns), and the turns of it kept at steps of its angle. A swing back and forth
// passes the same angles again and again: a turn is made once and laid on whole pixels after
// that.
class KeptTurn {
 public:
  // A kept turn to lay on whole pixels: `image` (null where the turn paints nothing) at `at`.
  struct Laid {
    const QImage* image;
    QPoint at;
  };
  // The part `part` of the picture `source` of the layer `serial` (pictures told apart by
  // `key`) laid by `m` (its pixels to the device, a turn of it scaled along its own axes), from
  // a kept turn; none where it is to be turned exactly.
  std::optional<Laid> lay(std::uint64_t serial, const QImage& source, const QRect& part, std::uint64_t key,
                          const QTransform& m);

 private:
  // The kept step shown for `angle` of the picture `key`, whose finest step is `fine`; none
  // where it is turned exactly.
  std::optional<long> step(std::uint64_t key, double angle, double fine);

  std::uint64_t key_ = 0;  // the picture's key when last drawn, with the part and scale drawn
  double angle_ = 0;
  double rest_ = 0;  // the angle it was first drawn at
  std::optional<long> step_;
};

}  // namespace bk
