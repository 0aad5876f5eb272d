#pragma once
// Helpers for tests on real files in temporary folders.

#include <QByteArray>
#include <QDateTime>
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
