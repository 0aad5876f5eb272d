#include "gui/window/WindowPlace.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace WindowPlace {

QRect areaFor(const QRect &frame, const QList<QRect> &areas)
{
    QRect best;
    qint64 bestShare = 0;
    for (const QRect &area : areas) {
        const QRect common = area.intersected(frame);
        const qint64 share = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (share > bestShare) {
            bestShare = share;
            best = area;
        }
    }
    return bestShare > 0 ? best : areas.value(0);
}

QRect fit(const QRect &frame, const QRect &area, const QSize &minimum)
{
    if (area.isEmpty())
        return frame;
    QRect r = frame;
    r.setWidth(qMax(minimum.width(), qMin(r.width(), area.width())));
    r.setHeight(qMax(minimum.height(), qMin(r.height(), area.height())));
    // Right and bottom edges inside first, so that a window larger than the area keeps its top-left
    // corner (title bar and commands) on the screen.
    r.moveLeft(qMin(r.left(), area.right() - r.width() + 1));
    r.moveTop(qMin(r.top(), area.bottom() - r.height() + 1));
    r.moveLeft(qMax(r.left(), area.left()));
    r.moveTop(qMax(r.top(), area.top()));
    return r;
}

Slot::Slot(const QString &folder)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    // More windows than this share the last place.
    constexpr int kSlots = 8;
    for (int i = 0; i < kSlots; ++i) {
        // A plain flock on the slot's file: the system frees it when its holder ends, however it
        // ends, so only a holder that is gone frees a place, however long a window stays open. (A
        // QLockFile flushed its file to disk twice at every start, and more after a crash.)
#ifdef Q_OS_WIN
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/window-%1.lock").arg(i));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            index_ = i;
            return;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return;
#else
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/window-%1.lock").arg(i));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A folder that takes no lock at all gives no places.
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            index_ = i;
            return;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return;
#endif
    }
    index_ = kSlots - 1;
}

Slot::~Slot()
{
#ifndef Q_OS_WIN
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

} // namespace WindowPlace
