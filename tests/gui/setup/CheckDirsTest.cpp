// The set-up check: the missing library root, the mE Libs branch, the installed branch, and the set-up
// questions and the ways it stops before the package files are copied.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "PackageFixture.h"
#include "support/Fixtures.h"
#include "support/Texts.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kWarning = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");
const QString kChoose =
    QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                   "(Configuration may be always modified at later time or mE libs restored.)");
const QString kInstallQuestion =
    QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)");
const QString kUpdateQuestion = QStringLiteral("Replacement libs are about to be updated. Proceed?");
const QString kCfgBox = QStringLiteral("Libs configuration file missing or corrupt!");

// A compiler tree with its stock libs and the distribution beside the program.
void layOut(PackageForm &f)
{
    Fixtures::makeCompilerTree(f.inst, f->engine().state().Compiler);
    Fixtures::copyDistribution(f.prog);
}

// A package tree that the installation check takes as installed, holding the given main file.
void fakeInstalledPackage(PackageForm &f, const QByteArray &mainCfg, const QByteArray &p16Cfg)
{
    QDir().mkpath(Layout::backupP18(f.inst));
    QDir().mkpath(Layout::replP18(f.inst));
    TestTree::writeFile(Layout::join(Layout::packageRoot(f.inst), f->engine().CfgFileName(2)), mainCfg);
    TestTree::writeFile(Layout::join(Layout::packageRoot(f.inst), f->engine().CfgFileName(1)), p16Cfg);
}

} // namespace

TEST(CheckDirs, MissingUsesStopsEveryCommand)
{
    for (int who = 0; who < 3; ++who) {
        SCOPED_TRACE(who);
        PackageForm f;
        QDir().mkpath(f.inst); // a tree without "Uses"
        Fixtures::copyDistribution(f.prog);
        QObject other;
        QObject *sender = who == 0 ? static_cast<QObject *>(f->ReplLibs) : who == 1 ? f->mELibs : &other;
        EngineTesting::state(f->engine()).PackageInstalled = true;
        f->ReplLibs->setEnabled(true);
        f->mELibs->setEnabled(true);
        f->InstPath->setEnabled(true);
        EXPECT_FALSE(f->replLibsCommand->CheckDirs(sender));
        EXPECT_EQ(stdLines(f->logLines()), stdLines({f.inst + QStringLiteral("/Uses path has not been found!")}));
        EXPECT_EQ(f->statusText(), QStringLiteral("It is not possible to proceed!"));
        EXPECT_FALSE(f->engine().state().PackageInstalled);
        EXPECT_FALSE(f->ReplLibs->isEnabled());
        EXPECT_FALSE(f->mELibs->isEnabled());
        EXPECT_TRUE(f->InstPath->isEnabled());
        EXPECT_TRUE(f.dialogs().boxes.isEmpty());
        // Nothing was created in the compiler tree.
        EXPECT_FALSE(QFileInfo::exists(Layout::packagesDir(f.inst)));
    }
}

TEST(CheckDirs, MeLibsBranch)
{
    const struct {
        const char *name;
        bool installed;
        bool cfgPresent;
        bool result;
        bool infoBox;
    } cases[] = {
        {"installed: go on", true, true, true, false},
        {"not installed: nothing to restore", false, true, false, true},
        {"configuration missing", true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackageForm f;
        Fixtures::makeCompilerTree(f.inst, 0);
        if (c.cfgPresent)
            Fixtures::copyDistribution(f.prog);
        EngineTesting::state(f->engine()).PackageInstalled = c.installed;
        f->setStatus(QStringLiteral("before"));
        if (c.infoBox)
            f.dialogs().answerNext(MsgResult::Ok);
        if (!c.cfgPresent) {
            f.dialogs().chooseFileNext(QString());
            f.dialogs().answerNext(MsgResult::Ok);
        }
        EXPECT_EQ(f->replLibsCommand->CheckDirs(f->mELibs), c.result);
        // The lists are loaded in every case that found the files.
        EXPECT_EQ(f->engine().list(Family::P18).isEmpty(), !c.cfgPresent);
        if (c.infoBox) {
            ASSERT_EQ(f.dialogs().boxes.size(), 1);
            expectBox(*f.form, f.dialogs().boxes[0],
                      QStringLiteral("Replacement libs are not installed yet.\rThere is no need to restore mE libs."),
                      MsgKind::Information, MsgButtons::Ok, 170);
            EXPECT_EQ(f->statusText(), QStringLiteral("before"));
        }
        if (!c.cfgPresent) {
            ASSERT_EQ(f.dialogs().boxes.size(), 1);
            expectBox(*f.form, f.dialogs().boxes[0], kCfgBox, MsgKind::Error, MsgButtons::Ok, 160);
        }
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
        EXPECT_TRUE(f->logLines().isEmpty());
        EXPECT_EQ(f->engine().state().PackageInstalled, c.installed);
    }
}

TEST(CheckDirs, InstalledPackageLoadsItsConfigurationWhenNeeded)
{
    // Lists already loaded: nothing is read.
    {
        PackageForm f;
        Fixtures::makeCompilerTree(f.inst, 0);
        EngineTesting::state(f->engine()).PackageInstalled = true;
        EngineTesting::list(f->engine(), Family::P18) = QStringList{QStringLiteral("ReplLibsVer=1.11")};
        EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        EXPECT_EQ(f->statusText(), kChoose);
        EXPECT_TRUE(f.dialogs().fileDialogs.isEmpty());
    }
    // Lists emptied by a change of compiler: the package tree's files of the new compiler are loaded.
    {
        PackageForm f(1);
        Fixtures::makeCompilerTree(f.inst, 1);
        fakeInstalledPackage(f, cfgBytes({QStringLiteral("__Lib_Delays.mbas")}, "1.11", {QStringLiteral("a.mcl")}),
                             cfgBytes({QStringLiteral("__Lib_Delays.mbas")}, "1.11"));
        ASSERT_TRUE(f->engine().CheckInstall());
        ASSERT_TRUE(f->engine().state().PackageInstalled);
        f->clearLog();
        EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        EXPECT_EQ(f->engine().list(Family::P18).value(0), QStringLiteral("__Lib_Delays.mbas"));
        EXPECT_EQ(f->engine().state().CfgDir, Layout::packageRoot(f.inst));
        EXPECT_EQ(f->statusText(), kChoose);
        EXPECT_TRUE(f->logLines().isEmpty());
    }
    // Nothing to load: the loader's failure, and no status text of this check.
    {
        PackageForm f;
        Fixtures::makeCompilerTree(f.inst, 0);
        EngineTesting::state(f->engine()).PackageInstalled = true;
        f.dialogs().chooseFileNext(QString());
        f.dialogs().answerNext(MsgResult::Ok);
        EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        EXPECT_EQ(f->statusText(), QStringLiteral("Failed to read libs configuration file Morvane_mP.cfg"));
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
    }
}

TEST(CheckDirs, AnyOtherSenderIsRefused)
{
    PackageForm f;
    layOut(f);
    f->setStatus(QStringLiteral("before"));
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->InstPath));
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(nullptr));
    EXPECT_EQ(f->statusText(), QStringLiteral("before"));
    EXPECT_TRUE(f->logLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Layout::packagesDir(f.inst)));
}

// The set-up questions: No to either stops with "Action abandoned." before anything is read or made.
TEST(CheckDirs, SetUpQuestionsAnsweredNo)
{
    const struct {
        const char *name;
        bool installed, upgrade;
        std::vector<MsgResult> answers;
        std::vector<std::pair<QString, int>> boxes; // text, dx
    } cases[] = {
        {"first set-up: No", false, false, {MsgResult::No}, {{kInstallQuestion, 170}}},
        {"upgrade: No", true, true, {MsgResult::No}, {{kUpdateQuestion, 150}}},
        {"both flags: Yes, then No",
         false,
         true,
         {MsgResult::Yes, MsgResult::No},
         {{kInstallQuestion, 170}, {kUpdateQuestion, 150}}},
        {"both flags: No at the first", false, true, {MsgResult::No}, {{kInstallQuestion, 170}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackageForm f;
        layOut(f);
        EngineTesting::state(f->engine()).PackageInstalled = c.installed;
        EngineTesting::state(f->engine()).UpgradeAvailable = c.upgrade;
        EngineTesting::state(f->engine()).MainLeft = 300;
        EngineTesting::state(f->engine()).MainTop = 50;
        for (MsgResult a : c.answers)
            f.dialogs().answerNext(a);
        EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        EXPECT_EQ(f->statusText(), QStringLiteral("Action abandoned."));
        ASSERT_EQ(f.dialogs().boxes.size(), qsizetype(c.boxes.size()));
        for (size_t i = 0; i < c.boxes.size(); ++i)
            expectBox(*f.form, f.dialogs().boxes[int(i)], c.boxes[i].first, MsgKind::Confirmation, MsgButtons::YesNo,
                      c.boxes[i].second);
        EXPECT_EQ(f->engine().state().PackageInstalled, c.installed);
        EXPECT_EQ(f->engine().state().UpgradeAvailable, c.upgrade);
        EXPECT_TRUE(f->engine().list(Family::P18).isEmpty());
        EXPECT_TRUE(f->logLines().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Layout::packagesDir(f.inst)));
    }
}

// Set-up without the distribution's configuration file: the loader reports, nothing is made.
TEST(CheckDirs, SetUpWithoutConfigurationInTheProgramFolder)
{
    PackageForm f;
    Fixtures::makeCompilerTree(f.inst, 0);
    // The file lies only in CfgDir, which set-up does not use.
    EngineTesting::state(f->engine()).CfgDir = f.path(QStringLiteral("elsewhere"));
    TestTree::writeFile(Layout::join(f->engine().state().CfgDir, QStringLiteral("Morvane_mP.cfg")),
                        cfgBytes({}, "1.07"));
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::Ok);
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    ASSERT_EQ(f.dialogs().boxes.size(), 2);
    expectBox(*f.form, f.dialogs().boxes[1], kCfgBox, MsgKind::Error, MsgButtons::Ok, 160);
    EXPECT_TRUE(f.dialogs().fileDialogs.isEmpty());
    EXPECT_EQ(f->statusText(), QStringLiteral("Failed to read libs configuration file Morvane_mP.cfg"));
    EXPECT_FALSE(QFileInfo::exists(Layout::packagesDir(f.inst)));
    EXPECT_FALSE(f->engine().state().PackageInstalled);
}

// A package folder that cannot be made stops the set-up there, none after it was tried; the log names
// the folder with the system's reason, and the warning stays with what the user can do. The folders
// the set-up made before it are taken away again; the package folder that was there, and the user's
// file in it, stay.
TEST(CheckDirs, PackageFolderThatCannotBeMade)
{
    PackageForm f;
    layOut(f);
    // A file where the help folder belongs.
    TestTree::writeFile(Layout::packageHelp(f.inst), "not a folder");
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    EXPECT_FALSE(QFileInfo::exists(Layout::packageExamples(f.inst)));
    EXPECT_FALSE(QFileInfo::exists(Layout::packageUses(f.inst)));
    EXPECT_EQ(TestTree::readFile(Layout::packageHelp(f.inst)), QByteArray("not a folder"));
    EXPECT_EQ(f->logLines(),
              (QStringList{QStringLiteral("The folder ") + Layout::packageRoot(f.inst) +
                               QStringLiteral(" was there before the set-up: what it holds is left as it is, also "
                                              "when the package is removed."),
                           QStringLiteral("  Cannot create folder ") + Layout::packageHelp(f.inst) +
                               QStringLiteral(": File exists"),
                           QStringLiteral("The set-up has been undone: what it had made in the compiler folder is "
                                          "removed again.")}));
    EXPECT_EQ(s(f->statusText()), s(kWarning + kWriteAdvice +
                                    QStringLiteral("\rThe set-up failed: a folder of the package could not be "
                                                   "created.\rIt has been undone: the compiler folder is as it was "
                                                   "before.")));
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    EXPECT_TRUE(f.dialogs().allAnswersUsed());
}

// A stock lib named in the main file but missing from Uses/P18: the backup reports it, the set-up
// stops before any package file is copied, takes away what it made, and the package stays not
// installed.
TEST(CheckDirs, IncompleteBackupStopsTheSetUp)
{
    PackageForm f;
    layOut(f);
    ASSERT_TRUE(QFile::remove(Layout::join(Layout::p18Dir(f.inst), QStringLiteral("__Lib_Math.mcl"))));
    const auto before = TestTree::snapshot(f.inst);
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    const QStringList log = f->logLines();
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log[0], QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"));
    EXPECT_EQ(log[1], QStringLiteral("Copying mE libs..."));
    EXPECT_TRUE(log.contains(QStringLiteral("  mE lib __Lib_Math.mcl not found!")));
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{QStringLiteral("Failed to copy all of specified files!"),
                           QStringLiteral("The set-up has been undone: what it had made in the compiler folder is "
                                          "removed again.")}));
    EXPECT_FALSE(log.contains(QStringLiteral("Copying replacement libs files...")));
    EXPECT_EQ(f->statusText(), kWarning + QStringLiteral("\rThe set-up failed: not every mE lib could be saved (the "
                                                         "log names each one).\rIt has been undone: the compiler "
                                                         "folder is as it was before."));
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    // The tree is as the set-up found it, the compiled counterparts of the sources included.
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(f.inst)), QStringList());
    // The next installation check still finds the package not installed.
    f->clearLog();
    EXPECT_TRUE(f->engine().CheckInstall());
    EXPECT_FALSE(f->engine().state().PackageInstalled);
}
