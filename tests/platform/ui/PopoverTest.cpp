#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>

#include "UiTest.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"

using namespace bk::ui;
using bk::RunLoop;

namespace {

class PopoverTest : public bk::test::UiTest {
 protected:
  // An open flag that rebuilds `stage` when written, as view state does.
  Binding<bool> openBinding() {
    return {[this] { return open; },
            [this](bool v) {
              open = v;
              if (stage) stage->invalidate();
            }};
  }
  bool open = true;
  Stage* stage = nullptr;
};

// A list opened from a control at the page's left edge: it shows whole, over the rows that
// come after it, takes its own clicks, and a click outside only closes it.
TEST_F(PopoverTest, OpensOverThePageInsideItAndClosesOnAClickOutsideOrEscape) {
  int picked = 0, under = 0;
  HostWidget host;
  host.resize(200, 200);
  stage = &host.stage();
  host.setRoot([&] {
    const View list = Button([&] { ++picked; }, Fill(Color(0, 0, 1)).frame(120, 60));
    return VStack(0, {
                         Rectangle()
                             .fill(Color::white())
                             .frame(40, 20)
                             .popover(openBinding(), list)
                             .frame(Frame().maxWidth(infinity), Alignment::leading()),
                         Button([&] { ++under; }, Fill(Color(1, 0, 0)).frame(200, 180)),
                     });
  });
  RunLoop::drain();
  ASSERT_EQ(host.stage().popoverFrames().size(), 1u);
  const Rect f = host.stage().popoverFrames()[0];
  EXPECT_EQ(f.x, 6);  // centred on the anchor it would start at -40: kept 6 points inside
  EXPECT_EQ(f.y, 24);
  EXPECT_EQ(f.w, 120);
  EXPECT_EQ(f.h, 60);
  EXPECT_EQ(pixel(host, 60, 50), QColor(0, 0, 255));  // drawn over the later red row

  click(host, {60, 50});
  RunLoop::drain();
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(under, 0);
  click(host, {150, 150});
  RunLoop::drain();
  EXPECT_FALSE(open);
  EXPECT_EQ(under, 0);
  EXPECT_TRUE(host.stage().popoverFrames().empty());
  click(host, {150, 150});
  RunLoop::drain();
  EXPECT_EQ(under, 1);

  open = true;
  host.stage().invalidate();
  RunLoop::drain();
  key(&host, Qt::Key_Escape);
  EXPECT_FALSE(open);
}

TEST_F(PopoverTest, HangsFromTheAskedEdgeOrTheOtherWhenOnlyThatFitsAndStaysInside) {
  struct Case {
    double anchorX, anchorY;
    Edge edge;
    Rect want;
  } cases[] = {
      {80, 40, Edge::bottom, {50, 64, 100, 50}},    // under, centred
      {80, 120, Edge::top, {50, 66, 100, 50}},      // over
      {80, 20, Edge::top, {50, 44, 100, 50}},       // no room above: under
      {80, 160, Edge::bottom, {50, 106, 100, 50}},  // no room below: over
      {170, 40, Edge::bottom, {94, 64, 100, 50}},   // pulled in from the right edge
  };
  for (const Case& c : cases) {
    Stage s;
    s.setRoot([&] {
      return ZStack({Rectangle()
                         .fill(Color::white())
                         .frame(40, 20)
                         .popover(openBinding(), Rectangle().fill(Color::black()).frame(100, 50), c.edge)
                         .offset(c.anchorX, c.anchorY)},
                    Alignment::topLeading())
          .frame(200, 200, Alignment::topLeading());
    });
    s.layout({200, 200});
    ASSERT_EQ(s.popoverFrames().size(), 1u);
    const Rect f = s.popoverFrames()[0];
    EXPECT_EQ(f.x, c.want.x) << c.anchorX << "," << c.anchorY;
    EXPECT_EQ(f.y, c.want.y) << c.anchorX << "," << c.anchorY;
  }
}

// A field the open list covers is drawn by the page, under the list, until the list closes.
TEST_F(PopoverTest, AFieldUnderAnOpenListHidesItsEditor) {
  QString text = "Setup 2";
  HostWidget host;
  host.resize(200, 120);
  host.show();
  stage = &host.stage();
  host.setRoot([&] {
    return VStack(
        HAlign::leading, 4,
        {
            Rectangle().fill(Color::white()).frame(40, 20).popover(openBinding(), Fill(Color::white()).frame(150, 60)),
            TextField("Name", {[&] { return text; }, [&](QString t) { text = t; }}),
            Spacer(),
        });
  });
  RunLoop::drain();
  auto* edit = host.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isVisible());
  openBinding().set(false);
  RunLoop::drain();
  EXPECT_TRUE(edit->isVisible());
}

}  // namespace
