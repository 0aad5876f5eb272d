// The installation check as start-up runs it: configuration files that exist but cannot be read do not
// keep the window from coming up with its commands.
#include "PackageFixture.h"
#include "support/Fixtures.h"

#include <QDir>

namespace {

// Starts like a valid version entry but runs on for 2 * 1024 * 1024 = 2,097,152 more digits before
// its only line break, so the file exists and still yields no version.
QByteArray hugeCfg()
{
    // There, and no configuration file: a line no entry could be.
    return "ReplLibsVer=1.08" + QByteArray(2 * 1024 * 1024, '8') + "\r\n";
}

} // namespace

TEST(StartUpCheck, UnreadableConfigurationFilesStillCompleteStartUp)
{
    const struct {
        const char *name;
        bool installedReadable;
        bool offeredReadable;
        // The first line names the package version only in the row where the installed file can be
        // read.
        QStringList log;
    } cases[] = {
        {"installed file unreadable",
         false,
         true,
         {QStringLiteral("Replacement libs are installed."),
          QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'")}},
        {"program folder's file unreadable",
         true,
         false,
         {QStringLiteral("Replacement libs are installed - package version 1.08."),
          QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so no file or setting of one row reaches the next.
        FormEnv fe;
        const QString inst = fe.path(QStringLiteral("mP"));
        Fixtures::makeCompilerTree(inst, 0);
        // With both folders there, the package must count as installed even in the row whose
        // installed file gives nothing.
        QDir().mkpath(Layout::backupP18(inst));
        QDir().mkpath(Layout::replP18(inst));
        TestTree::writeFile(Layout::join(Layout::packageRoot(inst), QStringLiteral("Morvane_mP.cfg")),
                            c.installedReadable ? cfgBytes({}, "1.08") : hugeCfg());
        TestTree::writeFile(Layout::join(fe.programFolder, QStringLiteral("Morvane_mP.cfg")),
                            c.offeredReadable ? cfgBytes({}, "1.11") : hugeCfg());
        // Written before makeForm(), so that start-up finds it. RLver=1.08 is the same in both
        // rows, yet the first row's log has no version: the remembered number must not stand in
        // for the unreadable file.
        TestTree::writeFile(
            Layout::join(fe.programFolder, Layout::kSettingsFile),
            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=189"),
                            QStringLiteral("MainTop=107"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                            QStringLiteral("InstDir=") + inst, QStringLiteral("Compiler=0"), QStringLiteral("Ver=7.10"),
                            QStringLiteral("RLver=1.08")}));
        auto form = fe.makeForm();
        EXPECT_EQ(form->engine().state().InstDir, inst);
        EXPECT_TRUE(form->engine().state().PackageInstalled);
        // An upgrade needs both versions: the first row offers 1.11 against an unknown one, the
        // second has 1.08 and no known offer.
        EXPECT_FALSE(form->engine().state().UpgradeAvailable);
        // The settings named the program folder, so the check itself has to move CfgDir to the
        // installed package.
        EXPECT_EQ(form->engine().state().CfgDir, Layout::packageRoot(inst));
        EXPECT_EQ(stdLines(form->logLines()), stdLines(c.log));
        EXPECT_TRUE(form->ReplLibs->isEnabled());
        EXPECT_TRUE(form->mELibs->isEnabled());
        EXPECT_TRUE(form->engine().list(Family::P18).isEmpty());
        // An unreadable file must not stop start-up with a message box either.
        EXPECT_TRUE(fe.dialogs->boxes.isEmpty());
    }
}
