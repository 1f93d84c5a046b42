#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <map>

#include "SnowFixture.h"
#include "platform/Notifications.h"
#include "platform/Wallpaper.h"
#include "snow/SnowCanvas.h"

namespace bk::test {
namespace {

// A window that shows what it is given: an area asked for is repainted through the painter
// at once, and pieces put straight on screen land where they are told to.
class ScreenPanel final : public Panel {
 public:
  ScreenPanel(const QRectF& frame, bool clickThrough, int level)
      : frame_(frame), level_(level), ignores_(clickThrough) {
    resize();
  }
  QRectF frame() const override { return frame_; }
  void setFrame(const QRectF& f) override {
    frame_ = f;
    resize();
  }
  int level() const override { return level_; }
  void setLevel(int l) override { level_ = l; }
  bool ignoresMouseEvents() const override { return ignores_; }
  void setIgnoresMouseEvents(bool i) override { ignores_ = i; }
  bool isVisible() const override { return visible_; }
  void orderFront() override { visible_ = true; }
  void orderOut() override { visible_ = false; }
  void order(Ordering mode, std::uint32_t) override { visible_ = mode != Ordering::out; }
  std::uint32_t windowNumber() const override { return 7000; }
  void setPainter(Painter p) override { painter_ = std::move(p); }
  void setNeedsDisplay() override { setNeedsDisplay(screen.rect()); }
  void setNeedsDisplay(const QRect& r) override {
    if (!painter_) return;
    QPainter g(&screen);
    g.setClipRect(r);
    painter_(g, r & screen.rect());
  }
  bool present(const std::vector<Piece>& pieces) override {
    if (!presents) return false;
    QPainter g(&screen);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Piece& p : pieces) g.drawImage(p.at, *p.image, p.from.isNull() ? p.image->rect() : p.from);
    ++presented;
    return true;
  }
  // What a repaint of the whole panel shows now.
  QImage whole() const {
    QImage img(screen.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter g(&img);
    painter_(g, img.rect());
    return img;
  }

  QImage screen;
  bool presents = true;
  int presented = 0;

 protected:
  void applyAlpha(double) override {}

 private:
  void resize() {
    screen = QImage(frame_.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::transparent);
  }
  QRectF frame_;
  int level_;
  bool ignores_, visible_ = false;
  Painter painter_;
};

class SnowCanvasTest : public SnowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SnowTest::SetUp();
    Panel::setFactory(
        [](const QRectF& f, bool click, int level) { return std::make_unique<ScreenPanel>(f, click, level); });
  }
  static ScreenPanel& window(SnowController& s) { return static_cast<ScreenPanel&>(s.panel()->window()); }
  // Every pixel on screen is what a full repaint would draw.
  static void expectUpToDate(SnowController& s, const char* when) {
    const QImage whole = window(s).whole();
    const QImage& shown = window(s).screen;
    int wrong = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < whole.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
      for (int x = 0; x < whole.width(); ++x)
        if (a[x] != b[x] && wrong++ == 0) first = QPoint(x, y);
    }
    EXPECT_EQ(wrong, 0) << when << ": first stale pixel at " << first.x() << ", " << first.y();
  }
};

// Falling flakes, streaks in a blizzard, snow landing on the piles and the pointer
// scattering them, then everything brushed off: the screen never keeps a stale pixel,
// whether the changes go straight to the window or through its painter.
TEST_P(SnowCanvasTest, WhatIsShownFollowsEveryChange) {
  store->snowAmount.set(SnowAmount::heavy);
  SnowController& s = makeSnow();
  window(s).presents = GetParam();
  RunLoop::advance(12);
  ASSERT_GT(s.flakes().size(), 100u);
  s.pile(SnowController::bottomKey, 9);
  s.pile(SnowController::dockKey, 6);
  RunLoop::advance(0.2);
  expectUpToDate(s, "steady snow on piles");

  store->blizzardStarts.set(1);
  s.refresh();
  events.pointerAt = QPointF(300, 8);
  for (int i = 0; i < 40; ++i) {
    events.pointerAt += QPointF(14, 0);
    RunLoop::advance(0.1);
  }
  expectUpToDate(s, "blizzard, pointer through the piles");

  Notifications::post("BrambleknotClearSnow");
  expectUpToDate(s, "brushed off");
  EXPECT_EQ(window(s).presented > 0, GetParam());
}

// The blizzard's haze lies over the whole panel at its opacity, over flakes and piles as
// over clear pixels, and leaves with the blizzard; without a compositor it never shows.
TEST_P(SnowCanvasTest, TheHazeCoversThePanelWhileTheBlizzardBlows) {
  struct Bare : Wallpaper {
    bool composited() override { return false; }
  } bare;
  std::vector<QImage> shots;  // with the haze and without
  for (bool composited : {true, false}) {
    if (!composited) Wallpaper::install(&bare);
    snows.clear();
    SnowController& s = makeSnow();
    window(s).presents = GetParam();
    s.pile(SnowController::bottomKey, 9);
    RunLoop::advance(3);
    store->blizzardStarts.set(store->blizzardStarts() + 1);
    s.refresh();
    RunLoop::advance(10);
    ASSERT_NEAR(s.hazeOpacity(), 0.3, 0.006);
    // What most of the panel shows: the haze over a clear screen, or nothing.
    const QImage& shown = window(s).screen;
    std::map<QRgb, int> counts;
    for (int y = 0; y < shown.height(); y += 7)
      for (int x = 0; x < shown.width(); x += 7) ++counts[shown.pixel(x, y)];
    const QRgb most =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const QColor haze = SnowCanvas::hazeColor;
    const int alpha = int(std::lround(255 * s.hazeShown()));
    const QRgb expected = composited ? qPremultiply(qRgba(haze.red(), haze.green(), haze.blue(), alpha)) : 0;
    EXPECT_EQ(most, expected) << composited;
    shots.push_back(shown.copy());
    expectUpToDate(s, composited ? "haze" : "no haze");
    RunLoop::advance(21);
    ASSERT_FALSE(s.blizzardRunning());
    EXPECT_EQ(window(s).screen.pixel(3, 3), 0u) << composited;
    expectUpToDate(s, "after the blizzard");
  }
  Wallpaper::install(nullptr);
  // The same flakes fell both times: the pile under the haze is the pile tinted by it.
  const QImage &hazy = shots[0], &clear = shots[1];
  const int y = clear.height() - 2;
  int x = 0;
  while (x < clear.width() && qAlpha(clear.pixel(x, y)) < 255) ++x;
  ASSERT_LT(x, clear.width());
  const QColor haze = SnowCanvas::hazeColor;
  const auto over = [](int h, int p) { return (76.5 * h + (255 - 76.5) * p) / 255.0; };
  const QRgb tinted = hazy.pixel(x, y), pile = clear.pixel(x, y);
  EXPECT_NEAR(qRed(tinted), over(haze.red(), qRed(pile)), 1.5);
  EXPECT_NEAR(qGreen(tinted), over(haze.green(), qGreen(pile)), 1.5);
  EXPECT_NEAR(qBlue(tinted), over(haze.blue(), qBlue(pile)), 1.5);
}

// A sprite is cut to the pixels it colours, so its box no longer starts where the
// flake's would: round flakes and blizzard streaks alike stay centred on the flake.
TEST_P(SnowCanvasTest, FlakesAreDrawnWhereTheyAre) {
  SnowController& s = makeSnow();
  window(s).presents = GetParam();
  RunLoop::advance(6);
  store->blizzardStarts.set(1);
  s.refresh();
  int streaks = 0;
  for (int i = 0; i < 12; ++i) {
    RunLoop::advance(0.5);
    const double height = s.panel()->frame().height();
    for (const SnowController::Flake& f : s.flakes()) {
      if (f.drawn.isEmpty()) continue;
      streaks += f.stretch > 2;
      const QPointF off = QRectF(f.drawn).center() - QPointF(f.x, height - f.y);
      ASSERT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 1.0)
          << "size " << f.size << " stretch " << f.stretch << " drawn " << f.drawn.x() << ", " << f.drawn.y();
    }
  }
  EXPECT_GT(streaks, 50);
}

// Flakes overlapping at different opacities, round and streaked, over clear pixels and
// over each other: each is laid over what is under it as the painter would lay it, to
// within a level of rounding in every channel.
TEST(SnowCanvasBlendTest, OverlappingFlakesBlendAsThePainterWould) {
  ScreenPanel panel(QRectF(0, 0, 120, 60), true, 0);
  auto flake = [](double x, double size, double stretch, double opacity) {
    SnowController::Flake f;
    f.x = x;
    f.y = 30;
    f.size = size;
    f.stretch = stretch;
    f.angle = 0.3;
    f.opacity = opacity;
    return f;
  };
  const std::vector<SnowController::Flake> both = {flake(40, 9, 1, 0.7), flake(44, 8, 3.2, 0.45), flake(80, 7, 1, 1),
                                                   flake(82, 6, 1, 0.9)};
  auto shown = [&](std::vector<SnowController::Flake> flakes) {
    SnowCanvas canvas(panel, flakes);
    std::vector<QRect> gone;
    canvas.update(flakes, gone, nullptr, nullptr, 1, false);
    return panel.whole();
  };
  QImage expected(panel.screen.size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::transparent);
  {
    QPainter g(&expected);
    for (const auto& f : both) g.drawImage(0, 0, shown({f}));
  }
  const QImage together = shown(both);
  int worst = 0, covered = 0;
  for (int y = 0; y < together.height(); ++y)
    for (int x = 0; x < together.width(); ++x) {
      const QRgb a = together.pixel(x, y), b = expected.pixel(x, y);
      covered += qAlpha(a) > 0;
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  EXPECT_GT(covered, 100);
  EXPECT_LE(worst, 1);
  // A flake's opaque core shows at the flake's opacity.
  EXPECT_NEAR(qAlpha(shown({flake(40, 9, 1, 0.7)}).pixel(40, 30)), 0.7 * 255, 1);
}

// A flake moving over the piles, put on screen as a piece of its own: the piles show
// through its soft edge as the painter would lay the flake over them.
TEST(SnowCanvasBlendTest, AFlakeOverThePilesIsLaidOverThem) {
  ScreenPanel panel(QRectF(0, 0, 120, 60), true, 0);
  SnowController::Surface ground;
  ground.right = 120;
  ground.cap = 20;
  ground.heights.assign(30, 12);
  ground.visible = {{0, 120}};
  SnowController::Flake flake;
  flake.x = 60;
  flake.y = 8;
  flake.size = 8;
  flake.opacity = 0.8;
  auto shown = [&](std::vector<SnowController::Flake> flakes, bool piles) {
    panel.screen.fill(Qt::transparent);
    SnowCanvas canvas(panel, flakes);
    std::vector<QRect> gone;
    canvas.update(flakes, gone, piles ? &ground : nullptr, nullptr, 1, true);
    if (!flakes.empty()) {  // a step of its own, the piles unchanged
      flakes.front().y -= 1;
      canvas.update(flakes, gone, piles ? &ground : nullptr, nullptr, 1, false);
    }
    return panel.screen;
  };
  QImage expected = shown({}, true);
  {
    QPainter g(&expected);
    g.drawImage(0, 0, shown({flake}, false));
  }
  const QImage together = shown({flake}, true);
  const int worst = largestDifference(together, expected);
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(StraightOrPainted, SnowCanvasTest, ::testing::Bool());

}  // namespace
}  // namespace bk::test
