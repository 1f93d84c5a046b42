#pragma once
// Inside of the view kit: the editors that stand in for text fields on a live page.
// Both take plain text only, from whatever text the clipboard or a drop offers, as one
// paragraph; a paste that finds no text leaves the field, and its selection, as it was.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

class QMimeData;

namespace bk::ui {

// The text a clipboard or drop offers (plain, else rich or any other text kind), with
// line breaks and tabs turned into spaces and other control characters left out.
QString pastedText(const QMimeData* data);

class FieldLineEdit : public QLineEdit {
 public:
  explicit FieldLineEdit(QWidget* parent);
  void pasteFrom(QClipboard::Mode mode);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// A field that wraps its text over as many lines as its frame holds, scrolling beyond.
class FieldTextEdit : public QPlainTextEdit {
 public:
  explicit FieldTextEdit(QWidget* parent);
  // Sets the text as the page has it, keeping the cursor where it was as far as it can.
  void setFieldText(const QString& text);
  // Called on every change the user makes (not on setFieldText).
  std::function<void(const QString&)> onEdited;

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool setting_ = false;
};

}  // namespace bk::ui
