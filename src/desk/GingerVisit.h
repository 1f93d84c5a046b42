#pragma once
// The gingerbread house's visits as fixed key-frame tracks in a 400 by 400 unit design
// space (x from the left, y from the top, times in milliseconds): the family's walks,
// the candy-cane errand and the door's swings.
#include <vector>

#include "platform/layers/MediaTimingFunction.h"
#include "platform/layers/Transform3D.h"

namespace bk::GingerVisit {

enum class Ease { linear, easeIn, easeOut, easeInOut, swing, tug, settle, open };
MediaTimingFunction timing(Ease ease);

// One key frame of a figure: its bottom centre, its clockwise lean in degrees, its
// opacity and scale, and the timing of the segment that follows.
struct Step {
  double t, x, y, tilt, opacity, scale;
  Ease ease;
};

// One key frame of the door: its turn about the hinge in degrees.
struct DoorStep {
  double t, angle;
  Ease ease;
};

using Track = std::vector<Step>;
using DoorTrack = std::vector<DoorStep>;

// A door that rattles, swings open, holds `between`, and swings shut at `closingAt`.
DoorTrack door(double closingAt, double length, const DoorTrack& between);

const DoorTrack& familyDoor();
const DoorTrack& caneDoor();
const Track& dad();
const Track& mom();
const Track& baby();
const Track& caneDad();
const Track& caneMom();
const Track& cane();
const Track& caneAway();

// The figure at a key frame, k points per unit, for a layer at position (0, 0) whose
// anchor is its bottom centre.
Transform3D pose(const Step& step, double k);

}  // namespace bk::GingerVisit
