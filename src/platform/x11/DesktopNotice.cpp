#include "platform/x11/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace bk::x11 {

void showDesktopNotice(const QString& summary, const QString& body) {
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  QDBusMessage notify = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                       service, QStringLiteral("Notify"));
  // Application, nothing replaced, no icon, the texts, no actions, no hints, never expiring.
  notify << QStringLiteral("Brambleknot Christmas") << 0u << QString() << summary << body << QStringList()
         << QVariantMap() << 0;
  QDBusConnection::sessionBus().call(notify, QDBus::NoBlock);
}

}  // namespace bk::x11
