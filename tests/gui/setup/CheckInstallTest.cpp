// The installation check on real compiler trees: its result, flags, version, CfgDir and log lines.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "PackageFixture.h"

#include <QDir>

namespace {

// Bit flags, so a row can combine any set of folders with |. UsesOnly matters only in a row
// without P18, because making Uses/P18 makes its parent Uses as well.
enum Parts : unsigned {
    P18 = 1,    // Uses/P18 of the compiler tree
    Root = 2,   // Packages/Morvane
    Backup = 4, // .../Uses/mELibs
    Repl = 8,   // .../Uses/Morvane
    // Folders only. The package's main configuration file is set by a row's "installed" bytes, so
    // a row can have every folder and still not count as installed.
    Complete = P18 | Root | Backup | Repl,
    UsesOnly = 32, // Uses of the compiler tree, without P18
};

// Expected when the compiler tree is usable but the package is absent or incomplete. kCheckLine
// stands in its place when the package is installed and no newer version is offered.
const QString kInstallLine = QStringLiteral("To install replacement libs click on 'Replacement Libs'");
const QString kCheckLine = QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'");

} // namespace

// Each row builds a compiler tree from its folder bits and two optional main files, puts stale
// values into the engine state, runs CheckInstall once and compares the return value, flags,
// version, CfgDir and log.
TEST(CheckInstall, ResultFlagsAndLog)
{
    // A file that is there and cannot be read as a configuration file: a line no entry could be.
    const QByteArray huge = "ReplLibsVer=1.08" + QByteArray(2 * 1024 * 1024, '8') + "\r\n";
    // Empty bytes mean that the file is not written at all, so a row cannot describe a file that
    // exists with zero length.
    const QByteArray none; // marks "no file"
    // clang-format off
    const struct {
        const char *name;
        // 0 is mikroPascal, 1 mikroBasic and 2 mikroC. The number also decides the name of the
        // main file.
        uint8_t compiler;
        unsigned parts;
        QByteArray installed;   // the package tree's main file; empty: none
        QByteArray offered;     // the program folder's main file; empty: none
        // "result" is not the same as "installed": a tree with P18 and no package gives true with
        // installedFlag false. "upgrade" needs a higher version number in the offered file: 1.10
        // counts as 110 and beats 108, while 1.1 counts as 101 and does not.
        bool result, installedFlag, upgrade;
        // An empty string differs from "old": the package was found installed, but its file gave
        // no version, so the earlier value must be gone.
        const char *rlver;      // "old" when untouched
        // True in exactly the rows where installedFlag is true; otherwise CfgDir has to be the
        // program folder.
        bool cfgDirIsPackage;
        // "<inst>" stands for the installation path, which is known only once the row's form
        // exists.
        QStringList log;
    } cases[] = {
        {"no P18 folder: silent", 0, UsesOnly | Root | Backup | Repl, cfgBytes({}, "1.08"), cfgBytes({}, "1.11"), false,
         false, false, "old", false, {}},
        // The compiler uninstalled under the package: its library root is gone, and the log says so.
        {"the compiler's Uses folder gone under the package", 0, Root | Backup | Repl, cfgBytes({}, "1.08"),
         cfgBytes({}, "1.11"), false, false, false, "old", false,
         {QStringLiteral("<inst>/Uses path has not been found!")}},
        {"no Uses folder and no package: silent", 0, 0, none, cfgBytes({}, "1.11"), false, false, false, "old", false,
         {}},
        {"mikroC with a complete package", 2, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.11"), false, false, false,
         "old", false, {}},
        {"empty compiler tree", 0, P18, none, cfgBytes({}, "1.11"), true, false, false, "old", false, {kInstallLine}},
        {"package without Uses/Morvane", 0, P18 | Root | Backup, cfgBytes({}, "1.08"), cfgBytes({}, "1.11"), true,
         false, false, "old", false, {kInstallLine}},
        {"package without Uses/mELibs", 0, P18 | Root | Repl, cfgBytes({}, "1.08"), none, true, false, false, "old",
         false, {kInstallLine}},
        {"package without its main file", 0, Complete, none, cfgBytes({}, "1.11"), true, false, false, "old", false,
         {kInstallLine}},
        {"1.10 offered against 1.08", 0, Complete, cfgBytes({QStringLiteral("a.mcl")}, "1.08"),
         cfgBytes({QStringLiteral("a.mcl")}, "1.10"), true, true, true, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."),
          QStringLiteral("To upgrade libraries to version 1.10 click on 'Replacement Libs'")}},
        {"1.08 against 1.08", 0, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.08"), true, true, false, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"1.07 against 1.08", 0, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.07"), true, true, false, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"1.1 (101) against 1.08", 0, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.1"), true, true, false, "1.08",
         true, {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"offered text without version number", 0, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.11 "), true, true,
         false, "1.08", true, {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"no main file in the program folder", 0, Complete, cfgBytes({}, "1.08"), none, true, true, false, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"installed file without version line", 0, Complete, cfgBytes({QStringLiteral("a.mcl")}, nullptr),
         cfgBytes({}, "1.11"), true, true, false, "", true,
         {QStringLiteral("Replacement libs are installed."), kCheckLine}},
        {"installed version is not a number", 0, Complete, cfgBytes({}, "beta"), cfgBytes({}, "1.11"), true, true,
         false, "beta", true,
         {QStringLiteral("Replacement libs are installed - package version beta."), kCheckLine}},
        {"installed file that cannot be read", 0, Complete, huge, cfgBytes({}, "1.11"), true, true, false, "", true,
         {QStringLiteral("Replacement libs are installed."), kCheckLine}},
        {"offered file that cannot be read", 0, Complete, cfgBytes({}, "1.08"), huge, true, true, false, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."), kCheckLine}},
        {"mikroBasic names", 1, Complete, cfgBytes({}, "1.08"), cfgBytes({}, "1.11"), true, true, true, "1.08", true,
         {QStringLiteral("Replacement libs are installed - package version 1.08."),
          QStringLiteral("To upgrade libraries to version 1.11 click on 'Replacement Libs'")}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each row keeps folders, engine state and log lines of one row out of the
        // next.
        PackageForm f(c.compiler);
        const QString inst = f.inst;
        // The installation folder exists in every row, even with no parts, so a false result comes
        // from what is missing inside it.
        QDir().mkpath(inst);
        if (c.parts & P18)
            QDir().mkpath(Layout::p18Dir(inst));
        // Tells two failures apart: Uses present without P18 is silent, while Uses missing beneath
        // an existing package is logged.
        if (c.parts & UsesOnly)
            QDir().mkpath(Layout::usesDir(inst));
        if (c.parts & Root)
            QDir().mkpath(Layout::packageRoot(inst));
        if (c.parts & Backup)
            QDir().mkpath(Layout::backupP18(inst));
        if (c.parts & Repl)
            QDir().mkpath(Layout::replP18(inst));
        // Asked of the engine because the name depends on the compiler; the same name is used in
        // the package tree and the program folder. Kind 2 is the main file. The P16 file, kind 1,
        // is not written in any row, so an installed package is recognised without it.
        const QString mainName = f->engine().CfgFileName(2);
        if (!c.installed.isEmpty())
            TestTree::writeFile(Layout::join(Layout::packageRoot(inst), mainName), c.installed);
        if (!c.offered.isEmpty())
            TestTree::writeFile(Layout::join(f.prog, mainName), c.offered);
        // Stale values set before the call: "old" reveals whether the version was touched, and the
        // two true flags make a row that expects false prove that the check cleared them.
        EngineTesting::state(f->engine()).RLver = QStringLiteral("old");
        EngineTesting::state(f->engine()).PackageInstalled = true;
        EngineTesting::state(f->engine()).UpgradeAvailable = true;

        EXPECT_EQ(f->engine().CheckInstall(), c.result);
        EXPECT_EQ(f->engine().state().PackageInstalled, c.installedFlag);
        EXPECT_EQ(f->engine().state().UpgradeAvailable, c.upgrade);
        EXPECT_EQ(f->engine().state().RLver.toStdString(), c.rlver);
        EXPECT_EQ(f->engine().state().CfgDir, c.cfgDirIsPackage ? Layout::packageRoot(inst) : f.prog);
        // A copy, because the rows are const and the placeholder has to be replaced.
        QStringList log = c.log;
        log.replaceInStrings(QStringLiteral("<inst>"), inst);
        // The mikroC row leaves its log empty and gets both lines here, since the first ends in
        // the path. Even a complete package gives false for this compiler.
        if (c.compiler == 2)
            log = {QStringLiteral("---mC PRO for PIC installation path: ") + inst,
                   QStringLiteral("Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(")};
        EXPECT_EQ(stdLines(f->logLines()), stdLines(log));
        // The check never touches the configuration lists.
        EXPECT_TRUE(f->engine().list(Family::P18).isEmpty());
    }
}

// The installed copy of the program runs from the package tree: CfgDir and the program folder are the
// same, and no upgrade is offered against itself.
TEST(CheckInstall, InstalledCopyOffersNoUpgrade)
{
    PackageForm f;
    QDir().mkpath(Layout::p18Dir(f.inst));
    QDir().mkpath(Layout::backupP18(f.inst));
    QDir().mkpath(Layout::replP18(f.inst));
    // The file name is written out because the form uses the default compiler, mikroPascal.
    TestTree::writeFile(Layout::join(Layout::packageRoot(f.inst), QStringLiteral("Morvane_mP.cfg")),
                        cfgBytes({}, "1.11"));
    // With the program folder set to the package root, the installed and the offered main file are
    // one and the same, so 1.11 is compared with 1.11 and is not newer.
    EngineTesting::state(f->engine()).SciezkaExe = Layout::packageRoot(f.inst);
    EXPECT_TRUE(f->engine().CheckInstall());
    EXPECT_TRUE(f->engine().state().PackageInstalled);
    EXPECT_FALSE(f->engine().state().UpgradeAvailable);
    // SciezkaExe was set to the package root above, so equality also shows that CfgDir points at
    // the package.
    EXPECT_EQ(f->engine().state().CfgDir, f->engine().state().SciezkaExe);
}

// Without an installation path there is no compiler tree to look at, not even at the file-system root.
TEST(CheckInstall, EmptyInstallationPath)
{
    PackageForm f;
    // Cleared after the form is built, so that the check itself meets the empty path.
    EngineTesting::state(f->engine()).InstDir.clear();
    EXPECT_FALSE(f->engine().CheckInstall());
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    // Unlike a package whose Uses folder has gone, an empty path is refused without a message.
    EXPECT_TRUE(f->logLines().isEmpty());
}
