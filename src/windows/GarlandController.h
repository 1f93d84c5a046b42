#pragma once
// The window garland (decoration 11): a swag of greenery with twinkling lights over the
// top edge of the front window, or of up to six windows, with a bow and a swinging end
// at each top corner and a dusting while snow settles on windows. It follows the
// windows, fades while they glide, and keeps its three panels right above its window.
// One controller for every screen, kept for the whole process.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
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

class GarlandController : public Decoration {
 public:
  struct Swag;

  // The lights' twinkle: each bulb eases from full to a quarter and back over 2.2 s, shown
  // in steps of this length on every swag at once.
  static constexpr double kTwinkleStep = 0.2;
  // The fast pace: a swinging end's tip moves several points a step at 30 steps a second.
  static constexpr double kSwingFrame = 1.0 / 60;

  explicit GarlandController(AdventStore& store);
  ~GarlandController();
  GarlandController(const GarlandController&) = delete;
  GarlandController& operator=(const GarlandController&) = delete;

  // Runs while the store shows it, stops otherwise.
  void refresh() override;
  // Starts the pacer and reads the windows at once; nothing while already running.
  void start();
  void stop();
  bool isRunning() const;
  void readWindows();

  // The look key: a change rebuilds every swag at the next reading.
  std::string lookNow() const;
  double unit() const;
  QSizeF endSize() const;
  QSizeF bowSize() const;

  const std::map<std::uint32_t, std::unique_ptr<Swag>>& swags() const { return swags_; }

 private:
  void step(Timer& timer);
  void build(Swag& swag);
  void layout(Swag& swag, const QRectF& rect);
  void dust(Swag& swag, double dt);
  void swing(Swag& swag, double dt, QPointF pointer, double push, bool buttonDown);
  void takeDown(Swag& swag);
  void clearSnow();
  // Moves the twinkle on a step once one is due, and sets every shown bulb to it.
  void twinkle(double now);
  bool pointerNear(QPointF p) const;

  AdventStore& store_;
  std::map<std::uint32_t, std::unique_ptr<Swag>> swags_;
  WindowSlots slots_;
  std::unique_ptr<Pacer> ticker_;
  // The twinkle's step, and when the next one is due (media time).
  long twinkleStep_ = 0;
  double twinkleAt_ = 0;
  long frameCount_ = 0;
  double steppedAt_ = 0;  // media time of the last step
  // What the last whole reading of the windows saw.
  std::optional<QPointF> lastPointer_;
  double watchCloselyUntil_ = 0;
  bool mouseIsDown_ = false;
  Subscription clearSnow_;
  // Where the pointer is, from the shared motion events while the garland runs.
  QPointF pointer_;
  Subscription pointerMoved_;
  std::shared_ptr<void> pointerWatch_;
  std::shared_ptr<GarlandController*> alive_;
};

}  // namespace bk
