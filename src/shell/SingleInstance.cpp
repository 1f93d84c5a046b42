/*
 * Uses a file lock to decide which copy is the running one and a local socket to reach it. The
 * constructor checks the folder, tries the lock and listens only if it got it. In a later copy
 * `askToOpen` connects, sends a short request and waits for the answer, which the first copy
 * writes before it sends `openRequested`.
 */
#include "shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

#include "platform/Log.h"

namespace bk {
namespace {
// Both sides count `sizeof - 1` bytes, leaving out the closing zero: 5 for the request and 3 for
// the answer.
constexpr char kAsk[] = "open\n";
constexpr char kAnswer[] = "ok\n";

// A folder only this user can enter: made 0700 when missing, refused when it is a link,
// belongs to someone else or lets others in.
bool privateFolder(const QString& path) {
  const QByteArray p = path.toLocal8Bit();
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // `lstat` does not follow a link, so a link to a directory fails the `S_ISDIR` test below.
  if (::lstat(p.constData(), &st) != 0) return false;
  // The mask 077 picks out the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves
  // 050 and is refused.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString defaultFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && privateFolder(runtime)) return runtime + "/BrambleknotChristmas";
  return QStringLiteral("/tmp/BrambleknotChristmas-%1").arg(::getuid());
}

bool sameUser(const QLocalSocket& socket) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  const auto fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}
}  // namespace

QString SingleInstance::nameFor(const QString& display) {
  QString d = display.trimmed();
  // The screen number after the display number names no other display.
  const int colon = d.lastIndexOf(':');
  // The search starts at the last colon so that dots in a host name are kept: "pc.lan:1.0" is cut
  // to "pc.lan:1" and becomes "displaypc_lan_1".
  const int dot = d.indexOf('.', colon < 0 ? 0 : colon);
  if (colon >= 0 && dot > colon) d.truncate(dot);
  QString name = QStringLiteral("display");
  for (const QChar c : d) name += c.isLetterOrNumber() && c.unicode() < 128 ? c : QChar('_');
  return name;
}

SingleInstance::SingleInstance(const QString& display, const QString& folder) {
  const QString dir = folder.isEmpty() ? defaultFolder() : folder;
  usable_ = privateFolder(dir);
  // With `usable_` false `another()` is false too, so the application runs on without the one-copy
  // rule rather than not at all.
  if (!usable_) {
    log("cannot keep to one running copy: " + dir.toStdString() + " is not a private folder");
    return;
  }
  base_ = dir + "/" + nameFor(display);
  const QByteArray lockPath = (base_ + ".lock").toLocal8Bit();
  // Close-on-exec matters: a program started from here would otherwise inherit the descriptor and
  // keep the lock after this copy has ended.
  lock_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_ < 0) {
    usable_ = false;
    log("cannot keep to one running copy: " + lockPath.toStdString() + " cannot be opened");
    return;
  }
  // The kernel drops this lock when the process ends, even by a crash, so a lock file left on disk
  // blocks nobody.
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_);
    lock_ = -1;  // another copy holds it
    return;
  }
  listen();
}

SingleInstance::~SingleInstance() {
  // Closing the server removes its socket file. Were the lock let go first, a new copy could
  // already be listening there and lose its file.
  if (server_) server_->close();
  if (lock_ >= 0) ::close(lock_);
}

void SingleInstance::listen() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(4);
  // We hold the lock: a socket file left there belongs to a copy that is gone.
  QLocalServer::removeServer(base_ + ".socket");
  if (!server_->listen(base_ + ".socket")) {
    log("a later launch cannot reach this copy: " + server_->errorString().toStdString());
    return;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!sameUser(*socket)) {
        socket->abort();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        // A stream may deliver the request in pieces; the next `readyRead` looks again.
        if (socket->bytesAvailable() < qint64(sizeof kAsk - 1)) return;
        const QByteArray asked = socket->read(sizeof kAsk - 1);
        if (asked == kAsk) {
          socket->write(kAnswer);
          // The answer leaves before the listeners run, so slow work in them does not keep the
          // asking copy waiting.
          socket->flush();
          openRequested.send();
        }
        socket->disconnectFromServer();
      });
    }
  });
}

bool SingleInstance::askToOpen(int waitMs) {
  if (!another()) return false;
  QElapsedTimer clock;
  clock.start();
  // The running copy may still be starting: it holds the lock a moment before it listens.
  while (clock.elapsed() < waitMs) {
    QLocalSocket socket;
    socket.connectToServer(base_ + ".socket");
    if (socket.waitForConnected(500)) {
      socket.write(kAsk);
      socket.flush();
      QByteArray answer;
      while (answer.size() < qsizetype(sizeof kAnswer - 1) && clock.elapsed() < waitMs &&
             socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, waitMs - clock.elapsed()))))
        answer += socket.readAll();
      // Once connected there is no second try: a missing or different answer counts as a refusal.
      return answer.startsWith(kAnswer);
    }
    // A missing socket fails at once, so without the pause the loop would spin.
    QThread::msleep(100);
  }
  return false;
}

}  // namespace bk
