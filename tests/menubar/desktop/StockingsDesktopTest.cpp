#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "AppDesktopTest.h"
#include "Desktop.h"
#include "platform/Screens.h"
#include "platform/layers/Layer.h"
#include "platform/x11/Connection.h"
#include "store/Door.h"

namespace bk {
namespace {

using test::Desktop;

// The application over in-memory settings with three medium stockings, lifted over the
// windows as while their page is open.
class StockingsDesktopTest : public test::AppDesktopTest {
 protected:
  static void SetUpTestSuite() {
    AppDesktopTest::SetUpTestSuite();
    if (!app) return;
    Stockings list;
    for (const char* name : {"Ann", "Christoph", "Mia"})
      list.push_back(Stocking{QUuid::createUuid(), name, "st_classic", std::nullopt, std::nullopt});
    store().opened.set({Door::stockings});
    store().stockings.set(list);
    store().editingDay.set(Door::stockings);
  }
  void SetUp() override {
    BK_NEED_DESKTOP();
    ASSERT_TRUE(Desktop::waitFor([] { return panel() && panel()->contentLayer()->sublayers().size() == 3; }, 6));
    Desktop::spin(1.2);  // past the welcome fade
  }
  static std::shared_ptr<DecorationPanel> panel() { return shownPanel("stockings"); }
  // A point of stocking i in screen top-left points (xdotool's): `unit` in its picture's
  // unit square (y up), or the hook when none.
  static QPointF at(size_t i, std::optional<QPointF> unit) {
    const auto& root = panel()->contentLayer();
    const auto& container = root->sublayers()[i];
    const auto& body = container->sublayers()[1];
    const QPointF local = unit ? body->convertPointTo(*unit * body->bounds().width(), root.get()) : container->position();
    const QRectF display = Screens::shared().all()[0].frame;
    return x11::Coords::toTopLeft(QRectF(local + display.topLeft(), QSizeF(0, 0))).topLeft();
  }
  static std::string xy(QPointF p) { return std::to_string(std::lround(p.x())) + " " + std::to_string(std::lround(p.y())); }
  static double savedSpot(size_t i) {
    const auto data = defaults->data("stockings");
    if (!data) return -1;
    return QJsonDocument::fromJson(QByteArray::fromStdString(data->bytes)).array()[int(i)].toObject()["spot"].toDouble(-1);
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
  Desktop::spin(1.5);
  Desktop::screenshot("stockings-dragged");
  EXPECT_NEAR(at(1, std::nullopt).x(), width - 0.75 * 110 - 600, 2);
}

}  // namespace
}  // namespace bk
