#pragma once
// A decoration panel the user drags about the desktop. Display 0's piece keeps its place:
// it is written once, when a drag that moved it ends (never while the pointer moves), and
// a copy on a further display never writes; the runtime mirrors display 0's place onto
// the copies. The corner form is "<key>OriginX" and "<key>OriginY", the bottom-left corner
// (y up); pieces with another stored form hand in how it is written.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Panel.h"
#include "platform/Screens.h"
#include "platform/Signal.h"

namespace bk {

class Defaults;
class DecorationPanel;

class MovablePiece {
 public:
  using Save = std::function<void(const QRectF& frame)>;
  enum class OffScreen { clamp, drop };

  // The corner form under `key`.
  MovablePiece(DecorationPanel& panel, int displayIndex, Defaults& defaults, std::string key);
  // Another stored form, written by `save`.
  MovablePiece(DecorationPanel& panel, int displayIndex, Save save);
  ~MovablePiece();
  MovablePiece(const MovablePiece&) = delete;
  MovablePiece& operator=(const MovablePiece&) = delete;

  // The panel of a piece standing on a display's desktop: it takes the mouse, its
  // animations freeze while it is hidden, and display 0's is brought onto the desktop's
  // display when the displays change; a copy on a further display ignores the mouse and
  // stands where display 0's panel of the same `mirrorKey` stands.
  static std::shared_ptr<DecorationPanel> makePanel(QSizeF size, int level, int displayIndex, std::string mirrorKey);

  // The frames of the pieces showing on a display, for what looks for a free spot there.
  static std::vector<QRectF> shownOn(int displayIndex);

  // The saved corner of the piece at `size`. One on no present screen is brought onto the
  // visible frame of the piece's display as `onScreen` does (`clamp`) or not used (`drop`). None when nothing
  // is saved.
  std::optional<QPointF> savedCorner(QSizeF size, OffScreen offScreen = OffScreen::clamp) const;
  // A corner of the piece at `size`, brought to the bottom right of the visible frame of
  // the piece's display when it lies on no present screen.
  QPointF onScreen(QPointF corner, QSizeF size) const;
  // The corner moved as little as keeps the piece at `size` within `visible` (at its
  // bottom-left corner when larger).
  static QPointF keptWithin(const QRectF& visible, QPointF corner, QSizeF size);
  // Where the piece at `size` stands: its corner now, once placed; the first time, its saved
  // corner or, with none, its default corner.
  QPointF place(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault);
  // The panel laid at `size` where the piece stands (place); its frame.
  QRectF stand(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault);
  bool isPlaced() const { return placed_; }
  // The piece's default corner at `size`: `byDefault` of its display's visible frame, raised
  // over a bottom Dock that reserves no space and moved clear of the pieces already showing
  // on the display. Worked out once and kept, so a piece shown later never moves it; when
  // the Dock changes, a piece still standing at its default moves to the new one.
  QPointF defaultCorner(QSizeF size, const std::function<QPointF(const QRectF& visible)>& byDefault) const;

  // A press that may become a drag, at a global point.
  void press(QPointF pointer);
  bool isPressed() const { return press_.has_value(); }
  QPointF pressedAt() const { return press_ ? press_->pointer : QPointF(); }
  // The corner the pointer has taken the piece to: its corner at the press plus the travel.
  QPointF dragged(QPointF pointer) const;
  // Moves the panel while the pointer drags it; nothing is written.
  void moveTo(QPointF corner);
  // The press ends. A drag that moved the piece is written, once, unless `keepsPlace`
  // says no; says whether it moved.
  bool release();
  // Writes the piece's place now: display 0 only, and only a changed corner.
  void save();
  // The plain drag by the left button: a press picks the piece up, it follows the pointer
  // (only along x when `sideways`), and the release puts it down.
  void follow(const Panel::MouseEvent& e, bool sideways = false);

  // Whether a drag's place is kept (the snowman standing on the Dock keeps none); always
  // when unset.
  std::function<bool()> keepsPlace;

 private:
  struct Press {
    QPointF pointer;
    QPointF corner;
  };
  DecorationPanel& panel_;
  int displayIndex_;
  Defaults* defaults_ = nullptr;
  std::string key_;
  Save save_;
  QPointF clearOfOthers(QPointF corner, QSizeF size, const Screen& screen, const std::optional<QRectF>& dockZone) const;
  void dockChanged() const;

  std::optional<Press> press_;
  bool placed_ = false;
  struct Default {
    QPointF corner;
    QSizeF size;
    std::function<QPointF(const QRectF& visible)> byDefault;
  };
  mutable std::optional<Default> default_;  // worked out once: a cache
  mutable Subscription dockWatch_;
};

}  // namespace bk
