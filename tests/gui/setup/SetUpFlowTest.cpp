// The package set-up end to end on real trees: first installation with and without the shortcut, the
// upgrade from 1.08 to the distribution's 1.11, repairs, and failures of the package copy.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "PackageFixture.h"
#include "engine/model/CfgFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

#include <sys/stat.h>

namespace {

const QString kInstallQuestion =
    QStringLiteral("Replacement libs are to be installed. Proceed?\r(Head the warning below!)");
const QString kUpdateQuestion = QStringLiteral("Replacement libs are about to be updated. Proceed?");
const QString kShortcutQuestion = QStringLiteral("Do you wish to create a desktop shortcut\rto Tarvix program?");
const QString kInstalledStatus =
    QStringLiteral("Replacement libs have been successfully installed.\r"
                   "Choose their configuration remembering that some are interdependent.\r"
                   "(Configuration may always be modified at later time or mE libs restored.)");
const QString kUpgradedStatus = QStringLiteral("New replacement libs have been successfully installed.\r"
                                               "Accept or modify their present configuration to make them active.");
const QString kWarning = QStringLiteral(
    "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
    "Restore original libs if altered.");

const QStringList kSetUpLines = {
    QStringLiteral("Needed subdirectories have been created in ...\\Packages directory"),
    QStringLiteral("Copying mE libs..."),
    QStringLiteral("All files copied successfully."),
    QStringLiteral("Copying replacement libs files..."),
    QStringLiteral("All files copied successfully."),
};
const QString kNowInstalled =
    QStringLiteral("Replacement libs are now installed in ../Packages/Morvane directory together with Tarvix program.");

QStringList ownLines(const QStringList &log)
{
    QStringList out;
    for (const QString &l : log)
        if (!l.startsWith(QLatin1Char(' ')))
            out << l;
    return out;
}

// A fresh compiler tree and the distribution beside the program (with a help text of its own).
void layOut(PackageForm &f)
{
    Fixtures::makeCompilerTree(f.inst, f->engine().state().Compiler);
    Fixtures::copyDistribution(f.prog);
    if (!QFileInfo::exists(Layout::join(f.prog, Layout::kHelpFile)))
        TestTree::writeFile(Layout::join(f.prog, Layout::kHelpFile), "{\\rtf1 Morvane help}");
}

// Gives both configuration files of the program folder another version text.
void setDistVersion(PackageForm &f, const QString &version)
{
    for (int kind : {1, 2}) {
        QStringList lines = Fixtures::distConfigLines(f->engine().CfgFileName(kind));
        for (QString &l : lines)
            if (l.startsWith(QStringLiteral("ReplLibsVer="), Qt::CaseInsensitive))
                l = QStringLiteral("ReplLibsVer=") + version;
        TestTree::writeFile(Layout::join(f.prog, f->engine().CfgFileName(kind)), TestTree::crlf(lines));
    }
}

QString desktopFile(const PackageForm &f) { return Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop")); }

} // namespace

TEST(SetUpFlow, FirstSetUpWithAndWithoutShortcut)
{
    for (MsgResult shortcut : {MsgResult::Yes, MsgResult::No}) {
        SCOPED_TRACE(shortcut == MsgResult::Yes ? "shortcut Yes" : "shortcut No");
        PackageForm f;
        layOut(f);
        EngineTesting::state(f->engine()).MainLeft = 100;
        EngineTesting::state(f->engine()).MainTop = 200;
        ASSERT_TRUE(f->engine().CheckInstall());
        ASSERT_FALSE(f->engine().state().PackageInstalled);
        f->clearLog();
        f.dialogs().answerNext(MsgResult::Yes);
        f.dialogs().answerNext(shortcut);

        EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));

        EXPECT_EQ(stdLines(ownLines(f->logLines())), stdLines(kSetUpLines + QStringList{kNowInstalled}));
        ASSERT_EQ(f.dialogs().boxes.size(), 2);
        expectBox(*f.form, f.dialogs().boxes[0], kInstallQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 170);
        expectBox(*f.form, f.dialogs().boxes[1], kShortcutQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 170);
        EXPECT_EQ(f->statusText(), kInstalledStatus);
        EXPECT_TRUE(f->engine().state().PackageInstalled);
        EXPECT_FALSE(f->engine().state().UpgradeAvailable);
        EXPECT_EQ(f->engine().state().CfgDir, f.prog);
        EXPECT_EQ(f->engine().state().RLver, QStringLiteral("1.11"));

        // The package is there: the installation check now says so.
        EXPECT_TRUE(QFileInfo(Layout::installedProgram(f.inst)).isFile());
        f->clearLog();
        EXPECT_TRUE(f->engine().CheckInstall());
        EXPECT_TRUE(f->engine().state().PackageInstalled);
        EXPECT_EQ(stdLines(f->logLines()),
                  stdLines({QStringLiteral("Replacement libs are installed - package version 1.11."),
                            QStringLiteral("To check which replacement libs are active click on 'Replacement Libs'")}));

        if (shortcut == MsgResult::No) {
            EXPECT_TRUE(TestTree::listFiles(f.fe.desktopFolder).isEmpty());
            continue;
        }
        EXPECT_EQ(TestTree::listFiles(f.fe.desktopFolder), QStringList{QStringLiteral("Tarvix.desktop")});
        const QString entry = QString::fromUtf8(TestTree::readFile(desktopFile(f)));
        EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Tarvix\n")));
        EXPECT_TRUE(
            entry.contains(QStringLiteral("\nExec=\"") + Layout::installedProgram(f.inst) + QStringLiteral("\"\n")))
            << entry.toStdString();
        EXPECT_TRUE(entry.contains(QStringLiteral("\nPath=") + Layout::packageRoot(f.inst) + QStringLiteral("\n")));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(desktopFile(f)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
}

// A shortcut that cannot be written (a read-only one of an earlier installation in its place): the
// set-up is done all the same; the log says so and names the file with the system's reason.
TEST(SetUpFlow, ShortcutThatCannotBeWritten)
{
    PackageForm f;
    layOut(f);
    ASSERT_TRUE(f->engine().CheckInstall());
    // The shortcut an earlier set-up of this tree made (before shortcuts named their tree): it starts the
    // program copy of this tree's package folder, and is replaced.
    const QByteArray old = "[Desktop Entry]\nType=Application\nName=Tarvix\nExec=\"" +
                           Layout::installedProgram(f.inst).toUtf8() + "\"\nTerminal=false\n";
    TestTree::writeFile(desktopFile(f), old);
    ASSERT_TRUE(QFile::setPermissions(desktopFile(f), QFile::ReadOwner));
    f->clearLog();
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    const QStringList lines = f->logLines();
    EXPECT_EQ(stdLines(lines.mid(lines.size() - 2)),
              stdLines({QStringLiteral("The desktop shortcut could not be created."),
                        QStringLiteral("  Cannot write ") + desktopFile(f) + QStringLiteral(": Permission denied")}));
    // The status line, in sight while the pages cover the log, says so after the set-up's own text.
    EXPECT_EQ(f->statusText(),
              kInstalledStatus + QStringLiteral("\rThe desktop shortcut could not be created (the log says why)."));
    EXPECT_TRUE(f->engine().state().PackageInstalled);
    EXPECT_EQ(TestTree::readFile(desktopFile(f)), old);
    EXPECT_EQ(TestTree::listFiles(f.fe.desktopFolder), QStringList{QStringLiteral("Tarvix.desktop")});
    EXPECT_FALSE(QFileInfo::exists(Layout::shortcutNote(f.inst)));
}

// An installed 1.08 package and a distribution of 1.11: the check offers the upgrade, set-up asks
// the update question only, copies the package again and offers no shortcut.
TEST(SetUpFlow, UpgradeFrom108)
{
    PackageForm f;
    layOut(f);
    setDistVersion(f, QStringLiteral("1.08"));
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::No);
    ASSERT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    ASSERT_EQ(f->engine().state().RLver, QStringLiteral("1.08"));

    // The distribution beside the program is 1.11 again.
    Fixtures::copyDistribution(f.prog);
    f->clearLog();
    ASSERT_TRUE(f->engine().CheckInstall());
    EXPECT_TRUE(f->engine().state().PackageInstalled);
    EXPECT_TRUE(f->engine().state().UpgradeAvailable);
    EXPECT_EQ(stdLines(f->logLines()),
              stdLines({QStringLiteral("Replacement libs are installed - package version 1.08."),
                        QStringLiteral("To upgrade libraries to version 1.11 click on 'Replacement Libs'")}));
    EXPECT_EQ(f->engine().state().CfgDir, Layout::packageRoot(f.inst));

    f->clearLog();
    f.dialogs().boxes.clear();
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    EXPECT_EQ(stdLines(ownLines(f->logLines())), stdLines(kSetUpLines));
    ASSERT_EQ(f.dialogs().boxes.size(), 1);
    expectBox(*f.form, f.dialogs().boxes[0], kUpdateQuestion, MsgKind::Confirmation, MsgButtons::YesNo, 150);
    EXPECT_EQ(f->statusText(), kUpgradedStatus);
    EXPECT_TRUE(f->engine().state().PackageInstalled);
    EXPECT_FALSE(f->engine().state().UpgradeAvailable);
    EXPECT_EQ(f->engine().state().RLver, QStringLiteral("1.11"));
    EXPECT_EQ(f->engine().state().CfgDir, f.prog);
    EXPECT_TRUE(TestTree::listFiles(f.fe.desktopFolder).isEmpty());
    const auto installed =
        Cfg::readCfgFile(Layout::join(Layout::packageRoot(f.inst), QStringLiteral("Morvane_mP.cfg")));
    ASSERT_TRUE(installed);
    EXPECT_EQ(Cfg::versionText(*installed), QStringLiteral("1.11"));

    // No further upgrade is offered.
    f->clearLog();
    EXPECT_TRUE(f->engine().CheckInstall());
    EXPECT_FALSE(f->engine().state().UpgradeAvailable);
}

// A package tree that lacks only its replacement folder counts as not installed; set-up makes just
// that folder, keeps what the others hold, and copies the package again.
TEST(SetUpFlow, RepairsAPackageTreeWithoutItsReplacementFolder)
{
    PackageForm f;
    layOut(f);
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::No);
    ASSERT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    ASSERT_TRUE(QDir(Layout::replP18(f.inst)).removeRecursively());
    const QString keep = Layout::join(Layout::packageHelp(f.inst), QStringLiteral("notes.txt"));
    TestTree::writeFile(keep, "the user's own notes");
    f->clearLog();
    ASSERT_TRUE(f->engine().CheckInstall());
    ASSERT_FALSE(f->engine().state().PackageInstalled);

    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::No);
    f->clearLog();
    EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    EXPECT_TRUE(QFileInfo(Layout::replP18(f.inst)).isDir());
    EXPECT_FALSE(TestTree::listFiles(Layout::replP18(f.inst)).isEmpty());
    EXPECT_EQ(TestTree::readFile(keep), QByteArray("the user's own notes"));
    EXPECT_TRUE(f->engine().state().PackageInstalled);
}

// The package copy fails (the distribution lacks its settings file): the failure line, the set-up
// undone, the warning stays, CfgDir points at the program folder, and the package is not installed.
TEST(SetUpFlow, PackageCopyFails)
{
    PackageForm f;
    layOut(f);
    ASSERT_TRUE(QFile::remove(Layout::join(f.prog, Layout::kSettingsFile)));
    EngineTesting::state(f->engine()).CfgDir = f.path(QStringLiteral("elsewhere"));
    const auto before = TestTree::snapshot(f.inst);
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_FALSE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    const QStringList own = ownLines(f->logLines());
    EXPECT_EQ(stdLines(own),
              stdLines(kSetUpLines.mid(0, 4) +
                       QStringList{QStringLiteral("Failed to install replacement libs!"),
                                   QStringLiteral("The set-up has been undone: what it had made in the compiler "
                                                  "folder is removed again.")}));
    EXPECT_EQ(f->statusText(), kWarning + QStringLiteral("\rThe set-up failed: not every file of the package could "
                                                         "be installed (the log names it).\rIt has been undone: the "
                                                         "compiler folder is as it was before."));
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(f.inst)), QStringList());
    EXPECT_EQ(f->engine().state().CfgDir, f.prog);
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    EXPECT_TRUE(f.dialogs().allAnswersUsed());
    EXPECT_TRUE(TestTree::listFiles(f.fe.desktopFolder).isEmpty());
}

// The first Replacement Libs command on a fresh tree: set-up, shortcut, then the pages open with no
// changed stock lib found and no replacement lib in force.
TEST(SetUpFlow, FirstReplacementLibsCommandOpensThePages)
{
    PackageForm f;
    layOut(f);
    ASSERT_TRUE(f->engine().CheckInstall());
    f->ReplLibs->setEnabled(true);
    f->show();
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::Yes);
    f->ReplLibs->trigger();
    EXPECT_TRUE(f->PageControl1()->isVisible());
    EXPECT_EQ(f.dialogs().boxes.size(), 2);
    EXPECT_TRUE(f->engine().stockActive(Family::P18));
    EXPECT_TRUE(f->engine().stockActive(Family::P16enh));
    EXPECT_EQ(enabledOf(*f.form), (Enabled{false, false, false, false, false}));
    // The pages show the preview of Accept after the command's status.
    EXPECT_TRUE(f->statusText().startsWith(kInstalledStatus + QStringLiteral("\rAccept ")))
        << f->statusText().toStdString();
    EXPECT_TRUE(QFileInfo(desktopFile(f)).isFile());
    f->hide();
}
