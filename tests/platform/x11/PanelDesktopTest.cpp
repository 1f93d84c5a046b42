#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include <xcb/shape.h>

#include "Desktop.h"
#include "platform/WindowLevel.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Stacking.h"
#include "platform/x11/Tree.h"
#include "platform/x11/X11Panel.h"

namespace bk {
namespace {

using test::Desktop;

// Global y-up rectangle of an X window given in top-left pixels.

class PanelDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    BK_NEED_DESKTOP();
    x11::X11Panel::install();
    const auto terms = Desktop::placeTerms();
    term1 = terms[0], term2 = terms[1], term3 = terms[2];
    ASSERT_TRUE(term1 && term2 && term3);
  }
  std::uint32_t term1 = 0, term2 = 0, term3 = 0;
};

TEST_F(PanelDesktop, ClickOnATransparentSpotReachesTheWindowBelow) {
  // A clickable panel over the first terminal, drawing a disc in its middle only.
  auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), false, WindowLevel::floating);
  ASSERT_TRUE(panel);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(200, 30, 40, 200));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(150, 100), 60, 60);
  });
  int downs = 0;
  auto sub = panel->mouse.connect([&](const Panel::MouseEvent& m) {
    if (m.type == Panel::MouseEvent::Type::down) ++downs;
  });
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  ASSERT_TRUE(Desktop::waitFor([&] { return xp.inputRects().size() > 1; }));
  Desktop::screenshot("panel-over-window");

  ASSERT_TRUE(Desktop::activate(term3));
  // The transparent corner: the click lands on the terminal, which becomes active.
  Desktop::sh("xdotool mousemove --sync 115 160 click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(term1); }));
  EXPECT_EQ(downs, 0);
  Desktop::spin(0.2);

  // The disc: the panel takes the click, and the active window stays.
  ASSERT_TRUE(Desktop::activate(term3));
  Desktop::sh("xdotool mousemove --sync 250 200 click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return downs == 1; }));
  EXPECT_EQ(Desktop::sh("xdotool getactivewindow"), std::to_string(term3));

  // Click-through as a whole: the disc no longer takes clicks.
  panel->setIgnoresMouseEvents(true);
  ASSERT_TRUE(Desktop::waitFor([&] { return xp.inputRects().empty(); }));
  Desktop::sh("xdotool mousemove --sync 252 203 click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::sh("xdotool getactivewindow") == std::to_string(term1); }));
  EXPECT_EQ(downs, 1);
}

TEST_F(PanelDesktop, LevelsHoldAgainstARaisedWindow) {
  auto low = Panel::create(Desktop::upRect(250, 150, 300, 200), true, WindowLevel::desktopIcon + 1);
  auto floating = Panel::create(Desktop::upRect(280, 180, 300, 200), true, WindowLevel::floating);
  auto lifted = Panel::create(Desktop::upRect(310, 210, 300, 200), true, WindowLevel::status);
  auto paint = [](QColor c) { return [c](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 300, 200), c); }; };
  low->setPainter(paint(QColor(30, 160, 60, 180)));
  floating->setPainter(paint(QColor(40, 60, 200, 140)));
  lifted->setPainter(paint(QColor(220, 160, 20, 140)));
  low->orderFront();
  floating->orderFront();
  lifted->orderFront();

  Desktop::sh("xdotool windowraise " + std::to_string(term2));
  const auto frame2 = Desktop::frameOf(term2);
  auto inOrder = [&] {
    return Desktop::stackedInOrder({low->windowNumber(), frame2, floating->windowNumber(), lifted->windowNumber()});
  };
  EXPECT_TRUE(Desktop::waitFor(inOrder));
  Desktop::spin(0.2);
  EXPECT_TRUE(inOrder());
  Desktop::screenshot("levels");

  // Lifting the low one to the floating level puts it over the window, under the lifted one.
  low->setLevel(WindowLevel::floating);
  low->orderFront();
  EXPECT_TRUE(Desktop::waitFor([&] {
    return Desktop::stackedInOrder({frame2, floating->windowNumber(), low->windowNumber(), lifted->windowNumber()});
  }));
}

// Panels dressing one window, ordered as decorations do it: the frost just above the
// window, then the garland's three pieces above the frost (sides first, its band last, so
// the band ends nearest), then a wreath above the garland's first piece.
TEST_F(PanelDesktop, PanelsDressingAWindowStackInTheOrderAskedWithoutRoundTrips) {
  auto make = [](int x) {
    auto p = Panel::create(Desktop::upRect(x, 110, 60, 60), true, WindowLevel::normal);
    p->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 60, 60), QColor(30, 120, 200, 150)); });
    return p;
  };
  auto frost = make(110), left = make(150), right = make(190), along = make(230), wreath = make(270);
  auto* stacking = x11::Stacking::shared();
  auto* tree = x11::Tree::shared();
  ASSERT_TRUE(stacking && tree);
  const auto frame1 = Desktop::frameOf(term1);
  auto dress = [&] {
    frost->order(Panel::Ordering::above, term1);
    for (Panel* p : {left.get(), right.get(), along.get()}) p->order(Panel::Ordering::above, frost->windowNumber());
    wreath->order(Panel::Ordering::above, left->windowNumber());
  };
  auto dressed = [&] {
    const auto s = Desktop::stacking();
    const std::size_t at = Desktop::indexIn(s, frame1);
    const std::vector<std::uint32_t> want{frame1,
                                          frost->windowNumber(),
                                          along->windowNumber(),
                                          right->windowNumber(),
                                          left->windowNumber(),
                                          wreath->windowNumber()};
    return at + want.size() <= s.size() && std::equal(want.begin(), want.end(), s.begin() + at);
  };
  tree->stack();
  const std::size_t queries = tree->queries(), restacks = stacking->restacks();
  dress();
  EXPECT_EQ(stacking->restacks(), restacks);  // nothing yet: the turn's orders go out together
  EXPECT_TRUE(Desktop::waitFor(dressed));
  EXPECT_EQ(tree->queries(), queries);

  // Asked again in the same order: all already holds, so nothing is sent.
  Desktop::spin(0.2);
  const std::size_t moves = stacking->moves();
  dress();
  Desktop::spin(0.2);
  EXPECT_EQ(stacking->moves(), moves);
  EXPECT_TRUE(dressed());

  // Another window raised over them, then the dressed one raised: they follow it, in order.
  Desktop::sh("xdotool windowraise " + std::to_string(term3));
  const auto frame3 = Desktop::frameOf(term3);
  EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::stackedInOrder({wreath->windowNumber(), frame3}); }));
  Desktop::spin(0.2);
  EXPECT_TRUE(dressed());
  Desktop::sh("xdotool windowraise " + std::to_string(term1));
  EXPECT_TRUE(Desktop::waitFor(dressed));
  EXPECT_EQ(tree->queries(), queries);
}

TEST_F(PanelDesktop, APanelOrderedAboveAWindowStaysJustAboveIt) {
  auto panel = Panel::create(Desktop::upRect(120, 120, 200, 100), true, WindowLevel::normal);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 200, 100), QColor(180, 20, 120, 160)); });
  panel->order(Panel::Ordering::above, term1);
  const auto frame1 = Desktop::frameOf(term1);
  auto justAbove = [&] { return Desktop::justAbove(panel->windowNumber(), frame1); };
  EXPECT_TRUE(Desktop::waitFor(justAbove));
  Desktop::sh("xdotool windowraise " + std::to_string(term3));
  Desktop::spin(0.2);
  EXPECT_TRUE(justAbove());
  // The window itself raised: the panel follows it.
  Desktop::sh("xdotool windowraise " + std::to_string(term1));
  EXPECT_TRUE(Desktop::waitFor(justAbove));
  Desktop::screenshot("restacked-above");
}

// Between the dock's level and the top panel's (the snow's), a panel lies over the dock's
// window and under the top panel's, though the desktop maps the dock over the top panel; at
// the top panel's level it lies over both.
TEST_F(PanelDesktop, BetweenTheDockAndTheTopPanelOverOneUnderTheOther) {
  const auto dockOf = [](const char* name) {
    return std::strtoul(Desktop::sh(std::string("xdotool search --class ") + name + " | while read w; do " +
                                    "xprop -id $w _NET_WM_WINDOW_TYPE | grep -q DOCK && echo $w; done | head -n1")
                            .c_str(),
                        nullptr, 10);
  };
  const std::uint32_t dock = Desktop::frameOf(dockOf("plank")), top = Desktop::frameOf(dockOf("tint2"));
  ASSERT_TRUE(dock && top);
  auto snow = Panel::create(Desktop::upRect(0, 0, 1600, 1000), true, WindowLevel::dock + 3);
  auto bar = Panel::create(Desktop::upRect(700, 0, 200, 20), true, WindowLevel::mainMenu);
  snow->setPainter([](QPainter& g, const QRect&) {
    for (int i = 0; i < 400; ++i)
      g.fillRect(QRect((i * 397) % 1600, (i * 211) % 1000, 6, 6), QColor(255, 255, 255, 230));
  });
  bar->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 200, 20), QColor(200, 30, 40, 200)); });
  snow->orderFront();
  bar->orderFront();
  const auto inOrder = [&] { return Desktop::stackedInOrder({dock, snow->windowNumber(), top, bar->windowNumber()}); };
  EXPECT_TRUE(Desktop::waitFor(inOrder));
  Desktop::spin(0.3);
  EXPECT_TRUE(inOrder());
  Desktop::screenshot("snow-between-dock-and-top-panel");
}

TEST_F(PanelDesktop, AlphaAnimatesAndZeroAlphaTakesNoClicks) {
  auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), false, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 300, 200), QColor(250, 250, 250, 230)); });
  panel->setAlpha(0);
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  Desktop::spin(0.1);
  EXPECT_TRUE(xp.inputRects().empty());
  bool done = false, between = false;
  panel->animateAlpha(1, 0.6, Panel::Timing::easeOut, [&] { done = true; });
  EXPECT_TRUE(Desktop::waitFor([&] {
    between = between || (panel->alpha() > 0 && panel->alpha() < 1);
    return done;
  }));
  EXPECT_TRUE(between);
  EXPECT_EQ(panel->alpha(), 1);
  EXPECT_TRUE(Desktop::waitFor([&] { return !xp.inputRects().empty(); }));
}

// The panel of a window that glides steps out and back: faded to nothing, moved with the
// window, faded in again. What the compositor reads at the end is the alpha shown.
TEST_F(PanelDesktop, AFadeOutMoveAndFadeInEndsFullyShown) {
  auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), true, WindowLevel::normal);
  panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 300, 200), QColor(200, 40, 40, 230)); });
  panel->orderFront();
  const auto opacity = [&] {
    return Desktop::sh("xprop -id " + std::to_string(panel->windowNumber()) + " _NET_WM_WINDOW_OPACITY");
  };
  const auto shown = [&] {  // no property, or the largest value, is fully shown
    const std::string o = opacity();
    return o.find("not found") != std::string::npos || o.find("4294967295") != std::string::npos;
  };
  ASSERT_TRUE(Desktop::waitFor(shown));
  for (int round = 0; round < 3; ++round) {
    bool out = false, in = false;
    panel->animateAlpha(0, 0.1, Panel::Timing::easeIn, [&] { out = true; });
    ASSERT_TRUE(Desktop::waitFor([&] { return out; }));
    EXPECT_TRUE(Desktop::waitFor([&] { return opacity().find("= 0") != std::string::npos; })) << opacity();
    panel->setFrame(Desktop::upRect(140 + 40 * round, 160, 300, 200));
    panel->animateAlpha(1, 0.2, Panel::Timing::easeInEaseOut, [&] { in = true; });
    ASSERT_TRUE(Desktop::waitFor([&] { return in; }));
    Desktop::spin(0.3);
    EXPECT_TRUE(shown()) << round << ": " << opacity();
  }
}

// Fading changes what shows, not where clicks go: no step of a fade sets a shape, until a
// clickable panel reaches alpha 0 and stops taking clicks.
TEST_F(PanelDesktop, AFadeSetsNoInputShapeUntilClicksChange) {
  for (const bool clickThrough : {true, false}) {
    SCOPED_TRACE(clickThrough ? "click-through" : "clickable");
    auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), clickThrough, WindowLevel::floating);
    panel->setPainter([](QPainter& g, const QRect&) { g.fillRect(QRect(0, 0, 300, 200), QColor(20, 90, 60, 200)); });
    panel->orderFront();
    auto& xp = static_cast<x11::X11Panel&>(*panel);
    ASSERT_TRUE(Desktop::waitFor([&] { return xp.shapesSet() > 0 && (clickThrough || !xp.inputRects().empty()); }));
    Desktop::spin(0.3);
    const std::size_t shapes = xp.shapesSet();
    bool done = false;
    panel->animateAlpha(0.2, 0.3, Panel::Timing::linear, [&] { done = true; });
    ASSERT_TRUE(Desktop::waitFor([&] { return done; }));
    EXPECT_EQ(xp.shapesSet(), shapes);
    done = false;
    panel->animateAlpha(0, 0.2, Panel::Timing::linear, [&] { done = true; });
    ASSERT_TRUE(Desktop::waitFor([&] { return done; }));
    EXPECT_EQ(xp.shapesSet(), clickThrough ? shapes : shapes + 1);
    EXPECT_TRUE(xp.inputRects().empty());
  }
}

// What a drop target was told, and what it answers.
struct RecordingDropTarget final : Panel::DropTarget {
  bool entered() override {
    ++enters;
    return takes;
  }
  void exited() override {}
  bool perform(const QMimeData& data) override {
    urls = data.urls();
    image = data.hasImage() ? qvariant_cast<QImage>(data.imageData()) : QImage();
    ++drops;
    return true;
  }
  bool takes = true;
  int enters = 0, drops = 0;
  QList<QUrl> urls;
  QImage image;
};

// Another client drops there (bk-xdnd-drop): its exit status and what it printed.
std::pair<int, QString> dropFromAnotherClient(const QStringList& args) {
  QProcess source;
  source.start(BK_XDND_DROP, args);
  EXPECT_TRUE(Desktop::waitFor([&] { return source.state() == QProcess::NotRunning; }, 15));
  return {source.exitCode(), QString::fromUtf8(source.readAllStandardOutput())};
}

TEST_F(PanelDesktop, AnotherClientDropsFilesAndPicturesOnlyWhereThePanelIsDrawn) {
  // A clickable panel over the first terminal, drawing a disc in its middle only.
  auto panel = Panel::create(Desktop::upRect(100, 100, 300, 200), false, WindowLevel::floating);
  panel->setPainter([](QPainter& g, const QRect&) {
    g.setBrush(QColor(40, 120, 200, 220));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(150, 100), 60, 60);
  });
  RecordingDropTarget target;
  panel->setDropTarget(&target);
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  ASSERT_TRUE(Desktop::waitFor([&] { return xp.inputRects().size() > 1; }));
  const QString window = QString("0x%1").arg(panel->windowNumber(), 0, 16);

  // Files from a file manager, on the disc: taken, the addresses decoded.
  auto [status, said] = dropFromAnotherClient({"250", "200", "file:///tmp/My%20Photos/snow.png", "file:///tmp/b.jpg"});
  EXPECT_EQ(status, 0) << said.toStdString();
  EXPECT_TRUE(said.contains("target " + window));
  EXPECT_EQ(target.urls,
            (QList<QUrl>{QUrl::fromLocalFile("/tmp/My Photos/snow.png"), QUrl::fromLocalFile("/tmp/b.jpg")}));
  EXPECT_EQ(target.enters, 1);
  EXPECT_EQ(target.drops, 1);

  // Picture data.
  QTemporaryDir dir;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.filePath("p.png")));
  std::tie(status, said) = dropFromAnotherClient({"230", "210", "--png", dir.filePath("p.png")});
  EXPECT_EQ(status, 0) << said.toStdString();
  EXPECT_EQ(target.image.size(), QSize(40, 30));
  EXPECT_EQ(target.drops, 2);

  // The transparent corner: a source finds what lies below, and one that sends there
  // anyway is refused.
  std::tie(status, said) = dropFromAnotherClient({"115", "160", "file:///tmp/c.png"});
  EXPECT_FALSE(said.contains("target " + window)) << said.toStdString();
  std::tie(status, said) = dropFromAnotherClient({"--to", window, "15", "60", "file:///tmp/c.png"});
  EXPECT_EQ(status, 3) << said.toStdString();
  EXPECT_EQ(target.enters, 2);

  // A target that would not take it: refused on the disc too.
  target.takes = false;
  std::tie(status, said) = dropFromAnotherClient({"250", "200", "file:///tmp/c.png"});
  EXPECT_EQ(status, 3) << said.toStdString();
  EXPECT_EQ(target.drops, 2);
  target.takes = true;
  panel->setDropTarget(nullptr);
}

// With a compositor frames skip Qt's backing store: repaints and a layer host's backing go
// straight into the window, a clickable panel's clicks still follow what it drew, and the
// panel shown anew (an expose) shows its latest picture, not the store's stale one.
TEST_F(PanelDesktop, FramesGoStraightToTheScreenAndClicksFollowThem) {
  const QRect area(700, 420, 300, 200);
  auto shotWhen = [](const std::string& name, const std::function<bool(const QImage&)>& ok) {
    QImage shot;
    Desktop::waitFor([&] { return ok(shot = QImage(QString::fromStdString(Desktop::screenshot(name)))); }, 5);
    return shot;
  };
  auto red = [](QColor c) { return c.red() > 180 && c.green() < 60; };
  auto green = [](QColor c) { return c.green() > 180 && c.red() < 60; };

  // A clickable panel: a disc moved by repaints of the areas it left and entered.
  double x = 80;
  auto clickable =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), false, WindowLevel::floating);
  clickable->setPainter([&](QPainter& g, const QRect&) {
    g.resetTransform();  // a painter may set its own transform: a repaint of a part still lands in place
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(220, 20, 20));
    g.drawEllipse(QPointF(x, 100), 40, 40);
  });
  clickable->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*clickable);
  auto takes = [&](QPoint p) {
    return std::any_of(xp.inputRects().begin(), xp.inputRects().end(), [&](const QRect& r) { return r.contains(p); });
  };
  ASSERT_TRUE(Desktop::waitFor([&] { return takes(QPoint(80, 100)); }));
  x = 220;
  clickable->setNeedsDisplay(QRect(30, 50, 100, 100));
  clickable->setNeedsDisplay(QRect(170, 50, 100, 100));
  EXPECT_TRUE(Desktop::waitFor([&] { return takes(QPoint(220, 100)) && !takes(QPoint(80, 100)); }));
  const QImage moved = shotWhen("repaint-went-straight", [&](const QImage& s) {
    return red(s.pixelColor(area.x() + 220, area.y() + 100)) && !red(s.pixelColor(area.x() + 80, area.y() + 100));
  });
  EXPECT_TRUE(red(moved.pixelColor(area.x() + 220, area.y() + 100)));
  EXPECT_FALSE(red(moved.pixelColor(area.x() + 80, area.y() + 100)));
  // Its whole backing put in at once: clicks follow that too.
  QImage frame(area.size(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(QRect(130, 60, 40, 40), QColor(220, 20, 20));
  ASSERT_TRUE(clickable->present(frame, {frame.rect()}));
  EXPECT_TRUE(Desktop::waitFor([&] { return takes(QPoint(150, 80)) && !takes(QPoint(220, 100)); }));
  clickable->orderOut();

  // A click-through panel shown from a backing image, then hidden and shown again.
  QImage backing(area.size(), QImage::Format_ARGB32_Premultiplied);
  backing.fill(QColor(220, 20, 20));
  auto shown =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  shown->setPainter([&](QPainter& g, const QRect& dirty) {
    g.resetTransform();
    g.drawImage(dirty, backing, dirty);
  });
  shown->orderFront();
  ASSERT_TRUE(red(shotWhen("backing-first", [&](const QImage& s) {
                    return red(s.pixelColor(area.center()));
                  }).pixelColor(area.center())));
  backing.fill(QColor(20, 220, 20));
  ASSERT_TRUE(shown->present(backing, {backing.rect()}));
  EXPECT_TRUE(green(shotWhen("backing-presented", [&](const QImage& s) {
                      return green(s.pixelColor(area.center()));
                    }).pixelColor(area.center())));
  // A repaint of a part away from the corner, by the painter. (Only that part of the backing
  // changes: a repaint of the whole, which the window system may ask for at any time, shows
  // the same picture.)
  auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 60; };
  QPainter(&backing).fillRect(QRect(100, 50, 100, 100), QColor(20, 20, 220));
  shown->setNeedsDisplay(QRect(100, 50, 100, 100));
  const QImage part = shotWhen("part-repainted", [&](const QImage& s) { return blue(s.pixelColor(area.center())); });
  EXPECT_TRUE(blue(part.pixelColor(area.center())));
  EXPECT_TRUE(green(part.pixelColor(area.x() + 20, area.y() + 20)));
  backing.fill(QColor(20, 20, 220));
  shown->orderOut();
  Desktop::spin(0.2);
  shown->orderFront();
  EXPECT_TRUE(blue(shotWhen("shown-again", [&](const QImage& s) {
                     return blue(s.pixelColor(area.x() + 20, area.y() + 20));
                   }).pixelColor(area.x() + 20, area.y() + 20)));
  // Pieces cut from one picture, below its first rows, each put from its own part of it.
  QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(20, 20, 220));
  {
    QPainter g(&picture);
    g.fillRect(QRect(0, 10, 20, 10), QColor(220, 20, 20));
    g.fillRect(QRect(20, 10, 20, 10), QColor(20, 220, 20));
    g.fillRect(QRect(0, 20, 20, 10), QColor(20, 220, 20));
    g.fillRect(QRect(20, 20, 20, 10), QColor(220, 20, 20));
  }
  const std::vector<QRect> parts = {{0, 10, 20, 10}, {20, 10, 20, 10}, {0, 20, 20, 10}, {20, 20, 20, 10}};
  std::vector<Panel::Piece> pieces;
  for (std::size_t i = 0; i < parts.size(); ++i) pieces.push_back({&picture, QPoint(40 + 40 * int(i), 40), parts[i]});
  ASSERT_TRUE(shown->present(pieces));
  const auto at = [&](int i) { return area.topLeft() + QPoint(50 + 40 * i, 45); };
  const QImage cut = shotWhen("pieces-from-one-picture", [&](const QImage& s) { return red(s.pixelColor(at(3))); });
  EXPECT_TRUE(red(cut.pixelColor(at(0))));
  EXPECT_TRUE(green(cut.pixelColor(at(1))));
  EXPECT_TRUE(green(cut.pixelColor(at(2))));
  EXPECT_TRUE(red(cut.pixelColor(at(3))));
  EXPECT_TRUE(blue(cut.pixelColor(at(0) + QPoint(0, 15))));  // beside the pieces, as it was
  // Every frame went straight in, an expose too: Qt's backing store, a second copy of the
  // whole panel, was never made.
  const QWidget* widget = QWidget::find(shown->windowNumber());
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(!widget->backingStore() || widget->backingStore()->size().isEmpty());
  shown->orderOut();
}

// A panel taking clicks only on its drawing, made to let them through and take them again
// as the pointer crosses it, keeps knowing where it draws: no whole repaint each time.
TEST_F(PanelDesktop, TakingClicksAgainNeedsNoRepaintAndFollowsWhatWasDrawnMeanwhile) {
  const QRect area(700, 420, 300, 200);
  QImage backing(area.size(), QImage::Format_ARGB32_Premultiplied);
  backing.fill(Qt::transparent);
  QPainter(&backing).fillRect(QRect(40, 40, 40, 40), QColor(220, 20, 20));
  int painted = 0;
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), false, WindowLevel::floating);
  panel->setPainter([&](QPainter& g, const QRect& dirty) {
    ++painted;
    g.resetTransform();
    g.drawImage(dirty, backing, dirty);
  });
  panel->orderFront();
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  auto takes = [&](QPoint p) {
    return std::any_of(xp.inputRects().begin(), xp.inputRects().end(), [&](const QRect& r) { return r.contains(p); });
  };
  ASSERT_TRUE(Desktop::waitFor([&] { return takes(QPoint(60, 60)); }));
  ASSERT_TRUE(panel->present(backing, {backing.rect()}));
  Desktop::spin(0.5);  // its first exposes answered
  const int places[] = {40, 140, 240, 40};
  for (int round = 0; round < 3; ++round) {
    panel->setIgnoresMouseEvents(true);
    ASSERT_TRUE(Desktop::waitFor([&] { return xp.inputRects().empty(); }));
    // Moved while it lets clicks through.
    const QRect from(places[round], 40, 40, 40), to(places[round + 1], 40, 40, 40);
    backing.fill(Qt::transparent);
    QPainter(&backing).fillRect(to, QColor(220, 20, 20));
    ASSERT_TRUE(panel->present(backing, {from, to}));
    Desktop::spin(0.1);
    painted = 0;
    panel->setIgnoresMouseEvents(false);
    EXPECT_TRUE(Desktop::waitFor([&] { return takes(to.center()) && !takes(from.center()); })) << round;
    Desktop::spin(0.2);
    EXPECT_EQ(painted, 0) << round;
  }
  // Drawn in pieces meanwhile (not read for where they draw): taking clicks repaints whole.
  panel->setIgnoresMouseEvents(true);
  std::vector<Panel::Piece> pieces{{&backing, QPoint(0, 0), backing.rect()}};
  ASSERT_TRUE(panel->present(pieces));
  painted = 0;
  panel->setIgnoresMouseEvents(false);
  EXPECT_TRUE(Desktop::waitFor([&] { return painted > 0; }));
  panel->orderOut();
}

// The window's bounding shape, as rectangles (the whole window when it has none).
std::vector<QRect> boundingShape(std::uint32_t window) {
  xcb_connection_t* c = x11::Connection::qt();
  std::vector<QRect> out;
  xcb_shape_query_extents_reply_t* e = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr);
  const bool shaped = e && e->bounding_shaped;
  free(e);
  if (!shaped) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (g) out.emplace_back(0, 0, g->width, g->height);
    free(g);
    return out;
  }
  xcb_shape_get_rectangles_reply_t* r =
      xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr);
  if (!r) return out;
  const xcb_rectangle_t* rs = xcb_shape_get_rectangles_rectangles(r);
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
    out.emplace_back(rs[i].x, rs[i].y, rs[i].width, rs[i].height);
  free(r);
  return out;
}

TEST_F(PanelDesktop, ACompositedPanelIsShapedToWhereItDrawsAndTakesClicks) {
  ASSERT_TRUE(x11::Connection::shared()->compositing());
  const QRect area(100, 100, 1200, 700);
  QImage backing(area.size(), QImage::Format_ARGB32_Premultiplied);
  backing.fill(Qt::transparent);
  QPainter(&backing).fillRect(QRect(40, 40, 30, 30), QColor(220, 20, 20));
  auto panel =
      Panel::create(Desktop::upRect(area.x(), area.y(), area.width(), area.height()), true, WindowLevel::floating);
  panel->setPainter([&](QPainter& g, const QRect& dirty) {
    g.resetTransform();
    g.drawImage(dirty, backing, dirty);
  });
  panel->orderFront();
  auto red = [](QColor c) { return c.red() > 180 && c.green() < 60; };
  auto shows = [&](QPoint at) {
    return Desktop::waitFor(
        [&] {
          return red(QImage(QString::fromStdString(Desktop::screenshot("outline"))).pixelColor(area.topLeft() + at));
        },
        5);
  };
  auto covers = [&](const QRect& r) {
    QRegion shape;
    for (const QRect& s : boundingShape(panel->windowNumber())) shape += s;
    return QRegion(r).subtracted(shape).isEmpty();
  };
  auto shapeArea = [&] {
    long n = 0;
    for (const QRect& s : boundingShape(panel->windowNumber())) n += long(s.width()) * s.height();
    return n;
  };
  // Drawn whole at first (its expose), then a frame presented: the window keeps to the square's tiles.
  ASSERT_TRUE(shows(QPoint(55, 55)));
  ASSERT_TRUE(panel->present(backing, {backing.rect()}));
  EXPECT_TRUE(Desktop::waitFor([&] { return shapeArea() > 0 && shapeArea() <= 64 * 64 * 4; }));
  EXPECT_TRUE(covers(QRect(40, 40, 30, 30)));
  // Moved far off in one frame: shown there at once, its old place cleared; the shape
  // keeps the old tiles a while and then lets them go.
  backing.fill(Qt::transparent);
  QPainter(&backing).fillRect(QRect(900, 500, 30, 30), QColor(220, 20, 20));
  ASSERT_TRUE(panel->present(backing, {QRect(40, 40, 30, 30), QRect(900, 500, 30, 30)}));
  EXPECT_TRUE(shows(QPoint(915, 515)));
  EXPECT_FALSE(red(QImage(QString::fromStdString(Desktop::screenshot("outline-moved")))
                       .pixelColor(area.topLeft() + QPoint(55, 55))));
  EXPECT_TRUE(covers(QRect(900, 500, 30, 30)));
  // A frame clearing a corner of the square's first tile, and nothing of the square: the
  // trim looks at that tile again and keeps it.
  ASSERT_TRUE(panel->present(backing, {QRect(940, 450, 10, 10)}));
  EXPECT_TRUE(Desktop::waitFor([&] { return !covers(QRect(40, 40, 30, 30)); }, 5));
  EXPECT_TRUE(covers(QRect(900, 500, 30, 30)));
  EXPECT_LE(shapeArea(), 64 * 64 * 4);
  // Drawn through the painter in part (as a hidden panel's frames are): shown too.
  QPainter(&backing).fillRect(QRect(500, 300, 20, 20), QColor(220, 20, 20));
  panel->setNeedsDisplay(QRect(500, 300, 20, 20));
  EXPECT_TRUE(shows(QPoint(510, 310)));

  // A panel taking clicks in a region of its own, away from what it draws: clicks reach it there.
  panel->setIgnoresMouseEvents(false);
  int downs = 0;
  auto sub = panel->mouse.connect([&](const Panel::MouseEvent& m) {
    if (m.type == Panel::MouseEvent::Type::down) ++downs;
  });
  ASSERT_TRUE(panel->present(backing, {backing.rect()}));
  EXPECT_TRUE(Desktop::waitFor([&] { return shapeArea() < long(area.width()) * area.height() / 4; }));
  panel->setInputRegion(std::vector<QRect>{QRect(300, 600, 40, 40)});
  auto& xp = static_cast<x11::X11Panel&>(*panel);
  ASSERT_TRUE(Desktop::waitFor([&] { return xp.inputRects().size() == 1; }));
  Desktop::sh("xdotool mousemove --sync " + std::to_string(area.x() + 320) + " " + std::to_string(area.y() + 620) +
              " click 1");
  EXPECT_TRUE(Desktop::waitFor([&] { return downs == 1; }));
  EXPECT_TRUE(covers(QRect(300, 600, 40, 40)));
  panel->orderOut();
}

}  // namespace
}  // namespace bk
