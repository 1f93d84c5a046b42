#pragma once
#include <QImage>
#include <QRect>
#include <array>

namespace bk {

// The boxes of a picture's pixels over each alpha level: where a fade of the picture by
// some amount changes pixels, and where it changes none.
class AlphaBoxes {
 public:
  explicit AlphaBoxes(const QImage& picture);
  // The box, in the picture's pixels, of those whose alpha is over `alpha` (0 ... 1).
  QRect over(double alpha) const;

 private:
  std::array<QRect, 256> over_;  // by alpha level: the box of the pixels over it
};

}  // namespace bk
