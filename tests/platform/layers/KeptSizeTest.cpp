#include <gtest/gtest.h>

#include <QRadialGradient>

#include "LayerHostTestSupport.h"
#include "platform/RunLoop.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

class KeptSizeTest : public LayerHostTest {};

// A picture breathing through a few sizes that keeps its sizes: each frame, the areas of a
// twinkle over it among them, shows what the same picture drawn afresh shows; a second breath
// makes no size again, and a picture exchanged for another shows the new one at every size.
TEST_F(KeptSizeTest, AKeptSizeLooksAsDrawnAfreshAndIsMadeOncePerSize) {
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

}  // namespace
}  // namespace bk::test
