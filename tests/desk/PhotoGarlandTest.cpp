#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "DeskFixture.h"
#include "desk/PhotoGarlandController.h"
#include "desk/PhotoGarlandView.h"
#include "platform/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/ShapeLayer.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/Shadows.h"
#include "store/PhotoShelf.h"

namespace bk {
namespace {

// The garland's door open, its data folder in a temporary home.
class PhotoGarlandTest : public test::DeskTest {
 protected:
  QTemporaryDir home;
  QByteArray oldData = qgetenv("XDG_DATA_HOME");
  void SetUp() override {
    DeskTest::SetUp();
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    store->opened.set({Day::photoGarland});
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", oldData);
    DeskTest::TearDown();
  }
  // Records for photos that have no file: they hang as blank windows.
  void hang(int count, PhotoShape shape) {
    Photos list;
    for (int i = 0; i < count; ++i)
      list.push_back(
          {QUuid::createUuid(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".jpg", shape});
    store->photos.set(list);
  }
  QString picture(int w, int h) {
    const QString path = home.filePath(QString("p%1x%2.png").arg(w).arg(h));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path);
    return path;
  }
  QStringList kept() { return QDir(*PhotoShelf::folder()).entryList(QDir::Files); }
  static void press(PhotoGarlandController& g, QPointF at, QPointF by) {
    using T = Panel::MouseEvent::Type;
    const QPointF origin = g.panel->frame().topLeft();
    auto send = [&](T type, QPointF global) {
      g.panel->window().mouse.send(Panel::MouseEvent{type, 1, global - g.panel->frame().topLeft(), global});
    };
    send(T::down, origin + at);
    send(T::dragged, origin + at + by);
    send(T::up, origin + at + by);
  }
  static double top(const DecorationPanel& p) { return p.frame().y() + p.frame().height(); }
};

TEST_F(PhotoGarlandTest, WantedSizeFollowsThePhotosAndTheirSize) {
  PhotoGarlandView view(*store);
  const auto blanks = view.hung();
  ASSERT_EQ(blanks.size(), 3u);
  EXPECT_EQ(blanks[0].shape, PhotoShape::wide);
  EXPECT_EQ(blanks[1].shape, PhotoShape::tall);
  EXPECT_EQ(blanks[2].shape, PhotoShape::square);
  struct Case {
    int photos;
    PhotoShape shape;
    PhotoSize size;
    double w, h;
  } cases[] = {
      {0, PhotoShape::wide, PhotoSize::medium, 442, 228.07},
      {8, PhotoShape::wide, PhotoSize::large, 1553.2, 303.3},
      {8, PhotoShape::wide, PhotoSize::medium, 1200.2, 247.55},  // the sag stops at 46
      {8, PhotoShape::tall, PhotoSize::small, 689, 198.29},
      {1, PhotoShape::square, PhotoSize::small, 153.4, 166.154},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    hang(c.photos, c.shape);
    store->photoSize.set(c.size);
    EXPECT_NEAR(view.wanted().width(), c.w, 1e-6);
    EXPECT_NEAR(view.wanted().height(), c.h, 1e-6);
  }
  const char* mix[] = {"red", "cream", "green", "red", "cream", "green"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(nameAt(PhotoYarn::mix, i), mix[i]);
  EXPECT_EQ(nameAt(PhotoYarn::green, 4), "green");
}

TEST_F(PhotoGarlandTest, GrowsAboutItsCentreAndTopAndOnlyUserDragsAreSaved) {
  PhotoGarlandController g(*store, 0);
  g.refresh();
  ASSERT_TRUE(g.panel->isVisible());
  // Centred on the work area, 90 points below its top (900 less the 24-point top bar).
  EXPECT_DOUBLE_EQ(g.panel->frame().center().x(), 720);
  EXPECT_DOUBLE_EQ(top(*g.panel), 876 - 90);
  hang(4, PhotoShape::square);
  g.refresh();
  EXPECT_DOUBLE_EQ(g.panel->frame().center().x(), 720);
  EXPECT_DOUBLE_EQ(top(*g.panel), 786);
  EXPECT_EQ(g.garland().holders().size(), 4u);
  EXPECT_FALSE(defaults->has("garlandMidX"));
  EXPECT_FALSE(defaults->has("garlandTop"));

  press(g, {100, 100}, {-50, -30});
  EXPECT_DOUBLE_EQ(defaults->number("garlandMidX"), 670);
  EXPECT_DOUBLE_EQ(defaults->number("garlandTop"), 756);

  // Hung from the top bar: the string's ends lie 2 points above the work area, and a drag only slides.
  store->photoOnMenuBar.set(true);
  g.refresh();
  const double b = PhotoGarlandView::side(store->photoSize());
  EXPECT_DOUBLE_EQ(top(*g.panel) - PhotoGarlandView::endDrop(b), 876 + 2);
  EXPECT_DOUBLE_EQ(defaults->number("garlandTop"), 756);  // the code's move saved nothing
  const double hungTop = top(*g.panel);
  press(g, {100, 100}, {200, -80});
  EXPECT_DOUBLE_EQ(top(*g.panel), hungTop);
  EXPECT_DOUBLE_EQ(defaults->number("garlandMidX"), 870);
  EXPECT_DOUBLE_EQ(defaults->number("garlandTop"), 756);
  // Slid past the edge it stays until the next refresh pulls it back flush with the screen.
  press(g, {100, 100}, {900, 0});
  g.refresh();
  EXPECT_DOUBLE_EQ(g.panel->frame().right(), 1440);

  store->photoOnMenuBar.set(false);
  g.refresh();
  EXPECT_DOUBLE_EQ(top(*g.panel), 756);

  // Copies never take the pointer and never save.
  PhotoGarlandController copy(*store, 1);
  EXPECT_TRUE(copy.panel->ignoresMouseEvents());
}

// Motion is asked for over the garland alone, wherever it is dragged, even while its photos
// sway: a pointer moving elsewhere wakes nothing.
TEST_F(PhotoGarlandTest, OnlyMotionOverTheGarlandIsAskedForWhileItSways) {
  hang(3, PhotoShape::square);
  PhotoGarlandController g(*store, 0);
  g.refresh();
  RunLoop::advance(2);
  ASSERT_TRUE(store->photoSway());
  EXPECT_FALSE(events.isWatchingPointer());
  const auto within = [&](QPointF p) { return Pacer::pointerNear(p, events.reachZones(), 0); };
  EXPECT_TRUE(within(g.panel->frame().center()));
  EXPECT_FALSE(within(g.panel->frame().center() + QPointF(0, -400)));
  const QRectF before = g.panel->frame();
  press(g, {100, 100}, {-200, -100});
  ASSERT_NE(g.panel->frame(), before);
  EXPECT_EQ(events.reachZones(), std::vector<QRectF>{g.panel->frame()});
  // Told of motion over a photo, it is hovered; of the first motion out, no longer.
  const QRectF photo = g.garland().holders().front()->frame();
  events.pointerMoved.send(g.panel->frame().topLeft() + photo.center());
  EXPECT_TRUE(g.garland().hovered());
  events.pointerMoved.send(g.panel->frame().center() + QPointF(0, -400));
  EXPECT_FALSE(g.garland().hovered());
  store->opened.set({});
  g.refresh();
  EXPECT_TRUE(events.reachZones().empty());
}

TEST_F(PhotoGarlandTest, ThePanelOnTheFirstDisplayAloneTakesDrops) {
  PhotoGarlandController g(*store, 0), copy(*store, 1);
  g.refresh();
  EXPECT_EQ(copy.panel->window().dropTarget(), nullptr);
  Panel::DropTarget* target = g.panel->window().dropTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->entered());
  EXPECT_EQ(g.garland().string()->shadowRadius(), 7);  // the string lights up
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(picture(120, 80))});
  EXPECT_TRUE(target->perform(data));
  EXPECT_EQ(g.garland().string()->shadowRadius(), 1);
  ASSERT_TRUE(test::waitUntil([this] { return store->photosComing() == 0; }));
  EXPECT_EQ(store->photos().size(), 1u);
}

TEST_F(PhotoGarlandTest, APlaceSavedOffEveryScreenIsBroughtBack) {
  const QRectF screen(0, 0, 1440, 900);
  struct Case {
    double midX, top;
  } cases[] = {{5000, 786}, {720, -2000}, {-3000, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.midX);
    defaults->set("garlandMidX", c.midX);
    defaults->set("garlandTop", c.top);
    PhotoGarlandController g(*store, 0);
    g.refresh();
    EXPECT_TRUE(screen.contains(g.panel->frame())) << g.panel->frame().x() << "," << g.panel->frame().y();
  }
}

TEST_F(PhotoGarlandTest, SwayTwinkleAndSwingStopWithReducedMotion) {
  PhotoGarlandController g(*store, 0);
  hang(3, PhotoShape::wide);
  g.refresh();
  auto& view = g.garland();
  ASSERT_EQ(view.holders().size(), 3u);
  EXPECT_GE(view.strands().size(), 6u);  // three strands, in pieces between the pegs
  EXPECT_TRUE(view.sways());
  for (const auto& s : view.strands()) EXPECT_TRUE(s->animationForKey("twinkle"));

  // The pointer moving right across the photos swings each once, tilted right.
  const QPointF origin = g.panel->frame().topLeft();
  for (size_t i = 0; i < 3; ++i) {
    const QPointF at = view.holders()[i]->position() - QPointF(0, 40);
    g.pointerMoved(origin + at);
    g.pointerMoved(origin + at + QPointF(1, 0));
    auto swing = std::dynamic_pointer_cast<const SpringAnimation>(view.holders()[i]->animationForKey("swing"));
    ASSERT_TRUE(swing);
    EXPECT_EQ(std::get<double>(swing->fromValue), 0.16);
    EXPECT_EQ(view.hovered(), int(i));
    EXPECT_DOUBLE_EQ(view.frameInterval(), 1.0 / 30);  // a swing springs smoothly
  }

  store->photoLights.set(false);
  g.refresh();
  EXPECT_TRUE(view.strands().empty());
  store->photoLights.set(true);
  reduceMotion(true);
  g.refresh();
  EXPECT_FALSE(view.sways());
  EXPECT_FALSE(view.swayTo(7.3));
  for (const auto& h : view.holders()) EXPECT_EQ(std::get<double>(h->value("transform.rotation.z")), 0);
  for (const auto& s : view.strands()) EXPECT_FALSE(s->animationForKey("twinkle"));
  view.holders()[0]->removeAnimationForKey("swing");
  g.pointerMoved(g.panel->frame().bottomLeft() + QPointF(-5, 5));
  g.pointerMoved(origin + view.holders()[0]->position() - QPointF(0, 40));
  EXPECT_FALSE(view.holders()[0]->animationForKey("swing"));

  // Snow grows the caps at once with reduced motion.
  store->opened.set({Day::photoGarland, Day::snow});
  g.refresh();
  const auto& snow = view.holders()[0]->sublayers()[1];
  EXPECT_EQ(snow->opacity(), 1);
  EXPECT_FALSE(snow->sublayers()[0]->animationForKey("settle"));
}

// The sway turns each photo in steps of half a point at its farthest drawn point, out of
// step with its neighbours, within its swing either side; a step repeated draws nothing.
TEST_F(PhotoGarlandTest, TheSwayStepsEachPhotoOnItsOwn) {
  PhotoGarlandController g(*store, 0);
  store->photoSize.set(PhotoSize::large);
  hang(4, PhotoShape::tall);
  g.refresh();
  auto& view = g.garland();
  ASSERT_EQ(view.holders().size(), 4u);
  LayerHost host(g.panel->frame().size(), 1);
  host.setRootLayer(view.layer());
  auto angle = [&](size_t k) { return std::get<double>(view.holders()[k]->value("transform.rotation.z")); };
  // A step moves the photo's bottom corners about a pixel of the panel: a point at 1x,
  // half a point at 2x.
  for (double scale : {2.0, 1.0}) {
    view.setBackingScale(scale);
    std::vector<double> seen[4];
    bool apart = false;  // out of step with its neighbour
    for (double t = 0; t < 8; t += 0.05) {
      view.swayTo(t);
      apart = apart || angle(0) != angle(1);
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_LE(std::abs(angle(k)), 0.025 + 1e-9);
        if (seen[k].empty() || seen[k].back() != angle(k)) seen[k].push_back(angle(k));
      }
    }
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_GT(seen[k].size(), 8u);  // it sways, both ways
      for (size_t i = 1; i < seen[k].size(); ++i) {
        const double moved = std::abs(seen[k][i] - seen[k][i - 1]) * 220;
        EXPECT_GT(moved, 0.05);
        EXPECT_LT(moved, 1.3 / scale) << scale;
      }
    }
    EXPECT_TRUE(apart);
  }

  // Clicks and drops are taken over the photos and along the string, not below it between them.
  const auto& region = g.panel->window().inputRegion();
  ASSERT_TRUE(region);
  const double h = g.panel->frame().height();
  auto takes = [&](QPointF yUp) {
    const QPoint at(int(yUp.x()), int(h - yUp.y()));
    return std::any_of(region->begin(), region->end(), [&](const QRect& r) { return r.contains(at); });
  };
  for (const auto& holder : view.holders()) EXPECT_TRUE(takes(holder->frame().center()));
  EXPECT_TRUE(takes(view.holders()[0]->position()));  // the peg, on the string
  EXPECT_FALSE(takes({view.holders()[1]->frame().left() - 3, 4}));

  // Only the photos whose step changed are drawn again.
  view.swayTo(1.0);
  host.update();
  EXPECT_FALSE(view.swayTo(1.0));
  EXPECT_TRUE(host.update().isEmpty());
  double t = 1.0;
  while (!view.swayTo(t += 0.01)) {
  }
  const QRegion drawn = host.update();
  EXPECT_FALSE(drawn.isEmpty());
  EXPECT_LT(double(drawn.boundingRect().width()), 0.75 * host.image().width());
}

// Each holder turns only its drawn part: a frame of every shape with deep snow caps grown,
// everything the holder shows cut to that part, draws the same pixels as with nothing
// clipped; larger photos sway further a frame, so they are drawn more often.
TEST_F(PhotoGarlandTest, TheDrawnPartHoldsTheWholeFrameAndItsCaps) {
  PhotoGarlandController g(*store, 0);
  reduceMotion(true);  // caps grown at once, nothing swaying
  store->snowDepth.set(SnowDepth::deep);
  store->opened.set({Day::photoGarland, Day::snow});
  g.refresh();  // blank frames: one of each shape
  auto& view = g.garland();
  ASSERT_EQ(view.holders().size(), 3u);
  auto draw = [&] {
    LayerHost host(g.panel->frame().size(), 2);
    host.setRootLayer(view.layer());
    host.update();
    return host.image().copy();
  };
  for (const auto& h : view.holders()) h->setMasksToBounds(true);  // the caps too, which lie over its bitmap
  const QImage clipped = draw();
  for (const auto& h : view.holders()) {
    h->setMasksToBounds(false);
    h->sublayers().front()->setMasksToBounds(false);
  }
  const QImage whole = draw();
  // The same to a rounding step: the bitmaps differ only in size.
  ASSERT_EQ(clipped.size(), whole.size());
  const int worst = test::largestDifference(clipped, whole);
  EXPECT_LE(worst, 6);
  for (const auto& h : view.holders()) EXPECT_LT(h->bounds().width() * h->bounds().height(), 0.75 * 170 * 170);

  // At 1x the small and the medium photos both step at the slowest pace.
  double last = 1;
  for (PhotoSize size : {PhotoSize::small, PhotoSize::medium, PhotoSize::large}) {
    store->photoSize.set(size);
    g.refresh();
    const double every = view.swayInterval();
    EXPECT_LE(every, last);
    last = every;
  }
  EXPECT_LT(last, 0.2);
}

TEST_F(PhotoGarlandTest, SnowCapsGrowAndMeltAtTheirPace) {
  PhotoGarlandController g(*store, 0);
  store->snowDepth.set(SnowDepth::deep);
  store->opened.set({Day::photoGarland, Day::snow});
  g.refresh();
  const auto cap = g.garland().holders()[0]->sublayers()[1]->sublayers()[0];
  auto grow = std::dynamic_pointer_cast<const BasicAnimation>(cap->animationForKey("settle"));
  ASSERT_TRUE(grow);
  EXPECT_DOUBLE_EQ(grow->duration, 8);
  // Growing, the deepest caps move well under a point a frame at the sway's slow pace.
  const double every = g.garland().frameInterval();
  EXPECT_GT(every, 1.0 / 30);
  EXPECT_LT(cap->bounds().height() / grow->duration * every, 0.5);
  RunLoop::advance(4);  // halfway grown: melting takes half the 12 seconds
  store->opened.set({Day::photoGarland});
  g.refresh();
  auto melt = std::dynamic_pointer_cast<const BasicAnimation>(cap->animationForKey("settle"));
  ASSERT_TRUE(melt);
  EXPECT_DOUBLE_EQ(std::get<double>(melt->toValue), 0);
  EXPECT_NEAR(melt->duration, 6, 0.1);
}

TEST_F(PhotoGarlandTest, OnlyPlainPictureFilesAreKept) {
  const QString folder = home.filePath("dir.png");
  QDir().mkpath(folder);
  const QString fifo = home.filePath("pipe.png");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString link = home.filePath("link.png");
  QFile::link(fifo, link);
  QFile text(home.filePath("note.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  for (const QString& path : {folder, fifo, link, text.fileName(), home.filePath("missing.png"), QString("/dev/zero")})
    EXPECT_FALSE(PhotoShelf::keep(path)) << path.toStdString();
  EXPECT_TRUE(kept().isEmpty());

  const auto a = PhotoShelf::keep(picture(600, 800));
  const auto b = PhotoShelf::keep(picture(600, 800));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->shape, PhotoShape::tall);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(a->file, b->file);
  EXPECT_EQ(QImage(QDir(*PhotoShelf::folder()).filePath(a->file)).size(), QSize(600, 800));
}

}  // namespace
}  // namespace bk
