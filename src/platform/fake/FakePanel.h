#pragma once
#include <QPainter>
#include <vector>

#include "platform/Panel.h"

namespace bk::fake {

// A panel without a window: keeps what it is told, with one shared front-to-back order
// of every live fake panel and the foreign window numbers ordered against.
//
//   FakePanel::install();                       // Panel::create makes FakePanels
//   auto p = Panel::create(rect, true, 3);
//   FakePanel::of(*p).frontToBack();            // window numbers, front first
class FakePanel final : public Panel {
 public:
  FakePanel(const QRectF& frame, bool clickThrough, int level);
  ~FakePanel() override;

  static void install();
  static FakePanel& of(Panel& p) { return static_cast<FakePanel&>(p); }
  // Window numbers of every visible fake panel, front first, by level then ordering.
  static std::vector<std::uint32_t> frontToBack();

  QRectF frame() const override { return frame_; }
  void setFrame(const QRectF& frame) override;
  int level() const override { return level_; }
  void setLevel(int level) override;
  bool ignoresMouseEvents() const override { return ignores_; }
  void setIgnoresMouseEvents(bool ignore) override { ignores_ = ignore; }
  bool isVisible() const override { return visible_; }
  void orderFront() override;
  void orderOut() override;
  void order(Ordering mode, std::uint32_t relativeTo) override;
  std::uint32_t windowNumber() const override { return number_; }
  void setPainter(Painter painter) override { painter_ = std::move(painter); }
  void setNeedsDisplay() override { ++displays; }
  void setNeedsDisplay(const QRect&) override { ++displays; }
  double backingScale() const override { return scale; }
  // With `presents` set, puts areas of the backing on a display of its own (`shown`), where
  // they show once sent.
  bool present(const QImage& backing, const std::vector<QRect>& devicePixels, bool send = true) override;
  void sendPresented() override;

  // Test hooks.
  QImage render() const;  // what the painter draws, at the backing scale
  double scale = 1;       // the backing scale it reports
  int frameCalls = 0;     // setFrame calls that changed the frame
  int orderCalls = 0;     // orderFront and order(above/below) calls
  int displays = 0;
  bool presents = false;
  QImage shown;                      // what the display shows of the panel, at the backing scale
  static inline int sends = 0;       // writes of what any fake panel put
  std::vector<double> shownAlphas;   // every alpha applied
  std::uint32_t orderedAgainst = 0;  // last relativeTo of order(above/below)
  Ordering lastOrdering = Ordering::out;

 protected:
  void applyAlpha(double alpha) override { shownAlphas.push_back(alpha); }

 private:
  static void sendAll();

  QRectF frame_;
  int level_;
  bool ignores_;
  bool visible_ = false;
  std::uint32_t number_;
  std::uint64_t rank_ = 0;  // ordering within a level: higher is in front
  Painter painter_;
  std::vector<std::pair<QRect, QImage>> unsent_;  // areas put, not sent yet
};

}  // namespace bk::fake
