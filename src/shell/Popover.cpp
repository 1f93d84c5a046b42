#include "shell/Popover.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <cstring>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <xcb/xcb.h>

namespace bk {
namespace {
// Tells the window manager the popover belongs on neither the taskbar nor the pager.
// Qt offers no way to say it; the state is sent the EWMH way once the window is mapped.
void keepOffTaskbar(QWidget* w) {
  if (QGuiApplication::platformName() != "xcb" || !w->windowHandle()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return a;
  };
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = static_cast<xcb_window_t>(w->windowHandle()->winId());
  e.type = atom("_NET_WM_STATE");
  e.data.data32[0] = 1;  // add
  e.data.data32[1] = atom("_NET_WM_STATE_SKIP_TASKBAR");
  e.data.data32[2] = atom("_NET_WM_STATE_SKIP_PAGER");
  e.data.data32[3] = 1;  // from an application
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}
}  // namespace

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

Popover::Popover() : window_(std::make_unique<PopoverWindow>(this)) {}

Popover::~Popover() = default;

void Popover::setContent(QWidget* content) {
  auto* layout = window_->layout();
  while (auto* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  layout->addWidget(content);
}

void Popover::setContentSize(QSize size) {
  size_ = size;
  window_->setFixedSize(size);
  if (isShown()) {
    const QPoint topLeft = window_->pos();
    window_->move(topLeft);
  }
}

QSize Popover::contentSize() const { return size_; }

QPoint Popover::placement(QRect anchor, QPoint pointer, QSize size, QRect available) {
  constexpr int gap = 4;
  const int centreX = anchor.isEmpty() ? pointer.x() : anchor.x() + anchor.width() / 2;
  int x = centreX - size.width() / 2;
  int y;
  if (anchor.isEmpty()) {
    y = pointer.y() + gap;
  } else if (anchor.center().y() > available.center().y()) {
    y = anchor.top() - gap - size.height();  // a tray at the bottom: open upwards
  } else {
    y = anchor.bottom() + 1 + gap;
  }
  x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
  y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
  return {x, y};
}

void Popover::show(QRect anchor) {
  const QPoint pointer = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(anchor.isEmpty() ? pointer : anchor.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  window_->setFixedSize(size_);
  window_->move(placement(anchor, pointer, size_, available));
  window_->show();
  keepOffTaskbar(window_.get());
  window_->raise();
  window_->activateWindow();
  didShow.send();
}

void Popover::close() {
  if (!isShown()) return;
  willClose.send();
  window_->hide();
}

bool Popover::isShown() const { return window_->isVisible(); }

QWindow* Popover::window() const { return window_->windowHandle(); }

QRect Popover::frame() const { return window_->frameGeometry(); }

void Popover::clickedOutside(QPoint global) {
  if (!isShown() || window_->frameGeometry().contains(global)) return;
  if (shouldClose && !shouldClose(global)) return;
  close();
}

}  // namespace bk
