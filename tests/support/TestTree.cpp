/*
 * Builds files with known bytes and times, reads them back, and describes a folder tree as text so
 * that a test can show what an operation changed. A test takes snapshot() before and after the
 * operation and hands both to snapshotDiff(), where an empty result means that no entry differs. A
 * file that cannot be written or dated is reported to the running test, which carries on; the
 * reading helpers return an empty value instead.
 */
#include "support/TestTree.h"
#include "platform/FileOps.h"

#include <QFileInfo>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include "platform/win/Win32Reason.h"
#else
#include <sys/stat.h>
#include <fcntl.h>
#endif

namespace TestTree {

QString accessDenied()
{
#ifdef Q_OS_WIN
    return Win32::reason(ERROR_ACCESS_DENIED);
#else
    return QStringLiteral("Permission denied");
#endif
}

void mkdirs(const QString &path) { QDir().mkpath(path); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    mkdirs(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &mtime)
{
    writeFile(path, bytes);
    // The time is set last, once the call above has closed the file: a write or flush after it
    // would move the time again.
    setMTime(path, mtime);
}

QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

#ifdef Q_OS_WIN
// On Windows the file times go through the platform's own calls (FileOps).
void setMTime(const QString &path, const QDateTime &mtime)
{
    if (!FileOps::setLastWriteNs(path, mtime.toMSecsSinceEpoch() * 1000000))
        ADD_FAILURE() << "cannot set time of " << path.toStdString();
}

QDateTime mtime(const QString &path) { return FileOps::lastWriteTime(path).value_or(QDateTime()); }
#else
void setMTime(const QString &path, const QDateTime &mtime)
{
    const qint64 ms = mtime.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = ms / 1000;
    // The rest below a full second, in nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
    times[0].tv_nsec = (ms % 1000) * 1000000;
    // Entry 0 is the access time and entry 1 the modification time; both get the same value.
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        ADD_FAILURE() << "cannot set time of " << path.toStdString();
}

QDateTime mtime(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Nanoseconds are cut to whole milliseconds, so two times less than a millisecond apart can
    // compare equal here while snapshot() still tells them apart.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}
#endif

QStringList listFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    // The iterator promises no order, so sorting makes the list comparable.
    out.sort();
    return out;
}

QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = base.relativeFilePath(path);
        // Links are tested first because isDir() follows them: a link to a folder would otherwise
        // be recorded as "dir".
        if (info.isSymLink())
            out.insert(rel, QStringLiteral("link ") + info.symLinkTarget());
        else if (info.isDir())
            out.insert(rel, QStringLiteral("dir"));
        else {
            // A file without a hash or stamp still gets an entry, with an empty hash or -1 as its
            // time.
            const auto sha = FileOps::sha256(path);
            const auto stamp = FileOps::fileStamp(path);
            out.insert(rel, QString::number(info.size()) + QLatin1Char(' ') +
                                QString::fromLatin1(sha.value_or(QByteArray()).toHex()) + QLatin1Char(' ') +
                                QString::number(stamp ? stamp->mtimeNs : -1));
        }
    }
    return out;
}

QStringList snapshotDiff(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    // Removed and changed paths come first, in the map's key order; added ones follow in a second
    // pass.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            out << QStringLiteral("- ") + it.key();
        else if (after.value(it.key()) != it.value())
            out << QStringLiteral("~ ") + it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ") +
                       after.value(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            out << QStringLiteral("+ ") + it.key();
    return out;
}

} // namespace TestTree
