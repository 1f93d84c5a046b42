// runtime_dock_idle
//   A Dock decoration at rest: a panel standing on the dock, registered for the dock's
//   hiding, reading the dock's place and settings every half second as a decoration does
//   when it re-places itself. Nothing moves. Runs until killed; bench/runtime/dock-idle
//   measures the whole process, with its child processes, from outside.
#include <QApplication>

#include "platform/DockSource.h"
#include "platform/Screens.h"
#include "platform/WindowLevel.h"
#include "platform/layers/Layer.h"
#include "platform/x11/X11Desktop.h"
#include "runtime/DecorationPanel.h"
#include "runtime/DockGeometry.h"
#include "runtime/DockHiding.h"
#include "runtime/Quiet.h"
#include "runtime/Timer.h"

int main(int argc, char** argv) {
  using namespace bk;
  QApplication app(argc, argv);
  if (!x11::installDesktop()) return 1;
  const auto screens = Screens::shared().all();
  if (screens.empty()) return 1;
  const QRectF onDock = DockGeometry::outline(screens.front()).value_or(QRectF(400, 0, 800, 60));
  auto panel = DecorationPanel::make(onDock, true, WindowLevel::dock + 1);
  auto root = Layer::make();
  root->setFrame(QRectF(QPointF(0, 0), onDock.size()));
  auto garland = Layer::make();
  garland->setFrame(QRectF(0, onDock.height() - 14, onDock.width(), 10));
  garland->setBackgroundColor(QColor(40, 110, 60, 220));
  root->addSublayer(garland);
  panel->setContentLayer(root);
  panel->orderFront();
  DockHiding::add(panel);
  auto look = Timer::make(0.5, true, [&](Timer&) {
    const auto place = DockGeometry::outline(screens.front());
    DockGeometry::widestReach();
    DockSource::shared().preferences();
    if (place && *place != panel->frame()) panel->setFrame(*place);
  });
  Quiet::add(look);
  return app.exec();
}
