/*
 * Hosts one content widget in a frameless window and works out where that window goes. `show`
 * picks the screen, passes the anchor or pointer through `placement`, and maps the window before
 * telling listeners. Losing the keyboard leads through `clickedOutside` to `close`, where the
 * `shouldClose` hook can refuse.
 */
#include "shell/Popover.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/x11/WindowState.h"

namespace bk {

class PopoverWindow : public QWidget {
 public:
  explicit PopoverWindow(Popover* owner)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle("Brambleknot: Christmas");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  Popover* owner_;

 protected:
  bool event(QEvent* e) override {
    // Another window took the keyboard: the user clicked elsewhere.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) owner_->clickedOutside(QCursor::pos());
    return QWidget::event(e);
  }
};

namespace {
// The area windows may use on the screen that holds a point.
QRect availableAt(QPoint p) {
  // No screen holds a point in the gap beside monitors of unequal size, so the primary one stands
  // in; the fixed rectangle serves only when Qt reports no screen.
  QScreen* screen = QGuiApplication::screenAt(p);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}
}  // namespace

Popover::Popover() : window_(std::make_unique<PopoverWindow>(this)) {}

Popover::~Popover() = default;

void Popover::setContent(QWidget* content) {
  auto* layout = window_->layout();
  // `takeAt` hands back the layout item without deleting its widget, so both are deleted here
  // before the new content goes in.
  while (auto* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->addWidget(content);
}

void Popover::setContentSize(QSize size) {
  size_ = size;
  window_->setFixedSize(size);
  // Grown while open, it keeps its place but never runs off its screen.
  if (isShown()) window_->move(keptOn(window_->pos(), size, availableAt(window_->geometry().center())));
}

QSize Popover::contentSize() const { return size_; }

QPoint Popover::placement(QRect anchor, QPoint pointer, QSize size, QRect available) {
  constexpr int gap = 4;
  // An anchor at x 1800, 24 wide, has its centre at 1812; a popover 460 wide then starts at 1582,
  // and `keptOn` pulls it back to 1460 on a screen 1920 wide.
  const int centreX = anchor.isEmpty() ? pointer.x() : anchor.x() + anchor.width() / 2;
  int x = centreX - size.width() / 2;
  int y;
  if (anchor.isEmpty()) {
    y = pointer.y() + gap;
  } else if (anchor.center().y() > available.center().y()) {
    y = anchor.top() - gap - size.height();  // a tray at the bottom: open upwards
  } else {
    // `QRect::bottom()` is the last row inside the rectangle, hence the extra 1: an anchor at y 0,
    // 24 high, gives 23 + 1 + 4 = 28.
    y = anchor.bottom() + 1 + gap;
  }
  return keptOn({x, y}, size, available);
}

QPoint Popover::keptOn(QPoint topLeft, QSize size, QRect available) {
  // The inner `max` keeps the upper bound from dropping below the lower one, which `std::clamp`
  // does not allow; a window larger than the screen lands at its left or top edge.
  return {std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())),
          std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height()))};
}

void Popover::show(QRect anchor) {
  const QPoint pointer = QCursor::pos();
  const QRect available = availableAt(anchor.isEmpty() ? pointer : anchor.center());
  window_->setFixedSize(size_);
  window_->move(placement(anchor, pointer, size_, available));
  // The window manager drops the state whenever the window is hidden: set again before each map.
  x11::keepOffTaskbar(static_cast<std::uint32_t>(window_->winId()));
  window_->show();
  window_->raise();
  window_->activateWindow();
  didShow.send();
}

void Popover::close() {
  if (!isShown()) return;
  // Sent while the window is still visible, so listeners can still read its frame.
  willClose.send();
  window_->hide();
}

bool Popover::isShown() const { return window_->isVisible(); }

QWindow* Popover::window() const { return window_->windowHandle(); }

QRect Popover::frame() const { return window_->frameGeometry(); }

void Popover::clickedOutside(QPoint global) {
  // Losing the keyboard with the pointer still over the popover also ends here and leaves it open.
  if (!isShown() || window_->frameGeometry().contains(global)) return;
  if (shouldClose && !shouldClose(global)) return;
  close();
}

}  // namespace bk
