/*
 * Finds the desktop's dock among the window manager's clients and keeps the answer until an event
 * marks it stale. X events mostly just set flags, and the next dock() call does the search; a
 * changed client list also triggers a look of its own, which announces a moved, new or vanished
 * dock. For plank, a child shell reads the settings in the background, so preferences() answers at
 * once with what is known and the changed signal tells of newer values.
 */
#include "platform/x11/X11DockSource.h"

#include <xcb/shape.h>

#include <algorithm>

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "platform/x11/Connection.h"
#include "platform/x11/PlankSettings.h"
#include "platform/x11/Tree.h"

namespace bk::x11 {

// Tells the source when dconf, which keeps the desktop's settings, reports a change of
// plank's keys: one match rule on the bus instead of reading them again and again.
class X11DockSource::SettingsWatch final : public QObject {
  Q_OBJECT
 public:
  // The empty service name accepts the signal from whichever bus name sends it. SLOT names the
  // method as text, so its argument list must match notify exactly; a mismatch shows only at run
  // time.
  explicit SettingsWatch(X11DockSource* source) : source_(source) {
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/ca/desrt/dconf/Writer/user"),
                                          QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"), this,
                                          SLOT(notify(QString, QStringList, QString)));
  }

 private slots:
  // For a single key the prefix is the key's whole path, so a write to
  // /net/launchpad/plank/docks/dock1/icon-size passes the test.
  void notify(const QString& prefix, const QStringList&, const QString&) {
    if (prefix.startsWith(QLatin1String("/net/launchpad/plank/"))) source_->settingsChanged();
  }

 private:
  X11DockSource* source_;
};

X11DockSource::X11DockSource() : watch_(std::make_unique<SettingsWatch>(this)) {
  Tree* tree = Tree::shared();
  Connection* c = Connection::shared();
  if (!tree || !c) return;
  auto look = [this] {
    stale_ = plateStale_ = true;
    // Copied first, because dock() overwrites last_. Only presence, frame, side and reserved space
    // are compared; a change of the plate alone is not announced.
    const auto before = last_;
    const auto now = dock();
    if (now.has_value() != before.has_value() ||
        (now && (now->frame != before->frame || now->side != before->side || now->reserved != before->reserved)))
      changed.send();
  };
  // findDock syncs the tree, so the look waits for the event loop instead of running inside the
  // tree's own signal.
  subs_.push_back(tree->clientsChanged.connect([look] { QTimer::singleShot(0, look); }));
  subs_.push_back(tree->stackChanged.connect([this] { stale_ = true; }));
  const auto* shapeExt = xcb_get_extension_data(c->xcb(), &xcb_shape_id);
  // The server assigns extension event numbers at run time. Without the extension, -1 equals no
  // type, since the masked type lies between 0 and 127.
  const int shapeEvent = shapeExt && shapeExt->present ? shapeExt->first_event + XCB_SHAPE_NOTIFY : -1;
  subs_.push_back(c->event.connect([this, shapeEvent](const xcb_generic_event_t* e) {
    const int type = e->response_type & 0x7f;
    if (type == shapeEvent || type == XCB_CONFIGURE_NOTIFY) stale_ = plateStale_ = true;
    if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) stale_ = true;
  }));
}

X11DockSource::~X11DockSource() {
  // Disconnected before the kill, or the finished handler would run during the wait and release
  // process_ under this code.
  if (process_) {
    process_->disconnect();
    process_->kill();
    process_->waitForFinished(200);
  }
}

// Returns the first matching dock's window, or 0 with info untouched.
std::uint32_t X11DockSource::findDock(DockInfo& info) {
  Tree* tree = Tree::shared();
  tree->sync();
  if (tree->clients().empty()) tree->stack();
  Connection* c = Connection::shared();
  const double dpr = c->pixelRatio();
  for (const auto& [id, cl] : tree->clients()) {
    if (cl.type != Tree::Type::dock) continue;
    const Tree::Child* frame = tree->child(cl.frame);
    if (!frame || !frame->mapped) continue;
    const QRectF g(frame->geometry.x() / dpr, frame->geometry.y() / dpr, frame->geometry.width() / dpr,
                   frame->geometry.height() / dpr);
    const QScreen* screen = qGuiApp ? qGuiApp->screenAt(g.center().toPoint()) : nullptr;
    if (!screen) continue;
    const QRectF s = screen->geometry();
    // A bar must lie along its edge, within 4 units: on a screen ending at 1080, a wide dock
    // ending at 1077 counts as bottom.
    const double near = 4;
    DockInfo d;
    if (g.width() >= g.height() && std::abs(g.bottom() - s.bottom()) <= near)
      d.side = DockInfo::Side::bottom;
    else if (g.height() > g.width() && std::abs(g.left() - s.left()) <= near)
      d.side = DockInfo::Side::left;
    else if (g.height() > g.width() && std::abs(g.right() - s.right()) <= near)
      d.side = DockInfo::Side::right;
    else
      continue;  // the top panel, or a dock floating somewhere
    const auto& st = cl.strut;
    // Struts are ordered left, right, top, bottom. With 0, 0, 0, 96 and a pixel ratio of 2, a
    // bottom dock reserves 48; one that reserves nothing is taken as autohiding.
    const int edge = d.side == DockInfo::Side::bottom ? 3 : d.side == DockInfo::Side::left ? 0 : 1;
    d.reserved = st.size() >= 4 ? st[edge] / dpr : 0;
    d.autohide = d.reserved <= 0;
    d.frame = Coords::fromTopLeft(g);
    d.screen = screen->name();
    info = d;
    // What was learned of the previous window is dropped here, so the next preferences() call
    // reads again.
    if (id != dockWindow_) {
      dockWindow_ = id;
      plateStale_ = true;
      const std::string cls = c->text(id, "WM_CLASS");
      isPlank_ = QString::fromLatin1(cls.data(), static_cast<int>(cls.size())).contains("plank", Qt::CaseInsensitive);
      // The server sends shape events only to clients that select them; without this the plate
      // would not follow the dock's input shape.
      if (c->hasShape()) xcb_shape_select_input(c->xcb(), id, 1);
      prefs_ = {};
      fetched_ = false;
    }
    // The plate costs two round trips to the server, so a mere restacking reuses the old one.
    if (plateStale_) {
      plate_ = plateOf(id, frame->geometry);
      plateStale_ = false;
    }
    info.plate = plate_;
    // plank stays mapped while hidden, shrinking its input shape to a 1-pixel strip at the edge.
    info.hidden = plate_ && std::min(plate_->width(), plate_->height()) <= 2;
    return id;
  }
  return 0;
}

std::optional<QRectF> X11DockSource::plateOf(std::uint32_t client, const QRect& frameGeometry) {
  Connection* c = Connection::shared();
  if (!c->hasShape()) return std::nullopt;
  xcb_connection_t* x = c->xcb();
  auto rects = xcb_shape_get_rectangles_reply(x, xcb_shape_get_rectangles(x, client, XCB_SHAPE_SK_INPUT), nullptr);
  auto where = xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, client, c->root(), 0, 0), nullptr);
  std::optional<QRectF> out;
  if (rects && where) {
    QRect box;
    const auto* r = xcb_shape_get_rectangles_rectangles(rects);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rects); ++i)
      box |= QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    // The rectangles are relative to the client window, while the frame is in root coordinates. A
    // box at 400,40 in a client at 0,960 becomes 400,1000 before it is clipped.
    box.translate(where->dst_x, where->dst_y);
    box &= frameGeometry;
    // Only a shape smaller than the window says anything.
    if (!box.isEmpty() && box != frameGeometry) {
      const double dpr = c->pixelRatio();
      out = Coords::fromTopLeft(QRectF(box.x() / dpr, box.y() / dpr, box.width() / dpr, box.height() / dpr));
    }
  }
  // The caller owns xcb replies, and either may be null here, which free accepts.
  std::free(rects);
  std::free(where);
  return out;
}

std::optional<DockInfo> X11DockSource::dock() {
  if (!Tree::shared()) return std::nullopt;
  // Asked on every animation step of a Dock decoration: answered again only after the
  // desktop reported a change (windows, struts, shapes, the screen's size).
  if (!stale_) return last_;
  // Cleared before the search, so a mark set while findDock runs survives for the next call.
  stale_ = false;
  DockInfo info;
  if (!findDock(info)) {
    // Forgetting the window makes a returning dock count as new, even under the same id.
    dockWindow_ = 0;
    last_.reset();
    return std::nullopt;
  }
  last_ = info;
  return info;
}

DockPreferences X11DockSource::preferences() {
  if (!dockWindow_) dock();
  if (!isPlank_) return {};
  if (!fetched_) fetchSettings();
  return prefs_;
}

// A running read may already have passed the changed key, so one more follows it, however many
// changes arrive meanwhile.
void X11DockSource::settingsChanged() {
  if (!isPlank_) return;
  if (process_) {
    fetchAgain_ = true;
    return;
  }
  fetchSettings();
}

// Two gsettings calls in the background: which dock, then all its keys.
void X11DockSource::fetchSettings() {
  if (process_) return;
  // Set at the start, not the end, so repeated preferences() calls during the read, or after a
  // failed one, start no further process.
  fetched_ = true;
  // Prints the dock list on the first line and the keys after it, the split the finished handler
  // relies on. From ['dock1', 'dock2'] sed takes dock1; with no name the second call is skipped.
  const QString script = QStringLiteral(
      "d=$(gsettings get net.launchpad.plank enabled-docks 2>/dev/null); echo \"$d\"; "
      "n=$(echo \"$d\" | sed -n \"s/^[^'\\\"]*['\\\"]\\([A-Za-z0-9_-]*\\).*/\\1/p\"); "
      "[ -n \"$n\" ] && gsettings list-recursively net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/$n/");
  process_ = std::make_unique<QProcess>();
  QProcess* p = process_.get();
  QObject::connect(p, &QProcess::finished, p, [this, p] {
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    const QString dockName = firstPlankDock(out.section('\n', 0, 0));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
    // -1 stands for an unknown dock, distinct from 0 for one without launchers.
    const int launchers =
        dockName.isEmpty()
            ? -1
            : static_cast<int>(
                  QDir(config + "/plank/" + dockName + "/launchers").entryList({"*.dockitem"}, QDir::Files).size());
    const DockPreferences next =
        parsePlankSettings(out.section('\n', 1), launchers, Connection::shared()->pixelRatio());
    const bool differs = next.tileSize != prefs_.tileSize || next.largeSize != prefs_.largeSize ||
                         next.magnification != prefs_.magnification || next.autohide != prefs_.autohide ||
                         next.orientation != prefs_.orientation || next.persistentApps != prefs_.persistentApps;
    prefs_ = next;
    // The process is still emitting its signal, so its deletion is deferred. Releasing it also
    // empties process_, without which the repeat read below would return at once.
    process_.release()->deleteLater();
    if (std::exchange(fetchAgain_, false)) fetchSettings();
    if (differs) changed.send();
  });
  QObject::connect(p, &QProcess::errorOccurred, p, [this, p](QProcess::ProcessError e) {
    // A process that never started emits no finished signal, so it is released here; after a crash
    // the finished handler does that.
    if (e != QProcess::FailedToStart) return;
    process_.release()->deleteLater();
  });
  p->start("/bin/sh", {"-c", script});
}

}  // namespace bk::x11

#include "X11DockSource.moc"
