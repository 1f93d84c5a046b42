#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QRadialGradient>
#include <QThread>
#include <QThreadPool>

#include "LayerTestSupport.h"
#include "platform/Clock.h"
#include "platform/OneThreadPaint.h"
#include "platform/RunLoop.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/LayerRenderer.h"
#include "platform/layers/ReplicatorLayer.h"
#include "platform/layers/ShapeLayer.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

// A layer that counts how often it is drawn, and on which threads and how many device rows
// at most its drawings were clipped to.
class CountingLayer : public Layer {
 public:
  static std::shared_ptr<CountingLayer> make() { return std::shared_ptr<CountingLayer>(new CountingLayer()); }
  mutable int draws = 0;
  mutable std::set<const QThread*> threads;
  mutable int tallestClip = 0;
  mutable std::vector<QSize> devices;  // the size of what each drawing went onto

 protected:
  CountingLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new CountingLayer()); }
  bool drawsContent() const override { return true; }
  void drawContent(QPainter& q, const Layer& p, double, double, bool) const override {
    ++draws;
    devices.push_back(QSize(q.device()->width(), q.device()->height()));
    threads.insert(QThread::currentThread());
    tallestClip = std::max(tallestClip, q.transform().mapRect(q.clipBoundingRect()).toAlignedRect().height());
    q.setPen(Qt::NoPen);
    q.setBrush(QColor(40, 90, 200));
    q.drawEllipse(p.bounds());
  }
};

class LayerHostTest : public LayerTest {
 protected:
  static std::shared_ptr<Animation> twinkle(double period, double offset) {
    auto a = BasicAnimation::make("opacity");
    a->fromValue = 1.0;
    a->toValue = 0.15;
    a->duration = period;
    a->timeOffset = offset;
    a->autoreverses = true;
    a->repeatCount = std::numeric_limits<double>::infinity();
    return a;
  }
  // A move along x from `from` to 80 over a second, beginning `after` seconds from now.
  static std::shared_ptr<Animation> movingLater(const Layer& l, double from, double after) {
    auto a = BasicAnimation::make("position.x");
    a->fromValue = from;
    a->toValue = 80.0;
    a->duration = 1;
    a->beginTime = l.localTime() + after;
    return a;
  }
  // The largest difference of any channel between the host's image and the tree drawn afresh.
  // A frame on, against a fresh drawing: how often the host's frame drew `counted`.
  static int framesDrawing(LayerHost& host, const Layer& root, const CountingLayer& counted, int frames) {
    int drew = 0;
    for (int n = 0; n < frames; ++n) {
      RunLoop::advance(1.0 / 30);
      const int before = counted.draws;
      host.update();
      drew += counted.draws - before;
      EXPECT_LE(worstDifference(host, root), 2) << n;
    }
    return drew;
  }
  static int worstDifference(const LayerHost& host, const Layer& root) {
    return largestDifference(host.image(),
                             renderImage(root, host.scale(), {.modelOnly = false, .mediaTime = Clock::media()}));
  }
  // Slides `layer` along `key` over a second, each frame against a fresh drawing: a half
  // transparent layer shows any pixel its last place left behind.
  static void slideComparing(LayerHost& host, const Layer& root, Layer& layer, const char* key, double from,
                             double to) {
    auto slide = BasicAnimation::make(key);
    slide->fromValue = from;
    slide->toValue = to;
    slide->duration = 1;
    layer.addAnimation(slide, "slide");
    for (int frame = 0; frame < 36; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
      ASSERT_LE(worstDifference(host, root), 2) << frame;
    }
  }
  static std::shared_ptr<Layer> picture(QRectF frame) {
    QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    QPainter g(&art);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(20, 110, 50));
    g.drawPolygon(QPolygonF({QPointF(32, 2), QPointF(62, 62), QPointF(2, 62)}));
    g.end();
    auto l = Layer::make();
    l->setFrame(frame);
    l->setContents(art);
    l->setTransform(Transform3D::rotation(0.1, 0, 0, 1));
    return l;
  }
};

// Pages of the host's backing held in memory, and the rows they amount to.
int residentRows(const LayerHost& host) {
  const QImage& image = host.image();
  const long page = sysconf(_SC_PAGESIZE);
  const auto begin = reinterpret_cast<std::uintptr_t>(image.constBits()) & ~std::uintptr_t(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(image.constBits() + image.sizeInBytes());
  std::vector<unsigned char> in((end - begin + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) return -1;
  const long pages = std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; });
  return int(pages * page / image.bytesPerLine());
}

// A full-screen panel drawing a little: its backing takes room about what it draws, from
// the first frame and after it is drawn whole again, and shows what a fresh drawing makes.
TEST_F(LayerHostTest, AFullScreenBackingTakesRoomOnlyWhereItDraws) {
  LayerHost host({1600, 1000}, 1);
  auto root = canvas(1600, 1000);
  root->addSublayer(box({100, 800, 300, 40}, Qt::red));
  host.setRootLayer(root);
  host.update();
  EXPECT_LE(residentRows(host), 40 + 4);
  EXPECT_LE(worstDifference(host, *root), 2);
  const QImage held = host.image();  // a frame still being put on screen
  host.setSize({1600, 1000}, 1);
  EXPECT_TRUE(isRed(at(held, 200, 820)));

  auto moved = canvas(1600, 1000);
  moved->addSublayer(box({900, 100, 200, 30}, Qt::red));
  host.setRootLayer(moved);  // drawn whole again: the old rows go back too
  host.update();
  EXPECT_LE(residentRows(host), 30 + 4);
  EXPECT_LE(worstDifference(host, *moved), 2);
  EXPECT_TRUE(isClear(at(host.image(), 200, 820)));

  // A narrow box crossing the screen clears behind it in parts narrower than a page: once
  // the panel rests, the rows it left go back as well.
  auto runner = box({700, 0, 40, 30}, Qt::red);
  moved->addSublayer(runner);
  for (int y = 0; y < 970; y += 30) {
    Transaction::begin();
    Transaction::setDisableActions(true);
    runner->setFrame({700, double(y), 40, 30});
    Transaction::commit();
    host.update();
  }
  EXPECT_GT(residentRows(host), 500);
  host.update();  // at rest
  EXPECT_LE(residentRows(host), 30 + 30 + 8);
  EXPECT_LE(worstDifference(host, *moved), 2);
}

// A layer with a soft shadow of its own shape (a glowing greeting) growing and fading in:
// its shadow is drawn and blurred once, not again each frame, and looks as drawn afresh; a
// sublayer changing colour draws it again.
TEST_F(LayerHostTest, AShadowOfALayerThatOnlyMovesAndFadesIsDrawnOnce) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto glow = CountingLayer::make();
  glow->setFrame({100, 50, 80, 60});
  glow->setShadowOpacity(0.5);
  glow->setShadowRadius(8);
  glow->setShadowOffset({0, 0});
  root->addSublayer(glow);
  host.setRootLayer(root);
  host.update();
  auto grow = BasicAnimation::make("transform.scale");
  grow->fromValue = 1.2, grow->toValue = 1.0, grow->duration = 1;
  glow->addAnimation(grow, "grow");
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 0.0, fade->toValue = 1.0, fade->duration = 1;
  glow->addAnimation(fade, "fade");
  // Drawings of the layer elsewhere than on the host: into its shadow's bitmap.
  const auto shadowDraws = [&] {
    return std::count_if(glow->devices.begin(), glow->devices.end(), [](QSize s) { return s != QSize(300, 200); });
  };
  const auto before = shadowDraws();
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    ASSERT_LE(worstDifference(host, *root), 2) << frame;
  }
  EXPECT_LE(shadowDraws() - before, 2);  // once, and again where it crosses to a coarser blur
  auto spot = box({10, 10, 20, 20}, Qt::red);
  auto tint = BasicAnimation::make("backgroundColor");
  tint->fromValue = QColor(Qt::red), tint->toValue = QColor(Qt::blue), tint->duration = 1;
  spot->addAnimation(tint, "tint");
  glow->addSublayer(spot);
  const auto then = shadowDraws();
  for (int frame = 0; frame < 5; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_GE(shadowDraws() - then, 5);  // the shadow again with each frame
}

// A still group fading away as one (a card put away) is drawn once and then laid at each
// frame's opacity, from the fade's first frame; a change inside it draws it again. Every
// frame is the tree drawn afresh.
TEST_F(LayerHostTest, AStillGroupFadingAsOneIsDrawnOnceAndLaidAtEachOpacity) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto card = Layer::make();
  card->setFrame({40, 30, 200, 140});
  auto face = CountingLayer::make();
  face->setFrame({0, 0, 120, 100});
  auto corner = box({100, 60, 90, 70}, QColor(200, 40, 40));
  card->addSublayer(face);
  card->addSublayer(corner);
  root->addSublayer(card);
  host.setRootLayer(root);
  for (int frame = 0; frame < 3; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  // Drawings of the face by the host's frames (a fresh drawing to compare with draws it too).
  Transaction::animate(0.5, [&] { card->setOpacity(0); });
  EXPECT_EQ(framesDrawing(host, *root, *face, 8), 1);
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(40, 160, 60)); });
  EXPECT_GE(framesDrawing(host, *root, *face, 4), 1);
}

// That bitmap made ahead while the group rests, a band of rows a call: the fade's first
// frame draws nothing of it, and every frame is the tree drawn afresh, a door turned in depth
// across the bands' edges too. A change between the bands starts the bitmap over; one after
// it is whole has the fade draw the group again.
TEST_F(LayerHostTest, AFadeBitmapMadeAheadInBandsIsLaidFromTheFadesFirstFrame) {
  LayerHost host({1200, 900}, 1);
  auto root = canvas(1200, 900);
  auto card = Layer::make();
  card->setFrame({100, 50, 1000, 800});
  card->setSublayerTransform(Transform3D::perspective(-1.0 / 2000));
  auto face = CountingLayer::make();
  face->setFrame({0, 0, 500, 700});
  auto corner = box({600, 500, 300, 250}, QColor(200, 40, 40));
  auto door = picture({520, 40, 400, 700});
  door->setTransform(Transform3D::rotation(0.7, 0, 1, 0));
  for (const auto& l : {std::shared_ptr<Layer>(face), corner, door}) card->addSublayer(l);
  root->addSublayer(card);
  host.setRootLayer(root);
  framesDrawing(host, *root, *face, 3);
  ASSERT_FALSE(card->keepBitmapAhead());  // one band of several
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(40, 160, 60)); });
  EXPECT_FALSE(card->keepBitmapAhead());  // not painted yet
  framesDrawing(host, *root, *face, 1);
  int calls = 1;
  while (!card->keepBitmapAhead()) ASSERT_LT(++calls, 20);
  EXPECT_GE(calls, 3);
  EXPECT_TRUE(card->keepBitmapAhead());  // kept whole

  Transaction::animate(0.5, [&] { card->setOpacity(0.2); });
  EXPECT_EQ(framesDrawing(host, *root, *face, 8), 0);

  framesDrawing(host, *root, *face, 8);  // to the fade's end
  Transaction::withoutActions([&] { card->setOpacity(1); });
  framesDrawing(host, *root, *face, 3);
  calls = 1;
  while (!card->keepBitmapAhead()) ASSERT_LT(++calls, 20);
  Transaction::withoutActions([&] { corner->setBackgroundColor(QColor(200, 160, 40)); });
  Transaction::animate(0.5, [&] { card->setOpacity(0.2); });
  EXPECT_GE(framesDrawing(host, *root, *face, 8), 1);
}

// A full-screen panel drawn whole frame after frame (a show over the screen) keeps its
// backing's pages: giving them back at each clear would fault every one in again.
TEST_F(LayerHostTest, APanelDrawnWholeEachFrameKeepsItsPages) {
  LayerHost host({1600, 1000}, 1);
  auto root = canvas(1600, 1000);
  auto cover = box({0, 0, 1600, 1000}, QColor(10, 20, 30, 200));
  root->addSublayer(cover);
  host.setRootLayer(root);
  auto faults = [] {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
  };
  long before = 0;
  for (int frame = 0; frame < 12; ++frame) {
    if (frame == 2) before = faults();
    Transaction::withoutActions([&] { cover->setBackgroundColor(QColor(10, 20, 30, 200 + frame % 2)); });
    host.update();
  }
  const long pagesAFrame = 1600L * 1000 * 4 / sysconf(_SC_PAGESIZE);
  EXPECT_LT(faults() - before, pagesAFrame);  // ten frames
  EXPECT_LE(worstDifference(host, *root), 2);
}

TEST_F(LayerHostTest, ARepeatingDotRepaintsOnlyAboutItself) {
  LayerHost host({400, 300}, 2);
  auto root = canvas(400, 300);
  root->addSublayer(picture({0, 0, 400, 300}));
  auto dot = box({200, 150, 10, 10}, Qt::red);
  dot->addAnimation(twinkle(0.8, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  host.update();
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    EXPECT_FALSE(host.update().isEmpty());
    EXPECT_LE(host.lastPaintedArea(), 24 * 24) << "frame " << frame;  // 10 points at 2x and a pixel of margin
  }
  EXPECT_TRUE(host.activity().repeating);
  EXPECT_FALSE(host.activity().moving);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A particle faded out before its lifetime ends draws nothing: a trail repaints only about
// those that still show, and nothing once all have faded, alive or not.
TEST_F(LayerHostTest, ParticlesFadedOutBeforeTheirLifetimeEndsRepaintNothing) {
  LayerHost host({200, 100}, 1);
  auto root = canvas(200, 100);
  auto e = EmitterLayer::make();
  e->setFrame({0, 0, 200, 100});
  e->setEmitterPosition({20, 50});
  auto c = EmitterCell::make();
  c->contents = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
  c->contents.fill(Qt::white);
  c->birthRate = 20, c->lifetime = 3, c->alphaSpeed = -1;
  e->setEmitterCells({c});
  root->addSublayer(e);
  host.setRootLayer(root);
  host.update();
  auto frames = [&](double seconds, const std::function<void(const QRegion&)>& check) {
    for (double t = 0; t < seconds; t += 1.0 / 30) {
      RunLoop::advance(1.0 / 30);
      check(host.update());
      ASSERT_LE(worstDifference(host, *root), 2);
    }
  };
  // Born at 20 for half a second (faded a second later), then at 150.
  frames(0.5, [](const QRegion&) {});
  e->setBirthRate(0);
  frames(0.6, [](const QRegion&) {});
  e->setEmitterPosition({150, 50});
  e->setBirthRate(1);
  frames(0.4, [](const QRegion&) {});
  frames(0.3, [](const QRegion& painted) {
    EXPECT_GT(painted.boundingRect().left(), 100) << painted.boundingRect().left();
  });
  e->setBirthRate(0);
  frames(1.05, [](const QRegion&) {});
  ASSERT_GT(e->particleCount(), 10u);
  frames(0.3, [](const QRegion& painted) { EXPECT_TRUE(painted.isEmpty()) << painted.boundingRect().width(); });
}

// Snow falling over a picture the size of the panel: each frame repaints only about the flakes,
// where they were and where they are, turned or not, and stays what a fresh drawing makes. Snow
// so thick that those places would cover much of the panel repaints in a few areas instead.
TEST_F(LayerHostTest, ScatteredParticlesRepaintOnlyAboutThemselves) {
  QImage dot(12, 12, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  {
    QPainter g(&dot);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(0, 0, 12, 3));  // square corners: a turned flake reaches its diagonal
    g.drawEllipse(QRectF(2, 2, 8, 8));
  }
  struct Case {
    double birthRate, scale;
    bool thick;
  };
  for (const Case& k : {Case{40, 1, false}, Case{40, 1.5, false}, Case{100, 1, true}}) {
    const double scale = k.scale;
    LayerHost host({900, 600}, scale);
    auto root = canvas(900, 600);
    root->addSublayer(picture({0, 0, 900, 600}));
    auto snow = EmitterLayer::make();
    snow->setFrame({0, 0, 900, 600});
    snow->setEmitterShape(EmitterShape::Line);
    snow->setEmitterPosition({450, 610});
    snow->setEmitterSize({920, 1});
    auto c = EmitterCell::make();
    c->contents = dot;
    c->birthRate = k.birthRate, c->lifetime = 5;
    c->velocity = 100, c->velocityRange = 40, c->emissionLongitude = -M_PI / 2, c->emissionRange = 0.6;
    c->scale = 0.8, c->scaleRange = 0.3, c->spin = 2, c->spinRange = 3, c->alphaRange = 0.3;
    snow->setEmitterCells({c});
    snow->setSeed(7);
    root->addSublayer(snow);
    host.setRootLayer(root);
    host.update();
    RunLoop::advance(4);  // the panel filled with snow
    host.update();
    const long long whole = static_cast<long long>(900 * scale) * static_cast<long long>(600 * scale);
    for (int frame = 0; frame < 30; ++frame) {
      RunLoop::advance(1.0 / 30);
      LayerHost* h = &host;
      const size_t areas = LayerHost::update(std::span<LayerHost* const>(&h, 1)).front().size();
      ASSERT_LE(worstDifference(host, *root), 2) << k.birthRate << " at " << scale << ", frame " << frame;
      if (k.thick)
        EXPECT_LE(areas, 12u) << "frame " << frame;
      else
        EXPECT_LT(host.lastPaintedArea(), whole / 2) << "scale " << scale << ", frame " << frame;
    }
    EXPECT_GT(snow->particleCount(), k.birthRate * 4);
  }
}

// Puffs come and go on a wide panel, a rope is redrawn along it: each frame repaints about
// them, never the panel, and the picture stays what a fresh drawing makes.
TEST_F(LayerHostTest, SublayersComingAndGoingAndARedrawnPathRepaintOnlyAboutThemselves) {
  LayerHost host({800, 200}, 1);
  auto root = canvas(800, 200);
  root->addSublayer(picture({0, 0, 800, 200}));
  auto rope = ShapeLayer::make();
  rope->setFrame({0, 0, 800, 200});
  rope->setFillColor(Qt::transparent);
  rope->setStrokeColor(Qt::darkRed);
  rope->setLineWidth(2);
  root->addSublayer(rope);
  host.setRootLayer(root);
  host.update();
  std::vector<std::shared_ptr<Layer>> puffs;
  for (int frame = 0; frame < 12; ++frame) {
    const double x = 40.0 + 50 * frame;
    QPainterPath path;
    path.moveTo(x, 100);
    path.quadTo(x + 15, 90, x + 30, 100);
    rope->setPath(path);
    auto puff = box({x, 40, 12, 12}, Qt::white);
    root->addSublayer(puff);
    puffs.push_back(puff);
    if (puffs.size() > 3) {
      puffs.front()->removeFromSuperlayer();
      puffs.erase(puffs.begin());
    }
    RunLoop::advance(1.0 / 30);
    host.update();
    EXPECT_LT(host.lastPaintedArea(), 800 * 200 / 10) << "frame " << frame;
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A group laid over the whole panel reaches only as far as what it draws: hiding it repaints
// about its one small sublayer (and its still bitmap is that small), unless the group itself
// paints its bounds.
TEST_F(LayerHostTest, AGroupOverThePanelReachesOnlyAsFarAsItsSublayers) {
  struct Case {
    QColor background;
    long long most, least;
  };
  for (const Case& c : {Case{Qt::transparent, 14 * 14, 1}, Case{QColor(0, 0, 80, 60), 600 * 400, 590 * 390}}) {
    LayerHost host({600, 400}, 1);
    auto root = canvas(600, 400);
    auto group = Layer::make();
    group->setFrame({0, 0, 600, 400});
    group->setBackgroundColor(c.background);
    group->addSublayer(box({300, 200, 10, 10}, Qt::red));
    root->addSublayer(group);
    host.setRootLayer(root);
    host.update();
    group->setHidden(true);
    host.update();
    EXPECT_LE(host.lastPaintedArea(), c.most);
    EXPECT_GE(host.lastPaintedArea(), c.least);
    EXPECT_LE(worstDifference(host, *root), 2);
  }
}

// A twinkle repaints only its own small area, and each frame's walk passes over subtrees that
// lie away from it; a still subtree whose drawing reaches under the twinkle only far from its
// own bounds (carried there by a transform, cast there as a shadow, copied there, ...) is
// drawn there all the same, so what shows stays what a fresh drawing makes.
TEST_F(LayerHostTest, ASmallAreaRedrawsAllThatStillSubtreesReachIntoIt) {
  const QRectF under(105, 75, 50, 50);  // the twinkle's box
  // Each subtree: a group of 20 by 20 at (20, 20) whose drawing reaches under the twinkle.
  auto group = [] {
    auto g = Layer::make();
    g->setFrame({10, 10, 20, 20});
    return g;
  };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Layer>()> make;
  };
  const Case cases[] = {
      {"turned",
       [&] {
         auto g = group();
         g->setTransform(Transform3D::rotation(0.2, 0, 0, 1));
         g->addSublayer(box({110, 70, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
      {"sublayers moved",
       [&] {
         auto g = group();
         g->setSublayerTransform(Transform3D::scale(1.5, 1.5) * Transform3D::translation(100, 70));
         g->addSublayer(box({0, 0, 20, 20}, QColor(30, 60, 200)));
         return g;
       }},
      {"shadow cast far",
       [&] {
         auto g = group();
         g->addSublayer(box({60, 40, 30, 30}, QColor(30, 60, 200)));
         g->setShadowOpacity(1);
         g->setShadowRadius(2);
         g->setShadowOffset({45, 35});
         return g;
       }},
      {"masked",
       [&] {
         auto g = group();
         g->addSublayer(box({70, 40, 100, 100}, QColor(30, 60, 200)));
         g->setMask(box({90, 60, 40, 40}, Qt::black));
         return g;
       }},
      {"replicated",
       [&] {
         auto g = ReplicatorLayer::make();
         g->setFrame({10, 10, 20, 20});
         g->setInstanceCount(6);
         g->setInstanceTransform(Transform3D::translation(22, 16));
         g->addSublayer(box({0, 0, 20, 20}, QColor(30, 60, 200)));
         return std::shared_ptr<Layer>(g);
       }},
      {"blurred",
       [&] {
         auto g = group();
         g->setFilters({LayerFilter::gaussianBlur("soft", 3)});
         g->addSublayer(box({90, 60, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
      {"rasterized and turned",
       [&] {
         auto g = group();
         g->setShouldRasterize(true);
         g->setTransform(Transform3D::rotation(-0.1, 0, 0, 1));
         g->addSublayer(box({95, 60, 30, 30}, QColor(30, 60, 200)));
         return g;
       }},
  };
  for (double scale : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << scale);
      LayerHost host({200, 160}, scale);
      auto root = canvas(200, 160);
      root->addSublayer(box({0, 0, 200, 160}, QColor(240, 240, 240, 60)));
      auto subtree = c.make();
      root->addSublayer(subtree);
      auto dot = box(under, QColor(255, 210, 80, 140));
      dot->addAnimation(twinkle(0.9, 0), "twinkle");
      root->addSublayer(dot);
      host.setRootLayer(root);
      // The case is one only if its subtree shows under the twinkle.
      const QImage with = renderImage(*root, scale, {.modelOnly = false, .mediaTime = Clock::media()});
      subtree->setHidden(true);
      const QImage without = renderImage(*root, scale, {.modelOnly = false, .mediaTime = Clock::media()});
      subtree->setHidden(false);
      const QRect px =
          QRectF(under.x() * scale, (160 - under.bottom()) * scale, under.width() * scale, under.height() * scale)
              .toRect();
      ASSERT_GT(largestDifference(with.copy(px), without.copy(px)), 40);
      for (int frame = 0; frame < 60; ++frame) {
        RunLoop::advance(1.0 / 30);
        host.update();
        if (frame < 2) continue;
        ASSERT_LE(host.lastPaintedArea(), 60 * 60 * scale * scale) << frame;
        if (frame % 4 == 0) {
          ASSERT_LE(worstDifference(host, *root), 2) << frame;
        }
      }
    }
  }
}

TEST_F(LayerHostTest, ManyTwinklesStayManySmallAreasAndLookTheSame) {
  LayerHost host({600, 400}, 1);
  auto root = canvas(600, 400);
  root->addSublayer(picture({20, 20, 560, 360}));
  for (int i = 0; i < 62; ++i) {
    auto bulb = box({30.0 + (i % 10) * 55, 30.0 + (i / 10) * 55, 8, 8}, QColor(255, 200, 60));
    bulb->setCornerRadius(4);
    bulb->addAnimation(twinkle(0.5 + 0.05 * (i % 7), 0.1 * i), "twinkle");
    root->addSublayer(bulb);
  }
  host.setRootLayer(root);
  host.update();
  const long long whole = 600LL * 400;
  for (int frame = 0; frame < 30; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    EXPECT_LT(host.lastPaintedArea(), whole / 5) << "frame " << frame;
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A tall, narrow change of a few thousand pixels (a sleigh or a plume of smoke) is painted in
// the tick's own wake, in bands too low for the raster painter to slice a drawing across the
// pool, and looks as the tree drawn afresh; a large one still goes to the painting thread.
TEST_F(LayerHostTest, ATallSmallChangeIsPaintedHereInBandsAndLooksTheSame) {
  LayerHost host({200, 300}, 1);
  auto root = canvas(200, 300);
  auto under = box({20.5, 20.5, 160, 260}, QColor(20, 110, 50, 200));
  under->setCornerRadius(70);
  root->addSublayer(under);
  auto post = CountingLayer::make();
  post->setFrame({40.5, 30.25, 11, 230});
  root->addSublayer(post);
  host.setRootLayer(root);
  host.update();
  for (int frame = 0; frame < 10; ++frame) {
    post->threads.clear();
    post->tallestClip = 0;
    Transaction::begin();
    Transaction::setDisableActions(true);
    post->setPosition(post->position() + QPointF(2.75, 0.5));
    Transaction::commit();
    RunLoop::advance(1.0 / 20);
    ASSERT_FALSE(host.update().isEmpty());
    ASSERT_LE(host.lastPaintedArea(), 16384) << "frame " << frame;
    EXPECT_EQ(post->threads, std::set<const QThread*>{QThread::currentThread()}) << "frame " << frame;
    EXPECT_LE(post->tallestClip, kRowsNeverSliced) << "frame " << frame;
    EXPECT_LE(worstDifference(host, *root), 2) << "frame " << frame;
  }
  post->threads.clear();
  Transaction::begin();
  Transaction::setDisableActions(true);
  post->setBounds({0, 0, 150, 230});
  Transaction::commit();
  host.update();
  ASSERT_GT(host.lastPaintedArea(), 16384);
  ASSERT_EQ(post->threads.size(), 1u);
  EXPECT_NE(*post->threads.begin(), QThread::currentThread());
  EXPECT_LE(worstDifference(host, *root), 2);

  // Turned, a drawing's antialiased edges give the painter many spans a row, however low the
  // band: once a frame has drawn the post turned, its small changes go to the painting thread,
  // and once it is drawn upright again they are painted here.
  const auto paintedOn = [&](const std::function<void()>& change) {
    post->threads.clear();
    Transaction::begin();
    Transaction::setDisableActions(true);
    change();
    Transaction::commit();
    RunLoop::advance(1.0 / 20);
    host.update();
    const QThread* painter = post->threads.size() == 1 ? *post->threads.begin() : nullptr;
    EXPECT_LE(worstDifference(host, *root), 2);  // drawn afresh on the painting thread
    return painter;
  };
  const auto step = [&] { post->setPosition(post->position() + QPointF(0.5, 0.25)); };
  paintedOn([&] {
    post->setBounds({0, 0, 11, 230});
    post->setTransform(Transform3D::rotation(0.1, 0, 0, 1));
  });
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_NE(paintedOn(step), QThread::currentThread()) << "turned, frame " << frame;
    ASSERT_LE(host.lastPaintedArea(), 16384);
  }
  paintedOn([&] { post->setTransform(Transform3D()); });
  EXPECT_EQ(paintedOn(step), QThread::currentThread());
}

// A layer drawn into a picture of its own (the tree's hit mask, a house's kept picture) is
// drawn on the painting thread too, so that the raster painter slices none of its drawings
// across the pool's threads; a picture too low to be sliced is drawn where it is asked for.
TEST_F(LayerHostTest, APictureOfALayerIsDrawnOnThePaintingThread) {
  const auto drawnOn = [](QRectF frame) {
    auto layer = CountingLayer::make();
    layer->setFrame(frame);
    const QImage picture = renderImage(*layer, 1);
    EXPECT_EQ(picture.pixelColor(int(frame.width() / 2), int(frame.height() / 2)), QColor(40, 90, 200));
    return layer->threads.size() == 1 ? *layer->threads.begin() : nullptr;
  };
  const QThread* tall = drawnOn({0, 0, 120, 200});
  ASSERT_NE(tall, nullptr);
  EXPECT_NE(tall, QThread::currentThread());
  EXPECT_TRUE(QThreadPool::globalInstance()->contains(tall));
  EXPECT_EQ(drawnOn({0, 0, 120, 20}), QThread::currentThread());
}

TEST_F(LayerHostTest, AStillSubtreeIsDrawnOnceMoreAndThenComposited) {
  LayerHost host({300, 200}, 2);
  auto root = canvas(300, 200);
  auto group = canvas(300, 200);
  auto still = CountingLayer::make();
  still->setFrame({50, 50, 200, 100});
  group->addSublayer(still);
  group->addSublayer(picture({40, 40, 100, 100}));
  root->addSublayer(group);
  auto dot = box({140, 90, 20, 20}, Qt::red);  // over the still drawing
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  // Frames in which it was drawn (a frame painted in bands draws it once a band).
  int framesDrawn = 0;
  auto frame = [&] {
    const int before = still->draws;
    host.update();
    framesDrawn += still->draws > before;
  };
  frame();
  for (int k = 0; k < 30; ++k) {
    RunLoop::advance(1.0 / 30);
    frame();
  }
  // The first paint, one while it might still change, one drawn as it is, one into its bitmap.
  EXPECT_LE(framesDrawn, 4);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);

  // A move of the still part draws it again where it now is, then it settles into a bitmap anew.
  group->setPosition({160, 110});
  for (int k = 0; k < 10; ++k) {
    RunLoop::advance(1.0 / 30);
    frame();
  }
  EXPECT_LE(framesDrawn, 8);
  EXPECT_LE(worstDifference(host, *root), 2);

  // A change inside it is shown.
  still->setOpacity(0.5);
  RunLoop::advance(1.0 / 30);
  host.update();
  EXPECT_LE(worstDifference(host, *root), 2);

  // Carried by an animation of the layer holding it, it is drawn where it is carried.
  auto slide = BasicAnimation::make("position");
  slide->fromValue = QPointF(160, 110);
  slide->toValue = QPointF(120, 90);
  slide->duration = 0.5;
  group->addAnimation(slide, "slide");
  for (int frame = 0; frame < 8; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    ASSERT_LE(worstDifference(host, *root), 2) << frame;
  }
}

// An area whose first drawing is a kept bitmap copies it in rather than blending it over the
// area cleared: nothing of the frame before may stay where the bitmap does not reach.
TEST_F(LayerHostTest, AnAreaDrawnFirstFromAKeptBitmapKeepsNothingOfTheFrameBefore) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  root->addSublayer(picture({40, 40, 100, 100}));
  auto dot = box({70, 70, 20, 20}, Qt::yellow);  // redraws the picture under it: kept as a bitmap
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  auto slider = box({100, 80, 60, 40}, QColor(200, 30, 40, 200));
  root->addSublayer(slider);
  host.setRootLayer(root);
  for (int frame = 0; frame < 30; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  ASSERT_GT(host.stillBitmapBytes(), 0);
  slideComparing(host, *root, *slider, "position.x", 130, 260);  // off the picture
}

// A gradient filling an area first lays its colours in place of clearing it; an area reaching
// past the gradient is cleared as before.
TEST_F(LayerHostTest, AnAreaFilledFirstByAGradientKeepsNothingOfTheFrameBefore) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto sky = GradientLayer::make();
  sky->setFrame({0, 60, 300, 140});
  sky->setColors({QColor(10, 20, 60, 200), QColor(40, 120, 90, 60)});
  root->addSublayer(sky);
  auto slider = box({100, 120, 60, 40}, QColor(200, 30, 40, 200));
  root->addSublayer(slider);
  host.setRootLayer(root);
  host.update();
  slideComparing(host, *root, *slider, "position.y", 140, 40);  // from inside the sky to below it
}

// A panel drawn whole again (shown anew, resized) draws its still subtrees once more; a
// bitmap of one is made only when it is drawn yet again, so one never redrawn keeps none.
TEST_F(LayerHostTest, AStillSubtreeDrawnOnlyOnceKeepsNoBitmap) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto group = canvas(140, 140);
  group->setPosition({90, 90});
  auto still = CountingLayer::make();
  still->setFrame({10, 10, 100, 100});
  group->addSublayer(still);
  group->addSublayer(picture({20, 20, 100, 100}));
  root->addSublayer(group);
  auto dot = box({250, 90, 20, 20}, Qt::red);  // away from it
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  host.update();
  run(10);
  host.setSize({300, 200}, 1);
  run(10);
  EXPECT_EQ(still->draws, 2);
  EXPECT_EQ(host.stillBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);

  host.setSize({300, 200}, 1);
  run(10);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  const int drawn = still->draws;
  host.setSize({300, 200}, 1);
  run(1);
  EXPECT_EQ(still->draws, drawn);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A picture kept as a bitmap of its own and turned on a bare holder (a photo on its peg)
// redrawn in slivers under a twinkle: drawn straight from its bitmap until the slivers have
// covered as much as a bitmap at the host's pixels would, and the holder keeps none of the same.
TEST_F(LayerHostTest, ATurnedPictureIsKeptAtTheHostsPixelsOnlyOnceSliversAddUpToIt) {
  LayerHost host({300, 200}, 1);
  auto root = canvas(300, 200);
  auto holder = Layer::make();
  holder->setFrame({100, 50, 100, 100});
  holder->setValue("transform.rotation.z", 0.05);
  auto body = canvas(100, 100);
  body->setShouldRasterize(true);
  body->addSublayer(picture({0, 0, 100, 100}));
  body->addSublayer(box({20, 20, 30, 30}, Qt::blue));
  holder->addSublayer(body);
  root->addSublayer(holder);
  auto dot = box({105, 135, 10, 10}, Qt::red);  // over a corner of it
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
      ASSERT_LE(worstDifference(host, *root), 2) << frame;
    }
  };
  host.update();
  run(20);  // slivers of about 14 x 14 pixels: a fifth of its area
  EXPECT_EQ(host.stillBitmapBytes(), 0);
  run(100);
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LT(host.stillBitmapBytes(), 2 * 4 * 120 * 120);  // one bitmap, not the holder's as well
}

// A picture swinging to and fro that keeps its turns (a layer's raster, a picture shown as
// its contents at another size, the same mirrored): at rest it is the exact turn; swinging,
// within a pixel of it, the areas of a frame (a twinkle over it) agreeing with a fresh drawing;
// a second swing through the same angles makes no turn again; a turn first made at an angle
// on one of its steps lands as the exact turn there does.
TEST_F(LayerHostTest, AKeptTurnSwingsWithinAPixelOfTheExactOneAndIsMadeOncePerStep) {
  QImage art(160, 160, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  {
    QPainter g(&art);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(180, 30, 40));
    g.drawEllipse(QRectF(10, 30, 140, 125));
    g.setBrush(QColor(240, 220, 120));
    g.drawRect(QRectF(70, 2, 20, 30));
  }
  const auto shown = [&](bool keeps) {
    auto l = Layer::make();
    l->setBounds({0, 0, 100, 100});
    l->setContents(art);
    l->setKeepsTurns(keeps);
    return l;
  };
  struct Kind {
    const char* name;
    std::function<std::shared_ptr<Layer>(bool keeps)> body;  // 100 wide, hung by its bottom middle
    double fine;                                             // its steps, where the test picks one
  };
  const Kind kinds[] = {
      {"raster",
       [&](bool keeps) {
         auto body = canvas(100, 120);
         body->setShouldRasterize(true);
         body->setKeepsTurns(keeps);
         body->addSublayer(picture({0, 0, 100, 100}));
         body->addSublayer(box({20, 20, 30, 60}, Qt::blue));
         return body;
       },
       0},
      {"contents", shown, 2 / std::hypot(100.0, 100.0)},
      {"mirrored contents",
       [&](bool keeps) {
         auto body = canvas(100, 100);
         auto l = shown(keeps);
         l->setPosition({50, 50});
         l->setTransform(Transform3D::scale(1, -1));
         body->addSublayer(l);
         return body;
       },
       2 / std::hypot(100.0, 100.0)},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Turns kept by earlier drawings, given up to make room, would hide what this swing keeps.
    RunLoop::advance(60);
    KeptBitmaps::shared().releaseIdle(Clock::media());
    ASSERT_EQ(KeptBitmaps::shared().turnBytes(), 0);
    struct Swinging {
      LayerHost host{QSize(300, 300), 1};
      std::shared_ptr<Layer> root, holder;
    };
    Swinging kept, exact;
    for (Swinging* each : {&kept, &exact}) {
      Swinging& s = *each;
      s.root = canvas(300, 300);
      s.holder = Layer::make();
      s.holder->setPosition({150.3, 250.6});
      auto body = kind.body(each == &kept);
      body->setAnchorPoint({0.5, 1});
      body->setPosition({0, 0});
      s.holder->addSublayer(body);
      s.root->addSublayer(s.holder);
      auto dot = box({140, 120, 12, 12}, Qt::red);
      dot->addAnimation(twinkle(0.3, 0), "twinkle");
      s.root->addSublayer(dot);
      s.host.setRootLayer(s.root);
    }
    // Where the drawing's weight lies: its alpha-weighted middle, in pixels.
    auto middle = [](const QImage& image) {
      double x = 0, y = 0, w = 0;
      for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col)
          if (const double a = qAlpha(image.pixel(col, row))) x += a * col, y += a * row, w += a;
      return QPointF(x / w, y / w);
    };
    std::vector<double> angles;  // slow near the ends of the swing, fast through the middle
    for (int frame = 1; frame <= 72; ++frame) angles.push_back(0.4 * std::sin(2 * M_PI * frame / 72));
    auto swing = [&](const std::vector<double>& to) {
      for (size_t frame = 0; frame < to.size(); ++frame) {
        RunLoop::advance(1.0 / 60);
        for (Swinging* s : {&kept, &exact}) {
          Transaction::withoutActions([&] { s->holder->setValue("transform.rotation.z", to[frame]); });
          s->host.update();
        }
        ASSERT_LE(worstDifference(kept.host, *kept.root), 2) << frame;
        const QPointF off = middle(kept.host.image()) - middle(exact.host.image());
        ASSERT_LT(std::hypot(off.x(), off.y()), 1.0) << frame;
      }
    };
    RunLoop::advance(1.0 / 60);
    kept.host.update(), exact.host.update();
    EXPECT_EQ(largestDifference(kept.host.image(), exact.host.image()), 0);
    const qsizetype before = KeptBitmaps::shared().turnBytes();
    swing(angles);
    const qsizetype made = KeptBitmaps::shared().turnBytes();
    EXPECT_GT(made, before);
    swing(angles);
    EXPECT_EQ(KeptBitmaps::shared().turnBytes(), made);
    swing({0.2, 0});  // back at rest: the exact turn again
    EXPECT_EQ(largestDifference(kept.host.image(), exact.host.image()), 0);
    if (kind.fine > 0) {  // beyond the swing, onto a step from the one beside it
      const long step = std::lround(0.55 / kind.fine);
      swing({0.45, 0.5, double(step + 1) * kind.fine, double(step) * kind.fine});
      EXPECT_LE(largestDifference(kept.host.image(), exact.host.image()), 1);
    }
  }
}

// However many turns a swing asks for, what is kept stays within its bound.
TEST_F(LayerHostTest, KeptTurnsStayWithinTheirBound) {
  QImage art(512, 512, QImage::Format_ARGB32_Premultiplied);
  art.fill(QColor(30, 120, 60));
  LayerHost host({900, 900}, 1);
  auto root = canvas(900, 900);
  auto l = Layer::make();
  l->setFrame({194, 194, 512, 512});
  l->setContents(art);
  l->setKeepsTurns(true);
  root->addSublayer(l);
  host.setRootLayer(root);
  qsizetype most = 0;
  for (int frame = 0; frame <= 60; ++frame) {  // a fresh step each frame: about 1.5 MiB a turn
    RunLoop::advance(1.0 / 60);
    Transaction::withoutActions([&] { l->setValue("transform.rotation.z", 0.01 * frame); });
    host.update();
    most = std::max(most, KeptBitmaps::shared().turnBytes());
  }
  EXPECT_GT(most, 24 << 20);
  EXPECT_LE(most, 32 << 20);
}

// A picture breathing through a few sizes that keeps its sizes: each frame, the areas of a
// twinkle over it among them, shows what the same picture drawn afresh shows; a second breath
// makes no size again, and a picture exchanged for another shows the new one at every size.
TEST_F(LayerHostTest, AKeptSizeLooksAsDrawnAfreshAndIsMadeOncePerSize) {
  const auto glow = [](QColor centre) {
    QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    QPainter g(&art);
    QRadialGradient r(32, 32, 32);
    r.setColorAt(0, centre);
    r.setColorAt(1, QColor(255, 200, 90, 0));
    g.fillRect(art.rect(), r);
    return art;
  };
  struct Breathing {
    LayerHost host{QSize(200, 200), 1};
    std::shared_ptr<Layer> root, halo;
  };
  Breathing kept, exact;
  for (Breathing* each : {&kept, &exact}) {
    Breathing& s = *each;
    s.root = canvas(200, 200);
    s.root->addSublayer(picture({10, 10, 180, 180}));  // under it
    s.halo = Layer::make();
    s.halo->setBounds({0, 0, 90, 90});
    s.halo->setPosition({100.3, 99.6});
    s.halo->setOpacity(0.8);
    s.halo->setContents(glow(QColor(255, 250, 220, 240)));
    s.halo->setKeepsSizes(each == &kept);
    s.root->addSublayer(s.halo);
    auto dot = box({96, 96, 10, 10}, Qt::red);
    dot->addAnimation(twinkle(0.3, 0), "twinkle");
    s.root->addSublayer(dot);
    s.host.setRootLayer(s.root);
  }
  const std::vector<double> sizes{0.92, 0.95, 0.985, 1.02, 1.06, 1.02, 0.985, 0.95};
  auto breathe = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 20);
      for (Breathing* s : {&kept, &exact}) {
        Transaction::withoutActions([&] { s->halo->setValue("transform.scale", sizes[size_t(frame) % sizes.size()]); });
        s->host.update();
      }
      ASSERT_LE(largestDifference(kept.host.image(), exact.host.image()), 1) << frame;
    }
  };
  breathe(16);
  const qsizetype made = KeptBitmaps::shared().sizeBytes();
  EXPECT_GT(made, 0);
  breathe(16);
  EXPECT_EQ(KeptBitmaps::shared().sizeBytes(), made);
  for (Breathing* s : {&kept, &exact})
    Transaction::withoutActions([&] { s->halo->setContents(glow(QColor(120, 200, 255, 240))); });
  breathe(16);
}

// Once a group is composited from its own bitmap, the bitmaps its layers made while a twinkle
// inside it kept it changing are let go.
TEST_F(LayerHostTest, AGroupDrawnFromItsBitmapKeepsNoneOfItsLayers) {
  LayerHost host({200, 200}, 1);
  auto root = canvas(200, 200);
  auto group = canvas(120, 120);
  auto still = CountingLayer::make();
  still->setFrame({10, 10, 100, 100});
  group->addSublayer(still);
  auto dot = box({40, 40, 20, 20}, Qt::red);
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  group->addSublayer(dot);
  root->addSublayer(group);
  host.setRootLayer(root);
  auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  host.update();
  run(30);
  const long long layerOnly = host.stillBitmapBytes();
  EXPECT_GT(layerOnly, 0);  // the drawing under the twinkle
  dot->removeAllAnimations();
  run(3);
  for (int repaint = 0; repaint < 2; ++repaint) {
    host.setSize({200, 200}, 1);
    run(1);
  }
  // The group's bitmap alone: about as large as its drawing's.
  EXPECT_GT(host.stillBitmapBytes(), 0);
  EXPECT_LE(host.stillBitmapBytes(), layerOnly * 5 / 4);
  EXPECT_LE(worstDifference(host, *root), 2);
}

TEST_F(LayerHostTest, NothingChangedDrawsNothingAMoveIsPaintedWhileItLastsAndAWaitingOneIsForeseen) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto dot = box({10, 10, 10, 10}, Qt::red);
  root->addSublayer(dot);
  host.setRootLayer(root);
  int told = 0;
  host.setOnChange([&] { ++told; });
  host.update();
  RunLoop::advance(1);
  EXPECT_FALSE(host.needsUpdate());
  EXPECT_TRUE(host.update().isEmpty());
  EXPECT_FALSE(host.isAnimating());

  // Changes are told once until the next update.
  dot->setBackgroundColor(Qt::blue);
  dot->setPosition({30, 30});
  EXPECT_EQ(told, 1);
  host.update();
  dot->setOpacity(0.5);
  EXPECT_EQ(told, 2);

  // A move is painted while it lasts, only where it passes, and not after it.
  host.update();
  auto move = BasicAnimation::make("position.x");
  move->fromValue = 10.0, move->toValue = 90.0, move->duration = 1;
  dot->addAnimation(move, "move");
  host.update();
  EXPECT_TRUE(host.isAnimating());
  RunLoop::advance(0.5);
  const QRect r = host.update().boundingRect();
  EXPECT_TRUE(r.contains(QPoint(50, 70)));
  EXPECT_LT(r.width(), 80);  // from where it was to where it is, not the whole width
  RunLoop::advance(1);
  host.update();
  host.update();
  EXPECT_FALSE(host.isAnimating());
  EXPECT_TRUE(host.update().isEmpty());

  dot->addAnimation(movingLater(*dot, 10, 2), "later");
  host.update();
  ASSERT_TRUE(host.activity().nextStart);
  EXPECT_NEAR(*host.activity().nextStart, Clock::media() + 2, 1e-6);
  EXPECT_FALSE(host.isAnimating());
  EXPECT_TRUE(host.update().isEmpty());  // waiting changes nothing on screen
}

TEST_F(LayerHostTest, ATwinkleHoldingItsBrightnessRepaintsNothing) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto bulb = box({10, 10, 10, 10}, Qt::red);
  auto twinkle = KeyframeAnimation::make("opacity");
  twinkle->values = {1.0, 1.0, 0.25, 1.0};
  twinkle->keyTimes = {0, 0.6, 0.8, 1};
  twinkle->duration = 1;
  twinkle->repeatCount = std::numeric_limits<double>::infinity();
  bulb->addAnimation(twinkle, "twinkle");
  root->addSublayer(bulb);
  host.setRootLayer(root);
  host.update();
  RunLoop::advance(0.1);
  host.update();
  RunLoop::advance(0.2);  // still at full brightness
  EXPECT_TRUE(host.update().isEmpty());
  EXPECT_TRUE(host.activity().repeating);
  RunLoop::advance(0.4);  // dimming
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A colour stepped by key frames repaints only on its steps. Between them the group holding
// it is not looked at again, yet the host still hears of its loop and of a move waiting to
// begin; a change in the group, or the group paused, is seen at once.
TEST_F(LayerHostTest, StepsRepaintOnlyWhenTheyStepAndAHeldGroupStillTellsItsAnimations) {
  LayerHost host({100, 100}, 1);
  auto root = canvas(100, 100);
  auto group = canvas(100, 100);
  auto bulb = box({10, 10, 10, 10}, Qt::red);
  auto steps = KeyframeAnimation::make("backgroundColor");
  steps->calculationMode = CalculationMode::Discrete;
  steps->values = {QColor(Qt::red), QColor(Qt::blue)};
  steps->duration = 1;
  steps->repeatCount = std::numeric_limits<double>::infinity();
  steps->beginTime = bulb->localTime() + 1e-3;
  bulb->addAnimation(steps, "steps");
  auto waiting = box({50, 50, 10, 10}, Qt::green);
  waiting->addAnimation(movingLater(*waiting, 55, 3), "later");
  group->addSublayer(bulb);
  group->addSublayer(waiting);
  root->addSublayer(group);
  host.setRootLayer(root);
  const double start = Clock::media();
  host.update();
  RunLoop::advance(0.1);
  host.update();
  for (int k = 0; k < 3; ++k) {
    RunLoop::advance(0.1);
    EXPECT_TRUE(host.update().isEmpty()) << k;
    EXPECT_TRUE(host.activity().repeating);
    ASSERT_TRUE(host.activity().nextStart);
    EXPECT_NEAR(*host.activity().nextStart, start + 3, 1e-6);
  }
  RunLoop::advance(0.2);  // past the step to blue
  const QRegion stepped = host.update();
  EXPECT_TRUE(QRect(8, 78, 14, 14).contains(stepped.boundingRect())) << stepped.boundingRect().x();
  EXPECT_LE(worstDifference(host, *root), 2);
  RunLoop::advance(0.1);
  EXPECT_TRUE(host.update().isEmpty());

  waiting->setBackgroundColor(Qt::yellow);
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);

  group->setSpeed(0);
  host.update();
  EXPECT_FALSE(host.activity().repeating);
  EXPECT_FALSE(host.activity().nextStart);
}

// Still pictures under, between and over twinkling dots: once they have stayed still a while
// they are composited from one bitmap per run and not drawn again, and what shows is what a
// fresh drawing makes, also after one of them changes.
TEST_F(LayerHostTest, StillLayersAmongTwinklesAreDrawnAsOneAndLookTheSame) {
  LayerHost host({320, 240}, 2);
  auto root = canvas(320, 240);
  root->addSublayer(picture({0, 0, 320, 240}));
  auto counted = CountingLayer::make();
  counted->setFrame({60, 60, 120, 80});
  root->addSublayer(counted);
  std::vector<std::shared_ptr<Layer>> boughs;
  for (int i = 0; i < 12; ++i) {
    boughs.push_back(picture({10.0 + 24 * i, 40.0 + 10 * (i % 4), 60, 60}));
    root->addSublayer(boughs.back());
    if (i % 4 == 3) {  // twinkles among them
      auto dot = box({20.0 + 24 * i, 80, 14, 14}, QColor(255, 210, 80));
      dot->setCornerRadius(7);
      dot->addAnimation(twinkle(0.7 + 0.1 * i, 0.05 * i), "twinkle");
      root->addSublayer(dot);
    }
  }
  auto top = box({100, 100, 80, 40}, QColor(200, 30, 40, 180));  // over the dots
  root->addSublayer(top);
  host.setRootLayer(root);
  auto frames = [&](int n) {
    for (int frame = 0; frame < n; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  frames(120);
  EXPECT_GT(host.runBitmapBytes(), 0);
  const int draws = counted->draws;
  frames(20);
  EXPECT_EQ(counted->draws, draws);  // composited, not drawn
  EXPECT_LE(worstDifference(host, *root), 2);

  boughs[5]->setBackgroundColor(QColor(30, 60, 200));
  for (int frame = 0; frame < 80; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    if (frame % 3 == 0) {
      ASSERT_LE(worstDifference(host, *root), 2) << frame;
    }
  }
  EXPECT_GT(host.runBitmapBytes(), 0);

  // At rest the bitmaps are let go.
  for (auto& l : root->sublayers()) l->removeAllAnimations();
  RunLoop::advance(1.0 / 30);
  host.update();
  EXPECT_EQ(host.runBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// Frames until the still layers are joined into run bitmaps (a few seconds at the most).
bool untilRunsForm(LayerHost& host) {
  for (int frame = 0; frame < 200 && host.runBitmapBytes() == 0; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  return host.runBitmapBytes() > 0;
}

// A run whose bitmap was just made and then breaks up (a sibling in it changes, as branches
// brushed one after another do) leaves its layers their own bitmaps: nothing in it is drawn
// again, and what shows is still a fresh drawing.
TEST_F(LayerHostTest, ARunBrokenSoonAfterItsBitmapIsMadeDrawsNothingAgain) {
  LayerHost host({320, 240}, 1);
  auto root = canvas(320, 240);
  root->addSublayer(picture({0, 0, 320, 240}));
  auto counted = CountingLayer::make();
  counted->setFrame({60, 60, 120, 80});
  root->addSublayer(counted);
  auto bough = picture({100, 70, 60, 60});  // over the counted layer
  root->addSublayer(bough);
  root->addSublayer(picture({200, 40, 60, 60}));
  auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
  dot->addAnimation(twinkle(0.7, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  ASSERT_TRUE(untilRunsForm(host));
  const int draws = counted->draws;
  bough->setBackgroundColor(QColor(30, 60, 200, 120));
  for (int i = 0; i < 20; ++i) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_EQ(counted->draws, draws);
  EXPECT_LE(worstDifference(host, *root), 2);
}

// A sibling changing in the midst of a run, again and again (snow settling on one branch, then
// another), splits it and joins it up anew: the new runs' bitmaps are laid from their layers'
// own, drawing nothing again, and what shows is still a fresh drawing.
TEST_F(LayerHostTest, RunsMadeAnewAsASiblingChangesDrawNothingAgain) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LayerHost host({320, 240}, scale);
    auto root = canvas(320, 240);
    root->addSublayer(picture({90, 60, 80, 70}));
    auto counted = CountingLayer::make();
    counted->setFrame({60, 60, 120, 80});
    counted->setTransform(Transform3D::rotation(0.15, 0, 0, 1));
    root->addSublayer(counted);
    auto perch = box({110, 80, 30, 12}, QColor(250, 250, 255, 200));
    root->addSublayer(perch);
    auto bough = picture({100, 70, 60, 60});
    bough->setTransform(Transform3D::rotation(-0.2, 0, 0, 1));
    root->addSublayer(bough);
    auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
    dot->addAnimation(twinkle(0.7, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    ASSERT_TRUE(untilRunsForm(host));
    int draws = counted->draws;
    for (int change = 0; change < 4; ++change) {
      Transaction::withoutActions([&] { perch->setOpacity(change % 2 ? 1.0 : 0.6); });
      for (int i = 0; i < 60; ++i) {
        RunLoop::advance(1.0 / 30);
        host.update();
        if (i % 5 == 4) {
          const int before = counted->draws;  // the fresh drawing draws it too
          ASSERT_LE(worstDifference(host, *root), 2) << change << " " << i;
          draws += counted->draws - before;
        }
      }
    }
    EXPECT_EQ(counted->draws, draws);
  }
}

// A run split by a sibling that changes a while (snow settling on a branch) is drawn as its
// halves; once the sibling holds still the run joins up again, laid from the halves' bitmaps
// at once, drawing nothing of them again, and what shows is still a fresh drawing.
TEST_F(LayerHostTest, ARunJoinedAgainIsLaidFromItsHalvesBitmaps) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    LayerHost host({320, 240}, scale);
    auto root = canvas(320, 240);
    root->addSublayer(picture({40, 50, 90, 80}));
    auto counted = CountingLayer::make();  // in the lower half
    counted->setFrame({60, 60, 120, 80});
    root->addSublayer(counted);
    auto perch = box({110, 80, 30, 12}, QColor(250, 250, 255, 200));
    root->addSublayer(perch);
    root->addSublayer(picture({100, 70, 60, 60}));  // the upper half
    root->addSublayer(picture({150, 60, 70, 50}));
    auto dot = box({120, 90, 14, 14}, QColor(255, 210, 80));  // twinkling over them all
    dot->addAnimation(twinkle(0.7, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        RunLoop::advance(1.0 / 30);
        host.update();
      }
    };
    ASSERT_TRUE(untilRunsForm(host));
    perch->addAnimation(twinkle(0.5, 0), "settling");
    frames(90);  // the halves' bitmaps are made
    perch->removeAnimationForKey("settling");
    const int draws = counted->draws;
    for (int i = 0; i < 40; ++i) {
      frames(1);
      if (i % 4 == 3) {
        const int before = counted->draws;  // the fresh drawing draws it too
        ASSERT_LE(worstDifference(host, *root), 2) << i;
        counted->draws = before;
      }
    }
    EXPECT_EQ(counted->draws, draws);
  }
}

// A slow sway moves a picture a fraction of a pixel per frame: it is repainted only once the
// motion adds up to a quarter of a pixel at its farthest point; what it carries keeps its own
// time, and a motion that ends is drawn where it ends.
TEST_F(LayerHostTest, MotionTooSmallToSeeRepaintsNothingUntilItAddsUp) {
  LayerHost host({200, 200}, 1);
  auto root = canvas(200, 200);
  auto holder = picture({60, 60, 80, 80});
  auto sway = BasicAnimation::make("transform.rotation.z");
  sway->fromValue = 0.09;
  sway->toValue = 0.11;
  sway->duration = 4;
  sway->autoreverses = true;
  sway->repeatCount = std::numeric_limits<double>::infinity();
  holder->addAnimation(sway, "sway");
  root->addSublayer(holder);
  host.setRootLayer(root);
  host.update();
  int repaints = 0;
  for (int frame = 0; frame < 60; ++frame) {
    RunLoop::advance(1.0 / 30);
    if (!host.update().isEmpty()) ++repaints;
    EXPECT_TRUE(host.activity().repeating);
  }
  // 0.02 radians in 4 s turns its corners (57 points out) by about 0.6 px in two seconds.
  EXPECT_GE(repaints, 1);
  EXPECT_LE(repaints, 4);
  RunLoop::advance(1.9);  // at the far end: a whole turn's worth
  EXPECT_FALSE(host.update().isEmpty());
  EXPECT_LE(worstDifference(host, *root), 2);

  // A twinkle it carries repaints each frame though its holder does not move.
  auto dot = box({30, 30, 10, 10}, Qt::red);
  dot->addAnimation(twinkle(0.5, 0), "twinkle");
  holder->addSublayer(dot);
  RunLoop::advance(1.0 / 30);
  host.update();
  for (int frame = 0; frame < 5; ++frame) {
    RunLoop::advance(1.0 / 30);
    EXPECT_FALSE(host.update().isEmpty());
    EXPECT_LE(host.lastPaintedArea(), 20 * 20);
  }

  // A motion that ends is drawn exactly where it ends.
  auto settle = BasicAnimation::make("transform.rotation.z");
  settle->fromValue = 0.1;
  settle->toValue = 0.1015;
  settle->duration = 0.5;
  settle->fillMode = FillMode::Forwards;
  settle->removedOnCompletion = false;
  holder->removeAllAnimations();
  holder->addAnimation(settle, "settle");
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  EXPECT_LE(worstDifference(host, *root), 2);
}

// The plain pairwise merge, every pair looked at again after each fold: what the merge
// must match fold for fold.
std::vector<QRect> referenceMerge(const std::vector<QRect>& rects, size_t most) {
  struct Box {
    long long x0, y0, x1, y1;
    long long area() const { return (x1 - x0) * (y1 - y0); }
    Box operator|(const Box& o) const {
      return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long long overlap(const Box& o) const {
      const long long w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
      return w > 0 && h > 0 ? w * h : 0;
    }
  };
  std::vector<Box> boxes;
  for (const QRect& r : rects)
    if (!r.isEmpty()) boxes.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  if (boxes.size() > 48) {
    Box all = boxes.front();
    for (const Box& b : boxes) all = all | b;
    const long long w = std::max(1LL, all.x1 - all.x0), h = std::max(1LL, all.y1 - all.y0);
    std::map<long long, Box> cells;
    for (const Box& b : boxes) {
      const long long cx = std::min(5LL, 6 * ((b.x0 + b.x1) / 2 - all.x0) / w);
      const long long cy = std::min(5LL, 6 * ((b.y0 + b.y1) / 2 - all.y0) / h);
      auto [it, fresh] = cells.try_emplace(cy * 6 + cx, b);
      if (!fresh) it->second = it->second | b;
    }
    boxes.clear();
    for (auto& [k, b] : cells) boxes.push_back(b);
  }
  auto waste = [](const Box& a, const Box& b) { return (a | b).area() - a.area() - b.area() + a.overlap(b); };
  for (;;) {
    long long best = -1;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const long long w = waste(boxes[i], boxes[j]);
        if (best < 0 || w < best) best = w, bi = i, bj = j;
      }
    if (best < 0 || (best > 2048 && boxes.size() <= most)) break;
    boxes[bi] = boxes[bi] | boxes[bj];
    boxes[bj] = boxes.back();
    boxes.pop_back();
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box a = boxes[i], b = boxes[j];
      if (a.overlap(b) == 0) continue;
      const long long y0 = std::max(a.y0, b.y0), y1 = std::min(a.y1, b.y1);
      Box rest[4];
      int n = 0;
      if (b.y0 < y0) rest[n++] = {b.x0, b.y0, b.x1, y0};
      if (y1 < b.y1) rest[n++] = {b.x0, y1, b.x1, b.y1};
      if (b.x0 < a.x0) rest[n++] = {b.x0, y0, a.x0, y1};
      if (a.x1 < b.x1) rest[n++] = {a.x1, y0, b.x1, y1};
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
      boxes.insert(boxes.end(), rest, rest + n);
      --j;
    }
  std::vector<QRect> out;
  for (const Box& b : boxes) out.emplace_back(int(b.x0), int(b.y0), int(b.x1 - b.x0), int(b.y1 - b.y0));
  return out;
}

TEST_F(LayerHostTest, DamageIsMergedOnlyWhereLittleIsWasted) {
  struct Case {
    const char* name;
    std::vector<QRect> in;
    size_t most;
    size_t expected;
  };
  std::vector<QRect> grid;
  for (int i = 0; i < 200; ++i) grid.push_back(QRect((i % 20) * 50, (i / 20) * 50, 6, 6));
  const std::vector<Case> cases{
      {"same place twice", {QRect(0, 0, 10, 10), QRect(0, 0, 10, 10)}, 12, 1},
      {"one inside another", {QRect(0, 0, 40, 40), QRect(5, 5, 10, 10)}, 12, 1},
      {"side by side", {QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)}, 12, 1},
      {"far apart", {QRect(0, 0, 10, 10), QRect(500, 500, 10, 10)}, 12, 2},
      {"more than allowed", {QRect(0, 0, 50, 50), QRect(1000, 0, 50, 50), QRect(3000, 0, 50, 50)}, 2, 2},
      {"close enough to draw as one", {QRect(0, 0, 40, 40), QRect(50, 0, 40, 40)}, 12, 1},
      {"crossing: one cut in two", {QRect(0, 0, 100, 20), QRect(40, -40, 20, 100)}, 12, 3},
      {"overlapping corners", {QRect(0, 0, 60, 60), QRect(40, 40, 60, 60)}, 12, 3},
  };
  for (const auto& c : cases) {
    const auto merged = LayerHost::mergeDamage(c.in, c.most);
    EXPECT_EQ(merged.size(), c.expected) << c.name;
    // Every damaged pixel is covered and none is painted twice.
    QRegion want, got;
    long long area = 0;
    for (const QRect& r : c.in) want += r;
    for (const QRect& r : merged) got += r, area += static_cast<long long>(r.width()) * r.height();
    EXPECT_TRUE((want - got).isEmpty()) << c.name;
    long long covered = 0;
    for (const QRect& r : got) covered += static_cast<long long>(r.width()) * r.height();
    EXPECT_EQ(area, covered) << c.name;
  }

  const auto merged = LayerHost::mergeDamage(grid, 12);
  EXPECT_LE(merged.size(), 12u);
  for (const QRect& r : grid)
    EXPECT_TRUE(std::any_of(merged.begin(), merged.end(), [&](const QRect& m) { return m.contains(r); }));
  long long area = 0;
  for (const QRect& m : merged) area += static_cast<long long>(m.width()) * m.height();
  EXPECT_LT(area, 1000LL * 500);  // not one box over everything
}

// Random box sets, on a coarse lattice so that many pairs tie: the same boxes in the same
// order as the plain pairwise merge, so the same areas are drawn.
TEST_F(LayerHostTest, DamageMergeFoldsAsThePlainPairwiseMerge) {
  struct Case {
    const char* name;
    size_t count;
    int spread, step, least, most;  // boxes' sides from least to most
  };
  const std::vector<Case> cases{
      {"a few far apart", 6, 2000, 1, 1, 60},
      {"a trail of small boxes", 40, 600, 7, 1, 20},
      {"many ties", 48, 200, 20, 0, 20},
      {"equal boxes on a lattice", 48, 300, 20, 20, 20},
      {"just over what is paired directly", 49, 900, 10, 1, 30},
      {"a full trail", 100, 1600, 3, 1, 24},
      {"a crowd, some empty", 300, 1000, 25, 0, 40},
  };
  std::mt19937 random(44);
  for (const auto& c : cases)
    for (int round = 0; round < 20; ++round) {
      std::vector<QRect> in;
      auto pick = [&](int n) { return int(random() % unsigned(n)); };
      for (size_t i = 0; i < c.count; ++i)
        in.emplace_back(pick(c.spread / c.step) * c.step - 100, pick(c.spread / c.step) * c.step,
                        c.least + pick(c.most - c.least + 1), c.least + pick(c.most - c.least + 1));
      for (size_t most : {size_t(1), size_t(4), size_t(12)})
        EXPECT_EQ(LayerHost::mergeDamage(in, most), referenceMerge(in, most)) << c.name << ", round " << round;
    }
}

// A picture of a square, mostly clear, exchanged at a high-density scale for the part it draws
// (a smaller bitmap, at an offset, carrying the screen's pixel ratio): the frames painted about
// a twinkle over it, and the still bitmap of the group holding it, show it as the whole did.
TEST_F(LayerHostTest, APictureExchangedForItsDrawnPartLooksAsTheWholeOne) {
  QImage whole(200, 200, QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  {
    QPainter g(&whole);
    g.fillRect(QRect(60, 80, 80, 90), QColor(150, 90, 40));
    g.fillRect(QRect(70, 100, 20, 20), QColor(250, 240, 180));
  }
  whole.setDevicePixelRatio(2);
  const QRect drawn(60, 80, 80, 90);
  QImage part = whole.copy(drawn);
  part.setDevicePixelRatio(2);
  // Shares of the square from its bottom left, and the same part in the layers' points.
  const QRectF share(0.3, 0.15, 0.4, 0.45);
  const QRectF square(20, 10, 100, 100);
  const QRectF placed(square.x() + share.x() * 100, square.y() + share.y() * 100, 40, 45);

  auto scene = [&](std::shared_ptr<Layer>& wall) {
    auto root = canvas(160, 120);
    auto house = canvas(160, 120);
    wall = Layer::make();
    wall->setFrame(square);
    wall->setContents(whole);
    house->addSublayer(wall);
    house->addSublayer(box({60, 20, 30, 6}, QColor(240, 240, 250)));  // a trim on the wall
    root->addSublayer(house);
    auto glow = box({52, 32, 12, 12}, QColor(255, 200, 90));  // a window's flicker over the wall
    glow->addAnimation(twinkle(0.5, 0), "twinkle");
    root->addSublayer(glow);
    return root;
  };
  std::shared_ptr<Layer> wall, reference;
  auto root = scene(wall);
  auto expected = scene(reference);
  Transaction::withoutActions([&] {
    reference->setContentsRect(share);
    reference->setFrame(placed);
  });
  LayerHost host({160, 120}, 2);
  host.setRootLayer(root);
  for (int frame = 0; frame < 20; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
  }
  Transaction::withoutActions([&] {
    wall->setContents(part);
    wall->setFrame(placed);
  });
  for (int frame = 0; frame < 40; ++frame) {
    RunLoop::advance(1.0 / 30);
    host.update();
    const QImage fresh = renderImage(*expected, 2, {.modelOnly = false, .mediaTime = Clock::media()});
    ASSERT_LE(largestDifference(host.image(), fresh), 2) << frame;
  }
  EXPECT_GT(host.stillBitmapBytes(), 0);  // the house composited from its bitmap
  // Drawn on its own, the part is where the square drew it too.
  EXPECT_LE(largestDifference(renderImage(*root, 2, {.modelOnly = false, .mediaTime = Clock::media()}),
                              renderImage(*expected, 2, {.modelOnly = false, .mediaTime = Clock::media()})),
            2);
}

// A lone picture laid at its own size under a twinkle is composited from its own pixels, not a
// copy of them; one drawn scaled keeps a bitmap of how it lies. Both look as drawn afresh.
TEST_F(LayerHostTest, OnlyAPictureDrawnScaledKeepsAStillBitmap) {
  QImage art(64, 48, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter(&art).fillRect(QRect(8, 4, 40, 30), QColor(30, 120, 60));
  for (const double side : {64.0, 100.0}) {
    LayerHost host({200, 150}, 1);
    auto root = canvas(200, 150);
    auto picture = Layer::make();
    picture->setFrame({20, 30, side, side * 0.75});
    picture->setContents(art);
    root->addSublayer(picture);
    auto dot = box({40, 50, 12, 12}, QColor(255, 210, 80));
    dot->addAnimation(twinkle(0.6, 0), "twinkle");
    root->addSublayer(dot);
    host.setRootLayer(root);
    for (int frame = 0; frame < 30; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
    EXPECT_EQ(host.stillBitmapBytes() > 0, side != 64) << side;
    EXPECT_LE(worstDifference(host, *root), 2) << side;
  }
}

// A panel letting go of its backing while hidden lets go of its layers' bitmaps (a shadow, a
// raster, a still group) too; shown again, it draws them afresh.
TEST_F(LayerHostTest, ABackingLetGoTakesTheLayersBitmapsWithIt) {
  LayerHost host({200, 150}, 2);
  auto root = canvas(200, 150);
  auto group = canvas(200, 150);
  auto shadowed = box({20, 20, 60, 40}, QColor(200, 40, 40));
  shadowed->setShadowOpacity(0.5);
  shadowed->setShadowRadius(4);
  group->addSublayer(shadowed);
  auto rasterized = picture({100, 30, 60, 60});
  rasterized->setShouldRasterize(true);
  rasterized->setRasterizationScale(2);
  group->addSublayer(rasterized);
  root->addSublayer(group);
  auto dot = box({60, 40, 12, 12}, QColor(255, 210, 80));
  dot->addAnimation(twinkle(0.6, 0), "twinkle");
  root->addSublayer(dot);
  host.setRootLayer(root);
  const auto frames = [&](int n) {
    for (int frame = 0; frame < n; ++frame) {
      RunLoop::advance(1.0 / 30);
      host.update();
    }
  };
  frames(20);
  ASSERT_GT(host.stillBitmapBytes(), 0);
  ASSERT_GT(host.keptBitmapBytes(), host.stillBitmapBytes());
  host.setSize({0, 0}, 2);
  EXPECT_EQ(host.keptBitmapBytes(), 0);
  host.setSize({200, 150}, 2);
  frames(20);
  EXPECT_GT(host.keptBitmapBytes(), 0);
  EXPECT_LE(worstDifference(host, *root), 2);
}

}  // namespace
}  // namespace bk::test
