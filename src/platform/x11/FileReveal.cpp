/*
 * Asks the session's file manager over D-Bus to show a file, and falls back to opening its folder
 * with xdg-open when there is no bus or the call fails. The caller is not held up for the answer;
 * `shown` gets it from whichever path ends the attempt.
 */
#include "platform/x11/FileReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace bk::x11 {

namespace {

// xdg-open's exit status tells whether anything took the folder (a desktop without a
// file manager answers 3 or 4); an opener that stays to show it counts once it closes.
void openFolder(const QString& folder, const std::function<void(bool)>& shown) {
  // No parent owns the process. The handler that ends the attempt deletes it, through deleteLater
  // because it is still emitting the signal.
  auto* opener = new QProcess;
  QObject::connect(opener, &QProcess::finished, [opener, shown](int code, QProcess::ExitStatus status) {
    if (shown) shown(status == QProcess::NormalExit && code == 0);
    opener->deleteLater();
  });
  QObject::connect(opener, &QProcess::errorOccurred, [opener, shown](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;  // `finished` follows the others
    // A process that failed to start sends no `finished`, so the answer is given here.
    if (shown) shown(false);
    opener->deleteLater();
  });
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  opener->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString()});
}

}  // namespace

void revealInFileManager(const QDBusConnection& session, const QString& file, std::function<void(bool)> shown) {
  const QString folder = QFileInfo(file).absolutePath();
  if (!session.isConnected()) {
    openFolder(folder, shown);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // The watcher has no parent and deletes itself after the reply. No answer within 5000 ms counts
  // as an error too and opens the folder.
  auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder, shown](QDBusPendingCallWatcher* w) {
    if (w->isError())
      openFolder(folder, shown);
    else if (shown)
      shown(true);
    w->deleteLater();
  });
}

}  // namespace bk::x11
