#include "engine/model/Layout.h"
#include "engine/model/ProgramState.h"
#include "platform/FileOps.h"

#include <QHash>

namespace Layout {

namespace {
// A path of the compiler tree as the compiler, running under Wine, finds it: a folder or file that
// exists in another letter case ("packages", "uses/p18") is that one, so that nothing is made twice
// beside it. An empty instDir gives the plain concatenation (no tree to look in).
//
// The commands ask for the same few folders once per library: a path found is remembered and, while
// it is still there and no path in the exact letter case has appeared beside it, answered after one
// look at it (one or two stats rather than a look at every part of the path).
QString inTree(const QString &instDir, const QString &rel)
{
    if (instDir.isEmpty())
        return instDir + QLatin1Char('/') + rel;
    thread_local QHash<QString, QString> found;
    const QString exact = instDir + QLatin1Char('/') + rel;
    if (const auto it = found.constFind(exact); it != found.constEnd()) {
        if (*it == exact ? FileOps::exists(exact) : FileOps::exists(*it) && !FileOps::exists(exact))
            return *it;
        found.erase(it);
    }
    QString path = FileOps::followCase(instDir, rel.split(QLatin1Char('/')));
    if (FileOps::exists(path)) {
        if (found.size() > 256)
            found.clear();
        found.insert(exact, path);
    }
    return path;
}
QString inTree(const QString &instDir, const char *relative) { return inTree(instDir, QString::fromLatin1(relative)); }
} // namespace

QString join(const QString &root, const QString &name) { return root + QLatin1Char('/') + name; }

QString usesDir(const QString &instDir) { return inTree(instDir, "Uses"); }
QString p18Dir(const QString &instDir) { return familyLibDir(instDir, Family::P18); }
QString p16Dir(const QString &instDir) { return familyLibDir(instDir, Family::P16enh); }
QString packagesDir(const QString &instDir) { return inTree(instDir, "Packages"); }
QString packagesIni(const QString &instDir) { return inTree(instDir, "Packages/packages.ini"); }
QString updateVersionIni(const QString &instDir) { return inTree(instDir, "UpdateVersion.ini"); }

QString packageRoot(const QString &instDir) { return inTree(instDir, "Packages/Morvane"); }
QString packageExamples(const QString &instDir) { return inTree(instDir, "Packages/Morvane/examples"); }
QString packageHelp(const QString &instDir) { return inTree(instDir, "Packages/Morvane/help"); }
QString packageUses(const QString &instDir) { return inTree(instDir, "Packages/Morvane/Uses"); }
QString backupP18(const QString &instDir) { return familyBackupDir(instDir, Family::P18); }
QString replP18(const QString &instDir) { return familyReplDir(instDir, Family::P18); }
QString packageEnh(const QString &instDir) { return inTree(instDir, "Packages/Morvane/Uses/Enh"); }
QString backupP16(const QString &instDir) { return familyBackupDir(instDir, Family::P16enh); }
QString replP16(const QString &instDir) { return familyReplDir(instDir, Family::P16enh); }
QString recordFile(const QString &instDir) { return join(packageRoot(instDir), kRecordFile); }
QString createdNote(const QString &instDir) { return join(packageRoot(instDir), QStringLiteral("Tarvix-created.txt")); }
QString shortcutNote(const QString &instDir)
{
    return join(packageRoot(instDir), QStringLiteral("Tarvix-shortcut.txt"));
}
QString removalMark(const QString &instDir)
{
    return join(packageRoot(instDir), QStringLiteral("Tarvix-removing.txt"));
}

QString removedPackagesDir(const QString &instDir) { return inTree(instDir, ".tarvix-removed-Packages"); }

QString storeDir(const QString &instDir) { return join(packageUses(instDir), QStringLiteral("Store")); }
QString keptDir(const QString &instDir) { return inTree(instDir, "Packages/Morvane-kept"); }
QStringList packageFolders(const QString &instDir)
{
    QStringList folders{packagesDir(instDir), packageRoot(instDir), packageExamples(instDir), packageHelp(instDir),
                        packageUses(instDir)};
    // Each family's backup and replacement folders, each folder after the one it lies in ("Enh" before
    // "Enh/mELibs").
    for (Family f : families())
        for (const QString &rel : {familyRow(f).backupFolder, familyRow(f).replFolder}) {
            const QStringList parts = rel.split(QLatin1Char('/'));
            for (qsizetype i = 1; i <= parts.size(); ++i) {
                const QString folder =
                    inTree(instDir, QStringLiteral("Packages/Morvane/Uses/") + parts.mid(0, i).join(QLatin1Char('/')));
                if (!folders.contains(folder))
                    folders << folder;
            }
        }
    return folders;
}

QString familyLibDir(const QString &instDir, Family f) { return inTree(instDir, familyRow(f).libFolder); }
QString familyBackupDir(const QString &instDir, Family f)
{
    return inTree(instDir, QStringLiteral("Packages/Morvane/Uses/") + familyRow(f).backupFolder);
}
QString familyReplDir(const QString &instDir, Family f)
{
    return inTree(instDir, QStringLiteral("Packages/Morvane/Uses/") + familyRow(f).replFolder);
}

QString sourceExt(uint8_t compiler) { return compilerRow(compiler).sourceExt; }
QString compilerMarker(uint8_t compiler) { return QStringLiteral("__Lib_Delays") + sourceExt(compiler); }
QString compilerMarkerPath(const QString &instDir, uint8_t compiler)
{
    return join(p18Dir(instDir), compilerMarker(compiler));
}
QString docSuffix(uint8_t compiler) { return compilerRow(compiler).docSuffix; }
QString examplesLangFolder(uint8_t compiler) { return compilerRow(compiler).examplesFolder; }
QString examplesDir(const QString &cfgDir, uint8_t compiler)
{
    return cfgDir + QStringLiteral("/Examples/") + examplesLangFolder(compiler);
}
QString helpSourceDir(const QString &cfgDir) { return cfgDir + QStringLiteral("/Help"); }
QString installedProgram(const QString &instDir) { return join(packageRoot(instDir), kProgramFile); }
QString installedIcon(const QString &instDir) { return join(packageRoot(instDir), kIconFile); }

} // namespace Layout
