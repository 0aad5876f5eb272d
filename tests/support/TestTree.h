#pragma once
// Helpers for tests on real files in temporary folders.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestTree {

// Writes a file (and its folders), optionally with a given last-write time.
void writeFile(const QString &path, const QByteArray &bytes);
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &mtime);
// Lines joined with CR LF, each line ended.
QByteArray crlf(const QStringList &lines);
QByteArray readFile(const QString &path);
void setMTime(const QString &path, const QDateTime &mtime);
QDateTime mtime(const QString &path);
void mkdirs(const QString &path);
// All files below a folder, relative, sorted.
QStringList listFiles(const QString &root);
// Everything below a folder as it stands: relative path -> "dir", "link <target>", or for a file its
// size, the SHA-256 of its bytes and its last-write time in nanoseconds. Two snapshots are equal when
// no byte, no file time and no name changed (the times of folders are left out: a folder's time moves
// whenever a name in it is made or removed).
QMap<QString, QString> snapshot(const QString &root);
// The differences of two snapshots, one line each ("+ path", "- path", "~ path: before -> after").
QStringList snapshotDiff(const QMap<QString, QString> &before, const QMap<QString, QString> &after);

// A path as the program's texts name it (log, status line, questions, the command line's output):
// with backslashes on Windows ("C:\\Users\\..."), as it is on Linux.
inline QString shown(const QString &path)
{
#ifdef Q_OS_WIN
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
    return path;
#endif
}

// The system's reason for a write it refused to a read-only file or one without write permission, as the
// log names it: "Permission denied", on Windows the system's words for ERROR_ACCESS_DENIED ("Access is
// denied").
QString accessDenied();

// $HOME for the time of a test: the prefix search, the prefix labels and the folder panel start
// from it.
struct HomeFor {
    QByteArray saved = qgetenv("HOME");
    explicit HomeFor(const QString &home) { qputenv("HOME", home.toLocal8Bit()); }
    ~HomeFor() { qputenv("HOME", saved); }
    HomeFor(const HomeFor &) = delete;
    HomeFor &operator=(const HomeFor &) = delete;
};

} // namespace TestTree
