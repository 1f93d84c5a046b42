#include "platform/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace bk {

bool writeAtomically(const QString& path, const QByteArray& bytes, unsigned mode) {
  const QByteArray target = QFile::encodeName(path);
  const QByteArray tmp = QFile::encodeName(path + temporarySuffix + QString::number(getpid()));
  ::unlink(tmp.constData());  // left by a writer of this id that was killed
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  // The file replaced keeps its mode, and its owner where the system allows it.
  struct stat old {};
  const bool replacing = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
  const auto fail = [&](bool open) {
    const int error = errno;
    if (open) ::close(fd);
    ::unlink(tmp.constData());
    errno = error;
    return false;
  };
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(true);
    }
    done += n;
  }
  if (replacing) {
    // Another owner only where allowed (root), else its group where the writer is in it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) errno = 0;
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(true);
  }
  if (::fsync(fd) != 0) return fail(true);
  if (::close(fd) != 0) return fail(false);
  if (::rename(tmp.constData(), target.constData()) != 0) return fail(false);
  const int dir =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace bk
