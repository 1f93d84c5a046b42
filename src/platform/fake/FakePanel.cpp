/*
 * An in-memory panel that records calls and simulates stacking and pixel output without native
 * windows. Every live panel is in one shared list, which ordering, stacking queries and sends all
 * walk. Pixels take two steps: present() queues copies on the panel, then sendAll() paints the
 * queues of all panels into their `shown` images.
 */
#include "platform/fake/FakePanel.h"

#include <algorithm>

namespace bk::fake {

namespace {
std::vector<FakePanel*>& live() {
  static std::vector<FakePanel*> v;
  return v;
}
std::uint32_t nextNumber = 0x7a00001;
std::uint64_t nextRank = 1;
}  // namespace

FakePanel::FakePanel(const QRectF& frame, bool clickThrough, int level)
    : frame_(frame), level_(level), ignores_(clickThrough), number_(nextNumber++) {
  live().push_back(this);
}

FakePanel::~FakePanel() { std::erase(live(), this); }

void FakePanel::install() {
  Panel::setFactory(
      [](const QRectF& f, bool click, int level) { return std::make_unique<FakePanel>(f, click, level); });
}

std::vector<std::uint32_t> FakePanel::frontToBack() {
  std::vector<FakePanel*> v;
  for (FakePanel* p : live())
    if (p->visible_) v.push_back(p);
  // Level decides first; rank, where higher is nearer the front, only breaks ties within a level.
  std::sort(v.begin(), v.end(), [](FakePanel* a, FakePanel* b) {
    return a->level_ != b->level_ ? a->level_ > b->level_ : a->rank_ > b->rank_;
  });
  std::vector<std::uint32_t> out;
  for (FakePanel* p : v) out.push_back(p->number_);
  return out;
}

void FakePanel::setFrame(const QRectF& frame) {
  if (frame == frame_) return;
  frame_ = frame;
  ++frameCalls;
}

void FakePanel::setLevel(int level) { level_ = level; }

void FakePanel::orderFront() {
  visible_ = true;
  rank_ = nextRank++;
  ++orderCalls;
  lastOrdering = Ordering::above;
  orderedAgainst = 0;
}

void FakePanel::orderOut() { visible_ = false; }

void FakePanel::order(Ordering mode, std::uint32_t relativeTo) {
  if (mode == Ordering::out) {
    orderOut();
    return;
  }
  visible_ = true;
  ++orderCalls;
  lastOrdering = mode;
  orderedAgainst = relativeTo;
  auto other = std::find_if(live().begin(), live().end(), [&](FakePanel* p) { return p->number_ == relativeTo; });
  if (other == live().end()) {
    // With no such panel, above goes to the front of its level with a fresh rank, and below takes
    // 0, under the ranks handed out from 1.
    rank_ = mode == Ordering::above ? nextRank++ : 0;
    return;
  }
  // Just above or below the other: shift ranks so nothing else sits between.
  const std::uint64_t r = (*other)->rank_;
  // With the other at rank 5 and a third at 6, above moves the third to 7 and takes 6; below moves
  // them to 6 and 7 and takes 5.
  for (FakePanel* p : live()) {
    if (p == this) continue;
    if (mode == Ordering::above && p->rank_ > r) p->rank_ += 1;
    if (mode == Ordering::below && p->rank_ >= r) p->rank_ += 1;
  }
  rank_ = mode == Ordering::above ? r + 1 : r;
  // The shift can raise the highest rank by one, so the counter moves past it to keep the next
  // orderFront() in front.
  nextRank += 2;
}

bool FakePanel::present(const QImage& backing, const std::vector<QRect>& devicePixels, bool send) {
  if (!presents) return false;
  for (const QRect& r : devicePixels) {
    // A deep copy, so drawing into the backing before the send does not alter what was queued.
    QImage pixels = backing.copy(r);
    pixels.setDevicePixelRatio(1);  // put pixel for pixel, whatever the backing's scale
    unsent_.emplace_back(r, std::move(pixels));
  }
  if (send) sendPresented();
  return true;
}

void FakePanel::sendPresented() {
  // sendNow() is given the function to run and decides whether the send happens here at once.
  if (sendNow(&sendAll)) sendAll();
}

// One connection for every panel: whatever any of them put goes out.
void FakePanel::sendAll() {
  ++sends;
  for (FakePanel* p : live()) {
    if (p->unsent_.empty()) continue;
    // A changed frame size or scale starts a new transparent image, dropping the pixels sent
    // before.
    if (p->shown.size() != (p->frame_.size() * p->scale).toSize()) {
      p->shown = QImage((p->frame_.size() * p->scale).toSize(), QImage::Format_ARGB32_Premultiplied);
      p->shown.fill(Qt::transparent);
    }
    QPainter g(&p->shown);
    // Replaces the old pixels, alpha included, where the default mode would blend see-through ones
    // over them.
    g.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto& [r, pixels] : p->unsent_) g.drawImage(r.topLeft(), pixels);
    p->unsent_.clear();
  }
}

QImage FakePanel::render() const {
  QImage img((frame_.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  // Lets the painter work in points: a 100 by 20 frame at scale 2 fills 200 by 40 pixels.
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  if (painter_) {
    QPainter g(&img);
    painter_(g, QRect(QPoint(0, 0), frame_.size().toSize()));
  }
  return img;
}

}  // namespace bk::fake
