// The stock libs ("mE libs"): their backup into the package tree, their restore into the compiler's
// library folders, and the check whether the compiler's copies have changed since the backup.
#include "engine/state/LibFiles.h"
#include "engine/state/Engine.h"
#include "engine/model/Groups.h"
#include "engine/model/Layout.h"
#include "engine/model/StockLibs.h"
#include "engine/model/CfgFile.h"
#include "platform/FileOps.h"

#include <QFile>

const QString LibFiles::kChangedQuestion =
    QStringLiteral("At least some of mE libs seem to have changed.\r"
                   "They should be saved if new compiler version have been installed.\r"
                   "Do you agree? (If not, current mE libs will be overwritten.)");
const QString LibFiles::kChangedCanceledStatus = QStringLiteral(
    "If you modified pertinent mE libs (for example Delays) or installed new compiler version then let the "
    "program save new libs. To do that or to overwrite changed libs click on \"mE Libs\" button");

QString LibFiles::changedOverReplacementQuestion(const QStringList &files)
{
    constexpr qsizetype kNamed = 5;
    QString list = files.mid(0, kNamed).join(QLatin1Char('\r'));
    if (files.size() > kNamed)
        list += QStringLiteral("\rand %1 more (the log names them all)").arg(files.size() - kNamed);
    return QStringLiteral("These libs in force are neither the saved mE lib nor the replacement lib put there:\r") +
           list +
           QStringLiteral("\rSave them as the compiler's new mE libs?\r"
                          "(No keeps the saved mE libs. The files as they are now are kept in the package "
                          "either way.)");
}

bool LibFiles::backUpOne(Family f, const QString &entry, const QString &label, bool setUp)
{
    const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
    const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);
    const QString lib = Layout::join(libDir, entry), saved = Layout::join(backupDir, entry);
    // A name that forms no path, or a file that is not there, is reported by the copy.
    if (!Cfg::isPlainFileName(entry) || !FileOps::fileExists(lib))
        return fileCopy(libDir, backupDir, entry, entry, label);
    const Record::OwnRule r = rule();

    if (r.compilersOwn(lib, f, entry)) {
        // The same stock lib with another time (a copy of the tree that lost the times): the saved one
        // keeps its time, which the restore gives back.
        const auto a = FileOps::fileLastWriteTime(lib), b = FileOps::fileLastWriteTime(saved);
        if (a && b && !FileOps::sameMillisecond(*a, *b) && hashes_.sameBytes(lib, saved)) {
            engine_.typeLine(QStringLiteral("  ") + label + entry +
                             QStringLiteral(" is unchanged, the saved one is kept"));
            if (!r.wholeSavedCopy(saved, f, entry))
                if (const auto s = Record::stockLibOf(hashes_, f, entry, saved))
                    record_.setStock(*s);
            return true;
        }
        // Before any replacement lib was recorded, what stands in the family folder is the compiler's
        // own, also where the package ships the same bytes.
        const bool firstSetUp = setUp && !record_.hasReplacements();
        QByteArray sha;
        if (!fileCopy(libDir, backupDir, entry, entry, label, &sha))
            return false;
        if (const auto facts = FileOps::fileFacts(saved))
            record_.setStock(Record::StockLib{f, entry, facts->size, facts->mtime.toUTC(), sha});
        if (firstSetUp)
            if (const auto same = distributionLibWith(lib))
                engine_.typeLine(QStringLiteral("  ") + label + entry +
                                 QStringLiteral(" has the bytes of the replacement lib ") + *same +
                                 QStringLiteral(": saved as the compiler's own"));
        return true;
    }

    // A replacement lib under the stock name.
    if (r.wholeSavedCopy(saved, f, entry)) {
        engine_.typeLine(QStringLiteral("  ") + label + entry +
                         QStringLiteral(" is a replacement lib, the saved one is kept"));
        return true;
    }
    const auto replacement = r.replacementIn(lib, f);
    // A name the compiler never had a file of (the additional string library of a stock set that lacks
    // it) has nothing to save and nothing to ask about.
    const bool compilerHadIt = record_.stock(f, entry) || stockListed(f, entry);
    if (setUp && replacement && compilerHadIt &&
        engine_.askWithDefault(saveAsOwnQuestion(f, entry, *replacement), MsgKind::Confirmation, MsgButtons::YesNo, 80,
                               MsgResult::No) == MsgResult::Yes) {
        QByteArray sha;
        if (!fileCopy(libDir, backupDir, entry, entry, label, &sha))
            return false;
        if (const auto facts = FileOps::fileFacts(saved))
            record_.setStock(Record::StockLib{f, entry, facts->size, facts->mtime.toUTC(), sha});
        engine_.typeLine(QStringLiteral("  ") + label + entry +
                         QStringLiteral(" saved as the compiler's own, as answered"));
        return true;
    }
    engine_.typeLine(QStringLiteral("  ") + label + entry + QStringLiteral(" is a replacement lib, not saved!"));
    if (compilerHadIt)
        unsaved_ << familyFolderText(f) + QLatin1Char('\\') + entry;
    return false;
}

std::optional<QString> LibFiles::distributionLibWith(const QString &path)
{
    const auto facts = FileOps::fileFacts(path);
    if (!facts)
        return std::nullopt;
    if (!distBySize_) {
        distBySize_.emplace();
        // Each folder of the distribution is held open for the look at its libraries: a package of
        // thousands of them in a few folders.
        std::optional<FileOps::HeldFolder> folder;
        for (const DistLib &lib : distributionLibs()) {
            const qsizetype slash = lib.path.lastIndexOf(QLatin1Char('/'));
            const QString folderPath = lib.path.left(slash);
            if (slash > 0 && (!folder || folder->path() != folderPath))
                folder.emplace(folderPath);
            const auto other =
                slash > 0 ? FileOps::fileFacts(*folder, lib.path.mid(slash + 1)) : FileOps::fileFacts(lib.path);
            if (other)
                (*distBySize_)[other->size].append(lib);
        }
    }
    const QList<DistLib> candidates = distBySize_->value(facts->size);
    if (!backupRunning_)
        distBySize_.reset();
    std::optional<QByteArray> sha;
    for (const DistLib &lib : std::as_const(candidates)) {
        if (!sha)
            sha = hashes_.sha256(path);
        if (sha && hashes_.sha256(lib.path) == sha)
            return lib.path.mid(lib.path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(" (") + lib.version +
                   QLatin1Char(')');
    }
    return std::nullopt;
}

bool LibFiles::restoreFamily(Family f)
{
    const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
    const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);
    const QString ext = Layout::sourceExt(engine_.Compiler);
    const QString label = QStringLiteral("mE lib ");
    const QStringList entries = Cfg::stockEntries(engine_.list(f));
    bool ok = true;

    // The plan first: a file that may not be overwritten keeps its whole group as it is.
    QHash<QString, Overwrite> verdict;
    QSet<QString> refusedGroups;
    for (const QString &entry : entries) {
        if (!Cfg::isPlainFileName(entry) || verdict.contains(entry))
            continue;
        const Overwrite v = overwriteVerdict(f, entry);
        verdict.insert(entry, v);
        if (v == Overwrite::Refuse)
            refusedGroups.insert(StockLibs::libraryGroup(entry, ext));
    }
    QSet<QString> left;
    for (const QString &entry : entries) {
        if (Cfg::isPlainFileName(entry) && refusedGroups.contains(StockLibs::libraryGroup(entry, ext))) {
            if (verdict.value(entry) == Overwrite::Refuse && !left.contains(entry)) {
                engine_.typeLine(refusedOverwriteLine(f, entry));
                engine_.leftAsTheyWere << familyFolderText(f) + QLatin1Char('\\') + entry;
            }
            left.insert(entry);
            ok = false;
            continue;
        }
        if (verdict.value(entry) == Overwrite::SaveFirst && !saveFirst(f, entry)) {
            left.insert(entry);
            ok = false;
            continue;
        }
        // A copy that failed has said so; the file is not looked at again below.
        if (!fileCopy(backupDir, libDir, entry, entry, label)) {
            left.insert(entry);
            ok = false;
        }
        // The compiler rebuilds the compiled counterpart of a library source from the source.
        if (const auto compiled = StockLibs::compiledCounterpart(entry, ext))
            removeFile(Layout::join(libDir, *compiled), Record::Kept::Why::Compiled);
    }

    // The additional string library, which the stock set may lack, in both families: the package
    // lists it for P16enh too, and one left behind by a restore would still count as a replacement
    // lib in force, so the family would never be seen on its stock libs again. One that is the
    // compiler's own and not saved yet is saved rather than deleted.
    const QString &extra = Layout::kAdditionalStringLib;
    const QString fileLabel = QStringLiteral("file ");
    const QString extraPath = Layout::join(libDir, extra);
    if (FileOps::fileExists(Layout::join(backupDir, extra)) ||
        (FileOps::fileExists(extraPath) && rule().compilersOwn(extraPath, f, extra))) {
        switch (overwriteVerdict(f, extra)) {
        case Overwrite::Refuse:
            engine_.typeLine(refusedOverwriteLine(f, extra));
            engine_.leftAsTheyWere << familyFolderText(f) + QLatin1Char('\\') + extra;
            left.insert(extra);
            break;
        case Overwrite::SaveFirst:
            if (!saveFirst(f, extra))
                break;
            [[fallthrough]];
        case Overwrite::Go: fileCopy(backupDir, libDir, extra, extra, fileLabel);
        }
    } else {
        removeFile(extraPath);
    }
    if (familyRow(f).buttonLib)
        removeFile(Layout::join(Layout::packageUses(engine_.InstDir), Layout::kButtonLib));

    // The marker of the stock set.
    fileCopy(backupDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());

    // Restored only when true: every file the record knows in the family folder holds the compiler's
    // own bytes.
    const Record::OwnRule r = rule();
    for (const QString &name : knownNames(f)) {
        // The file as the restore leaves it (in a dry run, the file whose bytes it would hold).
        const QString path = holding(Layout::join(libDir, name));
        if (left.contains(name) || !Cfg::isPlainFileName(name) || path.isEmpty() || r.compilersOwn(path, f, name))
            continue;
        const auto lib = r.replacementIn(path, f);
        engine_.typeLine(QStringLiteral("  ") + familyFolderText(f) + QLatin1Char('\\') + name +
                         QStringLiteral(" still holds the replacement lib ") + (lib ? lib->name : QString()) +
                         QStringLiteral(" (") + (lib ? lib->version : QString()) + QLatin1Char(')'));
        engine_.stillReplaced << familyFolderText(f) + QLatin1Char('\\') + name;
        ok = false;
    }
    return ok;
}

bool LibFiles::mELibscopy(bool restore, FamilySet which)
{
    bool result = true;
    // The distribution's libraries are looked at once for this backup, and not kept past it.
    struct Forget {
        LibFiles &files;
        ~Forget()
        {
            files.backupRunning_ = false;
            files.distBySize_.reset();
        }
    } forget{*this};
    backupRunning_ = true;
    if (!restore)
        which = FamilySet::all();
    const QString ext = Layout::sourceExt(engine_.Compiler);
    const QString label = QStringLiteral("mE lib ");
    if (!restore)
        unsaved_.clear();
    engine_.leftAsTheyWere.clear();
    engine_.stillReplaced.clear();

    for (Family f : families()) {
        if (!which.has(f))
            continue;
        const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);

        engine_.typeLine(familyRow(f).heading);
        if (restore) {
            // One run, and each file looked at once (what the restore writes is looked at again).
            const Run run(*this);
            const Record::HashCache::Look look(hashes_);
            if (!restoreFamily(f))
                result = false;
        } else {
            for (const QString &entry : Cfg::stockEntries(engine_.list(f))) {
                if (!backUpOne(f, entry, label, true))
                    result = false;
                if (const auto compiled = StockLibs::compiledCounterpart(entry, ext))
                    removeCompiledCounterpart(Layout::join(libDir, *compiled));
            }
            // The additional string library, which the stock set may lack, when the family has one.
            const QString &extra = Layout::kAdditionalStringLib;
            if (FileOps::fileExists(Layout::join(libDir, extra)))
                backUpOne(f, extra, QStringLiteral("file "), true);
            if (familyRow(f).buttonLib) {
                const QString button = Layout::join(Layout::packageUses(engine_.InstDir), Layout::kButtonLib);
                FileOps::removeFile(button);
                hashes_.wrote(button);
            }
            // The marker of the stock set goes into the library folder in this direction too.
            fileCopy(backupDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());
            // The saved libs are known from now on; a record that cannot be written is said, and the
            // next command finds the saved files unrecorded and saves again what it must.
            saveRecord();
        }

        if (restore && result && !dry_) {
            engine_.stockRef(f) = true;
            engine_.carriedOver_[f].clear();
        }
    }
    return result;
}

QList<LibFiles::StockLibRef> LibFiles::changedStockLibs()
{
    const Record::HashCache::Look look(hashes_);
    QList<StockLibRef> changed;
    const Record::OwnRule r = rule();
    for (Family f : families()) {
        const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);
        for (const QString &entry : Cfg::stockEntries(engine_.list(f))) {
            if (!Cfg::isPlainFileName(entry))
                continue;
            // Only a file present in both folders is compared; the times first (with the sizes, which
            // the same look gives: a copy that lost the times may have given many files one time), the
            // bytes only where the times differ or are whole seconds (a coarse file system).
            const QString lib = Layout::join(libDir, entry);
            const QString saved = Layout::join(backupDir, entry);
            const auto stampA = hashes_.stamp(lib);
            if (!stampA)
                continue;
            const auto a = std::optional<FileOps::FileFacts>(Record::HashCache::factsOf(*stampA));
            // The record's saved stock lib first: a file of its size and time is the one saved.
            if (const Record::StockLib *s = record().stock(f, entry); s && s->size == a->size &&
                                                                      FileOps::sameMillisecond(s->time, a->mtime) &&
                                                                      !FileOps::wholeSecond(a->mtime))
                continue;
            const auto stampB = hashes_.stamp(saved);
            if (!stampB)
                continue;
            const auto b = std::optional<FileOps::FileFacts>(Record::HashCache::factsOf(*stampB));
            const bool sameTime = FileOps::sameMillisecond(a->mtime, b->mtime) && a->size == b->size;
            if (sameTime && !FileOps::wholeSecond(a->mtime))
                continue;
            if (hashes_.sameBytes(lib, saved))
                continue;
            // A file that is not the compiler's own (a replacement lib under the stock name) is no
            // changed stock lib.
            if (!r.compilersOwn(lib, f, entry))
                continue;
            changed.append({f, entry});
        }
    }
    return changed;
}

bool LibFiles::mELibsChanged() { return !changedStockLibs().isEmpty(); }

bool LibFiles::saveStockLibs(const QList<StockLibRef> &libs)
{
    bool result = true;
    const QString ext = Layout::sourceExt(engine_.Compiler);
    for (Family f : families()) {
        bool headed = false;
        const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
        for (const StockLibRef &lib : libs) {
            if (lib.family != f)
                continue;
            if (!headed)
                engine_.typeLine(familyRow(f).heading);
            headed = true;
            if (!backUpOne(f, lib.entry, QStringLiteral("mE lib "), false))
                result = false;
            if (const auto compiled = StockLibs::compiledCounterpart(lib.entry, ext))
                removeFile(Layout::join(libDir, *compiled), Record::Kept::Why::Compiled);
        }
    }
    saveRecord();
    return result;
}
