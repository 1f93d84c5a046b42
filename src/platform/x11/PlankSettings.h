#pragma once
#include <QString>

#include "platform/DockSource.h"

namespace bk::x11 {

// plank's dock settings as `gsettings list-recursively <schema>:<path>` prints them
// ("net.launchpad.plank.dock.settings icon-size 48", one key a line). plank's sizes are
// in the screen's pixels, `pixelsPerPoint` of them to our point.
DockPreferences parsePlankSettings(const QString& listing, int launcherFiles, double pixelsPerPoint = 1);
// The first dock named by "gsettings get net.launchpad.plank enabled-docks" ("['dock1']").
QString firstPlankDock(const QString& enabledDocks);

}  // namespace bk::x11
