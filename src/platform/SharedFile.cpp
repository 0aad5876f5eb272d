// Shared files on Linux: flock on the folder or the file, appends with O_APPEND.
#include "platform/SharedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

FolderLock::Result FolderLock::take(const QString &folder, std::unique_ptr<FolderLock> &lock, QString *reason)
{
    // Drops a lock the caller already holds through this pointer, even if the new attempt fails.
    // Otherwise, taking the same folder again would meet the caller's own lock and answer Busy,
    // since flock counts each separate open as another holder.
    lock.reset();
    // An embedded null would end the C path early, so a different folder could be opened and
    // locked.
    if (folder.isEmpty() || folder.contains(QChar(0)))
        return Result::Missing;
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Result::Missing;
        if (reason)
            *reason = reasonOf(errno);
        return Result::Failed;
    }
    int rc;
    // LOCK_NB answers at once instead of waiting for the holder; only an interruption by a signal
    // is retried.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        // From here the lock object owns the descriptor, which must stay open as long as the lock
        // is needed.
        lock.reset(new FolderLock(fd));
        return Result::Held;
    }
    // Saved first because close may overwrite errno, which still has to tell Busy from Failed.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Result::Busy;
    if (reason)
        *reason = reasonOf(error);
    return Result::Failed;
}

FolderLock::~FolderLock()
{
    // Closing the folder releases the lock.
    ::close(int(handle_));
}

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const QString &path, QString *reason)
{
    close();
    // With O_APPEND the system moves to the current end at each write, so other programs' bytes
    // are not overwritten.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (reason)
            *reason = reasonOf(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

void AppendFile::close()
{
    if (handle_ != -1)
        ::close(int(handle_));
    handle_ = -1;
}

qint64 AppendFile::size() const
{
    struct stat st;
    return handle_ != -1 && ::fstat(int(handle_), &st) == 0 ? qint64(st.st_size) : 0;
}

bool AppendFile::append(const char *data, qint64 size, QString *reason)
{
    // A write may take only part of the data: if 60 of 100 bytes go out, the next round starts 60
    // bytes further with 40 left.
    while (size > 0) {
        const ssize_t n = ::write(int(handle_), data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (reason)
                *reason = reasonOf(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool AppendFile::lockIfFull(const QString &path, qint64 minSize)
{
    struct stat own;
    if (handle_ == -1 || ::fstat(int(handle_), &own) != 0 || ::flock(int(handle_), LOCK_EX) != 0)
        return false;
    struct stat current;
    // Another program may have renamed the file before the lock was granted. Device and inode
    // together identify a file, so a mismatch shows that path now leads elsewhere.
    return ::stat(native(path).constData(), &current) == 0 && current.st_ino == own.st_ino &&
           current.st_dev == own.st_dev && current.st_size >= minSize;
}

void AppendFile::unlock()
{
    if (handle_ != -1)
        ::flock(int(handle_), LOCK_UN);
}

namespace SharedFile {

bool makePrivateFolders(const QString &folder, QString *reason)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        // An existing name is accepted here even if it is a plain file; the stat after the loop
        // checks the final folder.
        if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST) {
            if (reason)
                *reason = reasonOf(errno);
            return false;
        }
    }
    struct stat st;
    if (::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (reason)
        *reason = reasonOf(errno ? errno : ENOTDIR);
    return false;
}

bool renameOver(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

FolderWrite canWriteIn(const QString &folder, QString *reason)
{
    struct stat st;
    if (::stat(native(folder).constData(), &st) != 0) {
        if (reason)
            *reason = reasonOf(errno);
        return FolderWrite::Refused;
    }
    // Tested before access, which grants root writing whatever the mode; a folder with mode 0555
    // therefore gives ReadOnly.
    if ((st.st_mode & S_IWUSR) == 0)
        return FolderWrite::ReadOnly;
    // Making a file in a folder needs search permission as well as write permission.
    if (::access(native(folder).constData(), W_OK | X_OK) != 0) {
        if (reason)
            *reason = reasonOf(errno);
        return FolderWrite::Refused;
    }
    return FolderWrite::Writable;
}

} // namespace SharedFile
