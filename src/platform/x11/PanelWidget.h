#pragma once
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/x11/Connection.h"
#include "platform/x11/X11Panel.h"

namespace bk::x11 {

// The Qt window of an X11Panel: hands its paints, exposes, mouse and drags to the panel.
class PanelWidget final : public QWidget {
 public:
  explicit PanelWidget(X11Panel* owner)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
        owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button come too: hovers and tooltips over a clickable panel need them.
    setMouseTracking(true);
  }

  // Seen before Qt shows the exposed part from its backing store.
  bool eventFilter(QObject*, QEvent* e) override {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED  // the region lost is said by the expose alone
        if (e->type() == QEvent::Expose) owner_->exposed(static_cast<QExposeEvent*>(e)->region());
    QT_WARNING_POP
    return false;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter g(this);
    owner_->paint(g, e->region());
  }
  void mousePressEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::up, e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    send(e->buttons() ? Panel::MouseEvent::Type::dragged : Panel::MouseEvent::Type::moved, e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { send(Panel::MouseEvent::Type::down, e, 2); }
  void leaveEvent(QEvent*) override { owner_->pointerLeft.send(); }

  // Drags from other applications count only over the clickable part, judged by where the
  // pointer is: a source need not heed the input shape.
  void dragEnterEvent(QDragEnterEvent* e) override {
    endDrag();  // a drop refused mid-way may have left no leave behind
    dragMoveEvent(e);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    const bool over = owner_->takesDropAt(e->position());
    if (over != over_) {
      if (over)
        taking_ = owner_->dropTarget()->entered();
      else
        endDrag();
      over_ = over;
    }
    // The answer holds for this pixel alone, so the source keeps saying where the pointer is.
    const QRect here(e->position().toPoint(), QSize(1, 1));
    if (over_ && taking_) {
      e->setDropAction(Qt::CopyAction);
      e->accept(here);
    } else {
      e->ignore(here);
    }
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { endDrag(); }
  void dropEvent(QDropEvent* e) override {
    Panel::DropTarget* target = owner_->dropTarget();
    const bool take = over_ && taking_ && target && owner_->takesDropAt(e->position());
    if (!take) endDrag();
    over_ = taking_ = false;
    if (take && target->perform(*e->mimeData())) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->ignore();
    }
  }

 private:
  void endDrag() {
    if (taking_ && owner_->dropTarget()) owner_->dropTarget()->exited();
    over_ = taking_ = false;
  }

  void send(Panel::MouseEvent::Type type, QMouseEvent* e, int clicks = 1) {
    Panel::MouseEvent m{type};
    m.button = e->button() == Qt::RightButton ? 3 : e->button() == Qt::MiddleButton ? 2 : 1;
    m.location = QPointF(e->position().x(), height() - e->position().y());
    m.global = Coords::pointFromTopLeft(e->globalPosition());
    m.clickCount = clicks;
    owner_->mouse.send(m);
  }
  X11Panel* owner_;
  bool over_ = false;    // a drag is over the clickable part
  bool taking_ = false;  // ... and the drop target would take it
};

}  // namespace bk::x11
