// The reported file copy: one file from one folder into another, one log line about it, a Boolean.
#include "engine/state/LibFiles.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "engine/model/CfgFile.h"
#include "platform/FileOps.h"

namespace {

// A folder given with or without a trailing separator ('/' or '\\') becomes the folder and '/'.
QString folderPrefix(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder.left(folder.size() - 1) + QLatin1Char('/');
    return folder + QLatin1Char('/');
}

} // namespace

bool LibFiles::fileCopy(QString source, QString dest, const QString &sfilename, const QString &dfilename,
                        const QString &libname, QByteArray *sha256)
{
    const bool quiet = libname.isEmpty();
    source = folderPrefix(source);
    dest = folderPrefix(dest);

    // Names come from configuration files and folder listings: one that is not a plain file name never
    // forms a path, and counts as a file that is not there. The copy's own look at the source tells a
    // missing one from one that cannot be read.
    const bool plainNames = Cfg::isPlainFileName(sfilename) && Cfg::isPlainFileName(dfilename);
    if (!dry_)
        engine_.face().working();
    if (dry_) {
        // The source as it would be by now (a file saved first into the backup, say).
        const QString from = plainNames ? holding(source + sfilename) : QString();
        if (from.isEmpty()) {
            if (!quiet) {
                dry_->missing << source + sfilename;
                engine_.typeLine(notFoundLine(libname, sfilename));
            }
            return false;
        }
        noteWrite(dest + dfilename, from);
        return true;
    }

    // A file of a family library folder or a backup folder that the copy replaces is kept first, and
    // what enters a family library folder is recorded as placed there. The copy is a file without a
    // name until it is in place where the file system has them: a program killed while it saves a
    // stock lib into its backup leaves nothing behind there.
    const auto guarded = plainNames ? guardedFolder(dest.left(dest.size() - 1)) : std::nullopt;
    const QString target = dest + dfilename;
    FileOps::StagedCopy staged;
    const FileOps::StageResult stage =
        plainNames ? FileOps::stageCopy(source + sfilename, target, sha256 != nullptr || guarded, staged, true)
                   : FileOps::StageResult::NoSource;
    if (stage == FileOps::StageResult::NoSource) {
        if (!quiet)
            engine_.typeLine(notFoundLine(libname, sfilename));
        return false;
    }
    bool ok = stage == FileOps::StageResult::Staged;
    if (ok && guarded && FileOps::fileExists(target) && hashes_.sha256(target) != staged.sha256 && !keep(target)) {
        FileOps::discardStaged(staged);
        ok = false;
    }
    if (ok && guarded && !guarded->backup && dfilename != Layout::kMarkerFile) {
        const QString from = source.left(source.size() - 1);
        const Family f = guarded->family;
        const bool backup = from == Layout::familyBackupDir(engine_.InstDir, f);
        const bool replacement = !backup && from == Layout::familyReplDir(engine_.InstDir, f);
        // What a backup holds is a stock lib unless its bytes are a replacement lib's (a backup an
        // earlier program filled with them).
        const bool stock = backup && record().replacementsWith(staged.sha256).isEmpty();
        // The copy gives the file the source's time: the record keeps it, so that a look knows the
        // file by its size and time.
        const auto sourceFacts = FileOps::fileFacts(source + sfilename);
        if ((backup || replacement) &&
            record().addPlaced(Record::Placed{f, dfilename,
                                              stock ? Record::Placed::Kind::Stock : Record::Placed::Kind::Replacement,
                                              stock ? QString() : engine_.RLver, staged.size, staged.sha256,
                                              sourceFacts ? sourceFacts->mtime.toUTC() : QDateTime()}))
            saveRecord();
    }
    ok = ok && FileOps::commitStaged(staged);
    // The bytes written were hashed on their way: the target is not read again in this command.
    if (ok && (sha256 || guarded))
        hashes_.learn(target, staged.sha256);
    if (ok && sha256)
        *sha256 = staged.sha256;
    if (quiet)
        return ok;
    if (ok) {
        engine_.typeLine(copiedLine(libname, sfilename));
    } else {
        engine_.typeLine(notCopiedLine(libname, sfilename));
        engine_.logWriteReason();
    }
    return ok;
}

void LibFiles::beginDryRun() { dry_.emplace(); }

LibFiles::DryWrites LibFiles::endDryRun()
{
    DryWrites out;
    if (dry_) {
        for (const QString &path : std::as_const(dry_->order))
            out.writes.append({path, dry_->holds.value(path)});
        out.missing = dry_->missing;
    }
    dry_.reset();
    return out;
}

QString LibFiles::holding(const QString &path) const
{
    if (dry_) {
        const auto it = dry_->holds.constFind(path);
        if (it != dry_->holds.constEnd())
            return *it;
    }
    return FileOps::fileExists(path) ? path : QString();
}

void LibFiles::noteWrite(const QString &path, const QString &source)
{
    if (!dry_->holds.contains(path))
        dry_->order << path;
    dry_->holds.insert(path, source);
}

bool LibFiles::removeFile(const QString &path, std::optional<Record::Kept::Why> why)
{
    if (dry_) {
        noteWrite(path, QString());
        return true;
    }
    if (!keep(path, why))
        return false;
    engine_.face().working();
    return FileOps::removeFile(path);
}

QString LibFiles::notFoundLine(const QString &libname, const QString &name)
{
    return QStringLiteral("  ") + libname + name + QStringLiteral(" not found!");
}

QString LibFiles::copiedLine(const QString &libname, const QString &name)
{
    return QStringLiteral("  ") + libname + name + QStringLiteral(" has been copied");
}

QString LibFiles::notCopiedLine(const QString &libname, const QString &name)
{
    return QStringLiteral("  Could not copy ") + libname + name + QStringLiteral(" !");
}
