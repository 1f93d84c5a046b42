#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "LayerHostTestSupport.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/layers/KeptBitmaps.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/Transaction.h"

namespace bk::test {
namespace {

class KeptTurnTest : public LayerHostTest {};

// A picture swinging to and fro that keeps its turns (a layer's raster, a picture shown as
// its contents at another size, the same mirrored): at rest it is the exact turn; swinging,
// within a pixel of it, the areas of a frame (a twinkle over it) agreeing with a fresh drawing;
// a second swing through the same angles makes no turn again; a turn first made at an angle
// on one of its steps lands as the exact turn there does.
TEST_F(KeptTurnTest, AKeptTurnSwingsWithinAPixelOfTheExactOneAndIsMadeOncePerStep) {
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
TEST_F(KeptTurnTest, KeptTurnsStayWithinTheirBound) {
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

}  // namespace
}  // namespace bk::test
