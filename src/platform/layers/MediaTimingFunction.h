#pragma once

namespace bk {

// A cubic Bézier from (0, 0) to (1, 1) through two control points, mapping the
// fraction of time gone to the fraction of change done.
class MediaTimingFunction {
 public:
  enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
  MediaTimingFunction() = default;  // linear
  explicit MediaTimingFunction(Name name);
  MediaTimingFunction(double c1x, double c1y, double c2x, double c2y) : x1_(c1x), y1_(c1y), x2_(c2x), y2_(c2y) {}

  static MediaTimingFunction linear() { return MediaTimingFunction(Name::Linear); }
  static MediaTimingFunction easeIn() { return MediaTimingFunction(Name::EaseIn); }
  static MediaTimingFunction easeOut() { return MediaTimingFunction(Name::EaseOut); }
  static MediaTimingFunction easeInEaseOut() { return MediaTimingFunction(Name::EaseInEaseOut); }
  static MediaTimingFunction defaultTiming() { return MediaTimingFunction(Name::Default); }

  double evaluate(double t) const;
  bool isLinear() const { return x1_ == y1_ && x2_ == y2_; }
  bool operator==(const MediaTimingFunction&) const = default;

 private:
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
};

}  // namespace bk
