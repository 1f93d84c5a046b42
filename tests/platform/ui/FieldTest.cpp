#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "UiTest.h"
#include "platform/ui/FieldEdit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"

using namespace bk::ui;
using bk::RunLoop;

namespace {

class FieldTest : public bk::test::UiTest {
 protected:
  Binding<QString> bound(QString& s) {
    return {[&s] { return s; }, [&s](QString t) { s = t; }};
  }
};

// Return adds a row above the field (as a list's first entry brings a bar above its
// field): the field keeps its editor and the keyboard, so typing goes on.
TEST_F(FieldTest, AFieldKeepsItsEditorAndFocusWhenAViewIsInsertedAboveIt) {
  QString text;
  int rows = 0;
  HostWidget host;
  host.resize(300, 200);
  host.show();
  QApplication::setActiveWindow(&host);
  host.setRoot([&] {
    Children page{Text("Gifts")};
    for (int i = 0; i < rows; ++i) page.push_back(Rectangle().fill(Color::black()).frame(100, 4));
    page.push_back(VStack({TextField("Add a gift", bound(text)).onSubmit([&] {
      ++rows;
      text.clear();
    })}));
    return VStack(HAlign::leading, 4, page);
  });
  RunLoop::drain();
  ASSERT_EQ(host.stage().fields().size(), 1u);
  const std::uint64_t key0 = host.stage().fields()[0]->key;
  QWidget* editor = host.fieldEditor(key0);
  ASSERT_NE(editor, nullptr);
  editor->setFocus();
  for (int round = 0; round < 2; ++round) {
    key(editor, Qt::Key_Return);
    RunLoop::drain();
    ASSERT_EQ(host.stage().fields().size(), 1u);
    EXPECT_EQ(host.fieldEditor(host.stage().fields()[0]->key), editor);
    EXPECT_TRUE(editor->hasFocus());
  }
  key(editor, Qt::Key_S, Qt::NoModifier, "s");
  EXPECT_EQ(text, "s");
}

TEST_F(FieldTest, AFieldAwayFromTheKeyboardShowsTheStartOfItsText) {
  QString first = "Bartholomew Alexander Christopherson", second;
  HostWidget host;
  host.resize(120, 60);
  host.show();
  QApplication::setActiveWindow(&host);
  host.setRoot([&] { return VStack({TextField("Name", bound(first)), TextField("Other", bound(second))}); });
  RunLoop::drain();
  auto* name = static_cast<QLineEdit*>(host.fieldEditor(host.stage().fields()[0]->key));
  auto* other = host.fieldEditor(host.stage().fields()[1]->key);
  EXPECT_EQ(name->cursorPosition(), 0);
  name->setFocus();
  name->end(false);
  other->setFocus();  // leaving the field takes it back to its start
  EXPECT_EQ(name->cursorPosition(), 0);
}

// Whatever kind of text the clipboard holds is pasted as plain text on one paragraph, in
// either kind of field; a clipboard with no text leaves the text and its selection alone.
TEST_F(FieldTest, PasteTakesAnyTextTheClipboardOffersAndNeverErasesOnFailure) {
  struct Case {
    const char* name;
    std::function<QMimeData*()> data;
    QString want;
  } cases[] = {
      {"plain",
       [] {
         auto* m = new QMimeData;
         m->setText("new");
         return m;
       },
       "keep new text"},
      {"lines",
       [] {
         auto* m = new QMimeData;
         m->setText("one\r\ntwo\tend\n");
         return m;
       },
       "keep one two end  text"},
      {"markup only",
       [] {
         auto* m = new QMimeData;
         m->setHtml("<b>bold</b> words");
         return m;
       },
       "keep bold words text"},
      {"another charset",
       [] {
         auto* m = new QMimeData;
         m->setData("text/plain;charset=ISO-8859-1", QByteArray("caf\xe9"));
         return m;
       },
       "keep café text"},
      {"no text",
       [] {
         auto* m = new QMimeData;
         m->setData("image/png", QByteArray("\x89PNG", 4));
         return m;
       },
       "keep this text"},
  };
  for (bool lines : {false, true}) {
    for (const Case& c : cases) {
      QString text = "keep this text";
      HostWidget host;
      host.resize(300, 80);
      host.show();
      QApplication::setActiveWindow(&host);
      host.setRoot([&] {
        return lines ? TextField("Message", bound(text), Axis::vertical).lineLimit(3) : TextField("Name", bound(text));
      });
      RunLoop::drain();
      QWidget* editor = host.fieldEditor(host.stage().fields()[0]->key);
      ASSERT_NE(editor, nullptr);
      editor->setFocus();
      if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        le->setSelection(5, 4);
      } else {
        auto* te = qobject_cast<QPlainTextEdit*>(editor);
        ASSERT_NE(te, nullptr);
        QTextCursor cur = te->textCursor();
        cur.setPosition(5);
        cur.setPosition(9, QTextCursor::KeepAnchor);
        te->setTextCursor(cur);
      }
      QGuiApplication::clipboard()->setMimeData(c.data());
      key(editor, Qt::Key_V, Qt::ControlModifier);
      RunLoop::drain();
      EXPECT_EQ(text, c.want) << c.name << (lines ? " (lines)" : "");
      if (QString(c.name) == "no text") {
        const QString selected = qobject_cast<QLineEdit*>(editor)
                                     ? qobject_cast<QLineEdit*>(editor)->selectedText()
                                     : qobject_cast<QPlainTextEdit*>(editor)->textCursor().selectedText();
        EXPECT_EQ(selected, "this") << (lines ? " (lines)" : "");
      }
    }
  }
}

// A message field grows from one line to its limit of three, then keeps that height;
// typing in it writes the bound text.
TEST_F(FieldTest, AFieldOfSeveralLinesGrowsUpToItsLineLimit) {
  QString text;
  HostWidget host;
  host.resize(160, 200);
  host.show();
  QApplication::setActiveWindow(&host);
  host.setRoot([&] { return VStack({TextField("Message", bound(text), Axis::vertical).lineLimit(3), Spacer()}); });
  RunLoop::drain();
  auto* node = static_cast<TextFieldNode*>(host.stage().fields()[0]);
  const double line = node->editorLine().first;
  ASSERT_GT(line, 10);
  const QString word = "merry ";
  std::vector<double> heights;
  for (int words : {0, 1, 5, 9, 60}) {
    text = word.repeated(words).trimmed();
    host.stage().invalidate();
    RunLoop::drain();
    node = static_cast<TextFieldNode*>(host.stage().fields()[0]);
    heights.push_back(node->frame.h);
    // The editor wraps as the field was measured and shows every line it was given room for.
    auto* te = qobject_cast<QPlainTextEdit*>(host.fieldEditor(node->key));
    ASSERT_NE(te, nullptr);
    if (words > 0 && words < 60) {
      const QTextLayout* laid = te->document()->firstBlock().layout();
      EXPECT_EQ(laid->lineCount(), node->linesAt(node->frame.w)) << words;
      const QTextLine last = laid->lineAt(laid->lineCount() - 1);
      EXPECT_LE(last.y() + last.height(), te->height() + 0.5) << words;
    }
  }
  EXPECT_NEAR(heights[0], line, 1);  // the placeholder on one line
  EXPECT_NEAR(heights[1], line, 1);
  EXPECT_NEAR(heights[2], 2 * line, 1);
  EXPECT_NEAR(heights[3], 3 * line, 1);
  EXPECT_EQ(heights[4], heights[3]);

  auto* editor = qobject_cast<QPlainTextEdit*>(host.fieldEditor(node->key));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->toPlainText(), text);
  text.clear();
  host.stage().invalidate();
  RunLoop::drain();
  editor->setFocus();
  key(editor, Qt::Key_H, Qt::NoModifier, "H");
  key(editor, Qt::Key_I, Qt::NoModifier, "i");
  EXPECT_EQ(text, "Hi");
  key(editor, Qt::Key_Return);  // no line break: Return belongs to the page
  EXPECT_EQ(text, "Hi");
}

// A page in a window that closes and opens again disappears and appears with it.
TEST_F(FieldTest, ViewsDisappearWhenTheirWindowHidesAndAppearWhenItShows) {
  int appeared = 0, disappeared = 0;
  HostWidget host;
  host.resize(100, 40);
  host.setRoot([&] { return Text("Gifts").onAppear([&] { ++appeared; }).onDisappear([&] { ++disappeared; }); });
  host.show();
  RunLoop::drain();
  EXPECT_EQ(appeared, 1);
  host.hide();
  EXPECT_EQ(disappeared, 1);
  host.stage().invalidate();
  RunLoop::drain();
  EXPECT_EQ(appeared, 1);
  host.show();
  RunLoop::drain();
  EXPECT_EQ(appeared, 2);
  EXPECT_EQ(disappeared, 1);
}

}  // namespace
