#include "platform/x11/PlankSettings.h"

#include <QRegularExpression>
#include <QStringList>

namespace bk::x11 {

namespace {
// A GVariant text array ("['a.dockitem', 'b.dockitem']", "@as []") and its item count.
int arrayCount(QString v) {
  v = v.trimmed();
  if (v.startsWith("@as")) v = v.mid(3).trimmed();
  if (!v.startsWith('[') || !v.endsWith(']')) return -1;
  v = v.mid(1, v.size() - 2).trimmed();
  if (v.isEmpty()) return 0;
  static const QRegularExpression item(R"('(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*")");
  int n = 0;
  for (auto it = item.globalMatch(v); it.hasNext(); it.next()) ++n;
  return n;
}
QString unquote(QString v) {
  v = v.trimmed();
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
  return v;
}
}  // namespace

DockPreferences parsePlankSettings(const QString& listing, int launcherFiles, double pixelsPerPoint) {
  DockPreferences p;
  std::optional<double> zoomPercent;
  for (const QString& raw : listing.split('\n')) {
    const QString line = raw.trimmed();
    const int a = line.indexOf(' ');
    const int b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    if (b < 0) continue;
    const QString key = line.mid(a + 1, b - a - 1), value = line.mid(b + 1).trimmed();
    bool ok = false;
    if (key == "icon-size") {
      const double v = value.toDouble(&ok);
      if (ok && v > 0) p.tileSize = v / pixelsPerPoint;
    } else if (key == "zoom-percent") {
      const double v = value.toDouble(&ok);
      if (ok && v > 0) zoomPercent = v;
    } else if (key == "zoom-enabled") {
      if (value == "true" || value == "false") p.magnification = value == "true";
    } else if (key == "hide-mode") {
      // Only "auto" keeps the dock hidden until the pointer calls it. The other modes
      // ("intelligent", the dodges) keep it shown while nothing covers it, like a dock
      // that does not hide: its decorations stay on it rather than fading for good.
      const QString mode = unquote(value);
      if (!mode.isEmpty()) p.autohide = mode == "auto";
    } else if (key == "position") {
      const QString side = unquote(value);
      p.orientation = side == "left" || side == "right" ? side : QString("bottom");
    } else if (key == "dock-items") {
      const int n = arrayCount(value);
      if (n > 0) p.persistentApps = n;
    }
  }
  // plank's theme pads each item by a quarter of the icon size.
  if (p.tileSize) p.iconPitch = *p.tileSize * 1.25;
  if (p.tileSize && zoomPercent) p.largeSize = *p.tileSize * *zoomPercent / 100.0;
  // plank lists its launchers only once it has rewritten its settings; the files say it earlier.
  if (!p.persistentApps && launcherFiles >= 0 && p.tileSize) p.persistentApps = launcherFiles;
  if (p.persistentApps) {
    p.persistentOthers = 0;  // plank has no stack of folders beside its launchers
    p.recentApps = 0;
  }
  return p;
}

QString firstPlankDock(const QString& enabledDocks) {
  static const QRegularExpression first(R"(['"]([A-Za-z0-9_-]+)['"])");
  const auto m = first.match(enabledDocks);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace bk::x11
