/*
 * Builds two timelines of fixed key frames, one 6000 ms long for the family's walk and one 14000
 * ms long for the errand with the candy cane. The door and the figures have separate tracks that
 * meet only through their times, so moving a key in one can put it out of step with the others.
 * The errand's dad and mom reuse the opening keys of the family tracks and go their own way
 * afterwards. Two helpers turn a key frame into something a layer can use: one gives the timing
 * curve, the other the transform.
 */
#include "desk/GingerVisit.h"

#include <cmath>

namespace bk::GingerVisit {
namespace {
using E = Ease;

constexpr double kRadiansPerDegree = M_PI / 180;

// Key frames a track shares with another, followed by its own.
Track joined(const Track& first, std::size_t count, std::initializer_list<Step> rest) {
  // `count` must not exceed the size of `first`, or the copy runs past its end. The steps in
  // `rest` have to start later than the last one kept, since nothing here sorts by time.
  Track t(first.begin(), first.begin() + long(count));
  t.insert(t.end(), rest);
  return t;
}

}  // namespace

// The four custom curves keep both control heights between 0 and 1, so none overshoots its target.
// A bounce therefore needs key frames of its own, like the door's small turn to -2.5 after it
// shuts.
MediaTimingFunction timing(Ease ease) {
  switch (ease) {
    case E::linear: return MediaTimingFunction::linear();
    case E::easeIn: return MediaTimingFunction::easeIn();
    case E::easeOut: return MediaTimingFunction::easeOut();
    case E::easeInOut: return MediaTimingFunction::easeInEaseOut();
    case E::swing: return MediaTimingFunction(0.45, 0, 0.55, 1);
    case E::tug: return MediaTimingFunction(0.3, 0, 0.2, 1);
    case E::settle: return MediaTimingFunction(0.45, 0, 0.3, 1);
    case E::open: return MediaTimingFunction(0.22, 1, 0.36, 1);
  }
  // Reached only by a value outside the enum. With no default case above, a compiler can still
  // warn when a new ease is left out.
  return MediaTimingFunction::linear();
}

// The caller keeps the times in order: `between` lies after 840 and before `closingAt`, and
// `closingAt` + 880 is no later than `length`. For the family that is 5100 + 880 = 5980, within
// 6000.
DoorTrack door(double closingAt, double length, const DoorTrack& between) {
  // Two rattles of 5 degrees, then the door opens from 320 to 840 ms. It stays at -112 until the
  // next key that differs.
  DoorTrack t{{0, 0, E::easeInOut},    {80, -5, E::easeInOut}, {160, 0, E::easeInOut},
              {240, -5, E::easeInOut}, {320, 0, E::open},      {840, -112, E::easeInOut}};
  // These steps must leave the door at -112 again, because the closing below starts from that
  // angle.
  t.insert(t.end(), between.begin(), between.end());
  const double c = closingAt;
  // Repeating the open angle at `closingAt` holds the door still until then; without this key it
  // would drift shut from the previous one.
  t.insert(t.end(), {{c, -112, E::settle},
                     {c + 640, 0, E::easeOut},
                     {c + 760, -2.5, E::easeInOut},
                     {c + 880, 0, E::easeInOut},
                     {length, 0, E::linear}});
  return t;
}

const DoorTrack& familyDoor() {
  static const DoorTrack t = door(5100, 6000, {});
  return t;
}

const DoorTrack& caneDoor() {
  // The extra steps shut the door at 8720, after dad has faded out at 7750, and open it again from
  // 9350 to 9870 for mom, who fades in from 9700 to 9950.
  static const DoorTrack t = door(12850, 14000,
                                  {{8080, -112, E::settle},
                                   {8720, 0, E::easeOut},
                                   {8840, -2.5, E::easeInOut},
                                   {8960, 0, E::easeInOut},
                                   {9350, 0, E::open},
                                   {9870, -112, E::easeInOut}});
  return t;
}

const Track& dad() {
  // Two keys with the same pose make a pause, as from 1500 to 2300. Dad is out first and in last:
  // he has faded by 5320, while the door is already closing from 5100.
  static const Track t{
      {0, 200.5, 308, 0, 0, 0.9, E::linear},      {600, 200.5, 308, 0, 0, 0.9, E::easeOut},
      {800, 200.5, 308, 0, 1, 0.9, E::easeInOut}, {1150, 180, 318, -3, 1, 0.96, E::easeInOut},
      {1500, 156, 334, 0, 1, 1, E::swing},        {2300, 156, 334, 0, 1, 1, E::swing},
      {2600, 156, 332, -8, 1, 1, E::swing},       {2900, 156, 334, 7, 1, 1, E::swing},
      {3200, 156, 332, -6, 1, 1, E::swing},       {3500, 156, 334, 3, 1, 1, E::swing},
      {3800, 156, 334, 0, 1, 1, E::linear},       {4400, 156, 334, 0, 1, 1, E::easeInOut},
      {4750, 180, 318, 3, 1, 0.96, E::easeInOut}, {5000, 200.5, 308, 0, 1, 0.9, E::easeInOut},
      {5320, 200.5, 304, 0, 0, 0.84, E::linear},  {6000, 200.5, 308, 0, 0, 0.9, E::linear},
  };
  return t;
}

const Track& mom() {
  static const Track t{
      {0, 200.5, 308, 0, 0, 0.9, E::linear},       {1000, 200.5, 308, 0, 0, 0.9, E::easeOut},
      {1200, 200.5, 308, 0, 1, 0.9, E::easeInOut}, {1550, 222, 318, 3, 1, 0.96, E::easeInOut},
      {1900, 245, 334, 0, 1, 1, E::swing},         {2450, 245, 334, 0, 1, 1, E::swing},
      {2750, 245, 332, 8, 1, 1, E::swing},         {3050, 245, 334, -7, 1, 1, E::swing},
      {3350, 245, 332, 5, 1, 1, E::swing},         {3650, 245, 334, -2, 1, 1, E::swing},
      {3900, 245, 334, 0, 1, 1, E::linear},        {4200, 245, 334, 0, 1, 1, E::easeInOut},
      {4550, 222, 318, -3, 1, 0.96, E::easeInOut}, {4800, 200.5, 308, 0, 1, 0.9, E::easeInOut},
      {5120, 200.5, 304, 0, 0, 0.84, E::linear},   {6000, 200.5, 308, 0, 0, 0.9, E::linear},
  };
  return t;
}

const Track& baby() {
  // A smaller y is higher up, so going from 331 to 323 and back is a hop of 8 units. The baby
  // comes out last and is the first gone, at 4800.
  static const Track t{
      {0, 200.5, 308, 0, 0, 0.9, E::linear},     {1450, 200.5, 308, 0, 0, 0.9, E::easeOut},
      {1620, 200.5, 308, 0, 1, 0.9, E::easeOut}, {1780, 201, 305, -4, 1, 0.95, E::easeIn},
      {1940, 201, 318, 0, 1, 0.97, E::easeOut},  {2080, 201, 316, 4, 1, 1, E::easeIn},
      {2220, 201, 331, 0, 1, 1, E::swing},       {2500, 201, 331, 0, 1, 1, E::easeOut},
      {2680, 201, 323, -6, 1, 1, E::easeIn},     {2860, 201, 331, 0, 1, 1, E::easeOut},
      {3040, 201, 323, 6, 1, 1, E::easeIn},      {3220, 201, 331, 0, 1, 1, E::easeOut},
      {3400, 201, 326, 0, 1, 1, E::easeIn},      {3560, 201, 331, 0, 1, 1, E::linear},
      {4000, 201, 331, 0, 1, 1, E::easeOut},     {4160, 201, 320, -4, 1, 1, E::easeIn},
      {4320, 201, 324, 0, 1, 0.97, E::easeOut},  {4500, 200.5, 308, 0, 1, 0.9, E::easeInOut},
      {4800, 200.5, 304, 0, 0, 0.84, E::linear}, {6000, 200.5, 308, 0, 0, 0.9, E::linear},
  };
  return t;
}

const Track& caneDad() {
  // The first 11 steps run up to dad's key at 3800, where he stands upright at 156, 334. Adding or
  // removing a step among those in dad() shifts this cut, so the count must change with it.
  static const Track t = joined(dad(), 11,
                                {{4000, 156, 334, 0, 1, 1, E::easeInOut},
                                 {4250, 130, 332, -3, 1, 1, E::easeInOut},
                                 {4500, 104, 333, 0, 1, 1, E::easeInOut},
                                 {4680, 100, 334, -12, 1, 1, E::easeInOut},
                                 {4900, 104, 333, 2, 1, 1, E::easeInOut},
                                 {5200, 128, 331, -3, 1, 1, E::easeInOut},
                                 {5500, 154, 326, 3, 1, 0.98, E::easeInOut},
                                 {5800, 180, 317, -3, 1, 0.95, E::easeInOut},
                                 {6080, 200.5, 308, 0, 1, 0.9, E::easeInOut},
                                 {6450, 200.5, 307, 0, 1, 0.89, E::tug},
                                 {6600, 201.5, 306, 5, 1, 0.87, E::easeOut},
                                 {6720, 201, 306, 2, 1, 0.87, E::easeInOut},
                                 {6950, 201, 306, 2, 1, 0.87, E::tug},
                                 {7100, 202, 305, 6, 1, 0.85, E::easeOut},
                                 {7250, 201, 305, 0, 1, 0.84, E::easeInOut},
                                 {7750, 200.5, 303, 0, 0, 0.8, E::linear},
                                 {14000, 200.5, 303, 0, 0, 0.8, E::linear}});
  return t;
}

const Track& caneMom() {
  // Fifteen steps keep all of mom's walk but its last key, which would set her scale back to 0.9.
  // She stays hidden at 0.84 from 5120 until she comes out again at 9700.
  static const Track t = joined(mom(), 15,
                                {{9700, 200.5, 304, 0, 0, 0.84, E::easeOut},
                                 {9950, 200.5, 308, 0, 1, 0.9, E::easeInOut},
                                 {10300, 182, 318, -3, 1, 0.96, E::easeInOut},
                                 {10650, 140, 330, 3, 1, 1, E::easeInOut},
                                 {10950, 106, 333, 0, 1, 1, E::easeInOut},
                                 {11100, 102, 334, -10, 1, 1, E::easeInOut},
                                 {11300, 106, 333, 0, 1, 1, E::swing},
                                 {11500, 106, 333, -7, 1, 1, E::swing},
                                 {11700, 106, 333, 7, 1, 1, E::swing},
                                 {11900, 106, 333, 0, 1, 1, E::easeInOut},
                                 {12200, 144, 330, 3, 1, 1, E::easeInOut},
                                 {12500, 182, 317, -3, 1, 0.95, E::easeInOut},
                                 {12750, 200.5, 308, 0, 1, 0.9, E::easeInOut},
                                 {13070, 200.5, 304, 0, 0, 0.84, E::linear},
                                 {14000, 200.5, 304, 0, 0, 0.84, E::linear}});
  return t;
}

const Track& cane() {
  // The cane keeps time with whoever carries it: it leaves its place at 4680 as dad leans to it,
  // and its pulls at 6450 and 6950 start with his. Mom's return brings it back to 74.2, 332.2 at
  // 11250, where it rocks by 5 and -2 degrees before standing still. The first and last poses are
  // equal, so the errand ends where it began.
  static const Track t{
      {0, 74.2, 332.2, 0, 1, 1, E::linear},         {4680, 74.2, 332.2, 0, 1, 1, E::easeOut},
      {4900, 90, 330, -10, 1, 1, E::easeInOut},     {5200, 114, 331, -12, 1, 1, E::easeInOut},
      {5500, 136, 324, 30, 1, 1, E::easeInOut},     {5800, 148, 302, 78, 1, 1, E::easeInOut},
      {6080, 154, 300, 80, 1, 1, E::easeInOut},     {6450, 168, 300, 80, 1, 1, E::tug},
      {6720, 172, 300, 79, 1, 1, E::easeInOut},     {6950, 188, 300, 80, 1, 1, E::tug},
      {7400, 232, 300, 80, 1, 1, E::easeInOut},     {7700, 240, 300, 80, 1, 1, E::linear},
      {9740, 245, 296, 80, 1, 1, E::easeOut},       {9950, 205, 296, 80, 1, 1, E::easeInOut},
      {10300, 142, 302, 80, 1, 1, E::easeInOut},    {10500, 136, 318, 30, 1, 1, E::easeInOut},
      {10650, 158, 330, -8, 1, 1, E::easeInOut},    {10950, 122, 331, -10, 1, 1, E::easeInOut},
      {11100, 90, 331, -14, 1, 1, E::easeInOut},    {11250, 74.2, 332.2, 5, 1, 1, E::easeInOut},
      {11370, 74.2, 332.2, -2, 1, 1, E::easeInOut}, {11500, 74.2, 332.2, 0, 1, 1, E::linear},
      {14000, 74.2, 332.2, 0, 1, 1, E::linear},
  };
  return t;
}

const Track& caneAway() {
  // Two equal keys hold opacity 0 for the errand's full length, at the spot where the cane's own
  // track starts and ends.
  static const Track t{{0, 74.2, 332.2, 0, 0, 1, E::linear}, {14000, 74.2, 332.2, 0, 0, 1, E::linear}};
  return t;
}

// Matrix products depend on their order, so scale, turn and move must stay in this sequence.
// Subtracting y from 400 flips the design's downward axis: at k = 0.5 a step at 156, 334 lands at
// 78, 33. Opacity is not part of the result and has to be applied separately.
Transform3D pose(const Step& step, double k) {
  // Clockwise in the design's own terms is a negative turn in y-up layer space.
  return Transform3D::scale(step.scale, step.scale, 1) *
         Transform3D::rotation(-step.tilt * kRadiansPerDegree, 0, 0, 1) *
         Transform3D::translation(step.x * k, (400 - step.y) * k, 0);
}

}  // namespace bk::GingerVisit
