#pragma once
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include "platform/Workspace.h"

namespace bk::x11 {

// Feeds a Workspace from the desktop's services: UPower (OnBattery), power-profiles-daemon
// (the power-saver profile), logind (PrepareForSleep, the session's Lock/Unlock, Active
// and LockedHint), org.freedesktop.ScreenSaver (and GNOME's) ActiveChanged, the settings
// portal's colour scheme and the XSETTINGS motion preference. A service that is not on
// the bus is never heard from, and what it would report keeps its default.
class DBusWorkspace final : public QObject {
  Q_OBJECT
 public:
  // `system` and `session` default to the real buses; tests pass their own.
  explicit DBusWorkspace(Workspace& workspace, const QDBusConnection& system = QDBusConnection::systemBus(),
                         const QDBusConnection& session = QDBusConnection::sessionBus());
  ~DBusWorkspace() override;

 private slots:
  void upowerChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void profilesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void prepareForSleep(bool sleeping);
  void sessionLocked();
  void sessionUnlocked();
  void sessionChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
  void saverChanged(bool active);
  void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  void readProperty(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                    const QString& name, std::function<void(const QVariant&)> use);
  void findSession();
  void readXSettings();
  void setColorScheme(const QVariant& v);

  Workspace& ws_;
  QDBusConnection system_, session_;
  bool onBattery_ = false, powerSaver_ = false;
  std::optional<bool> reduceMotion_, dark_;
  QString sessionPath_;
  struct XWatch;
  std::unique_ptr<XWatch> x_;
};

}  // namespace bk::x11
