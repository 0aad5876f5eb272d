// The stock libs ("mE libs"): their backup into the package tree, their restore into the compiler's
// library folders, and the check whether the compiler's copies have changed since the backup.
#include "app/TMainForm.h"
#include "libfiles/StockLibs.h"
#include "package/CfgFile.h"
#include "platform/FileOps.h"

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

} // namespace StockLibs

bool TMainForm::mELibscopy(bool restore, QObject *Sender)
{
    bool result = true;
    const bool both = !restore || (Sender && Sender == mElibsButtAll);
    const std::optional<Family> alone = familyOfSelector(Sender);
    const QString ext = Layout::sourceExt(Compiler);
    const QString label = QStringLiteral("mE lib ");

    for (Family f : {Family::P18, Family::P16enh}) {
        if (!both && alone != f)
            continue;
        const FamilyInfo fam = familyInfo(f);
        const QString libDir = Layout::familyLibDir(InstDir, f);
        const QString backupDir = Layout::familyBackupDir(InstDir, f);
        const QString &from = restore ? backupDir : libDir;
        const QString &to = restore ? libDir : backupDir;

        typeLine(fam.heading);
        for (const QString &entry : Cfg::stockEntries(*fam.list)) {
            if (!fileCopy(from, to, entry, entry, label))
                result = false;
            // The compiler rebuilds the compiled counterpart of a library source from the source.
            if (const auto compiled = StockLibs::compiledCounterpart(entry, ext))
                FileOps::removeFile(Layout::join(libDir, *compiled));
        }

        // The additional string library, which the stock set may lack, in both families: the package
        // lists it for P16enh too, and one left behind by a restore would still count as a replacement
        // lib in force, so the family would never be seen on its stock libs again.
        const QString &extra = Layout::kAdditionalStringLib;
        if (restore) {
            if (FileOps::fileExists(Layout::join(backupDir, extra)))
                fileCopy(backupDir, libDir, extra, extra, QStringLiteral("file "));
            else
                FileOps::removeFile(Layout::join(libDir, extra));
        } else if (FileOps::fileExists(Layout::join(libDir, extra))) {
            fileCopy(libDir, backupDir, extra, extra, QStringLiteral("file "));
        }
        if (f == Family::P18)
            FileOps::removeFile(Layout::join(Layout::packageUses(InstDir), Layout::kButtonLib));

        // The marker of the stock set goes into the library folder in both directions.
        fileCopy(backupDir, libDir, Layout::kMarkerFile, Layout::kMarkerFile, QString());

        if (restore && result)
            *fam.stockActive = true;
    }
    return result;
}

bool TMainForm::mELibsChanged(const QString &, QObject *)
{
    for (Family f : {Family::P18, Family::P16enh}) {
        const QString libDir = Layout::familyLibDir(InstDir, f);
        const QString backupDir = Layout::familyBackupDir(InstDir, f);
        for (const QString &entry : Cfg::stockEntries(*familyInfo(f).list)) {
            if (!Cfg::isPlainFileName(entry))
                continue;
            // Only a file present in both folders is compared; one look at each.
            const auto a = FileOps::fileLastWriteTime(Layout::join(libDir, entry));
            if (!a)
                continue;
            const auto b = FileOps::fileLastWriteTime(Layout::join(backupDir, entry));
            if (!b)
                continue;
            if (!FileOps::sameMillisecond(*a, *b))
                return true;
        }
    }
    return false;
}
