// The file operations that are the same on every system, built on the system's own calls in
// FileOps.cpp (Linux) and win/FileOpsWin.cpp (Windows): the last write failure, the comparisons of
// bytes and times, the copy in one step, canonical paths, listings and names found whatever their case.
#include "platform/FileOps.h"
#include "platform/FileOpsSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace FileOps {

namespace {

thread_local std::optional<WriteFailure> g_lastFailure;

} // namespace

std::optional<WriteFailure> lastWriteFailure() { return g_lastFailure; }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void clearWriteFailure() { g_lastFailure.reset(); }

void setWriteFailure(const std::optional<WriteFailure> &failure) { g_lastFailure = failure; }

bool sameBytes(const QString &a, const QString &b)
{
    const auto fa = fileFacts(a);
    const auto fb = fileFacts(b);
    if (!fa || !fb || fa->size != fb->size)
        return false;
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const QByteArray bx = x.read(kChunk);
        const QByteArray by = y.read(kChunk);
        if (bx != by)
            return false;
        if (bx.isEmpty())
            return x.atEnd() && y.atEnd();
    }
}

bool wholeSecond(const QDateTime &t) { return t.toUTC().time().msec() == 0; }

bool sameMillisecond(const QDateTime &a, const QDateTime &b)
{
    const QDateTime ua = a.toUTC();
    const QDateTime ub = b.toUTC();
    return ua.date().toJulianDay() == ub.date().toJulianDay() &&
           ua.time().msecsSinceStartOfDay() == ub.time().msecsSinceStartOfDay();
}

std::optional<uint32_t> packedLastWriteTime(const QString &path)
{
    const auto t = lastWriteTime(path);
    if (!t)
        return std::nullopt;
    return packedStamp(*t);
}

// Staged as a file without a name where the destination's file system has them, and committed at once.
StageResult copyWhole(const QString &source, const QString &target, bool hash, StagedCopy &copied)
{
    StagedCopy staged;
    const StageResult result = stageCopy(source, target, hash, staged, true);
    if (result != StageResult::Staged)
        return result;
    if (!commitStaged(staged))
        return StageResult::Failed;
    copied = staged;
    return StageResult::Staged;
}

bool copyFile(const QString &source, const QString &target) { return copyFile(source, target, nullptr); }

bool copyFile(const QString &source, const QString &target, QByteArray *sha256)
{
    StagedCopy staged;
    if (copyWhole(source, target, sha256 != nullptr, staged) != StageResult::Staged)
        return false;
    if (sha256)
        *sha256 = staged.sha256;
    return true;
}

QString canonicalPath(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return path;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Find the longest existing head; the rest cannot hold links yet. A drive's root ("C:", looked at
    // as "C:/") ends the search on Windows.
    QString head = clean;
    QString rest;
    while (true) {
        // Qt answers a path it cannot resolve for another reason than a missing entry (a name longer
        // than the system takes, a loop of links) as it is, links and all: only an existing head counts.
        const bool drive = head.size() == 2 && head.at(0).isLetter() && head.at(1) == QLatin1Char(':');
        const QFileInfo info(drive ? head + QLatin1Char('/') : head);
        const QString resolved = info.exists() ? info.canonicalFilePath() : QString();
        if (!resolved.isEmpty()) {
            if (rest.isEmpty())
                return resolved;
            return resolved.endsWith(QLatin1Char('/')) ? resolved + rest : resolved + QLatin1Char('/') + rest;
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return clean;
        rest = rest.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + QLatin1Char('/') + rest;
        head = head.left(slash);
    }
}

int removeTempFiles(const QString &folder)
{
    int removed = 0;
    const QStringList names =
        QDir(folder).entryList({kTempPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    // Only a file of ours: a link that carries the name is left alone.
    for (const QString &name : names)
        if (System::removeOwnFile(folder + QLatin1Char('/') + name))
            ++removed;
    return removed;
}

QStringList listEntries(const QString &folder, const QString &pattern, bool ordinaryFilesOnly)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (ordinaryFilesOnly)
        filters |= QDir::Files;
    else
        filters |= QDir::AllEntries | QDir::Hidden | QDir::System;
    return dir.entryList({pattern}, filters, QDir::Name);
}

QString followCase(const QString &base, const QStringList &parts)
{
    QString path = base;
    bool matching = QFileInfo(base).isDir();
    for (const QString &part : parts) {
        QString next = path + QLatin1Char('/') + part;
        if (matching && !QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            QString match;
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
            if (match.isEmpty())
                matching = false;
            else
                next = path + QLatin1Char('/') + match;
        }
        path = next;
    }
    return path;
}

} // namespace FileOps
