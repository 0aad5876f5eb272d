/*
 * Tracks file contents by SHA-256 instead of by path, so a file that was moved or renamed still
 * counts as kept. observe() adds what the watched folders hold to seen_, and check() lists the
 * entries of seen_ whose hash treeHashes() does not find. Both read files through hashed(), which
 * shares cache_ between them. Bytes have to be observed before the step that may destroy them,
 * since a loss is found only among what seen_ holds.
 */
#include "Invariant.h"

#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace Life {

// Only the exact value "0" turns the checks off; an unset or empty variable leaves them on.
bool expectStore() { return qEnvironmentVariable("TARVIX_EXPECT_STORE") != QLatin1String("0"); }

QStringList Invariant::watchedFolders() const
{
    return {Layout::p18Dir(inst_), Layout::p16Dir(inst_), Layout::backupP18(inst_), Layout::backupP16(inst_)};
}

// Answers null when the file cannot be stamped or opened, and callers then skip it. The pointer
// leads into cache_, so use it before the next call, which may insert and move the entries.
const Invariant::Cached *Invariant::hashed(const QString &path)
{
    const auto stamp = FileOps::fileStamp(path);
    if (!stamp)
        return nullptr;
    // The change time is part of the key because a rewrite of the same size with its modification
    // time put back would otherwise pass as unchanged.
    const QByteArray key = QByteArray::number(stamp->device) + ' ' + QByteArray::number(stamp->inode) + ' ' +
                           QByteArray::number(stamp->size) + ' ' + QByteArray::number(stamp->mtimeNs) + ' ' +
                           QByteArray::number(stamp->ctimeNs);
    auto it = cache_.find(path);
    if (it != cache_.end() && it->stamp == key)
        return &*it;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    // Up to 80 bytes are kept whole; a longer file gives 48 + 3 + 24 = 75 bytes.
    const QByteArray sample = bytes.size() <= 80 ? bytes : bytes.left(48) + "..." + bytes.right(24);
    return &*cache_.insert(path, Cached{key, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), sample});
}

namespace {

// The regular files below a folder: with links, a folder that is a link is followed (a watched folder
// moved elsewhere); without, links are left out (what stands in the tree itself). Temporary files of a
// write that is still going on (or was killed) hold nothing yet.
QStringList regularFiles(const QString &root, bool throughLinks)
{
    QStringList out;
    if (!QFileInfo(root).isDir())
        return out;
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    if (!throughLinks)
        filters |= QDir::NoSymLinks;
    // Without FollowSymlinks the walk does not enter linked subfolders, even when throughLinks is
    // set; only the root itself may be a link to a folder.
    QDirIterator it(root, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info(p);
        if (info.fileName().startsWith(FileOps::kTempPrefix) || (!throughLinks && info.isSymLink()))
            continue;
        out << p;
    }
    return out;
}

} // namespace

// The first sighting wins: bytes found again elsewhere or at a later step keep their original
// place and step. Cutting inst_.size() + 1 characters expects inst_ to have no trailing slash.
void Invariant::observe(const QString &step)
{
    for (const QString &folder : watchedFolders())
        for (const QString &p : regularFiles(folder, true))
            if (const Cached *c = hashed(p); c && !seen_.count(c->sha256))
                seen_[c->sha256] = Seen{p.mid(inst_.size() + 1), step, c->start};
}

QHash<QByteArray, QString> Invariant::treeHashes()
{
    QHash<QByteArray, QString> out;
    QStringList files = regularFiles(inst_, false);
    // The first walk leaves links out, so the watched folders are walked again through theirs.
    // Files met twice do no harm, as equal hashes share one entry.
    for (const QString &folder : watchedFolders())
        files += regularFiles(folder, true);
    for (const QString &p : std::as_const(files))
        if (const Cached *c = hashed(p))
            out.insert(c->sha256, p);
    return out;
}

QList<Invariant::Lost> Invariant::check() { return check(treeHashes()); }

QList<Invariant::Lost> Invariant::check(const QHash<QByteArray, QString> &now) const
{
    QList<Lost> lost;
    for (const auto &[sha, seen] : seen_)
        if (!now.contains(sha))
            lost.append({sha, seen.where, seen.step, seen.start});
    return lost;
}

QStringList Invariant::describe(const QList<Lost> &lost)
{
    QStringList out;
    // All four values go into one arg() call, so a "%1" inside a file's bytes is not taken for a
    // place marker.
    for (const Lost &l : lost)
        out << QStringLiteral("lost: %1 as it stood %2 (\"%3\"), sha256 %4")
                   .arg(l.where, l.step,
                        QString::fromUtf8(l.start).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                        QString::fromLatin1(l.sha256.toHex().left(16)));
    return out;
}

void Invariant::forget(const QList<Lost> &lost)
{
    for (const Lost &l : lost)
        seen_.erase(l.sha256);
}

// Anything missing at this point is forgotten, including a loss the program caused earlier, so
// check() has to be called before the user's step.
void Invariant::userStep(const QString &step)
{
    forget(check());
    observe(step);
}

// The map's order makes the result independent of the order of observation. Places and steps are
// left out, so states that differ only in those give the same bytes.
QByteArray Invariant::fingerprint() const
{
    QByteArray out;
    out.reserve(qsizetype(seen_.size()) * 32);
    for (const auto &entry : seen_)
        out += entry.first;
    return out;
}

} // namespace Life
