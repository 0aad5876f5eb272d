// The package's record kept for the library commands: read or rebuilt at the start of a command,
// written before a replacement lib enters a folder and after a stock lib is saved, and the guard that
// runs before a file of a family library folder is overwritten.
#include "engine/state/LibFiles.h"
#include "engine/model/CfgFile.h"
#include "engine/model/Layout.h"
#include "engine/state/Engine.h"
#include "engine/state/PackageFiles.h"
#include "platform/FileOps.h"

#include <QDir>

QString LibFiles::familyFolderText(Family f) { return familyRow(f).folderText; }

void LibFiles::readRecord(bool rebuild, bool persist)
{
    recordTree_ = engine_.InstDir;
    const QString inst = engine_.InstDir;
    const QString path = Layout::recordFile(inst);
    using Load = Record::LibRecord::Load;
    const Load state = inst.isEmpty() ? Load::Missing : record_.load(path);
    recordLoad_ = state;
    rebuilt_ = rebuild;
    if (state == Load::Read || !rebuild)
        return;
    // Only folders of the tree itself count: one reached through a link is not the package's.
    using Kind = FileOps::FolderBelow::Kind;
    bool packageThere = false;
    if (!inst.isEmpty())
        for (Family f : families())
            packageThere = packageThere ||
                           PackageFiles::kindBelow(inst, Layout::familyBackupDir(inst, f)) == Kind::Folder ||
                           PackageFiles::kindBelow(inst, Layout::familyReplDir(inst, f)) == Kind::Folder;
    if (state == Load::Missing && !packageThere)
        return; // nothing was ever recorded here, and there is nothing to learn from

    // What can be known today: the replacement libs of the package tree, with the version installed,
    // and those of the distribution beside the program, with its version; then the saved stock libs
    // that are no replacement lib's bytes.
    int learnt = 0;
    const auto installedLines = Cfg::readCfgFile(Layout::join(Layout::packageRoot(inst), engine_.CfgFileName(2)));
    const QString installed = installedLines ? Cfg::versionText(*installedLines).value_or(QString()) : QString();
    for (Family f : families())
        learnt += record_.learnReplacementFolder(hashes_, f, Layout::familyReplDir(inst, f), installed);
    for (const DistLib &lib : distributionLibs())
        learnt += record_.learnReplacementFile(hashes_, lib.family, lib.path, lib.version);
    for (Family f : families())
        learnt += record_.learnSavedStock(hashes_, f, Layout::familyBackupDir(inst, f));
    if (state == Load::Missing && learnt == 0)
        return;
    // A look that changes nothing (status, verify, a plan) sees the record the next command would
    // rebuild, and leaves the file and the log alone.
    if (!persist)
        return;

    const QString why = state == Load::Missing   ? QStringLiteral("was missing")
                        : state == Load::Damaged ? QStringLiteral("was damaged")
                                                 : QStringLiteral("could not be read");
    engine_.typeLine(QStringLiteral("The package's record ") + QDir::toNativeSeparators(path) + QStringLiteral(" ") +
                     why + QStringLiteral(": rebuilt from the files of the package and the distribution."));
    saveRecord();
}

QList<LibFiles::DistLib> LibFiles::distributionLibs() const
{
    QList<DistLib> out;
    for (Family f : families()) {
        const auto lines = Cfg::readCfgFile(Layout::join(engine_.SciezkaExe, engine_.cfgFileName(f)));
        if (!lines)
            continue;
        const QString version = Cfg::versionText(*lines).value_or(QString());
        for (const QString &entry : Cfg::replacementEntries(*lines)) {
            const QString name = Cfg::entryFileName(entry);
            const auto folder = Cfg::entrySourceFolder(engine_.SciezkaExe, entry);
            if (folder && Cfg::isPlainFileName(name))
                out.append({f, Layout::join(*folder, name), version});
        }
    }
    return out;
}

Record::LibRecord &LibFiles::record()
{
    if (recordTree_.isEmpty() || recordTree_ != engine_.InstDir)
        readRecord(false, false);
    return record_;
}

void LibFiles::lookAtRecord()
{
    if (recordTree_.isEmpty() || recordTree_ != engine_.InstDir || !rebuilt_)
        readRecord(true, false);
}

void LibFiles::beginCommand()
{
    readRecord(true, true);
    unsaved_.clear();
    // The tree is held: no temporary file of ours in it belongs to a write that is still going on.
    // Each folder is reached without a link, as everything the package deletes.
    PackageFiles::removeTempFiles(engine_.InstDir);
}

bool LibFiles::saveRecord()
{
    if (dry_)
        return true;
    const QString path = Layout::recordFile(engine_.InstDir);
    if (record_.save(path))
        return true;
    engine_.typeLine(QStringLiteral("  Could not write ") + QDir::toNativeSeparators(path) + QStringLiteral(" !"));
    engine_.logWriteReason();
    return false;
}

bool LibFiles::recordReplacements(Family f, const QStringList &paths, const QString &version)
{
    if (dry_)
        return true;
    record();
    int added = 0;
    for (const QString &path : paths) {
        // A file whose size and time the record knows for a replacement lib of its name is not read:
        // the copy hashes what it copies, and records bytes it finds unrecorded before they enter.
        const auto stamp = hashes_.stamp(path);
        if (!stamp)
            continue;
        const FileOps::FileFacts facts = Record::HashCache::factsOf(*stamp);
        if (!FileOps::wholeSecond(facts.mtime) &&
            record_.vouchesReplacement(f, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), stamp->size,
                                       facts.mtime.toMSecsSinceEpoch()))
            continue;
        added += record_.learnReplacementFile(hashes_, f, path, version);
    }
    return (added == 0 && !record_.dirty()) || saveRecord();
}

QStringList LibFiles::knownNames(Family f)
{
    // A command asks for them several times: they change only with the list or the record's names.
    KnownNames &known = knownNames_[f];
    const QStringList &list = engine_.list(f);
    const Record::LibRecord &rec = record();
    if (known.made && known.list.isSharedWith(list) && !list.isEmpty() &&
        known.recordNames == rec.stockNamesGeneration())
        return known.names;
    QStringList names = Cfg::stockEntries(list);
    names << Layout::kAdditionalStringLib;
    for (const Record::StockLib &s : rec.stockLibs())
        if (s.family == f)
            names << s.name;
    names.removeDuplicates();
    known = KnownNames{list, rec.stockNamesGeneration(), names, true};
    return names;
}

QStringList LibFiles::replacementLibsStanding(Family f)
{
    const Record::HashCache::Look look(hashes_);
    const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
    const QStringList names = knownNames(f);
    const Record::OwnRule r = rule();
    QStringList out;
    QSet<QString> named;
    for (const QString &name : std::as_const(names)) {
        if (!Cfg::isPlainFileName(name))
            continue;
        if (const auto lib = r.replacementStanding(Layout::join(libDir, name), f, name);
            lib && !named.contains(lib->name)) {
            named.insert(lib->name);
            out << lib->name;
        }
    }
    return out;
}

bool LibFiles::stockListed(Family f, const QString &name)
{
    // The family's list changes only when the configuration files are read again: the set of its stock
    // entries is made once per list, not once per file asked about.
    StockSet &set = stockSets_[f];
    const QStringList &list = engine_.list(f);
    if (!set.list.isSharedWith(list)) {
        set.list = list;
        const QStringList entries = Cfg::stockEntries(list);
        set.names = QSet<QString>(entries.begin(), entries.end());
    }
    return set.names.contains(name);
}

LibFiles::Overwrite LibFiles::overwriteVerdict(Family f, const QString &name)
{
    const QString target = Layout::join(libDir(f), name);
    const QString saved = Layout::join(backupDir(f), name);
    if (!Cfg::isPlainFileName(name) || !hashes_.stamp(target))
        return Overwrite::Go;
    const Record::OwnRule r = rule();
    // A whole saved copy, or a file whose bytes the saved one holds: nothing can be lost.
    if (r.wholeSavedCopy(saved, f, name) || hashes_.sameBytes(target, saved))
        return Overwrite::Go;
    if (r.compilersOwn(target, f, name))
        return Overwrite::SaveFirst;
    // A replacement lib where the compiler never had a file of that name (the additional string library
    // of a stock set that lacks it): nothing of the compiler's can be lost.
    if (!record().stock(f, name) && !stockListed(f, name))
        return Overwrite::Go;
    return Overwrite::Refuse;
}

bool LibFiles::saveFirst(Family f, const QString &name)
{
    const QString libDir = Layout::familyLibDir(engine_.InstDir, f);
    const QString backupDir = Layout::familyBackupDir(engine_.InstDir, f);
    const QString saved = Layout::join(backupDir, name);
    if (dry_) {
        // The backup would hold the file as it is now; nothing is recorded.
        return fileCopy(libDir, backupDir, name, name, QStringLiteral("mE lib "));
    }
    engine_.typeLine(QStringLiteral("  mE lib ") + name +
                     (FileOps::exists(saved) ? QStringLiteral(" differs from its record: saving it first")
                                             : QStringLiteral(" has no saved copy: saving it first")));
    QByteArray sha;
    if (!fileCopy(libDir, backupDir, name, name, QStringLiteral("mE lib "), &sha))
        return false;
    if (const auto facts = FileOps::fileFacts(saved))
        record_.setStock(Record::StockLib{f, name, facts->size, facts->mtime.toUTC(), sha});
    return saveRecord();
}

QString LibFiles::refusedOverwriteLine(Family f, const QString &name)
{
    return QStringLiteral("  ") + familyFolderText(f) + QLatin1Char('\\') + name +
           QStringLiteral(" and its group left as they are: the compiler's own file has no saved copy");
}

QString LibFiles::saveAsOwnQuestion(Family f, const QString &name, const Record::ReplacementLib &lib)
{
    return familyFolderText(f) + QLatin1Char('\\') + name + QStringLiteral(" holds the bytes of the replacement lib ") +
           lib.name + QStringLiteral(" (package version ") + lib.version +
           QStringLiteral("), and no mE lib of that name is saved.\r"
                          "Save it as the compiler's own mE lib?\r"
                          "(Yes only if the compiler itself installed this file.)");
}
