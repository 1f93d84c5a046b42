#include "platform/ui/Host.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QTransform>
#include <QWindow>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/DrawnRegion.h"
#include "platform/OneThreadPaint.h"
#include "platform/Wallpaper.h"
#include "platform/WindowPixels.h"

#include "platform/ui/FieldEdit.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Text.h"

namespace bk::ui {

HostWidget::HostWidget(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  stage_.onInvalidate = [this] { scheduleRebuild(); };
  stage_.onRepaint = [this] {
    placeFields();
    frame();
  };
  scheduleRebuild();
}

HostWidget::~HostWidget() {
  stage_.onInvalidate = nullptr;
  RunLoop::cancel(rebuildTask_);
  RunLoop::cancel(frameTask_);
}

void HostWidget::rebuildOn(Signal<>& objectWillChange) {
  storeChange_ = objectWillChange.connect([this] { stage_.invalidate(); });
}

void HostWidget::scheduleRebuild() {
  if (rebuildTask_) return;
  rebuildTask_ = RunLoop::nextTurn([this] {
    rebuildTask_ = 0;
    if (holdsWhileHidden_ && !isVisible())
      heldWhileHidden_ = true;
    else
      refresh();
  });
}

void HostWidget::scheduleFrame(double interval) {
  if (frameTask_) return;
  frameTask_ = RunLoop::after(interval, [this] {
    frameTask_ = 0;
    placeFields();
    frame();
  });
}

void HostWidget::frame() {
  // A hidden page takes no frames; showing it brings it up to date.
  if (!isVisible() || !stage_.root()) return;
  const double now = Clock::media();
  const QRegion changed = canvas_.update(stage_, pageSize(), devicePixelRatioF(), true, now);
  if (!changed.isEmpty() && !putStraight(changed)) update(changed);
  if (!stage_.animating(now)) return;
  // Changes that come to an end play at the display's rate; endless repeats (a swing, a
  // spin) at the rate of repeating effects, and where they move slowly (a swing's ends) a
  // frame waits until they have carried their view half a pixel: less shows next to nothing.
  if (!stage_.onlyRepeating(now))
    scheduleFrame(kChangeFrame);
  else
    scheduleFrame(stage_.nextRepeatStep(now, now + kRepeatingFrame, devicePixelRatioF(), kSeenStep) - now);
}

bool HostWidget::putStraight(const QRegion& changed) {
  QWindow* handle = window()->windowHandle();
  const double dpr = devicePixelRatioF();
  // A window cut to what it draws is cut again at each paint; a field's editor is drawn by Qt.
  if (!handle || !handle->isExposed() || dpr != std::floor(dpr) || !canvas_.fits(pageSize(), dpr) ||
      (cuts_ && !Wallpaper::shared().composited()))
    return false;
  for (const auto& [key, editor] : fields_)
    if (editor->isVisible() && changed.intersects(editor->geometry())) return false;
  // A small frame (a swinging picture) is painted right here, in bands too low for Qt's
  // painter to slice a drawing across the pool: the painting thread would cost two wakes.
  if (canvas_.pendingPixels() <= kPaintedInPlace)
    canvas_.render(stage_, kRowsNeverSliced);
  else
    paintInOneThread(canvas_.pendingSpans(), [&] { canvas_.render(stage_); });
  std::vector<QRect> pixels;
  for (const QRect& r : changed) pixels.emplace_back(r.topLeft() * dpr, r.size() * dpr);
  if (!WindowPixels::shared().put(std::uint32_t(window()->winId()), canvas_.image(), pixels,
                                  mapTo(window(), QPoint(0, 0)) * dpr))
    return false;
  // Qt's store is behind there now: an expose of the window repaints it before Qt shows it.
  if (stale_.isEmpty() && exposeWatched_ != handle) {
    handle->installEventFilter(this);
    exposeWatched_ = handle;
  }
  stale_ += changed;
  return true;
}

void HostWidget::showEvent(QShowEvent*) {
  if (stage_.dirty())
    refresh();
  else
    frame();
  stage_.windowShown();
}

void HostWidget::hideEvent(QHideEvent* e) {
  // A window closed by the user (not one the desktop minimised) takes its views away.
  if (!e->spontaneous()) stage_.windowHidden();
}

void HostWidget::refresh() {
  // Changes held while hidden land as they stand: their animations would have played unseen.
  if (stage_.dirty() || !stage_.root()) stage_.rebuild(!std::exchange(heldWhileHidden_, false));
  // The window takes the colour scheme its content asks for, all of it.
  if (const auto scheme = stage_.preferredColorScheme(); scheme && *scheme != stage_.environment().colorScheme) {
    Environment env = stage_.environment();
    env.colorScheme = *scheme;
    stage_.setEnvironment(env);
    stage_.rebuild();
  }
  syncFields();
  if (onContentHeight) {
    const double h = stage_.measure({double(width()), std::nullopt}).h;
    if (h != reportedHeight_) {
      reportedHeight_ = h;
      onContentHeight(h);
    }
  }
  stage_.layout(pageSize());
  placeFields();
  frame();
}

void HostWidget::resizeEvent(QResizeEvent*) {
  if (stage_.dirty()) {
    refresh();
    return;
  }
  stage_.layout(pageSize());
  placeFields();
  frame();
}

void HostWidget::paintEvent(QPaintEvent* e) {
  if (!stage_.root()) return;
  // Exposed before any frame (or at a new scale): record the page first.
  if (!canvas_.fits(pageSize(), devicePixelRatioF()))
    canvas_.update(stage_, pageSize(), devicePixelRatioF(), true, Clock::media());
  // Drawn on a 96-dpi image, so text matches its layout exactly; the window gets
  // only the region asked for.
  paintInOneThread(canvas_.pendingSpans(), [&] { canvas_.render(stage_); });
  stale_ -= e->region();
  QPainter w(this);
  w.setCompositionMode(QPainter::CompositionMode_Source);
  // Area by area: a plain copy, where a clip of many areas would blend span by span.
  const QImage& image = canvas_.image();
  const double scale = image.devicePixelRatio();
  for (const QRect& r : e->region())
    w.drawImage(QRectF(r), image, QRectF(QPointF(r.topLeft()) * scale, QSizeF(r.size()) * scale));
  w.end();
  if (cuts_) cut();
}

void HostWidget::cutWhereClear() {
  cuts_ = true;
  compositorChange_ = Wallpaper::shared().changed.connect([this] {
    cut();
    update();
  });
}

void HostWidget::cut() {
  QWidget* top = window();
  if (Wallpaper::shared().composited()) {
    if (!top->mask().isEmpty()) top->clearMask();
    return;
  }
  // The page as drawn at least half opaque, in the window's coordinates; the merged runs
  // come in the banded order a region keeps.
  const QImage& image = canvas_.image();
  const std::vector<QRect> rects = drawnRegion(image, image.rect(), 128);
  QRegion drawn;
  drawn.setRects(rects.data(), static_cast<int>(rects.size()));
  if (const double dpr = image.devicePixelRatio(); dpr != 1) drawn = QTransform::fromScale(1 / dpr, 1 / dpr).map(drawn);
  drawn.translate(mapTo(top, QPoint(0, 0)));
  // An empty mask would show the window whole.
  if (drawn.isEmpty()) drawn = QRegion(0, 0, 1, 1);
  if (drawn != top->mask()) top->setMask(drawn);
}

static Point toPoint(const QPointF& p) { return {p.x(), p.y()}; }

void HostWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) stage_.pointerPressed(toPoint(e->position()), 1);
}
void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) stage_.pointerPressed(toPoint(e->position()), 2);
}
void HostWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) stage_.pointerReleased(toPoint(e->position()));
}
void HostWidget::mouseMoveEvent(QMouseEvent* e) { stage_.pointerMoved(toPoint(e->position())); }
void HostWidget::leaveEvent(QEvent*) { stage_.pointerLeft(); }

void HostWidget::wheelEvent(QWheelEvent* e) {
  QPointF d = e->pixelDelta();
  if (d.isNull()) d = QPointF(e->angleDelta()) / 120.0 * 40.0;
  if (!stage_.wheel(toPoint(e->position()), d.x(), d.y())) e->ignore();
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && stage_.shortcut(KeyboardShortcut::defaultAction)) return;
  if (k == Qt::Key_Escape && (stage_.dismissPopover() || stage_.shortcut(KeyboardShortcut::cancelAction))) return;
  if (k == Qt::Key_Q && e->modifiers() == Qt::ControlModifier && stage_.shortcut(KeyboardShortcut::quit)) return;
  QWidget::keyPressEvent(e);
}

bool HostWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const QString tip = stage_.tooltipAt(toPoint(he->pos()));
    // Tooltips may come from data: always shown as plain text.
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(he->globalPos(), tooltipText(tip), this);
    return true;
  }
  return QWidget::event(e);
}

// --- Text fields -------------------------------------------------------------

std::uint64_t HostWidget::fieldKeyOf(QObject* o) const {
  for (auto& [k, editor] : fields_)
    if (editor == o) return k;
  return 0;
}

QWidget* HostWidget::fieldEditor(std::uint64_t key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : it->second;
}

QWidget* HostWidget::makeEditor(const TextFieldNode& f) {
  const std::uint64_t key = f.key;
  const auto edited = [this, key](const QString& t) {
    if (auto* node = dynamic_cast<TextFieldNode*>(stage_.find(key)); node && node->text.set) node->text.set(t);
  };
  QWidget* editor = nullptr;
  if (f.axis == Axis::vertical) {
    auto* te = new FieldTextEdit(this);
    te->setFrameShape(QFrame::NoFrame);
    te->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    te->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    te->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    te->setTabChangesFocus(true);
    te->document()->setDocumentMargin(0);
    te->setStyleSheet("QPlainTextEdit { background: transparent; border: none; padding: 0px; margin: 0px; }");
    te->viewport()->setAutoFillBackground(false);
    te->onEdited = edited;
    editor = te;
  } else {
    auto* le = new FieldLineEdit(this);
    le->setFrame(false);
    le->setStyleSheet("QLineEdit { background: transparent; border: none; padding: 0px; margin: 0px; }");
    le->setTextMargins(0, 0, 0, 0);
    QObject::connect(le, &QLineEdit::textEdited, le, edited);
    editor = le;
  }
  editor->setAttribute(Qt::WA_MacShowFocusRect, false);
  editor->installEventFilter(this);
  editor->show();
  return editor;
}

void HostWidget::syncFields() {
  std::unordered_map<std::uint64_t, QWidget*> next;
  for (Node* n : stage_.fields()) {
    auto* f = static_cast<TextFieldNode*>(n);
    QWidget* editor = nullptr;
    if (auto it = fields_.find(f->key); it != fields_.end()) {
      editor = it->second;
      fields_.erase(it);
    } else {
      editor = makeEditor(*f);
    }
    next[f->key] = editor;
    TextStyle st = TextStyle::from(*f->env);
    editor->setFont(st.font.qfont(st.tracking));
    QPalette pal = editor->palette();
    const Color fg = f->env->foreground.kind == Paint::Kind::color ? f->env->foreground.color : Color::primary();
    pal.setColor(QPalette::Text, f->env->resolve(fg).qcolor());
    pal.setColor(QPalette::PlaceholderText, f->env->resolve(Color::primary().opacity(0.3)).qcolor());
    editor->setPalette(pal);
    editor->setEnabled(f->enabled);
    const bool focused = editor->hasFocus();
    if (auto* le = qobject_cast<QLineEdit*>(editor)) {
      if (le->text() != f->shownText) le->setText(f->shownText);
      le->setPlaceholderText(f->placeholder);
      // Away from the keyboard a field shows the start of its text.
      if (!focused) le->setCursorPosition(0);
    } else {
      auto* te = static_cast<FieldTextEdit*>(editor);
      te->setFieldText(f->shownText);
      te->setPlaceholderText(f->placeholder);
      if (!focused) te->moveCursor(QTextCursor::Start);
    }
    if (f->focus && f->focus->get && f->focus->get() && !focused) editor->setFocus(Qt::OtherFocusReason);
  }
  for (auto& [k, editor] : fields_) editor->deleteLater();
  fields_ = std::move(next);
}

void HostWidget::placeFields() {
  for (auto& [key, editor] : fields_) {
    Node* n = stage_.find(key);
    if (!n) continue;
    const Rect r = stage_.absoluteFrame(n);
    editor->setGeometry(QRectF(r.x, r.y, r.w, r.h).toAlignedRect());
    editor->setVisible(r.w > 0 && r.h > 0 && !static_cast<TextFieldNode*>(n)->covered);
  }
}

bool HostWidget::eventFilter(QObject* watched, QEvent* e) {
  if (watched == exposeWatched_) {
    // Seen before Qt shows the exposed part from its store.
    if (e->type() == QEvent::Expose && !stale_.isEmpty()) update(std::exchange(stale_, QRegion()));
    return false;
  }
  const std::uint64_t key = fieldKeyOf(watched);
  if (!key) return QWidget::eventFilter(watched, e);
  auto* node = dynamic_cast<TextFieldNode*>(stage_.find(key));
  if (e->type() == QEvent::KeyPress) {
    // Return and Escape go to the field's own handlers, else to the page's
    // default and cancel buttons; either way the host does not see them again.
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Escape) {
      if (stage_.dismissPopover()) return true;
      if (node && node->escape)
        node->escape();
      else
        stage_.shortcut(KeyboardShortcut::cancelAction);
      return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      if (node && node->submit)
        node->submit();
      else
        stage_.shortcut(KeyboardShortcut::defaultAction);
      return true;
    }
  }
  // A click on a field outside an open popover only closes the popover, as on the page.
  if (e->type() == QEvent::MouseButtonPress && !stage_.popoverFrames().empty()) {
    const QPointF at = static_cast<QWidget*>(watched)->mapTo(this, static_cast<QMouseEvent*>(e)->position());
    stage_.pointerPressed({at.x(), at.y()});
    return true;
  }
  if (e->type() == QEvent::FocusOut) {
    if (auto* le = qobject_cast<QLineEdit*>(watched))
      le->setCursorPosition(0);
    else if (auto* te = qobject_cast<QPlainTextEdit*>(watched))
      te->moveCursor(QTextCursor::Start);
  }
  if (node && node->focus && node->focus->set && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
    const bool in = e->type() == QEvent::FocusIn;
    if (!node->focus->get || node->focus->get() != in) node->focus->set(in);
  }
  return QWidget::eventFilter(watched, e);
}

QString tooltipText(const QString& tip) {
  // Text that Qt would take for markup is escaped; plain text stays plain, so the tooltip
  // keeps to one line as the desktop's own do.
  return Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap) : tip;
}

QImage renderImage(const View& v, Size size, double scale, const Environment& env) {
  Stage s;
  s.setEnvironment(env);
  s.setRoot([v] { return v; });
  s.layout(size);
  QImage img(int(std::ceil(size.w * scale)), int(std::ceil(size.h * scale)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  QPainter p(&img);
  s.draw(p, scale, false);
  return img;
}

}  // namespace bk::ui
