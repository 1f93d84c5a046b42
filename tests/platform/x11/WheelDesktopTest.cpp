#include <gtest/gtest.h>

#include "Desktop.h"
#include "platform/ui/Host.h"
#include "platform/ui/Stage.h"

namespace bk {
namespace {

using test::Desktop;

// Wheel steps from the server over a page taller than its window scroll it to its last row,
// with the pointer resting beside the rows, where nothing takes clicks.
TEST(WheelDesktop, WheelStepsScrollATallPageToItsLastRow) {
  BK_NEED_DESKTOP();
  ui::HostWidget host;
  host.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  host.setGeometry(600, 300, 200, 150);
  host.setRoot([]() -> ui::View {
    ui::Children rows;
    for (int i = 0; i < 20; ++i) rows.push_back(ui::Text(QString("Row %1").arg(i)).id(i));
    return ui::ScrollView(ui::VStack(30, rows));
  });
  host.show();
  host.raise();
  ASSERT_TRUE(Desktop::waitFor([&] { return host.isVisible() && host.stage().root(); }));
  auto lastRow = [&] {
    const auto want = ui::Empty().id(19).node()->explicitId;
    std::vector<ui::Node*> stack{host.stage().root()};
    while (!stack.empty()) {
      ui::Node* n = stack.back();
      stack.pop_back();
      if (n->explicitId == want) return host.stage().absoluteFrame(n);
      for (auto& c : n->children) stack.push_back(c.get());
    }
    return ui::Rect{};
  };
  ASSERT_GT(lastRow().y, 150);
  Desktop::sh("xdotool mousemove --sync 790 440 click --repeat 40 --delay 15 5");
  EXPECT_TRUE(Desktop::waitFor([&] { return lastRow().y + lastRow().h <= 150.5 && lastRow().y > 100; }));
}

}  // namespace
}  // namespace bk
