// runtime_panel_load snow | follow
//   snow:   one full-screen decoration panel animating 700 falling flakes at 30 fps.
//   follow: a panel that follows the window under test through the window list, as
//           the window decorations do, stepping on its pacer while the window moves.
// Runs until killed; the scripts beside it measure the whole process from outside.
#include <QApplication>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "SnowEmitter.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/EmitterLayer.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/Pacer.h"
#include "runtime/WindowDressing.h"
#include "runtime/WindowList.h"

namespace {
using namespace bk;

std::shared_ptr<DecorationPanel> snow(const QRectF& screen) {
  auto panel = DecorationPanel::make(screen, true, WindowLevel::floating);
  auto root = Layer::make();
  root->setFrame(QRectF(QPointF(0, 0), screen.size()));
  auto emitter = bench::snowEmitter(screen.size());
  root->addSublayer(emitter);
  panel->setContentLayer(root, 1.0 / 30);
  panel->orderFront();
  return panel;
}

// A garland-like strip that sits on the top edge of the first ordinary window.
struct Follower {
  std::shared_ptr<DecorationPanel> panel = DecorationPanel::make({0, 0, 300, 24}, true, WindowLevel::normal);
  Pacer pacer{[this](Timer&) { step(); }, 1.0 / 60, 0.25, 0.5};
  Follower() {
    auto root = Layer::make();
    root->setFrame({0, 0, 300, 24});
    root->setBackgroundColor(QColor(46, 104, 78, 220));
    panel->setContentLayer(root);
    panel->followsWindows = true;
    WindowGlide::watch([this] { pacer.wake(); });
    pacer.start();
  }
  void step() {
    const double primary = Screens::shared().primaryHeight();
    for (const WindowInfo& w : WindowList::onScreen()) {
      if (w.ours || w.layer != 0 || w.bounds.width() < 280 || !MainWindows::isMain(w)) continue;
      const QRectF up = Screens::flip(w.bounds, primary);
      panel->setFrame(QRectF(up.left(), up.bottom() - 12, std::min(up.width(), 600.0), 24));
      if (!panel->isVisible()) panel->order(Panel::Ordering::above, w.number);
      pacer.note(WindowGlide::gliding(w.number, w.bounds) || Pacer::pointerNear({panel->frame()}, 40));
      return;
    }
    pacer.note(false);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!x11::installDesktop()) {
    std::fprintf(stderr, "runtime_panel_load: needs an X11 desktop\n");
    return 1;
  }
  const auto screens = Screens::shared().all();
  if (screens.empty()) return 1;
  const std::string mode = argc > 1 ? argv[1] : "snow";
  std::shared_ptr<DecorationPanel> panel;
  std::unique_ptr<Follower> follower;
  if (mode == "follow")
    follower = std::make_unique<Follower>();
  else
    panel = snow(screens.front().frame);
  return app.exec();
}
