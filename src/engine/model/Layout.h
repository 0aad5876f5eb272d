#pragma once
// Every folder and file name the program forms: the compiler tree, the package tree below it and the
// program folder. Paths are formed by concatenation of a root and a literal; nothing is normalised.
// Below the compiler tree a folder or file that exists under its name in another letter case is taken
// as Wine finds it (the compiler's "packages" is its Packages folder); a name that exists in no case
// keeps the letter case written here. The program's own paths use '/'.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "engine/model/Family.h"

namespace Layout {

// File names.
inline const QString kPackageName = QStringLiteral("Morvane");
inline const QString kMarkerFile = QStringLiteral("Active_Libs.pld");
inline const QString kSettingsFile = QStringLiteral("Tarvix.ini");
inline const QString kHelpFile = QStringLiteral("MorvaneHelp.rtf");
inline const QString kButtonLib = QStringLiteral("__Lib_Button.mcl");
inline const QString kAdditionalStringLib = QStringLiteral("pic_additional_string_library.mcl");
inline const QString kUpdateVersionFile = QStringLiteral("UpdateVersion.ini");
inline const QString kMarkerOriginal = QStringLiteral("__Libs_Original");
inline const QString kMarkerReplaced = QStringLiteral("__Libs_Replaced");
// The package's record of what it put where (engine/Record.h), at the package root.
inline const QString kRecordFile = QStringLiteral("Tarvix-record.txt");
// The picture the desktop shortcut shows, written beside the installed program (not on Windows, where
// the shortcut takes the program's own icon).
inline const QString kIconFile = QStringLiteral("Tarvix.png");
// The desktop shortcut's name and description.
inline const QString kShortcutName = QStringLiteral("Tarvix");
// The class of the window (the application's name, X11's WM_CLASS), which a desktop entry names as its
// StartupWMClass so that the desktop shows the running window under the entry's icon.
inline const QString kWindowClass = QStringLiteral("Tarvix");
// The comment of the Linux desktop shortcut (the installed desktop entry says the same).
inline const QString kShortcutComment =
    QStringLiteral("Install and switch replacement libraries for mikroPascal and mikroBasic PRO for PIC");
#ifdef Q_OS_WIN
inline const QString kProgramFile = QStringLiteral("Tarvix.exe");
#else
inline const QString kProgramFile = QStringLiteral("Tarvix");
#endif

// root + "/" + name, the one way a file name is put below a folder.
QString join(const QString &root, const QString &name);

// Compiler tree.
QString usesDir(const QString &instDir);          // InstDir/Uses
QString p18Dir(const QString &instDir);           // InstDir/Uses/P18
QString p16Dir(const QString &instDir);           // InstDir/Uses/P16_Enh
QString packagesDir(const QString &instDir);      // InstDir/Packages
QString packagesIni(const QString &instDir);      // InstDir/Packages/packages.ini
QString updateVersionIni(const QString &instDir); // InstDir/UpdateVersion.ini

// Package tree.
QString packageRoot(const QString &instDir);     // InstDir/Packages/Morvane
QString packageExamples(const QString &instDir); // .../Morvane/examples
QString packageHelp(const QString &instDir);     // .../Morvane/help
QString packageUses(const QString &instDir);     // .../Morvane/Uses
QString backupP18(const QString &instDir);       // .../Morvane/Uses/mELibs
QString replP18(const QString &instDir);         // .../Morvane/Uses/Morvane
QString packageEnh(const QString &instDir);      // .../Morvane/Uses/Enh
QString backupP16(const QString &instDir);       // .../Morvane/Uses/Enh/mELibs
QString replP16(const QString &instDir);         // .../Morvane/Uses/Enh/Morvane
QString recordFile(const QString &instDir);      // .../Morvane/Tarvix-record.txt
// What the set-up created outside the package folder (the Packages folder, the package list), one path
// below the compiler folder a line, so that a removal takes away exactly that.
QString createdNote(const QString &instDir); // .../Morvane/Tarvix-created.txt
// The desktop shortcuts the set-up made for this tree, one absolute path a line, for a removal to take
// away those (and only those) that still are the ones it made.
QString shortcutNote(const QString &instDir); // .../Morvane/Tarvix-shortcut.txt
// Present while a removal runs past the check of the stock libs: a removal started again goes on from
// there.
QString removalMark(const QString &instDir); // .../Morvane/Tarvix-removing.txt
// A Packages folder the set-up created, renamed aside by a removal that takes it away with the package
// folder in it: until it is gone, a removal started again finds it here and finishes.
QString removedPackagesDir(const QString &instDir); // InstDir/.tarvix-removed-Packages
// The package's store: every version of a library file that Tarvix overwrote or deleted in a family
// library folder or a stock backup folder, one file a version named by the SHA-256 of its bytes in
// lower-case hex. Made when the first version is kept.
QString storeDir(const QString &instDir); // .../Morvane/Uses/Store
// Where a removal leaves the versions of libraries that somebody else changed in the family folders (a
// hand edit, a compiler update Tarvix was not told about): they are the user's, not the package's.
QString keptDir(const QString &instDir); // InstDir/Packages/Morvane-kept
// The folders of the package tree in the order they are created (ten for the program's two families).
QStringList packageFolders(const QString &instDir);

// Per family, as the family's row names the folders.
QString familyLibDir(const QString &instDir, Family f); // Uses/P18 or Uses/P16_Enh
QString familyBackupDir(const QString &instDir, Family f);
QString familyReplDir(const QString &instDir, Family f);

// Per language (Compiler: 0 mikroPascal, 1 mikroBasic, 2 mikroC; any other value as 0).
QString sourceExt(uint8_t compiler);                                  // ".mpas" ".mbas" ".c"
QString compilerMarker(uint8_t compiler);                             // "__Lib_Delays.mpas" ...
QString compilerMarkerPath(const QString &instDir, uint8_t compiler); // InstDir/Uses/P18/__Lib_Delays.mpas
QString docSuffix(uint8_t compiler);                                  // "" "_mB" "_mC"
QString examplesLangFolder(uint8_t compiler);                         // "mP" "mB" "mC"
QString examplesDir(const QString &cfgDir, uint8_t compiler);         // CfgDir/Examples/mP ...
QString helpSourceDir(const QString &cfgDir);                         // CfgDir/Help

// The desktop shortcut's target (its start-in folder is packageRoot) and its picture.
QString installedProgram(const QString &instDir);
QString installedIcon(const QString &instDir);

} // namespace Layout
