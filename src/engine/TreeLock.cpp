/*
 * Takes an exclusive advisory lock on the installation folder itself, without a separate lock
 * file, and ties it to the lifetime of a Guard that owns the open descriptor.
 */
#include "engine/TreeLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TreeLock {

Guard::Outcome Guard::take(const QString &instDir, std::unique_ptr<Guard> &guard, QString *reason)
{
    // A guard the caller still holds is let go first: flock treats a second open of the same
    // folder as a rival, even within one process, and would answer Busy.
    guard.reset();
    if (instDir.isEmpty() || instDir.contains(QChar(0)))
        return Outcome::NoTree;
    const QByteArray path = QFile::encodeName(instDir);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Outcome::NoTree;
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Unguarded;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        guard.reset(new Guard(fd, instDir));
        return Outcome::Held;
    }
    // close may overwrite errno, so the error from flock is kept before it.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Outcome::Busy;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return Outcome::Unguarded;
}

Guard::~Guard()
{
    // Closing the folder releases the lock.
    ::close(fd_);
}

} // namespace TreeLock
