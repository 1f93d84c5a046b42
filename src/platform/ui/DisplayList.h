#pragma once
// What a page would paint, as a list of fingerprinted drawing calls with their
// bounds, recorded without touching a pixel. Two lists of the same page tell
// where its pixels can differ, so a frame repaints only there, and a frame whose
// list did not change paints nothing.
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <vector>

namespace bk::ui {

struct DisplayItem {
  std::uint64_t hash = 0;  // everything that decides the item's pixels, place included
  QRectF bounds;           // in points of the root, antialiasing included
  // Where it paints wholly opaque, whatever lay there before (root points; empty: nowhere
  // known): nothing drawn before it shows there.
  QRectF cover;
  bool operator==(const DisplayItem& o) const { return hash == o.hash && bounds == o.bounds; }
};

class DisplayList {
 public:
  std::vector<DisplayItem> items;

  // The rectangles (points) outside which `after` paints exactly what `before`
  // painted: every item that is not in both lists in the same order.
  static std::vector<QRectF> changes(const DisplayList& before, const DisplayList& after);
  // A few rectangles that cover `rects`, merged while merging wastes little.
  static std::vector<QRectF> simplify(std::vector<QRectF> rects, int most = 8);
};

// A painter that records into a display list. Group effects that draw their
// content as one picture (blur, shadow, mask, colour changes) bracket what they
// draw with beginGroup/endGroup: the items inside carry the effect, grow by its
// reach, and endGroup returns a fingerprint of the content in the group's own
// coordinates (unchanged while the content is, wherever the group is drawn).
class Recorder {
 public:
  Recorder();
  ~Recorder();
  QPainter& painter();
  void beginGroup(std::uint64_t effect, double reach);
  std::uint64_t endGroup();
  DisplayList finish();

  // Copying a still view's items from the last recording instead of drawing it again.
  // Everything the items' fingerprints depend on besides the view itself: the painter's
  // transform, opacity, clip, tools and hints, and the open groups.
  std::uint64_t state();
  // The open groups' fingerprints so far, innermost last.
  std::vector<std::uint64_t> groupFingerprints() const;
  std::size_t itemCount() const;
  const DisplayItem& item(std::size_t i) const;
  // Appends `items` as if drawn, the open groups then standing at `groupsAfter`.
  void replay(const DisplayItem* first, const DisplayItem* last, const std::vector<std::uint64_t>& groupsAfter);

 private:
  class Device;
  std::unique_ptr<Device> device_;
  std::unique_ptr<QPainter> painter_;
};

// Hash helpers shared by the nodes that fingerprint their effects.
std::uint64_t hashMix(std::uint64_t a, std::uint64_t b);
std::uint64_t hashDouble(std::uint64_t seed, double v);
std::uint64_t hashPath(std::uint64_t seed, const QPainterPath& path);

}  // namespace bk::ui
