#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include "UiTest.h"
#include "platform/Signal.h"
#include "platform/ui/Host.h"

using namespace bk::ui;
using bk::RunLoop;

namespace {

using InteractionTest = bk::test::UiTest;

// A store flag with the store's change signal.
struct Store {
  bool hideEverything = false;
  bk::Signal<> objectWillChange;
};

TEST_F(InteractionTest, ClickTogglesASwitchBoundToAStoreFlag) {
  Store store;
  const Color pine(0.18, 0.408, 0.306);
  HostWidget host;
  host.resize(60, 30);
  host.rebuildOn(store.objectWillChange);
  host.setRoot([&] {
    Binding<bool> flag{[&] { return store.hideEverything; },
                       [&](bool v) {
                         store.objectWillChange.send();
                         store.hideEverything = v;
                       }};
    return Toggle("Hide all", flag).tint(pine);
  });
  RunLoop::drain();
  EXPECT_EQ(host.stage().accessibilityLabels(), std::vector<QString>{"Hide all"});
  const QColor offTrack = pixel(host, 38, 15);  // right half of the 38 x 22 switch

  click(host, {30, 15});
  EXPECT_TRUE(store.hideEverything);
  RunLoop::advance(0.5);  // rebuild, then the knob slides over
  const QColor onTrack = pixel(host, 18, 15);
  EXPECT_NEAR(onTrack.redF(), pine.r, 0.02);
  EXPECT_NEAR(onTrack.greenF(), pine.g, 0.02);
  EXPECT_EQ(pixel(host, 38, 15), QColor(Qt::white));  // the knob is at the right now
  EXPECT_NE(offTrack, QColor(Qt::white));

  click(host, {30, 15});
  EXPECT_FALSE(store.hideEverything);
  // A disabled switch ignores the click.
  host.setRoot([&] {
    return Toggle("x", Binding<bool>{[] { return false; }, [&](bool v) { store.hideEverything = v; }}).disabled(true);
  });
  RunLoop::drain();
  click(host, {30, 15});
  EXPECT_FALSE(store.hideEverything);
}

TEST_F(InteractionTest, AHostHoldingWhileHiddenRebuildsOnlyWhenShownOrRefreshedAndThenWithoutAnimation) {
  Store store;
  int builds = 0;
  HostWidget host;
  host.resize(60, 30);
  host.holdWhileHidden();
  host.rebuildOn(store.objectWillChange);
  host.setRoot([&] {
    ++builds;
    return Rectangle()
        .fill(Color::white())
        .opacity(store.hideEverything ? 1 : 0.2)
        .animation(Animation::easeInOut(1), store.hideEverything);
  });
  RunLoop::drain();
  EXPECT_EQ(builds, 0);
  host.refresh();
  ASSERT_EQ(builds, 1);

  store.hideEverything = true;
  store.objectWillChange.send();
  RunLoop::advance(0.5);
  EXPECT_EQ(builds, 1);
  host.refresh();
  EXPECT_EQ(builds, 2);
  // The change made while hidden is there at once, with no fade left to play.
  EXPECT_FALSE(host.stage().animating());
  EXPECT_NEAR(pixel(host, 30, 15).alphaF(), 1, 0.02);

  store.hideEverything = false;
  store.objectWillChange.send();
  RunLoop::drain();
  EXPECT_EQ(builds, 2);
  host.show();
  EXPECT_EQ(builds, 3);
  EXPECT_NEAR(pixel(host, 30, 15).alphaF(), 0.2, 0.02);
  // Shown, it rebuilds on the next turn and animates as ever.
  store.hideEverything = true;
  store.objectWillChange.send();
  RunLoop::drain();
  EXPECT_EQ(builds, 4);
  EXPECT_TRUE(host.stage().animating());
  host.hide();
}

TEST_F(InteractionTest, HoverChangesAButtonsLook) {
  int clicks = 0;
  HostWidget host;
  host.resize(120, 40);
  host.setRoot([&] {
    return Component([&](Ctx& c) {
      auto hovering = c.state(false);
      return Button([&] { ++clicks; },
                    Text("Row")
                        .padding(10)
                        .frame(Frame().maxWidth(infinity).minHeight(30), Alignment::leading())
                        .background(RoundedRectangle(8).fill(Color::black(hovering.get() ? 0.5 : 0))))
          .onHover([hovering](bool in) { hovering.set(in); });
    });
  });
  RunLoop::drain();
  EXPECT_EQ(pixel(host, 100, 20).alpha(), 0);
  move(host, {100, 20});
  RunLoop::drain();
  EXPECT_NEAR(pixel(host, 100, 20).alphaF(), 0.5, 0.02);
  // Leaving the row takes the highlight away; a click anywhere in it counts.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&host, &leave);
  RunLoop::drain();
  EXPECT_EQ(pixel(host, 100, 20).alpha(), 0);
  click(host, {110, 20});
  EXPECT_EQ(clicks, 1);
}

TEST_F(InteractionTest, ButtonShowsItsPressedStateUntilReleased) {
  int presses = 0;
  HostWidget host;
  host.resize(100, 40);
  host.setRoot([&] {
    return Button([&] { ++presses; }, Fill(Color::black()).frame(80.0, 30.0))
        .buttonStyle([](const ButtonConfiguration& c) { return c.label.opacity(c.pressed ? 0.5 : 1); });
  });
  RunLoop::drain();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 20), host.mapToGlobal(QPointF(50, 20)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&host, &press);
  RunLoop::drain();
  EXPECT_NEAR(pixel(host, 50, 20).alphaF(), 0.5, 0.02);
  // Let go outside: no action, look restored.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(99, 39), host.mapToGlobal(QPointF(99, 39)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&host, &release);
  RunLoop::drain();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(pixel(host, 50, 20).alpha(), 255);
}

TEST_F(InteractionTest, ReturnAndEscapeReachTheTextFieldsHandlers) {
  QString text;
  int submitted = 0, escaped = 0, defaultPressed = 0, cancelPressed = 0;
  bool withHandlers = true;
  HostWidget host;
  host.resize(300, 80);
  host.setRoot([&] {
    Binding<QString> b{[&] { return text; }, [&](QString t) { text = t; }};
    View field = TextField("Add a gift", b);
    if (withHandlers) field = field.onSubmit([&] { ++submitted; }).onEscape([&] { ++escaped; });
    return VStack({field, Button("Okay", [&] { ++defaultPressed; }).keyboardShortcut(KeyboardShortcut::defaultAction),
                   Button("Cancel", [&] { ++cancelPressed; }).keyboardShortcut(KeyboardShortcut::cancelAction)});
  });
  RunLoop::drain();
  auto* edit = host.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  key(edit, Qt::Key_Return);
  key(edit, Qt::Key_Escape);
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(escaped, 1);
  EXPECT_EQ(defaultPressed + cancelPressed, 0);

  // A field without handlers passes Return and Escape to the page's default and cancel buttons.
  withHandlers = false;
  host.stage().invalidate();
  RunLoop::drain();
  edit = host.findChild<QLineEdit*>();
  key(edit, Qt::Key_Return);
  key(edit, Qt::Key_Escape);
  EXPECT_EQ(defaultPressed, 1);
  EXPECT_EQ(cancelPressed, 1);
}

TEST_F(InteractionTest, FieldFocusFollowsItsBinding) {
  bool focused = true;
  QString text = "Mary";
  HostWidget host;
  host.resize(200, 40);
  host.show();
  QApplication::setActiveWindow(&host);
  host.setRoot([&] {
    return TextField("First name", {[&] { return text; }, [&](QString t) { text = t; }})
        .focused({[&] { return focused; }, [&](bool f) { focused = f; }});
  });
  RunLoop::drain();
  auto* edit = host.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "Mary");
  EXPECT_TRUE(edit->hasFocus());
  // The line edit sits where the layout put the field.
  const Rect f = host.stage().absoluteFrame(host.stage().fields()[0]);
  EXPECT_EQ(edit->geometry(), QRectF(f.x, f.y, f.w, f.h).toAlignedRect());
}

}  // namespace

namespace {

// Clicks reach what is drawn in front: a filled background behind a button does not take
// its clicks, and a stroked outline over a button takes clicks only on its line.
TEST_F(InteractionTest, ClicksReachTheFrontmostShapeByItsOutline) {
  int behind = 0, button = 0;
  HostWidget host;
  host.resize(200, 100);
  host.setRoot([&]() -> View {
    return Button([&] { ++button; }, Text("Press").frame(Frame().maxWidth(infinity).maxHeight(infinity)))
        .overlay(Circle().stroke(Color(0, 0, 0), 4))
        .background(View(Rectangle().fill(Color(1, 0, 0))).onTap([&] { ++behind; }));
  });
  host.refresh();
  click(host, QPointF(100, 50));  // the button's middle, inside the ring
  EXPECT_EQ(button, 1);
  EXPECT_EQ(behind, 0);
  click(host, QPointF(150, 50));  // on the ring's line (radius 50 around the centre)
  EXPECT_EQ(button, 1);
}

// A page taller than its window scrolls to its last row by wheel steps, wherever the
// pointer rests: on a row, in the gap between rows, or beside the rows.
// A button without a style of its own looks disabled while disabled, even pressed.
TEST_F(InteractionTest, APlainButtonDimsWhileDisabledAndIgnoresClicks) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    int presses = 0;
    HostWidget host;
    host.resize(100, 40);
    host.setRoot([&] { return Button([&] { ++presses; }, Fill(Color::black()).frame(80.0, 30.0)).disabled(!enabled); });
    RunLoop::drain();
    EXPECT_NEAR(pixel(host, 50, 20).alphaF(), enabled ? 1 : 0.4, 0.02);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 20), host.mapToGlobal(QPointF(50, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    RunLoop::drain();
    EXPECT_NEAR(pixel(host, 50, 20).alphaF(), enabled ? 0.6 : 0.4, 0.02);
    click(host, {50, 20});
    RunLoop::drain();
    EXPECT_EQ(presses, enabled ? 1 : 0);
  }
}

TEST_F(InteractionTest, WheelStepsScrollATallPageToItsLastRow) {
  for (const QPointF at : {QPointF(100, 75), QPointF(100, 98), QPointF(190, 75)}) {
    HostWidget host;
    host.resize(200, 150);
    host.setRoot([]() -> View {
      Children rows;
      for (int i = 0; i < 20; ++i) rows.push_back(Text(QString("Row %1").arg(i)).id(i));
      return ScrollView(VStack(30, rows));
    });
    host.refresh();
    for (int i = 0; i < 40; ++i) {
      QWheelEvent e(at, host.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(&host, &e);
    }
    const Rect last = bk::test::frameOf(host.stage(), 19);
    EXPECT_LE(last.y + last.h, 150.5) << at.x() << "," << at.y();
    EXPECT_GT(last.y, 100) << at.x() << "," << at.y();
  }
}

// A view that comes in below the fold scrolls its page just enough to show it whole; one
// already there leaves the page where the user put it.
TEST_F(InteractionTest, AViewThatAppearsScrollsIntoView) {
  bool more = false;
  Stage stage;
  stage.setRoot([&]() -> View {
    Children rows;
    for (int i = 0; i < 10; ++i) rows.push_back(Fill(Color::black()).frame(50.0, 40.0).id(i));
    if (more) rows.push_back(Fill(Color::black()).frame(50.0, 60.0).scrollsIntoView().id(100));
    rows.push_back(Fill(Color::black()).frame(50.0, 40.0).id(200));
    return ScrollView(VStack(0, rows));
  });
  stage.layout({100, 150});
  more = true;
  stage.invalidate();
  stage.layout({100, 150});
  const Rect shown = bk::test::frameOf(stage, 100);
  EXPECT_DOUBLE_EQ(shown.y + shown.h, 150);
  // Scrolled back up by the user, it stays there on the next rebuild.
  stage.wheel({50, 50}, 0, 1000);
  stage.invalidate();
  stage.layout({100, 150});
  EXPECT_DOUBLE_EQ(bk::test::frameOf(stage, 0).y, 0);
}

}  // namespace
