/*
 * Gathers power, session, screen saver, colour scheme and motion state from D-Bus and an X
 * property and hands it to one Workspace. Where a value can be both watched and read over D-Bus,
 * it subscribes first and then asks without waiting, so a change in between still arrives. Reports
 * that carry two values are built from cached members: each source updates its own half and
 * repeats the other. The login session's signals wait until a reply names its object path. The X
 * property is read with blocking round trips.
 */
#include "platform/x11/DBusWorkspace.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <cstdlib>

#include "platform/x11/Connection.h"
#include "platform/x11/FileReveal.h"
#include "platform/x11/XSettings.h"

namespace bk::x11 {

namespace {
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kProfiles = QStringLiteral("net.hadess.PowerProfiles");
const QString kProfilesPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// Peels off D-Bus variant wrappers until a plain value is left, since a reply may nest them, as
// the portal's Read does. A value with no wrapper comes back unchanged.
QVariant unwrap(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}
}  // namespace

// The manager window being watched, the atom of its property and the event subscription. An owner
// of 0 means none is watched yet, so the first manager found differs from it.
struct DBusWorkspace::XWatch {
  xcb_window_t owner = 0;
  xcb_atom_t settings = 0;
  Subscription sub;
};

DBusWorkspace::DBusWorkspace(Workspace& workspace, const QDBusConnection& system, const QDBusConnection& session)
    : ws_(workspace), system_(system), session_(session), x_(std::make_unique<XWatch>()) {
  // The revealer holds its own copy of the session connection and nothing of this object; the
  // destructor takes it back out of the Workspace.
  ws_.setRevealer([session = session_](const QString& file, Workspace::Shown shown) {
    revealInFileManager(session, file, std::move(shown));
  });
  // Slots are connected by signature text, so this must match the header's declaration; the
  // compiler does not check it.
  const char* changedSig = SLOT(upowerChanged(QString, QVariantMap, QStringList));
  system_.connect(kUPower, kUPowerPath, kProps, "PropertiesChanged", this, changedSig);
  readProperty(system_, kUPower, kUPowerPath, kUPower, "OnBattery", [this](const QVariant& v) {
    onBattery_ = v.toBool();
    ws_.reportPower(onBattery_, powerSaver_);
  });

  system_.connect(kProfiles, kProfilesPath, kProps, "PropertiesChanged", this,
                  SLOT(profilesChanged(QString, QVariantMap, QStringList)));
  readProperty(system_, kProfiles, kProfilesPath, kProfiles, "ActiveProfile", [this](const QVariant& v) {
    powerSaver_ = v.toString() == "power-saver";
    ws_.reportPower(onBattery_, powerSaver_);
  });

  system_.connect(kLogin, kLoginPath, kLogin + ".Manager", "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
  findSession();

  for (const auto& [service, path] :
       {std::pair{QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")},
        std::pair{QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver")},
        std::pair{QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")}})
    session_.connect(service, path, service, "ActiveChanged", this, SLOT(saverChanged(bool)));

  session_.connect(kPortal, kPortalPath, kPortalSettings, "SettingChanged", this,
                   SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(kPortal, kPortalPath, kPortalSettings, "Read");
  read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // The watcher is a child of this object, so a reply arriving after destruction runs nothing. An
  // error, or no answer within 2000 ms, leaves dark_ as it was.
  auto* w = new QDBusPendingCallWatcher(session_.asyncCall(read, 2000), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    QDBusPendingReply<QVariant> r = *call;
    if (!r.isError()) setColorScheme(unwrap(r.value()));
  });

  readXSettings();
}

DBusWorkspace::~DBusWorkspace() { ws_.setRevealer({}); }

// Calls the standard Get and passes the unwrapped value to `use` when the reply comes. On an error
// or a 2000 ms timeout `use` is not called, so what it would set keeps its value.
void DBusWorkspace::readProperty(QDBusConnection bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& name,
                                 std::function<void(const QVariant&)> use) {
  QDBusMessage get = QDBusMessage::createMethodCall(service, path, kProps, "Get");
  get << interface << name;
  auto* w = new QDBusPendingCallWatcher(bus.asyncCall(get, 2000), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [use = std::move(use)](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    QDBusPendingReply<QVariant> r = *call;
    if (!r.isError()) use(unwrap(r.value()));
  });
}

// This process's login session: its Lock and Unlock signals and its Active and
// LockedHint properties.
void DBusWorkspace::findSession() {
  QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kLogin + ".Manager", "GetSessionByPID");
  call << static_cast<quint32>(getpid());
  // A session id in the environment replaces the lookup by process id, which can fail for a
  // process that logind does not count in a session.
  const QString id = qEnvironmentVariable("XDG_SESSION_ID");
  if (!id.isEmpty()) {
    call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kLogin + ".Manager", "GetSession");
    call << id;
  }
  auto* w = new QDBusPendingCallWatcher(system_.asyncCall(call, 2000), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* c) {
    c->deleteLater();
    QDBusPendingReply<QDBusObjectPath> r = *c;
    if (r.isError()) return;
    // The path is known only now, so the signals are connected here, and before the two reads so
    // that no change falls between.
    sessionPath_ = r.value().path();
    const QString iface = kLogin + ".Session";
    system_.connect(kLogin, sessionPath_, iface, "Lock", this, SLOT(sessionLocked()));
    system_.connect(kLogin, sessionPath_, iface, "Unlock", this, SLOT(sessionUnlocked()));
    system_.connect(kLogin, sessionPath_, kProps, "PropertiesChanged", this,
                    SLOT(sessionChanged(QString, QVariantMap, QStringList)));
    readProperty(system_, kLogin, sessionPath_, iface, "Active",
                 [this](const QVariant& v) { ws_.reportSessionActive(v.toBool()); });
    // The first LockedHint goes straight to reportLocked: a false here is the present state, not
    // an unlocking, so it does not end a screen saver.
    readProperty(system_, kLogin, sessionPath_, iface, "LockedHint",
                 [this](const QVariant& v) { ws_.reportLocked(v.toBool()); });
  });
}

void DBusWorkspace::upowerChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
  // PropertiesChanged names one interface of the object and lists only what changed, so other
  // interfaces and maps without this key are passed over.
  if (interface != kUPower || !changed.contains("OnBattery")) return;
  onBattery_ = unwrap(changed.value("OnBattery")).toBool();
  ws_.reportPower(onBattery_, powerSaver_);
}

void DBusWorkspace::profilesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
  if (interface != kProfiles || !changed.contains("ActiveProfile")) return;
  powerSaver_ = unwrap(changed.value("ActiveProfile")).toString() == "power-saver";
  ws_.reportPower(onBattery_, powerSaver_);
}

void DBusWorkspace::prepareForSleep(bool sleeping) { ws_.reportScreensAsleep(sleeping); }

void DBusWorkspace::sessionLocked() { ws_.reportLocked(true); }

void DBusWorkspace::sessionUnlocked() {
  ws_.reportLocked(false);
  ws_.reportScreenSaver(false);  // unlocking ends the screen saver too
}

void DBusWorkspace::sessionChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
  if (interface != kLogin + ".Session") return;
  if (changed.contains("Active")) ws_.reportSessionActive(unwrap(changed.value("Active")).toBool());
  if (changed.contains("LockedHint")) {
    // Goes through the same slots as the signals, so an unlock seen only in the hint also ends the
    // screen saver.
    const bool locked = unwrap(changed.value("LockedHint")).toBool();
    locked ? sessionLocked() : sessionUnlocked();
  }
}

void DBusWorkspace::saverChanged(bool active) { ws_.reportScreenSaver(active); }

void DBusWorkspace::portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
  if (ns == "org.freedesktop.appearance" && key == "color-scheme") setColorScheme(unwrap(value.variant()));
}

void DBusWorkspace::setColorScheme(const QVariant& v) {
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  if (!ok) return;
  // 0 means no preference and clears the value, 1 gives dark, and any other number, such as 2 for
  // light, gives false. A value that is not a number has returned above, keeping the last answer.
  dark_ = scheme == 0 ? std::nullopt : std::optional<bool>(scheme == 1);
  ws_.reportAppearance(reduceMotion_, dark_);
}

// The XSETTINGS manager's property, and again whenever the manager rewrites it.
void DBusWorkspace::readXSettings() {
  Connection* c = Connection::shared();
  if (!c) return;
  xcb_connection_t* x = c->xcb();
  const xcb_atom_t selection = c->atom("_XSETTINGS_S0");
  auto* owner = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr);
  // A failed request and an unowned selection both give 0 and take the same path to the files.
  const xcb_window_t w = owner ? owner->owner : 0;
  std::free(owner);
  if (!w) {  // no settings daemon: the toolkits' own files may say
    reduceMotion_ = reduceMotionFromFiles(qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config"));
    ws_.reportAppearance(reduceMotion_, dark_);
    return;
  }
  // This method runs again on each change of the property, so the watch is set up only for a new
  // owner. Events are selected before the property is read below, so a rewrite in between leads to
  // another read.
  if (w != x_->owner) {
    x_->owner = w;
    x_->settings = c->atom("_XSETTINGS_SETTINGS");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, w, XCB_CW_EVENT_MASK, &mask);
    c->flush();
    x_->sub = c->event.connect([this](const xcb_generic_event_t* e) {
      // The top bit marks an event sent by another client, and is masked off before the type is
      // compared.
      if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
      auto* ev = reinterpret_cast<const xcb_property_notify_event_t*>(e);
      if (ev->window == x_->owner && ev->atom == x_->settings) readXSettings();
    });
  }
  // The length counts 32-bit units, so up to 65536 * 4 = 262144 bytes are read. A missing reply
  // keeps the last preference.
  auto* r =
      xcb_get_property_reply(x, xcb_get_property(x, 0, w, x_->settings, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr);
  if (!r) return;
  const QByteArray data(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  reduceMotion_ = reduceMotionFrom(parseXSettings(data));
  ws_.reportAppearance(reduceMotion_, dark_);
}

}  // namespace bk::x11
