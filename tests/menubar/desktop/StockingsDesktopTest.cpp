#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/Screens.h"
#include "platform/layers/Layer.h"
#include "platform/ui/Host.h"
#include "platform/ui/Interaction.h"
#include "platform/x11/Connection.h"
#include "shell/Popover.h"
#include "shell/StatusItem.h"
#include "store/Day.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with five stockings of every design and size;
// the first test lifts them over the windows as their page does.
class StockingsDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    const char* names[] = {"Ann", "Christoph", "Mia", "Oskar", "Lily"};
    const StockingSize sizes[] = {StockingSize::small, StockingSize::medium, StockingSize::large, StockingSize::medium,
                                  StockingSize::small};
    Stockings list;
    for (size_t i = 0; i < 5; ++i)
      list.push_back(Stocking{QUuid::createUuid(), names[i], StockingDesign::all()[i].id, std::nullopt, sizes[i]});
    store().opened.set({Day::stockings});
    store().stockings.set(list);
  }
  void SetUp() override {
    BK_NEED_DESKTOP();
    ASSERT_TRUE(Desktop::waitFor([] { return panel() && panel()->contentLayer()->sublayers().size() == 5; }, 6));
    ASSERT_TRUE(Desktop::waitFor([] { return !app->statusItem()->geometry().isEmpty(); }, 5));
    Desktop::spin(3);  // past the welcome fade and the glide to the row beside the tray icon
  }
  static std::shared_ptr<DecorationPanel> panel() { return shownPanel("stockings"); }
  // A point of stocking i in screen top-left points (xdotool's): `unit` in its picture's
  // unit square (y up), or the hook when none.
  static QPointF at(size_t i, std::optional<QPointF> unit) {
    const auto& root = panel()->contentLayer();
    const auto& container = root->sublayers()[i];
    const auto& body = container->sublayers()[1];
    const QPointF local =
        unit ? body->convertPointTo(*unit * body->bounds().width(), root.get()) : container->position();
    const QRectF display = Screens::shared().all()[0].frame;
    return x11::Coords::toTopLeft(QRectF(local + display.topLeft(), QSizeF(0, 0))).topLeft();
  }
  static void clickTray() {
    const QPoint p = app->statusItem()->geometry().center();
    Desktop::sh("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
  }
  // The hooks' x, left to right on the screen.
  static std::vector<double> hooks() {
    std::vector<double> out;
    for (size_t i = 0; i < 5; ++i) out.push_back(at(i, std::nullopt).x());
    return out;
  }
  static std::string xy(QPointF p) {
    return std::to_string(std::lround(p.x())) + " " + std::to_string(std::lround(p.y()));
  }
  static double savedSpot(size_t i) {
    const auto data = defaults->data("stockings");
    if (!data) return -1;
    return QJsonDocument::fromJson(QByteArray::fromStdString(data->bytes))
        .array()[int(i)]
        .toObject()["spot"]
        .toDouble(-1);
  }
  // Moves the pointer there as a mouse would (a warp alone makes no motion events).
  static void pointTo(QPointF p) {
    Desktop::sh("xdotool mousemove " + xy(p - QPointF(2, 0)) + " mousemove_relative 2 0");
    Desktop::spin(0.2);
  }
  static void dragBy(size_t i, double dx) {
    pointTo(at(i, QPointF(0.55, 0.55)));
    Desktop::sh("xdotool mousedown 1");
    Desktop::spin(0.1);
    for (int k = 1; k <= 10; ++k) {
      Desktop::sh("xdotool mousemove_relative -- " + std::to_string(std::lround(dx / 10)) + " 0");
      Desktop::spin(0.03);
    }
    Desktop::sh("xdotool mouseup 1");
    Desktop::spin(0.3);
  }
};

TEST_F(StockingsDesktopTest, ClicksBesideABodyReachTheWindowBelowAndADragReHangsItSaved) {
  store().editingDay.set(Day::stockings);  // lifted over the windows
  ASSERT_TRUE(Desktop::waitFor([] { return panel() && panel()->isLifted(); }));
  // The pointer brushing fast past one sets it swinging.
  pointTo(at(2, QPointF(0.3, 0.4)) - QPointF(60, 0));
  for (int k = 0; k < 6; ++k) {
    Desktop::sh("xdotool mousemove_relative -- 20 0");
    Desktop::spin(0.01);
  }
  Desktop::spin(0.15);
  Desktop::screenshot("stockings-mid-swing");
  pointTo({800, 700});
  const auto terms = Desktop::placeTerms();
  ASSERT_TRUE(terms[0] && terms[1]);
  // The first xterm under the stockings, the second elsewhere and active.
  const QPointF hook = at(1, std::nullopt);
  Desktop::sh("xdotool windowmove " + std::to_string(terms[0]) + " " + xy(hook - QPointF(260, 0)));
  Desktop::spin(0.5);
  Desktop::screenshot("stockings-over-xterm");
  for (QPointF spot : {hook + QPointF(0, 10), at(1, QPointF(0.1, 0.5)), at(1, QPointF(0.6, 0.05))}) {
    ASSERT_TRUE(Desktop::activate(terms[1]));
    pointTo(spot);
    Desktop::sh("xdotool click 1");
    EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(terms[0]); }, 2))
        << "a click at " << xy(spot) << " did not reach the xterm";
  }
  // On the body the stocking takes the press: the drag clamps at the left edge, and the
  // place is saved as a fraction of the display's width.
  const double width = Screens::shared().all()[0].frame.width();
  dragBy(1, -4000);
  EXPECT_TRUE(Desktop::waitFor([&] { return std::abs(savedSpot(1) - 0.25 * 110 / width) < 1e-6; }, 2)) << savedSpot(1);
  Desktop::spin(0.8);  // past the double-click interval
  dragBy(1, 4000);
  EXPECT_TRUE(Desktop::waitFor([&] { return std::abs(savedSpot(1) - (width - 0.75 * 110) / width) < 1e-6; }, 2))
      << savedSpot(1);
  Desktop::spin(0.8);
  dragBy(1, -600);
  EXPECT_TRUE(Desktop::waitFor([&] { return std::abs(at(1, std::nullopt).x() - (width - 0.75 * 110 - 600)) <= 2; }))
      << at(1, std::nullopt).x();
  Desktop::spin(0.5);
  Desktop::screenshot("stockings-dragged");
  store().editingDay.set(std::nullopt);
  Stockings list = store().stockings();
  list[1].spot.reset();
  store().stockings.set(list);
}

TEST_F(StockingsDesktopTest, TheStockingsPageInThePopoverSendsStockingsUnderItAsideUntilItCloses) {
  const std::vector<double> home = hooks();
  clickTray();
  ASSERT_TRUE(Desktop::waitFor([] { return app->popover()->isShown(); }));
  ASSERT_TRUE(Desktop::waitFor([&] {
    const QRect f = app->popover()->frame();
    return !f.isEmpty() && f.left() < home.back();
  })) << "the popover stands clear of the stockings";
  const QRect popover = app->popover()->frame();
  // Door 9's open door opens the page.
  ui::HostWidget* host = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* h = dynamic_cast<ui::HostWidget*>(w); h && h->isVisible()) host = h;
  ASSERT_TRUE(host);
  ui::Node* door = nullptr;
  std::function<void(ui::Node*)> find = [&](ui::Node* n) {
    if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->label == QStringLiteral("Day 9, Stockings"))
      door = n;
    for (auto& c : n->children) find(c.get());
  };
  find(host->stage().root());
  ASSERT_TRUE(door);
  const ui::Rect r = host->stage().absoluteFrame(door);
  host->stage().pointerPressed({r.x + r.w / 2, r.y + r.h / 2});
  host->stage().pointerReleased({r.x + r.w / 2, r.y + r.h / 2});
  // Every stocking ends outside the popover, 4 points from its neighbour.
  auto clear = [&] {
    for (size_t i = 0; i < 5; ++i) {
      const QRectF body = QRectF(at(i, QPointF(0.28, 0.98)), at(i, QPointF(0.86, 0.13))).normalized();
      if (body.right() > popover.left() && body.left() < popover.right() && body.top() < popover.bottom()) return false;
    }
    return true;
  };
  EXPECT_TRUE(Desktop::waitFor(clear, 4));
  Desktop::spin(1.5);
  Desktop::screenshot("stockings-aside-of-the-page");
  // Closed: they glide home.
  app->popover()->close();
  EXPECT_TRUE(Desktop::waitFor(
      [&] {
        const auto now = hooks();
        for (size_t i = 0; i < 5; ++i)
          if (std::abs(now[i] - home[i]) > 0.5) return false;
        return true;
      },
      5));
}

}  // namespace
}  // namespace bk
