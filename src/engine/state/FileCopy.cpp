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
    const QString fromDir = source.left(source.size() - 1), toDir = dest.left(dest.size() - 1);
    const auto guarded = plainNames ? guardedFolder(toDir) : std::nullopt;
    const QString target = dest + dfilename;
    const bool hash = sha256 != nullptr || guarded;
    // A source whose bytes this command has read already is not read once more to be hashed.
    const auto known = hash && plainNames ? hashes_.known(source + sfilename) : std::nullopt;
    FileOps::StagedCopy staged;
    FileOps::StageResult stage = FileOps::StageResult::NoSource;
    if (plainNames && inRun())
        stage = FileOps::stageCopy(heldFolder(fromDir), sfilename, heldFolder(toDir), dfilename, hash, staged,
                                   known ? &*known : nullptr);
    else if (plainNames)
        stage = FileOps::stageCopy(source + sfilename, target, hash, staged, true, known ? &*known : nullptr);
    if (stage == FileOps::StageResult::NoSource) {
        if (!quiet)
            engine_.typeLine(notFoundLine(libname, sfilename));
        return false;
    }
    bool ok = stage == FileOps::StageResult::Staged;
    if (ok && guarded) {
        // The file the copy replaces, as the stage saw it: the bytes the record says a file of its size
        // and time there holds, else its bytes read. Bytes other than the copy's are kept first.
        std::optional<FileOps::FileStamp> there = staged.replaced;
        if (!there && staged.replaces)
            there = FileOps::fileStamp(target);
        if (there) {
            const auto held = rule().bytesAt(target, *there, guarded->family, dfilename, guarded->backup);
            const bool kept = held ? *held == staged.sha256 || keepKnown(target, guarded->family, dfilename,
                                                                         std::nullopt, guarded->backup, *there, *held)
                                   : cannotKeep(target);
            if (!kept) {
                FileOps::discardStaged(staged);
                ok = false;
            }
        }
    }
    if (ok && guarded && !guarded->backup && dfilename != Layout::kMarkerFile) {
        const Family f = guarded->family;
        const bool backup = fromDir == backupDir(f);
        const bool replacement = !backup && fromDir == replDir(f);
        // A replacement lib is recorded before it enters the family folder: bytes of the replacement
        // folder that the record does not know yet (changed since it was looked at) are written down
        // first, or the copy does not go on.
        if (replacement && !record().hasReplacement(f, sfilename, staged.size, staged.sha256) &&
            record().addReplacement(Record::ReplacementLib{f, sfilename, engine_.RLver, staged.size, staged.sha256}) &&
            !saveRecord()) {
            FileOps::discardStaged(staged);
            ok = false;
        }
    }
    if (ok && guarded && !guarded->backup && dfilename != Layout::kMarkerFile) {
        const Family f = guarded->family;
        const bool backup = fromDir == backupDir(f);
        const bool replacement = !backup && fromDir == replDir(f);
        // What a backup holds is a stock lib unless its bytes are a replacement lib's (a backup an
        // earlier program filled with them).
        const bool stock = backup && record().replacementsWith(staged.sha256).isEmpty();
        // The copy gives the file the source's time: the record keeps it, so that a look knows the
        // file by its size and time.
        QDateTime time;
        if (staged.sourceMtimeNs) {
            const qint64 ns = *staged.sourceMtimeNs;
            time = QDateTime::fromMSecsSinceEpoch(ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000), Qt::UTC);
        } else if (const auto sourceFacts = FileOps::fileFacts(source + sfilename)) {
            time = sourceFacts->mtime.toUTC();
        }
        if ((backup || replacement) &&
            record().addPlaced(Record::Placed{f, dfilename,
                                              stock ? Record::Placed::Kind::Stock : Record::Placed::Kind::Replacement,
                                              stock ? QString() : engine_.RLver, staged.size, staged.sha256, time}) &&
            !inRun())
            saveRecord();
    }
    ok = ok && FileOps::commitStaged(staged);
    hashes_.wrote(target);
    // The bytes written were hashed on their way: the target is not read again in this command (a run
    // leaves that to the record, which knows the file by its size and time).
    if (ok && (sha256 || (guarded && !inRun())))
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

LibFiles::Run::Run(LibFiles &files) : files_(files)
{
    RunState &run = files_.run_;
    if (run.depth++ > 0)
        return;
    const QString inst = files_.engine_.InstDir;
    run.inst = inst;
    FileOps::beginReleases();
    for (Family f : families()) {
        run.lib[f] = Layout::familyLibDir(inst, f);
        run.backup[f] = Layout::familyBackupDir(inst, f);
        run.repl[f] = Layout::familyReplDir(inst, f);
    }
}

LibFiles::Run::~Run()
{
    RunState &run = files_.run_;
    if (--run.depth > 0)
        return;
    run.held.clear();
    // The files the copies replaced are freed before the command goes on.
    FileOps::settleReleases();
    // The placements of the run, in one write.
    if (!files_.dry_ && files_.record_.dirty() && !files_.engine_.InstDir.isEmpty())
        files_.saveRecord();
}

bool LibFiles::inRun() const { return run_.depth > 0 && run_.inst == engine_.InstDir; }

const FileOps::HeldFolder &LibFiles::heldFolder(const QString &path)
{
    auto it = run_.held.find(path);
    if (it == run_.held.end())
        it = run_.held.emplace(path, FileOps::HeldFolder(path)).first;
    return it->second;
}

QString LibFiles::libDir(Family f) const { return inRun() ? run_.lib[f] : Layout::familyLibDir(engine_.InstDir, f); }

QString LibFiles::backupDir(Family f) const
{
    return inRun() ? run_.backup[f] : Layout::familyBackupDir(engine_.InstDir, f);
}

QString LibFiles::replDir(Family f) const { return inRun() ? run_.repl[f] : Layout::familyReplDir(engine_.InstDir, f); }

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

QString LibFiles::holding(const QString &path)
{
    if (dry_) {
        const auto it = dry_->holds.constFind(path);
        if (it != dry_->holds.constEnd())
            return *it;
    }
    return hashes_.stamp(path) ? path : QString();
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
    const bool removed = FileOps::removeFile(path);
    hashes_.wrote(path);
    return removed;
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
