#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <QThreadPool>

#include "LayerHostTestSupport.h"
#include "platform/OneThreadPaint.h"
#include "platform/RunLoop.h"
#include "platform/layers/GradientLayer.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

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
