/*
 * Reduces what a clipboard or drop carries to a single run of text and feeds it to the two field
 * editors. The line editor's paste key, middle click and menu entry meet in pasteFrom, while the
 * multi-line editor is reached through Qt's mime hooks; both rely on pastedText, where an empty
 * result means nothing to insert. In the multi-line editor, setting_ tells the page's own changes
 * from the user's, so only the latter reach onEdited.
 */
#include "platform/ui/FieldEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextDocumentFragment>

namespace bk::ui {

namespace {

// "a\r\nb\tc" becomes "a b c": the CR is skipped because an LF follows. Two LFs in a row give two
// spaces.
QString oneParagraph(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') continue;  // one space for CR LF
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      out += u' ';
    else if (c.category() != QChar::Other_Control)
      out += c;
  }
  return out;
}

// A text kind other than plain text and markup, decoded by its charset (UTF-8 when unsaid).
QString decoded(const QMimeData& data, const QString& format) {
  const QByteArray bytes = data.data(format);
  if (bytes.isEmpty()) return {};
  QString charset = "UTF-8";
  const int at = format.indexOf("charset=", 0, Qt::CaseInsensitive);
  // "text/plain;charset=utf-16;x=1" gives "utf-16": 8 is the length of "charset=", and the name
  // ends at the next semicolon.
  if (at >= 0) charset = format.mid(at + 8).section(';', 0, 0).trimmed();
  QStringDecoder decoder(charset.toLatin1().constData());
  // A charset name Qt does not know falls back to UTF-8 too.
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  return decoder(bytes);
}

}  // namespace

QString pastedText(const QMimeData* data) {
  if (!data) return {};
  QString text = data->text();
  if (text.isEmpty() && data->hasHtml()) text = QTextDocumentFragment::fromHtml(data->html()).toPlainText();
  if (text.isEmpty())
    for (const QString& f : data->formats()) {
      // X's own kind for older clients: Latin-1 as long as it switches to no other set.
      if (f == QLatin1String("COMPOUND_TEXT")) {
        const QByteArray bytes = data->data(f);
        // An escape byte starts a switch of character set; text then stays empty and the loop
        // tries the next format.
        if (!bytes.contains('\x1b')) text = QString::fromLatin1(bytes);
      } else if (f.startsWith("text/", Qt::CaseInsensitive) && !f.startsWith("text/html", Qt::CaseInsensitive) &&
                 !f.startsWith("text/uri-list", Qt::CaseInsensitive)) {
        text = decoded(*data, f);
      }
      if (!text.isEmpty()) break;
    }
  return oneParagraph(text);
}

// --- One line ------------------------------------------------------------------

FieldLineEdit::FieldLineEdit(QWidget* parent) : QLineEdit(parent) {}

void FieldLineEdit::pasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString text = pastedText(QGuiApplication::clipboard()->mimeData(mode));
  // insert() replaces the selection, so an empty string would delete it.
  if (!text.isEmpty()) insert(text);
}

void FieldLineEdit::keyPressEvent(QKeyEvent* e) {
  if (e == QKeySequence::Paste) {
    pasteFrom(QClipboard::Clipboard);
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void FieldLineEdit::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // Without this the pasted text could replace the selection instead of landing at the click.
    deselect();
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    pasteFrom(QClipboard::Selection);
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
}

void FieldLineEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-paste")) {
      // Qt's own paste must go, or one choice would paste twice.
      QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
      connect(a, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
      a->setEnabled(!isReadOnly() && !pastedText(QGuiApplication::clipboard()->mimeData()).isEmpty());
    }
  // popup() returns at once, so the menu has to delete itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

// --- Several lines ---------------------------------------------------------------

FieldTextEdit::FieldTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!setting_ && onEdited) onEdited(toPlainText());
  });
}

void FieldTextEdit::setFieldText(const QString& text) {
  // setPlainText() resets the cursor and undo history, so text that already matches is left alone.
  if (toPlainText() == text) return;
  const int at = textCursor().position();
  setting_ = true;
  setPlainText(text);
  setting_ = false;
  QTextCursor c = textCursor();
  // The count includes the final paragraph mark: "abc" counts 4, so a cursor from position 7 lands
  // at 3.
  c.setPosition(std::min<int>(at, document()->characterCount() - 1));
  setTextCursor(c);
}

bool FieldTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !isReadOnly() && !pastedText(source).isEmpty();
}

void FieldTextEdit::insertFromMimeData(const QMimeData* source) {
  const QString text = pastedText(source);
  if (!text.isEmpty()) textCursor().insertText(text);
}

}  // namespace bk::ui
