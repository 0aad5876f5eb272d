/*
 * Compares the names and paths that Layout hands out with literal strings. The tests cover names
 * that depend on the compiler number, paths built from a compiler tree or program folder, the
 * fixed file names, and the order in which the package folders are listed. The roots are invented
 * and no test creates a file, so the checks are on text alone. The tests share no state and can
 * run in any order.
 */
#include "engine/model/Layout.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// Each row gives a compiler number and the names expected for it. Values 3 and 255 pin the
// fallback: a number outside 0 to 2 has to give the same names as 0.
TEST(Layout, PerLanguageNames)
{
    const struct {
        uint8_t compiler;
        const char *ext, *marker, *docSuffix, *examples;
    } cases[] = {
        {0, ".mpas", "__Lib_Delays.mpas", "", "mP"},
        {1, ".mbas", "__Lib_Delays.mbas", "_mB", "mB"},
        {2, ".c", "__Lib_Delays.c", "_mC", "mC"},
        // Every other value is taken as mikroPascal.
        {3, ".mpas", "__Lib_Delays.mpas", "", "mP"},
        {255, ".mpas", "__Lib_Delays.mpas", "", "mP"},
    };
    for (const auto &c : cases) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character, and
        // 0 as a NUL.
        SCOPED_TRACE(int(c.compiler));
        EXPECT_EQ(Layout::sourceExt(c.compiler).toStdString(), c.ext);
        EXPECT_EQ(Layout::compilerMarker(c.compiler).toStdString(), c.marker);
        // The root says mP in every row, so the marker has to follow the number and not the
        // folder's name: compiler 1 gives /c/mP/Uses/P18/__Lib_Delays.mbas.
        EXPECT_EQ(Layout::compilerMarkerPath(QStringLiteral("/c/mP"), c.compiler).toStdString(),
                  std::string("/c/mP/Uses/P18/") + c.marker);
        EXPECT_EQ(Layout::docSuffix(c.compiler).toStdString(), c.docSuffix);
        EXPECT_EQ(Layout::examplesLangFolder(c.compiler).toStdString(), c.examples);
        EXPECT_EQ(Layout::examplesDir(QStringLiteral("/prog"), c.compiler).toStdString(),
                  std::string("/prog/Examples/") + c.examples);
    }
}

// Every path is the root followed by a literal: no normalising, no change of letter case, blanks and
// dots in the root kept as they are.
TEST(Layout, PathsArePlainConcatenations)
{
    // This root shows up any tidying: a call such as QDir::cleanPath would drop the "./" and the
    // comparison would fail.
    const QString root = QStringLiteral("/home/u/.wine/drive_c/Mikro Elektronika/./MikroPascal PRO");
    // The paths are computed while the table is built, all from the same root. The rows for
    // Family::P18 and Family::P16enh repeat suffixes from above, so that the functions taking a
    // family have to agree with the ones named after a folder.
    const struct {
        QString path;
        const char *suffix;
    } cases[] = {
        {Layout::usesDir(root), "/Uses"},
        {Layout::p18Dir(root), "/Uses/P18"},
        {Layout::p16Dir(root), "/Uses/P16_Enh"},
        {Layout::packagesDir(root), "/Packages"},
        {Layout::packagesIni(root), "/Packages/packages.ini"},
        {Layout::updateVersionIni(root), "/UpdateVersion.ini"},
        {Layout::packageRoot(root), "/Packages/Morvane"},
        {Layout::packageExamples(root), "/Packages/Morvane/examples"},
        {Layout::packageHelp(root), "/Packages/Morvane/help"},
        {Layout::packageUses(root), "/Packages/Morvane/Uses"},
        {Layout::backupP18(root), "/Packages/Morvane/Uses/mELibs"},
        {Layout::replP18(root), "/Packages/Morvane/Uses/Morvane"},
        {Layout::packageEnh(root), "/Packages/Morvane/Uses/Enh"},
        {Layout::backupP16(root), "/Packages/Morvane/Uses/Enh/mELibs"},
        {Layout::replP16(root), "/Packages/Morvane/Uses/Enh/Morvane"},
        {Layout::familyLibDir(root, Family::P18), "/Uses/P18"},
        {Layout::familyLibDir(root, Family::P16enh), "/Uses/P16_Enh"},
        {Layout::familyBackupDir(root, Family::P18), "/Packages/Morvane/Uses/mELibs"},
        {Layout::familyBackupDir(root, Family::P16enh), "/Packages/Morvane/Uses/Enh/mELibs"},
        {Layout::familyReplDir(root, Family::P18), "/Packages/Morvane/Uses/Morvane"},
        {Layout::familyReplDir(root, Family::P16enh), "/Packages/Morvane/Uses/Enh/Morvane"},
        {Layout::installedProgram(root), "/Packages/Morvane/Tarvix"},
        {Layout::installedIcon(root), "/Packages/Morvane/Tarvix.png"},
        {Layout::join(root, Layout::kMarkerFile), "/Active_Libs.pld"},
        {Layout::helpSourceDir(root), "/Help"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.path.toStdString(), (root + QString::fromLatin1(c.suffix)).toStdString());
}

// The comparison is exact in letter case, because on a case-sensitive file system a name in other
// case is another file.
TEST(Layout, FixedFileNames)
{
    EXPECT_EQ(Layout::kMarkerFile, QStringLiteral("Active_Libs.pld"));
    EXPECT_EQ(Layout::kSettingsFile, QStringLiteral("Tarvix.ini"));
    EXPECT_EQ(Layout::kHelpFile, QStringLiteral("MorvaneHelp.rtf"));
    EXPECT_EQ(Layout::kButtonLib, QStringLiteral("__Lib_Button.mcl"));
    EXPECT_EQ(Layout::kAdditionalStringLib, QStringLiteral("pic_additional_string_library.mcl"));
    EXPECT_EQ(Layout::kMarkerOriginal, QStringLiteral("__Libs_Original"));
    EXPECT_EQ(Layout::kMarkerReplaced, QStringLiteral("__Libs_Replaced"));
}

// The ten package folders come in the order set-up creates them, each one level below the compiler
// tree or below a folder created before it, so that creating them one level each always works.
TEST(Layout, PackageFoldersInCreationOrderOneLevelEach)
{
    const QString root = QStringLiteral("/opt/MP");
    const QStringList folders = Layout::packageFolders(root);
    const QStringList expected = {
        QStringLiteral("/opt/MP/Packages"),
        QStringLiteral("/opt/MP/Packages/Morvane"),
        QStringLiteral("/opt/MP/Packages/Morvane/examples"),
        QStringLiteral("/opt/MP/Packages/Morvane/help"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses/mELibs"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses/Morvane"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses/Enh"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses/Enh/mELibs"),
        QStringLiteral("/opt/MP/Packages/Morvane/Uses/Enh/Morvane"),
    };
    // Equality of the lists fixes the number of folders and their order; the loop below then
    // checks the property that this order has to keep.
    EXPECT_EQ(folders, expected);
    // Starts with the compiler tree alone, which set-up expects to be there, and grows by one
    // folder at each step.
    QStringList made = {root};
    for (const QString &f : folders) {
        // QFileInfo::path() works on the text, so the folders need not exist. For the ninth entry,
        // .../Uses/Enh/mELibs, the parent is .../Uses/Enh, which was added as the eighth; with the
        // two swapped this would fail.
        EXPECT_TRUE(made.contains(QFileInfo(f).path())) << f.toStdString();
        made << f;
    }
}
