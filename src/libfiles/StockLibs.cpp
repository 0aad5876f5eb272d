// The stock libs ("mE libs"): their backup into the package tree, their restore into the compiler's
// library folders, and the check whether the compiler's copies have changed since the backup.
#include "libfiles/LibFiles.h"
#include "core/Shell.h"
#include "core/Layout.h"
#include "libfiles/StockLibs.h"
#include "core/CfgFile.h"
#include "platform/FileOps.h"

#include <QFile>
#include <QPushButton>

namespace StockLibs {

std::optional<QString> compiledCounterpart(const QString &entry, const QString &sourceExt)
{
    if (sourceExt.isEmpty() || !entry.contains(sourceExt))
        return std::nullopt;
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    const QString name = entry.left(dot + 1) + QStringLiteral("mcl");
    // An entry that is itself the compiled file ("x.c.mcl" for mikroC) has no other counterpart:
    // deleting it would throw away the file just copied.
    if (name == entry || !Cfg::isPlainFileName(name))
        return std::nullopt;
    return name;
}

void ReplacementIndex::load() const
{
    if (loaded_)
        return;
    loaded_ = true;
    for (const QString &folder : folders_)
        for (const QString &name : FileOps::listEntries(folder, QStringLiteral("*"), true))
            if (name != Layout::kMarkerFile)
                known(Layout::join(folder, name));
    for (const QString &path : files_)
        known(path);
}

void ReplacementIndex::known(const QString &path) const
{
    const auto facts = FileOps::fileFacts(path);
    if (!facts)
        return;
    auto range = bySize_.equal_range(facts->size);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.path == path)
            return;
    bySize_.emplace(facts->size, Known{path, std::nullopt});
}

std::optional<QString> ReplacementIndex::match(const QString &path) const
{
    load();
    const auto facts = FileOps::fileFacts(path);
    if (!facts)
        return std::nullopt;
    auto range = bySize_.equal_range(facts->size);
    if (range.first == range.second)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    for (auto it = range.first; it != range.second; ++it) {
        const Known &k = it->second;
        if (!k.bytes) {
            QFile known(k.path);
            k.bytes = known.open(QIODevice::ReadOnly) ? known.readAll() : QByteArray();
        }
        if (k.bytes->size() == bytes.size() && *k.bytes == bytes)
            return k.path;
    }
    return std::nullopt;
}

BackupVerdict backupVerdict(const QString &libFile, const QString &savedFile, const ReplacementIndex &replacements)
{
    if (!replacements.match(libFile))
        return BackupVerdict::Copy;
    // A saved file that is itself a replacement lib is no stock lib to keep.
    if (FileOps::fileExists(savedFile) && !replacements.match(savedFile))
        return BackupVerdict::KeepSaved;
    return BackupVerdict::Refuse;
}

QString refusedLine(const QString &label, const QString &name, BackupVerdict verdict)
{
    if (verdict == BackupVerdict::KeepSaved)
        return QStringLiteral("  ") + label + name + QStringLiteral(" is a replacement lib, the saved one is kept");
    return QStringLiteral("  ") + label + name + QStringLiteral(" is a replacement lib, not saved!");
}

} // namespace StockLibs

const QString LibFiles::kChangedQuestion = QStringLiteral(
    "At least some of mE libs seem to have changed.\r"
    "They should be saved if new compiler version have been installed.\r"
    "Do you agree? (If not, current mE libs will be overwritten.)");
const QString LibFiles::kChangedCanceledStatus = QStringLiteral(
    "If you modified pertinent mE libs (for example Delays) or installed new compiler version then let the "
    "program save new libs. To do that or to overwrite changed libs click on \"mE Libs\" button");

StockLibs::ReplacementIndex LibFiles::replacementIndex() const
{
    StockLibs::ReplacementIndex index;
    // What the package tree holds: the version installed (or half installed).
    index.addFolder(Layout::replP18(shell_.InstDir));
    index.addFolder(Layout::replP16(shell_.InstDir));
    // What the distribution beside the program holds: the version being installed.
    for (int kind : {2, 1}) {
        const std::optional<QStringList> lines = Cfg::readCfgFile(Layout::join(shell_.SciezkaExe, shell_.CfgFileName(kind)));
        if (!lines)
            continue;
        for (const QString &entry : Cfg::replacementEntries(*lines)) {
            const QString name = Cfg::entryFileName(entry);
            const std::optional<QString> folder = Cfg::entrySourceFolder(shell_.SciezkaExe, entry);
            if (folder && Cfg::isPlainFileName(name))
                index.addFile(Layout::join(*folder, name));
        }
    }
    return index;
}

namespace {

// Saves one stock lib of a family library folder into the stock backup folder under the backup rule.
// Answers whether the backup holds a stock lib of that name afterwards.
bool backUpOne(LibFiles &form, const QString &libDir, const QString &backupDir, const QString &entry,
               const QString &label, const StockLibs::ReplacementIndex &replacements)
{
    if (Cfg::isPlainFileName(entry)) {
        const auto verdict = StockLibs::backupVerdict(Layout::join(libDir, entry), Layout::join(backupDir, entry),
                                                      replacements);
        if (verdict != StockLibs::BackupVerdict::Copy) {
            form.shell().typeLine(StockLibs::refusedLine(label, entry, verdict));
            return verdict == StockLibs::BackupVerdict::KeepSaved;
        }
        // The same stock lib with another time (a copy of the tree that lost the times): the saved one
        // keeps its time, which the restore gives back.
        const QString lib = Layout::join(libDir, entry), saved = Layout::join(backupDir, entry);
        const auto a = FileOps::fileLastWriteTime(lib), b = FileOps::fileLastWriteTime(saved);
        if (a && b && !FileOps::sameMillisecond(*a, *b) && FileOps::sameBytes(lib, saved)) {
            form.shell().typeLine(QStringLiteral("  ") + label + entry + QStringLiteral(" is unchanged, the saved one is kept"));
            return true;
        }
    }
    return form.fileCopy(libDir, backupDir, entry, entry, label);
}

} // namespace

bool LibFiles::mELibscopy(bool restore, QObject *Sender)
{
    bool result = true;
    const bool both = !restore || (Sender && Sender == bothSelector);
    const std::optional<Family> alone = familyOfSelector ? familyOfSelector(Sender) : std::nullopt;
    const QString ext = Layout::sourceExt(shell_.Compiler);
    const QString label = QStringLiteral("mE lib ");
    std::optional<StockLibs::ReplacementIndex> replacements;
    if (!restore)
        replacements = replacementIndex();

    for (Family f : {Family::P18, Family::P16enh}) {
        if (!both && alone != f)
            continue;
        const Shell::FamilyInfo fam = shell_.familyInfo(f);
        const QString libDir = Layout::familyLibDir(shell_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(shell_.InstDir, f);

        shell_.typeLine(fam.heading);
        for (const QString &entry : Cfg::stockEntries(*fam.list)) {
            const bool ok = restore ? fileCopy(backupDir, libDir, entry, entry, label)
                                    : backUpOne(*this, libDir, backupDir, entry, label, *replacements);
            if (!ok)
                result = false;
            // The compiler rebuilds the compiled counterpart of a library source from the source.
            if (const auto compiled = StockLibs::compiledCounterpart(entry, ext))
                FileOps::removeFile(Layout::join(libDir, *compiled));
        }

        // The additional string library, which the stock set may lack, in both families: the package
        // lists it for P16enh too, and one left behind by a restore would still count as a replacement
        // lib in force, so the family would never be seen on its stock libs again.
        const QString &extra = Layout::kAdditionalStringLib;
        const QString fileLabel = QStringLiteral("file ");
        if (restore) {
            if (FileOps::fileExists(Layout::join(backupDir, extra)))
                fileCopy(backupDir, libDir, extra, extra, fileLabel);
            else
                FileOps::removeFile(Layout::join(libDir, extra));
        } else if (FileOps::fileExists(Layout::join(libDir, extra))) {
            backUpOne(*this, libDir, backupDir, extra, fileLabel, *replacements);
        }
        if (f == Family::P18)
            FileOps::removeFile(Layout::join(Layout::packageUses(shell_.InstDir), Layout::kButtonLib));

        // The marker of the stock set goes into the library folder in both directions.
        fileCopy(backupDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());

        if (restore && result) {
            *fam.stockActive = true;
            (f == Family::P18 ? shell_.carriedOverP18 : shell_.carriedOverP16e).clear();
        }
    }
    return result;
}

QList<LibFiles::StockLibRef> LibFiles::changedStockLibs(const StockLibs::ReplacementIndex &replacements)
{
    QList<StockLibRef> changed;
    for (Family f : {Family::P18, Family::P16enh}) {
        const QString libDir = Layout::familyLibDir(shell_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(shell_.InstDir, f);
        for (const QString &entry : Cfg::stockEntries(*shell_.familyInfo(f).list)) {
            if (!Cfg::isPlainFileName(entry))
                continue;
            // Only a file present in both folders is compared; the times first (with the sizes, which
            // the same look gives: a copy that lost the times may have given many files one time), the
            // bytes only where the times differ or are whole seconds (a coarse file system).
            const QString lib = Layout::join(libDir, entry);
            const QString saved = Layout::join(backupDir, entry);
            const auto a = FileOps::fileFacts(lib);
            if (!a)
                continue;
            const auto b = FileOps::fileFacts(saved);
            if (!b)
                continue;
            const bool sameTime = FileOps::sameMillisecond(a->mtime, b->mtime) && a->size == b->size;
            if (sameTime && !FileOps::wholeSecond(a->mtime))
                continue;
            if (FileOps::sameBytes(lib, saved))
                continue;
            // A replacement lib under the stock name is no changed stock lib.
            if (replacements.match(lib))
                continue;
            changed.append({f, entry});
        }
    }
    return changed;
}

bool LibFiles::mELibsChanged(const QString &, QObject *)
{
    return !changedStockLibs(replacementIndex()).isEmpty();
}

bool LibFiles::saveStockLibs(const QList<StockLibRef> &libs, const StockLibs::ReplacementIndex &replacements)
{
    bool result = true;
    const QString ext = Layout::sourceExt(shell_.Compiler);
    for (Family f : {Family::P18, Family::P16enh}) {
        bool headed = false;
        const QString libDir = Layout::familyLibDir(shell_.InstDir, f);
        const QString backupDir = Layout::familyBackupDir(shell_.InstDir, f);
        for (const StockLibRef &lib : libs) {
            if (lib.family != f)
                continue;
            if (!headed)
                shell_.typeLine(shell_.familyInfo(f).heading);
            headed = true;
            if (!backUpOne(*this, libDir, backupDir, lib.entry, QStringLiteral("mE lib "), replacements))
                result = false;
            if (const auto compiled = StockLibs::compiledCounterpart(lib.entry, ext))
                FileOps::removeFile(Layout::join(libDir, *compiled));
        }
    }
    return result;
}
