// The package's store: every version of a library that Tarvix overwrote or deleted in a family library
// folder or a stock backup folder, kept under the SHA-256 of its bytes until the package is removed.
#include "engine/model/CfgFile.h"
#include "engine/state/Engine.h"
#include "engine/state/LibFiles.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// Both helpers split at the last slash. Without a slash, lastIndexOf gives -1, and each of them
// returns the whole text.
QString folderOf(const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('/'))); }
QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

// Decides by comparing path text, so the folder must be spelled exactly as libDir and backupDir
// build it; a folder spelled otherwise is not guarded, and keep then lets its files go without a
// copy. The flag in the result is true for a backup folder and false for a library folder. The
// replacement folders of the package are not guarded.
std::optional<LibFiles::Guarded> LibFiles::guardedFolder(const QString &folder) const
{
    if (engine_.InstDir.isEmpty())
        return std::nullopt;
    for (Family f : families()) {
        if (folder == libDir(f))
            return Guarded{f, false};
        if (folder == backupDir(f))
            return Guarded{f, true};
    }
    return std::nullopt;
}

// The size is compared first, so a file of another size is turned down without asking for its
// hash.
bool LibFiles::sameBytesAt(const QString &path, qint64 size, const QByteArray &sha256)
{
    const auto facts = FileOps::fileFacts(path);
    return facts && facts->size == size && hashes_.sha256(path) == sha256;
}

// A stored file is named by the hex text of its hash, so the path follows from the hash alone. The
// file's own hash is compared as well: a store file that is missing, or whose bytes no longer fit
// its name, gives an empty string, which callers take as "not in the store".
QString LibFiles::storedVersion(const QByteArray &sha256)
{
    const QString path = Layout::join(Layout::storeDir(engine_.InstDir), QString::fromLatin1(sha256.toHex()));
    return hashes_.sha256(path) == sha256 ? path : QString();
}

// Goes from the cheapest test to the dearest: the size, then the record's word for a file of this
// size and time, and only then the hash of the file.
bool LibFiles::holdsAt(const QString &other, Family f, const QString &name, qint64 size, const QByteArray &sha256)
{
    const auto stamp = hashes_.stamp(other);
    if (!stamp || stamp->size != size)
        return false;
    // A time of whole seconds (a coarse file system) vouches for nothing.
    const FileOps::FileFacts facts = Record::HashCache::factsOf(*stamp);
    if (!FileOps::wholeSecond(facts.mtime) && record().vouches(f, name, size, facts.mtime.toMSecsSinceEpoch(), sha256))
        return true;
    return hashes_.sha256(other, *stamp, Record::HashCache::Trust::Bytes) == sha256;
}

// Tells whether the bytes would survive the loss of the file at path, which is why path itself
// never counts as a holder. It looks under the same name in the family's backup, library and
// replacement folders, then at recorded replacement libs with the same hash, which may have
// another name or family, and last in the store. Example: a library whose bytes also lie in the
// backup folder is held, so keepKnown makes no store copy of it.
bool LibFiles::heldElsewhere(const QString &path, Family f, const QString &name, qint64 size, const QByteArray &sha256)
{
    for (const QString &other :
         {Layout::join(backupDir(f), name), Layout::join(libDir(f), name), Layout::join(replDir(f), name)})
        if (other != path && holdsAt(other, f, name, size, sha256))
            return true;
    // These names come from the record, not from the caller, so each must be a plain file name
    // before a file is looked at under the path built from it.
    for (const Record::ReplacementLib &r : record().replacementsWith(sha256)) {
        const QString packaged = Layout::join(replDir(r.family), r.name);
        if (packaged != path && Cfg::isPlainFileName(r.name) && holdsAt(packaged, f, name, size, sha256))
            return true;
    }
    return !storedVersion(sha256).isEmpty();
}

// Its result is false so that a failing keep can report and return in one statement.
bool LibFiles::cannotKeep(const QString &path)
{
    engine_.typeLine(QStringLiteral("  Could not keep a copy of ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(" in ") + QDir::toNativeSeparators(Layout::storeDir(engine_.InstDir)) +
                     QStringLiteral(" !"));
    engine_.logWriteReason();
    return false;
}

// True means that nothing stands in the way of overwriting or deleting the file, not that a copy
// was made: a dry run, a folder that is not guarded and a file without a stamp all give true.
// False means that the bytes could not be determined or stored. Without a why, keepKnown picks the
// reason itself.
bool LibFiles::keep(const QString &path, std::optional<Record::Kept::Why> why)
{
    if (dry_)
        return true;
    const auto guarded = guardedFolder(folderOf(path));
    if (!guarded)
        return true;
    const QString name = nameOf(path);
    // A file of a family or backup folder is what the record says a file of its size and time there
    // holds; only a file it says nothing of is read.
    const auto stamp = FileOps::fileStamp(path);
    if (!stamp)
        return true;
    const auto sha = rule().bytesAt(path, *stamp, guarded->family, name, guarded->backup);
    if (!sha)
        return cannotKeep(path);
    return keepKnown(path, guarded->family, name, why, guarded->backup, *stamp, *sha);
}

// Unlike keep, it takes family, name and backup flag from the caller and does not check the
// folder, so path may lie anywhere and carry another name. The hash is asked of the file itself
// rather than of the record's rule.
bool LibFiles::keepVersion(const QString &path, Family f, const QString &name, std::optional<Record::Kept::Why> why,
                           bool backup)
{
    if (dry_)
        return true;
    const auto stamp = FileOps::fileStamp(path);
    if (!stamp)
        return true;
    const auto sha = hashes_.sha256(path, *stamp, Record::HashCache::Trust::Bytes);
    if (!sha)
        return cannotKeep(path);
    return keepKnown(path, f, name, why, backup, *stamp, *sha);
}

// The common end of keep and keepVersion. The stamp and hash must describe the file now at path:
// the stamp supplies the size and time that are recorded, and the hash names the store file and is
// checked against the bytes copied.
bool LibFiles::keepKnown(const QString &path, Family f, const QString &name, std::optional<Record::Kept::Why> why,
                         bool backup, const FileOps::FileStamp &stamp, const QByteArray &sha256)
{
    if (dry_)
        return true;
    const FileOps::FileFacts facts = Record::HashCache::factsOf(stamp);
    auto failed = [&] { return cannotKeep(path); };
    using Why = Record::Kept::Why;
    // A compiled counterpart is put back by the removal from the store, whatever else holds its bytes:
    // the store keeps it, and the record where it stood.
    const bool compiled = why == Why::Compiled;
    // The bytes are in the store already, so only the record entry may be lacking; the record is
    // written only when addKept reports a change.
    if (compiled && !storedVersion(sha256).isEmpty()) {
        if (record_.addKept(Record::Kept{f, name, Why::Compiled, facts.size, facts.mtime.toUTC(), sha256}))
            saveRecord();
        return true;
    }
    if (!compiled && heldElsewhere(path, f, name, facts.size, sha256))
        return true;

    // The reason decides what becomes of the version later: putBackKeptVersions hands back only
    // Compiled and Changed ones. A why from the caller wins; otherwise a backup file is Saved, and
    // a library file is Changed when the rule finds it altered, else InForce.
    Why reason = Why::Saved;
    if (why) {
        reason = *why;
    } else if (!backup) {
        switch (rule().kindOf(path, f, name)) {
        case Record::OwnRule::Kind::ChangedStock:
        case Record::OwnRule::Kind::ChangedOther: reason = Why::Changed; break;
        default: reason = Why::InForce;
        }
    }
    const QString store = Layout::storeDir(engine_.InstDir);
    if (!FileOps::dirExists(store) && !FileOps::makeDir(store))
        return failed();
    // Naming the file by its hash lets equal bytes share one store file, whatever family or name
    // they came from.
    const QString target = Layout::join(store, QString::fromLatin1(sha256.toHex()));
    FileOps::StagedCopy staged;
    if (FileOps::stageCopy(path, target, true, staged) != FileOps::StageResult::Staged)
        return failed();
    // The bytes read for the copy must be the bytes hashed: a file changed meanwhile is read again by
    // the next keep, never stored under another hash.
    if (staged.sha256 != sha256) {
        FileOps::discardStaged(staged);
        return failed();
    }
    const bool committed = FileOps::commitStaged(staged);
    // Told before the result is looked at, because after a failed commit, too, an earlier answer
    // about this path may no longer hold.
    hashes_.wrote(target);
    if (!committed)
        return failed();
    hashes_.learn(target, sha256);
    // The entry follows the committed copy, so the record does not name bytes that never reached
    // the store.
    record_.addKept(Record::Kept{f, name, reason, facts.size, facts.mtime.toUTC(), sha256});
    saveRecord();
    return true;
}

// Lists each hash once: the saved mE lib first, if its file still has the recorded bytes, then the
// kept versions from the end of the record's list backwards. Example: with A saved and A, B, C, B
// kept, the result is A, B, C, and B carries the time and reason of its last entry. Kept entries
// without a sound store file are left out.
QList<LibFiles::Version> LibFiles::versions(Family f, const QString &name)
{
    QList<Version> out;
    auto known = [&out](const QByteArray &sha) {
        return std::any_of(out.begin(), out.end(), [&sha](const Version &v) { return v.sha256 == sha; });
    };
    if (const Record::StockLib *s = record().stock(f, name)) {
        const QString saved = Layout::join(Layout::familyBackupDir(engine_.InstDir, f), name);
        if (sameBytesAt(saved, s->size, s->sha256))
            out.append(Version{s->sha256, s->size, s->time, saved, QStringLiteral("saved"), true});
    }
    const QList<Record::Kept> kept = record().keptUnder(f, name);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (known(it->sha256))
            continue;
        const QString stored = storedVersion(it->sha256);
        if (!stored.isEmpty())
            out.append(Version{it->sha256, it->size, it->time, stored, Record::whyText(it->why)});
    }
    return out;
}

// Reports only names for which the record knows a placed replacement lib and whose file is now of
// the kind ChangedOther; it alters no file.
QList<LibFiles::StockLibRef> LibFiles::changedOverReplacement()
{
    const Record::HashCache::Look look(hashes_);
    QList<StockLibRef> out;
    const Record::OwnRule r = rule();
    for (Family f : families()) {
        const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
        for (const QString &name : knownNames(f)) {
            if (!Cfg::isPlainFileName(name) || !record().lastPlaced(f, name))
                continue;
            if (r.kindOf(Layout::join(libDir, name), f, name) == Record::OwnRule::Kind::ChangedOther)
                out.append({f, name});
        }
    }
    return out;
}

// Copies the given libraries into the backup folders and records them as stock. The outer loop
// groups them by family, whatever their order in the list, so each heading appears once. A failed
// copy makes the result false but does not stop the others.
bool LibFiles::saveAsStock(const QList<StockLibRef> &libs)
{
    bool result = true;
    for (Family f : families()) {
        bool headed = false;
        const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);
        for (const StockLibRef &lib : libs) {
            if (lib.family != f)
                continue;
            if (!headed)
                engine_.typeLine(familyRow(f).heading);
            headed = true;
            QByteArray sha;
            if (!fileCopy(libDir, backupDir, lib.entry, lib.entry, QStringLiteral("mE lib "), &sha)) {
                result = false;
                continue;
            }
            const QString saved = Layout::join(backupDir, lib.entry);
            // Size and time are read from the saved copy, since that is the file the stock entry
            // describes; the hash comes from the copying itself.
            if (const auto facts = FileOps::fileFacts(saved))
                record_.setStock(Record::StockLib{f, lib.entry, facts->size, facts->mtime.toUTC(), sha});
            engine_.typeLine(QStringLiteral("  mE lib ") + lib.entry +
                             QStringLiteral(" saved as the compiler's own, as answered"));
        }
    }
    // Saved once for the whole list, and also after a failed copy, so that the libraries that did
    // succeed are recorded.
    if (!saveRecord())
        result = false;
    return result;
}

// Changes only the backup folder: the chosen version becomes the saved mE lib, and the library
// folder keeps its file until the user restores the family.
bool Engine::putBackVersion(Family f, const QString &name, const QByteArray &sha256)
{
    // Stands before lockTree so that every return below releases the tree. unlockTree therefore
    // also runs when lockTree has failed.
    struct Unlock {
        Engine *engine;
        ~Unlock() { engine->unlockTree(); }
    } unlock{this};
    if (!lockTree())
        return false;
    if (!startCommand())
        return false;
    const QString text = LibFiles::familyFolderText(f) + QLatin1Char('\\') + name;
    const QList<LibFiles::Version> versions = libFiles_->versions(f, name);
    const auto it = std::find_if(versions.begin(), versions.end(),
                                 [&sha256](const LibFiles::Version &v) { return v.sha256 == sha256; });
    // The search compares the full hash; the messages show only its first 12 hex digits, which are
    // 6 of its 32 bytes.
    if (it == versions.end()) {
        typeLine(QStringLiteral("  The package holds no version ") + QString::fromLatin1(sha256.toHex().left(12)) +
                 QStringLiteral(" of ") + text + QLatin1Char('.'));
        setStatus(QStringLiteral("Nothing has been changed: that version of ") + text +
                  QStringLiteral(" is not kept in the package."));
        return false;
    }
    const QString when = it->time.toUTC().toString(Qt::ISODate);
    const QString which = QString::fromLatin1(sha256.toHex().left(12)) + QStringLiteral(" of ") + when;
    if (it->current) {
        typeLine(QStringLiteral("  ") + text + QStringLiteral(": version ") + which +
                 QStringLiteral(" is the saved mE lib already."));
        setStatus(QStringLiteral("Nothing has been changed: version ") + which + QStringLiteral(" of ") + text +
                  QStringLiteral(" is the saved mE lib."));
        return true;
    }
    const QString backupDir = Layout::familyBackupDir(InstDir, f);
    const QString store = Layout::storeDir(InstDir);
    const QString saved = Layout::join(backupDir, name);
    // The copy's own line would name the store's file by its hash: the line after it says what was done.
    QByteArray copied;
    // A version that is not current was found through storedVersion, so its source is the store
    // file named by the hash. A missing backup folder counts as a failure and is not made here.
    // The hash of the copied bytes must equal the one asked for before anything is recorded.
    if (!FileOps::dirExists(backupDir) ||
        !libFiles_->fileCopy(store, backupDir, QString::fromLatin1(sha256.toHex()), name, QString(), &copied) ||
        copied != sha256) {
        typeLine(LibFiles::notCopiedLine(QStringLiteral("mE lib "), name));
        logWriteReason();
        setStatus(withWriteAdvice(QStringLiteral("Fatal error - could not put back version ") + which +
                                  QStringLiteral(" of ") + text + QStringLiteral("!")));
        return false;
    }
    // The version gets back the time it had when it was kept.
    FileOps::setLastWriteNs(saved, it->time.toMSecsSinceEpoch() * 1000000);
    libFiles_->record().setStock(Record::StockLib{f, name, it->size, it->time.toUTC(), sha256});
    if (!libFiles_->saveRecord()) {
        setStatus(withWriteAdvice(QStringLiteral("Fatal error!")));
        return false;
    }
    typeLine(QStringLiteral("  ") + text + QStringLiteral(": version ") + which +
             QStringLiteral(" is the saved mE lib now; the one saved before is kept in the package."));
    setStatus(QStringLiteral("Version ") + which + QStringLiteral(" of ") + text +
              QStringLiteral(" is the saved mE lib now.\rRestore the mE libs of ") + familyRow(f).name +
              QStringLiteral(" to put it in force."));
    return true;
}

// Needs the store, so it must run while the store still exists. Compiled versions go back into the
// library folders, Changed ones into a folder beside the package, and the other reasons are passed
// over. The first failed write ends it with false; files that already stand are not overwritten.
bool Engine::putBackKeptVersions()
{
    Record::LibRecord &record = libFiles_->record();
    if (record.keptVersions().isEmpty())
        return true;
    // The compiled counterparts of library sources that the set-up and Accept deleted: each back under
    // its name with the bytes and the time it had when it was first deleted, where nothing stands there.
    QSet<QString> done;
    int compiled = 0;
    for (const Record::Kept &k : record.keptVersions()) {
        // The family is part of the key because the same file name can occur in several families.
        const QString key = familyRow(k.family).name + QLatin1Char('/') + k.name;
        if (k.why != Record::Kept::Why::Compiled || done.contains(key) || !Cfg::isPlainFileName(k.name))
            continue;
        // Marked before the store is asked: if the first entry's bytes are gone, a later entry of
        // that name is not put back in its place.
        done.insert(key);
        const QString stored = libFiles_->storedVersion(k.sha256);
        const QString target = Layout::join(Layout::familyLibDir(InstDir, k.family), k.name);
        if (stored.isEmpty() || FileOps::exists(target))
            continue;
        const bool put =
            FileOps::copyFile(stored, target) && FileOps::setLastWriteNs(target, k.time.toMSecsSinceEpoch() * 1000000);
        // Called for a failed copy too, since the target may have been touched before the failure.
        libFiles_->hashes().wrote(target);
        if (!put) {
            typeLine(QStringLiteral("  Could not put back ") + QDir::toNativeSeparators(target) + QStringLiteral(" !"));
            logWriteReason();
            return false;
        }
        ++compiled;
    }
    if (compiled > 0)
        typeLine(QStringLiteral("  compiled libs put back as the set-up found them: ") + QString::number(compiled));

    // The versions somebody else made (a hand edit, a compiler update Tarvix was not told about) are
    // the user's: they stay, in a folder of their own beside the package.
    const QString kept = Layout::keptDir(InstDir);
    int left = 0;
    QSet<QByteArray> seen;
    for (const Record::Kept &k : record.keptVersions()) {
        if (k.why != Record::Kept::Why::Changed || seen.contains(k.sha256) || !Cfg::isPlainFileName(k.name))
            continue;
        // Here the hash alone counts: the same bytes kept under two names or families are written
        // once, under the first entry's name.
        seen.insert(k.sha256);
        const QString stored = libFiles_->storedVersion(k.sha256);
        if (stored.isEmpty())
            continue;
        const QString folder = Layout::join(kept, familyRow(k.family).name);
        QString target = Layout::join(folder, k.name);
        // Other bytes under the same name stay, and this version gets the first 12 hex digits of
        // its hash as a suffix, as in name.lib.0123456789ab. If the target already holds these
        // bytes, the name is unchanged and the next test skips it.
        if (FileOps::exists(target) && FileOps::sha256(target) != k.sha256)
            target += QLatin1Char('.') + QString::fromLatin1(k.sha256.toHex().left(12));
        if (FileOps::exists(target))
            continue;
        // The outer folder is made before the family's folder inside it, and both only once there
        // is a version to write.
        const bool put = (FileOps::dirExists(kept) || FileOps::makeDir(kept)) &&
                         (FileOps::dirExists(folder) || FileOps::makeDir(folder)) &&
                         FileOps::copyFile(stored, target) &&
                         FileOps::setLastWriteNs(target, k.time.toMSecsSinceEpoch() * 1000000);
        libFiles_->hashes().wrote(target);
        if (!put) {
            typeLine(QStringLiteral("  Could not write ") + QDir::toNativeSeparators(target) + QStringLiteral(" !"));
            logWriteReason();
            return false;
        }
        ++left;
    }
    if (left > 0)
        typeLine(QStringLiteral("  versions of libraries that somebody else changed, left in ") +
                 QDir::toNativeSeparators(kept) + QStringLiteral(": ") + QString::number(left));
    return true;
}
