#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "UiTest.h"
#include "platform/Signal.h"
#include "platform/ui/Host.h"

using namespace bk::ui;
using bk::RunLoop;

namespace {

// A bound text that announces its changes, as a store property does.
struct Name {
  QString text;
  bk::Signal<> objectWillChange;
  Binding<QString> binding() {
    return {[this] { return text; },
            [this](QString t) {
              objectWillChange.send();
              text = std::move(t);
            }};
  }
};

class TextLimitTest : public bk::test::UiTest {};

TEST_F(TextLimitTest, PastedTextIsCutToTheLimitOnTheNextTurn) {
  Name name;
  HostWidget host;
  host.resize(300, 40);
  host.rebuildOn(name.objectWillChange);
  host.setRoot([&] { return TextField("A name, up to 10 letters", name.binding()).maxLength(10, name.binding()); });
  RunLoop::drain();
  auto* edit = host.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  host.show();  // typed into, as only a field with the keyboard is
  QApplication::setActiveWindow(&host);
  edit->setFocus();

  QApplication::clipboard()->setText("ABCDEFGHIJKLMNO");
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
  QApplication::sendEvent(edit, &paste);
  EXPECT_EQ(name.text, "ABCDEFGHIJKLMNO");  // the field took all of it first
  RunLoop::drain();
  EXPECT_EQ(name.text, "ABCDEFGHIJ");
  EXPECT_EQ(edit->text(), "ABCDEFGHIJ");

  // Typing an eleventh character removes it again.
  QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "K");
  QApplication::sendEvent(edit, &k);
  EXPECT_EQ(name.text, "ABCDEFGHIJK");
  RunLoop::drain();
  EXPECT_EQ(edit->text(), "ABCDEFGHIJ");
}

TEST_F(TextLimitTest, CountsCharactersAsTheUserSeesThem) {
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  const QString accented = QString::fromUtf8("e\xCC\x81");  // e + combining acute
  EXPECT_EQ(characterCount(family), 1);
  EXPECT_EQ(characterCount("abc" + accented), 4);
  EXPECT_EQ(firstCharacters("abcdefghi" + family + "xyz", 10), "abcdefghi" + family);
  EXPECT_EQ(firstCharacters("short", 10), "short");

  Name name;
  Stage stage;
  stage.setRoot([&] { return TextField("", name.binding()).maxLength(10, name.binding()); });
  stage.rebuild();
  name.text = "abcdefghi" + family + "xyz";
  stage.rebuild();
  RunLoop::drain();
  EXPECT_EQ(name.text, "abcdefghi" + family);
}

TEST_F(TextLimitTest, TextShortenedMeanwhileIsLeftAlone) {
  Name name;
  Stage stage;
  int writes = 0;
  Binding<QString> counted{[&] { return name.text; },
                           [&](QString t) {
                             ++writes;
                             name.text = t;
                           }};
  stage.setRoot([&] { return TextField("", counted).maxLength(10, counted); });
  stage.rebuild();
  name.text = "fifteen chars!!";
  stage.rebuild();      // the change is seen; the cut waits for the next turn
  name.text = "short";  // shortened by other means before it runs
  RunLoop::drain();
  EXPECT_EQ(name.text, "short");
  EXPECT_EQ(writes, 0);
}

}  // namespace
