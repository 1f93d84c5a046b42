// A live page repaints only where its drawing changed, and takes no frames once
// nothing moves.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <optional>
#include <set>

#include "UiTest.h"
#include "platform/WindowPixels.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Host.h"

using namespace bk::ui;
using bk::Clock;
using bk::RunLoop;

namespace {

const Size kPage{200, 120};

// A small page: a card with a caption, a picked dot, a blurred glow and a symbol.
View page(int picked, double glow, const QString& caption) {
  Children dots;
  for (int i = 0; i < 6; ++i)
    dots.push_back(Circle().fill(i == picked ? Color(0.7, 0.25, 0.22) : Color(0.2, 0.4, 0.3)).frame(10.0, 10.0));
  return VStack(8,
                {
                    Text(caption).font(Font::system(13, Weight::semibold)),
                    HStack(6, std::move(dots)),
                    Circle().fill(Color(1, 0.8, 0.3)).frame(20.0, 20.0).blur(3).opacity(glow),
                    Symbol("gearshape").font(Font::system(14)),
                })
      .frame(Frame().maxWidth(infinity))
      .padding(10)
      .background(RoundedRectangle(12).fill(Color::white()).shadow(Color::black(0.2), 4, 0, 2));
}

class DamageTest : public bk::test::UiTest {
 protected:
  QRegion step() {
    stage.rebuild();
    stage.layout(kPage);
    const QRegion r = canvas.update(stage, kPage, 2, false, Clock::media());
    canvas.render(stage);
    return r;
  }
  // The page drawn from scratch, to hold the partly repainted picture against.
  void expectSameAsFullDraw() { expectSameAsFullDraw(stage, canvas); }
  static void expectSameAsFullDraw(Stage& stage, const Canvas& canvas) {
    QImage full(canvas.image().size(), QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(2);
    full.fill(Qt::transparent);
    QPainter p(&full);
    stage.draw(p, 2, false);
    p.end();
    int off = 0;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x) {
        const QColor a = full.pixelColor(x, y), b = canvas.image().pixelColor(x, y);
        if (std::abs(a.alpha() - b.alpha()) > 2 || std::abs(a.red() - b.red()) > 2 ||
            std::abs(a.green() - b.green()) > 2)
          ++off;
      }
    EXPECT_EQ(off, 0);
  }
  Stage stage;
  Canvas canvas;
};

TEST_F(DamageTest, AnUnchangedPageRepaintsNothingAndAChangeRepaintsAboutItself) {
  int picked = 0;
  QString caption = "Lights";
  stage.setRoot([&] { return page(picked, 1, caption); });
  EXPECT_EQ(step(), QRegion(0, 0, 200, 120));  // the first picture is painted whole
  EXPECT_EQ(canvas.framesPainted(), 1);

  // Rebuilt as a store change makes it, drawing the same: nothing is painted.
  for (int i = 0; i < 5; ++i) {
    stage.invalidate();
    EXPECT_TRUE(step().isEmpty());
  }
  EXPECT_EQ(canvas.framesPainted(), 1);

  // Picking another dot repaints the two dots, not the card.
  picked = 3;
  stage.invalidate();
  const QRegion dots = step();
  EXPECT_EQ(canvas.framesPainted(), 2);
  EXPECT_LE(dots.boundingRect().width() * dots.boundingRect().height(), 60 * 20);
  expectSameAsFullDraw();

  // A longer caption repaints the caption's line only, and the picture stays right.
  caption = "Lights and more lights";
  stage.invalidate();
  const QRegion text = step();
  EXPECT_LE(text.boundingRect().height(), 30);
  expectSameAsFullDraw();

  // A new look for the blurred glow repaints it, blur and all.
  stage.setRoot([&] { return page(picked, 0.5, caption); });
  const QRegion glow = step();
  EXPECT_FALSE(glow.isEmpty());
  EXPECT_LE(glow.boundingRect().height(), 45);
  expectSameAsFullDraw();
}

TEST_F(DamageTest, AMovingDotRepaintsItsOwnRectangleAndStillnessEndsTheFrames) {
  bool out = false;
  stage.setRoot([&] {
    return ZStack(
        {Fill(Color(0.98, 0.97, 0.95)), Circle().fill(Color(0.8, 0.2, 0.2)).frame(10.0, 10.0).offset(out ? 20 : 0, 0)},
        Alignment::topLeading());
  });
  step();
  withAnimation(Animation::linear(1), [&] {
    out = true;
    stage.invalidate();
  });
  stage.rebuild();
  stage.layout(kPage);
  for (int i = 0; i < 10; ++i) {
    RunLoop::advance(1.0 / 30);
    ASSERT_TRUE(stage.animating());
    const QRegion r = canvas.update(stage, kPage, 2, false, Clock::media());
    canvas.render(stage);
    // About the dot where it was and where it is (plus antialiasing).
    EXPECT_LE(r.boundingRect().width() * r.boundingRect().height(), 16 * 16);
  }
  expectSameAsFullDraw();
  RunLoop::advance(1);
  EXPECT_FALSE(stage.animating());
}

TEST_F(DamageTest, AFinishedWayOutIsNoLongerAnAnimation) {
  bool shown = true;
  stage.setRoot([&] { return VStack({Text("Stays"), If(shown, Text("Goes").transition(Transition::fade()))}); });
  step();
  withAnimation(Animation::easeOut(0.2), [&] {
    shown = false;
    stage.invalidate();
  });
  step();
  EXPECT_TRUE(stage.animating());
  RunLoop::advance(0.3);
  EXPECT_FALSE(stage.animating());
  EXPECT_FALSE(canvas.update(stage, kPage, 2, false, Clock::media()).isEmpty());  // the faded text is gone
  canvas.render(stage);
  expectSameAsFullDraw();
}

// A picture swinging beside still views: each frame records and draws the picture alone;
// the still views beside it are copied from the last recording and left unpainted, also
// the one whose look its parent animates until it settles.
TEST_F(DamageTest, OnlyWhatMovesIsRecordedAndDrawnAgain) {
  int captionDrawn = 0, cardDrawn = 0;
  bool swinging = false, shown = false;
  const View caption = Drawing([&](QPainter& p, Size s) {
    ++captionDrawn;
    p.fillRect(QRectF(0, 0, s.w, s.h), QColor(40, 60, 50));
  });
  stage.setRoot([&] {
    const View card = Drawing([&](QPainter& p, Size s) {
      ++cardDrawn;
      p.fillRect(QRectF(0, 0, s.w, s.h), QColor(200, 190, 170));
    });
    return ZStack({card, HStack(VAlign::center, 12,
                                {Rectangle()
                                     .fill(Color(0.8, 0.2, 0.2))
                                     .frame(30.0, 30.0)
                                     .rotationEffect(swinging ? 7 : -7, UnitPoint::top())
                                     .animation(Animation::easeInOut(1.2).repeatForever(true), swinging),
                                 caption.frame(80.0, 16.0).opacity(shown ? 1 : 0.2)})
                             .padding(20)},
                  Alignment::topLeading());
  });
  step();
  // The caption fades in while the picture starts to swing; its last frame of fading
  // falls short of its end.
  withAnimation(Animation::linear(0.21), [&] {
    swinging = shown = true;
    stage.invalidate();
  });
  stage.rebuild();
  stage.layout(kPage);
  auto frame = [&] {
    RunLoop::advance(1.0 / 60);
    canvas.update(stage, kPage, 2, false, Clock::media());
    canvas.render(stage);
  };
  for (int i = 0; i < 20; ++i) frame();
  expectSameAsFullDraw();  // the caption drawn at its end, not where its fade stood
  const int caption0 = captionDrawn, card0 = cardDrawn;
  const double area0 = canvas.areaPainted();
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(captionDrawn, caption0);
  EXPECT_EQ(cardDrawn - card0, 30);  // under the picture: painted, never recorded again
  EXPECT_LE((canvas.areaPainted() - area0) / 30, 50.0 * 50.0);
  expectSameAsFullDraw();
}

// What an opaque card hides under a swinging picture is not drawn again for its frames,
// while what only a translucent or rounded card lies over still is.
TEST_F(DamageTest, WhatAnOpaqueCardCoversUnderThePictureIsNotDrawn) {
  struct Case {
    const char* name;
    View card;
    bool drawnUnder;
  };
  const Case cases[] = {
      {"an opaque card", Fill(Color(0.98, 0.97, 0.95)), false},
      {"a card half see-through", Fill(Color(0.98, 0.97, 0.95, 0.5)), true},
      {"a card see-through as a whole", Fill(Color(0.98, 0.97, 0.95)).opacity(0.9), true},
      {"a round card", Circle().fill(Color(0.98, 0.97, 0.95)).frame(60.0, 60.0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage stage;
    Canvas canvas;
    int underDrawn = 0;
    bool swinging = false;
    const View under = Drawing([&](QPainter& p, Size s) {
      ++underDrawn;
      p.fillRect(QRectF(0, 0, s.w, s.h), QColor(40, 60, 50));
    });
    stage.setRoot([&] {
      return ZStack({under, c.card,
                     Rectangle()
                         .fill(Color(0.8, 0.2, 0.2))
                         .frame(20.0, 20.0)
                         .rotationEffect(swinging ? 7 : -7, UnitPoint::top())
                         .animation(Animation::easeInOut(1.2).repeatForever(true), swinging)});
    });
    const auto frame = [&] {
      if (stage.dirty()) {
        stage.rebuild();
        stage.layout(kPage);
      }
      canvas.update(stage, kPage, 2, false, Clock::media());
      canvas.render(stage);
    };
    frame();
    withoutAnimation([&] {
      swinging = true;
      stage.invalidate();
    });
    frame();
    frame();
    const int before = underDrawn;
    for (int i = 0; i < 10; ++i) {
      RunLoop::advance(1.0 / 30);
      frame();
    }
    EXPECT_EQ(underDrawn > before, c.drawnUnder);
    expectSameAsFullDraw(stage, canvas);
  }
}

// The host widget on the virtual clock: an idle page takes no frame at all.
TEST_F(DamageTest, AnIdlePageInItsWindowDrawsNoFrame) {
  HostWidget host;
  bool spinning = false;
  host.setRoot([&] {
    const View dot = Rectangle()
                         .fill(Color(0.8, 0.2, 0.2))
                         .frame(10.0, 10.0)
                         .rotationEffect(spinning ? 360 : 0)
                         .animation(Animation::linear(1).repeatForever(false), spinning);
    return VStack(8, {page(1, 1, "Snow"), dot});
  });
  host.resize(200, 160);
  host.show();
  RunLoop::drain();
  QApplication::processEvents();
  const int first = host.canvas().framesPainted();
  EXPECT_GE(first, 1);
  for (int i = 0; i < 100; ++i) {
    RunLoop::advance(0.1);
    QApplication::processEvents();
  }
  EXPECT_EQ(host.canvas().framesPainted(), first);
  EXPECT_EQ(RunLoop::pending(), 0u);  // no frame clock, no timer

  // Something that repeats keeps the frames coming, each about its own size.
  spinning = true;
  host.stage().invalidate();
  RunLoop::drain();
  const double before = host.canvas().areaPainted();
  const int framesBefore = host.canvas().framesPainted();
  for (int i = 0; i < 30; ++i) {
    RunLoop::advance(1.0 / 30);
    QApplication::processEvents();
  }
  const int frames = host.canvas().framesPainted() - framesBefore;
  EXPECT_GE(frames, 20);
  EXPECT_LE((host.canvas().areaPainted() - before) / frames, 20.0 * 20.0);

  // Hidden, it takes no frames even though something still turns.
  host.hide();
  RunLoop::advance(0.5);
  EXPECT_EQ(RunLoop::pending(), 0u);
}

// An endless swing alone takes the frames of a repeating effect, fewer where it moves
// less than half a pixel a frame; a change that comes to an end (the card fading in
// beside it) takes the display's while it plays.
TEST_F(DamageTest, AnEndlessSwingTakesAtMostHalfTheFramesOfAChange) {
  HostWidget host;
  bool swinging = false, shown = false;
  host.setRoot([&] {
    return VStack(8, {Rectangle()
                          .fill(Color(0.8, 0.2, 0.2))
                          .frame(20.0, 20.0)
                          .rotationEffect(swinging ? 7 : -7, UnitPoint::top())
                          .animation(Animation::easeInOut(1.2).repeatForever(true), swinging),
                      Text("New ornament").opacity(shown ? 1 : 0)});
  });
  host.resize(200, 120);
  host.show();
  RunLoop::drain();
  QApplication::processEvents();
  const auto framesIn = [&](double seconds) {
    const int before = host.canvas().framesPainted();
    for (int i = 0; i < int(seconds * 240); ++i) {
      RunLoop::advance(1.0 / 240);
      QApplication::processEvents();
    }
    return host.canvas().framesPainted() - before;
  };
  withoutAnimation([&] {
    swinging = true;
    host.stage().invalidate();
  });
  withAnimation(Animation::linear(1), [&] {
    shown = true;
    host.stage().invalidate();
  });
  RunLoop::drain();
  QApplication::processEvents();
  EXPECT_NEAR(framesIn(0.5), 30, 2);  // the fade and the swing: the display's rate
  framesIn(0.6);
  const int alone = framesIn(1);  // the swing alone, its farthest corner 22 points out at 1x
  EXPECT_GE(alone, 6);
  EXPECT_LE(alone, 15);
  EXPECT_TRUE(host.stage().animating());
}

// A swing seen at 1x and 2x, paced as the host paces endless repeats: a frame comes once
// the picture's farthest corner has moved half a device pixel, or where the swing turns
// back short of that, so the slow ends of the swing take fewer frames and still show its
// whole reach, and frames never come closer than the repeating rate; a repeat that
// changes more than places (a pulse of opacity) takes every frame of it.
TEST_F(DamageTest, AnEndlessRepeatIsDrawnOnceItHasMovedHalfAPixel) {
  constexpr double kRate = 1.0 / 30, kRadius = 40.25;  // from the top middle to a bottom corner
  bool swinging = false;
  std::optional<double> pulse;
  stage.setRoot([&] {
    View picture = Rectangle().fill(Color(0.8, 0.2, 0.2)).frame(36.0, 36.0);
    if (pulse)
      return picture.opacity(swinging ? 1 : *pulse).animation(Animation::easeInOut(1.2).repeatForever(true), swinging);
    return picture.rotationEffect(swinging ? 7 : -7, UnitPoint::top())
        .animation(Animation::easeInOut(1.2).repeatForever(true), swinging);
  });
  const auto start = [&] {
    swinging = false;
    stage.invalidate();
    stage.rebuild(false);
    withoutAnimation([&] {
      swinging = true;
      stage.invalidate();
      stage.rebuild();
    });
    stage.layout(kPage);
  };
  struct Case {
    double scale;
    int fewest, most;  // frames over two swings
  };
  for (const Case c : {Case{1, 30, 40}, Case{2, 48, 60}}) {
    SCOPED_TRACE(c.scale);
    start();
    Node* turned = bk::test::nodesOf<Node>(stage).front();
    while (!turned->interp) turned = turned->child();
    const auto corner = [&](double t) { return kRadius * turned->shown(t)[0] * M_PI / 180 * c.scale; };
    const double begin = Clock::media();
    int frames = 0;
    // The most a frame moves the picture that the rate did not hold back, and the swing's
    // reach either way as drawn.
    double most = 0, lowest = 0, highest = 0;
    for (double shown = begin; shown < begin + 2.4; ++frames) {
      const double next = stage.nextRepeatStep(shown, shown + kRate, c.scale, 0.5);
      ASSERT_GE(next, shown + kRate);
      const double step = std::abs(corner(next) - corner(shown)), angle = turned->shown(next)[0];
      const bool atEnd = 7 - std::abs(angle) < 0.05;
      EXPECT_TRUE(step >= 0.5 || atEnd) << "a step of " << step << " at " << next - begin << " s";
      if (next > shown + kRate) most = std::max(most, step);
      lowest = std::min(lowest, angle);
      highest = std::max(highest, angle);
      shown = next;
    }
    EXPECT_LE(most, 0.6);  // past half a pixel by no more than the search's own steps
    EXPECT_LT(lowest, -6.95);
    EXPECT_GT(highest, 6.95);
    EXPECT_GE(frames, c.fewest);
    EXPECT_LE(frames, c.most);
  }
  pulse = 0.6;
  start();
  const double now = Clock::media() + 1.2;  // at a slow end
  EXPECT_EQ(stage.nextRepeatStep(now, now + kRate, 1, 0.5), now + kRate);
}

// Puts recorded instead of sent to a window.
class RecordedPixels : public bk::WindowPixels {
 public:
  RecordedPixels() { bk::WindowPixels::install(this); }
  ~RecordedPixels() override { bk::WindowPixels::install(nullptr); }
  bool put(std::uint32_t window, const QImage&, const std::vector<QRect>& pixels, QPoint) override {
    if (window == 0) return false;
    QRegion r;
    for (const QRect& p : pixels) r += p;
    puts.push_back(r);
    return true;
  }
  std::vector<QRegion> puts;
};

// The paints Qt gives a widget.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
  QRegion painted;
};

// A swinging picture's frames go into the window as its own small rectangle, with no
// paint through Qt's store (whose repaint of a place it last put waits for the server);
// an expose of the window then repaints in the store what went past it.
TEST_F(DamageTest, ASwingsFramesGoStraightIntoTheWindowAndAnExposeRepaintsThem) {
  RecordedPixels pixels;
  HostWidget host;
  bool swinging = false;
  host.setRoot([&] {
    return ZStack(
        {Fill(Color(0.98, 0.97, 0.95)),
         VStack(HAlign::leading, 8,
                {Text("New ornament"), Rectangle()
                                           .fill(Color(0.8, 0.2, 0.2))
                                           .frame(36.0, 36.0)
                                           .rotationEffect(swinging ? 7 : -7, UnitPoint::top())
                                           .animation(Animation::easeInOut(1.2).repeatForever(true), swinging)})
             .padding(20)},
        Alignment::topLeading());
  });
  host.resize(200, 120);
  host.show();
  RunLoop::drain();
  QApplication::processEvents();
  PaintWatch watch;
  host.installEventFilter(&watch);
  withoutAnimation([&] {
    swinging = true;
    host.stage().invalidate();
  });
  for (int i = 0; i < 60; ++i) {
    RunLoop::advance(1.0 / 60);
    QApplication::processEvents();
  }
  EXPECT_TRUE(watch.painted.isEmpty());
  ASSERT_GE(pixels.puts.size(), 10u);
  QRegion put;
  for (const QRegion& r : pixels.puts) {
    // The picture turned either way, its antialiased edge included, at the host's scale.
    EXPECT_LE(r.boundingRect().width(), 2 * 46);
    EXPECT_LE(r.boundingRect().height(), 2 * 42);
    put += r;
  }
  QExposeEvent expose(QRegion(host.rect()));
  QApplication::sendEvent(host.windowHandle(), &expose);
  QApplication::processEvents();
  const double dpr = host.devicePixelRatioF();
  const QRect points =
      QRectF(QRectF(put.boundingRect()).topLeft() / dpr, QRectF(put.boundingRect()).size() / dpr).toAlignedRect();
  EXPECT_TRUE(watch.painted.contains(points));
  host.removeEventFilter(&watch);
}

// A swinging picture whose edge is not clear (so antialiased): its small frames are painted
// in the wake that takes them, on this thread, with no drawing sliced across the pool.
TEST_F(DamageTest, ASwingsSmallFramesArePaintedHereWithoutThePool) {
  RecordedPixels pixels;
  HostWidget host;
  std::set<const QThread*> threads;
  bool swinging = false;
  QImage picture(72, 72, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(200, 60, 50));
  picture.setDevicePixelRatio(2);
  host.setRoot([&] {
    const View card = Drawing([&](QPainter& p, Size s) {
      if (p.hasClipping()) threads.insert(QThread::currentThread());  // painted, not recorded
      p.fillRect(QRectF(0, 0, s.w, s.h), QColor(250, 248, 240));
    });
    return ZStack({card, Image(picture)
                             .rotationEffect(swinging ? 7 : -7, UnitPoint::top())
                             .animation(Animation::easeInOut(1.2).repeatForever(true), swinging)
                             .padding(20)},
                  Alignment::topLeading());
  });
  host.resize(200, 120);
  host.show();
  RunLoop::drain();
  QApplication::processEvents();
  withoutAnimation([&] {
    swinging = true;
    host.stage().invalidate();
  });
  RunLoop::drain();
  QApplication::processEvents();
  bk::test::PoolHeld pool;
  threads.clear();
  const std::size_t puts = pixels.puts.size();
  for (int i = 0; i < 30; ++i) {
    RunLoop::advance(1.0 / 30);
    QApplication::processEvents();
  }
  EXPECT_GE(pixels.puts.size(), puts + 10);
  EXPECT_EQ(threads, std::set<const QThread*>{QThread::currentThread()});
  EXPECT_FALSE(pool.waitedFor());
}

}  // namespace
