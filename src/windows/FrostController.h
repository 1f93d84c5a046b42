#pragma once
// Window frost (decoration 15): a frost pane over the front window, or over up to six
// windows, with frost in the corners and along the edges that melts in a soft hole
// around the pointer, and a fog that grows over the panes while the user is away,
// can be wiped with the pointer and clears at the next click, key or scroll.
// One controller for every screen, kept for the whole process.
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Signal.h"
#include "runtime/Decoration.h"
#include "runtime/WindowSlots.h"

namespace bk {

class AdventStore;
class Pacer;
class Timer;

class FrostController : public Decoration {
 public:
  struct Pane;

  explicit FrostController(AdventStore& store);
  ~FrostController();
  FrostController(const FrostController&) = delete;
  FrostController& operator=(const FrostController&) = delete;

  // Runs while the store shows it, stops otherwise.
  void refresh() override;
  // Starts the pacer and the click watch when idle; reads the windows on every call.
  void start();
  void stop();
  bool isRunning() const;
  void readWindows();

  const std::map<std::uint32_t, std::unique_ptr<Pane>>& panes() const { return panes_; }
  bool fogged() const { return fogged_; }

  // Pane operations. A pane moved along with its window keeps what it shows; a new
  // size or look lays it out and draws its frost again.
  void move(Pane& pane, const QRectF& rect);
  void layout(Pane& pane, const QRectF& rect);
  void meltUnderPointer();
  void melt(Pane& pane, std::optional<QPointF> at);
  // Fog operations.
  void fogOrClear();
  void fogOver(Pane& pane, bool slowly);
  void clearFog();
  // Draws the growing fog as it is now; false once every pane's fog has grown.
  bool grow();

 private:
  void step(Timer& timer);
  void wipe(Pane& pane, QPointF pointer);
  // Key presses are watched while the fog is up, to clear it.
  void watchKeys();
  bool pointerNear(QPointF p) const;

  AdventStore& store_;
  std::map<std::uint32_t, std::unique_ptr<Pane>> panes_;
  WindowSlots slots_;
  std::unique_ptr<Pacer> ticker_;
  std::shared_ptr<Timer> grower_;
  long ticks_ = 0;
  // What the last whole reading of the windows saw.
  bool fogged_ = false;
  Subscription clickWatcher_, keyDown_;
  std::shared_ptr<void> keyWatch_;
  // Where the pointer is, from the shared motion events while the frost runs.
  QPointF pointer_;
  double stirredAt_ = -1e9;  // the pointer's last motion near a pane
  Subscription pointerMoved_;
  std::shared_ptr<void> pointerWatch_;
  std::shared_ptr<FrostController*> alive_;
};

}  // namespace bk
