#pragma once
// The Dock caches shared by DockGeometry, its magnification model and DockHiding.
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "platform/DockSource.h"

namespace bk::dock {

struct State {
  // Dock geometry.
  std::optional<QRectF> rawListFrame, restingList, sideRestList;
  std::optional<QRectF> exact;
  double exactAt = -1;
  bool exactKnown = false;
  double magnifyAt = -1;
  bool magnifies = false;
  double sideAt = -1;
  int sideCached = 0;
  double dockHeightAt = -1, dockHeightNow = 0;
  // Dock hiding's setting cache.
  double autohideAt = -1;
  bool autohideCached = false;
  // Magnification model.
  double updatedAt = 0;
  std::string lastSetup;
  bool magnifying = false;
  double strength = 0;
  double lastPointerX = 0;
  std::optional<std::pair<double, double>> reachNow;
  double drapeStart = 0;
  std::vector<double> drape;
  std::vector<double> restCentres;
  double restCheckedAt = -1;
  double sideStrength = 0, sideUpdatedAt = 0, sidePointerY = 0;
};

State& state();
DockPreferences prefs();
// The "tilesize" setting when usable (16 or more), else `fallback`.
double tileSetting(double fallback);
// The magnified icon size for an icon size shown `tile`.
double largeFor(double tile);

}  // namespace bk::dock
