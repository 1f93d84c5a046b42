#pragma once
// The pointer charm on a desktop of fakes: a 1600 by 1000 screen with a 1280 by 800 one
// to its right, the pointer showing the theme's arrow, decoration 3 open, virtual time.
#include <QPainter>

#include "platform/RunLoop.h"
#include "platform/fake/FakeCursors.h"
#include "runtime/RuntimeFixture.h"
#include "sky/CursorController.h"
#include "store/Day.h"

namespace bk::test {

class CharmTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    screens.set({screen("main", {0, 0, 1600, 1000}), screen("right", {1600, 0, 1280, 800})});
    cursors.themeArrows = {arrow(1), arrow(2)};
    cursors.shown = cursors.themeArrows[0];
    Cursors::install(&cursors);
    store->opened.set({Day::cursor});
    events.pointerAt = {500, 500};
  }
  void TearDown() override {
    charm.reset();
    Cursors::install(nullptr);
    StoreTest::TearDown();
  }
  CursorController& shown() {
    charm = std::make_unique<CursorController>(*store);
    charm->refresh();
    return *charm;
  }
  // Moves the pointer by `by` and lets one frame pass.
  void moveBy(QPointF by) {
    events.pointerAt += by;
    events.pointerMoved.send(events.pointerAt);
    RunLoop::advance(1.0 / 60);
  }
  // A zigzag of `frames` frames, `reach` points to and fro every 8 frames.
  void zigzag(int frames, double reach = 60) {
    for (int i = 0; i < frames; ++i) moveBy({(i / 8) % 2 == 0 ? reach / 8 : -reach / 8, 0});
  }
  // A plain arrow of `scale` pixels a point: a 12 x 19 point triangle with a tail,
  // its hot spot at the tip; the lowest solid row is the tail's, the faint rows below
  // it are its soft shadow.
  static CursorImage arrow(int scale) {
    CursorImage a;
    a.width = 16 * scale;
    a.height = 24 * scale;
    a.hotSpot = QPoint(scale, scale);
    a.nominalSize = 24 * scale;
    QImage img(a.width, a.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    p.fillRect(QRectF(0, 22, 16, 2), QColor(0, 0, 0, 100));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{1, 1}, {1, 18}, {13, 18}}));
    p.fillRect(QRectF(6, 18, 4, 4), Qt::black);
    p.end();
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) a.pixels.push_back(img.pixel(x, y));
    return a;
  }

  fake::FakeCursors cursors;
  std::unique_ptr<CursorController> charm;
};

}  // namespace bk::test
