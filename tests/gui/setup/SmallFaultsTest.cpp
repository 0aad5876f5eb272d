// Smaller faults of the set-up and the library commands on real trees through the real window: blank
// lines in a configuration file, a compiler tree whose folders are spelled in another letter case, and a
// folder standing where a library file is expected.
#include "gui/window/ReplLibsCommand.h"
#include "gui/pages/ConfigPages.h"
#include "PackageFixture.h"
#include "gui/pages/ConfigPage.h"
#include "support/Fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// A compiler tree with its package list, the distribution beside the program, and the window as
// start-up leaves it once the tree is known.
void layOut(PackageForm &f)
{
    Fixtures::makeCompilerTree(f.inst, 0, QStringLiteral("7.1.0"));
    TestTree::writeFile(
        Layout::packagesIni(f.inst),
        TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"), QStringLiteral("[Packages]")}));
    Fixtures::copyDistribution(f.prog);
}

void start(PackageForm &f)
{
    f->selectCompilerItem(0);
    ASSERT_TRUE(f->engine().CheckInstall());
    f->ReplLibs->setEnabled(true);
    f->mELibs->setEnabled(f->engine().state().PackageInstalled);
    f->show();
    f->clearLog();
}

// The first set-up through the Replacement Libs command; the pages open.
void setUp(PackageForm &f)
{
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::No);
    f->ReplLibs->trigger();
    ASSERT_TRUE(f->PageControl1()->isVisible()) << f->logText().toStdString();
}

QStringList linesWith(const QStringList &log, const QString &part)
{
    QStringList out;
    for (const QString &l : log)
        if (l.contains(part))
            out << l;
    return out;
}

} // namespace

// An editor's extra line at the end, and blank lines between the entries, name no library: the set-up
// and the commands after it go through without a "not found" line.
TEST(SmallFaults, BlankLinesInAConfigurationFileAreIgnored)
{
    PackageForm f;
    layOut(f);
    for (int kind : {1, 2}) {
        QStringList lines = Fixtures::distConfigLines(f->engine().CfgFileName(kind));
        lines.insert(2, QString());
        lines.insert(lines.indexOf(QRegularExpression(QStringLiteral("^ReplLibsVer=.*"))) + 2, QStringLiteral(" \t"));
        lines << QString() << QString();
        TestTree::writeFile(Layout::join(f.prog, f->engine().CfgFileName(kind)), TestTree::crlf(lines));
    }
    start(f);
    setUp(f);
    EXPECT_TRUE(linesWith(f->logLines(), QStringLiteral("not found")).isEmpty()) << f->logText().toStdString();
    EXPECT_TRUE(f->statusText().startsWith(QStringLiteral("Replacement libs have been successfully installed.")));
    EXPECT_EQ(TestTree::listFiles(Layout::backupP18(f.inst)).size(),
              Fixtures::distStockEntries(f->engine().CfgFileName(2)).size() + 1) // and the marker
        << TestTree::listFiles(Layout::backupP18(f.inst)).join(QLatin1Char(' ')).toStdString();

    // Activation and restore walk the same lists.
    f->PageControl1()->page(Family::P18)->selectAll();
    QTest::mouseClick(f->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    EXPECT_TRUE(f->statusText().startsWith(QStringLiteral("Chosen replacement libs for P18 have been activated.")))
        << f->statusText().toStdString();
    f->mELibs->trigger();
    EXPECT_TRUE(f->statusText().startsWith(QStringLiteral("mE libs for P18 have been restored.")))
        << f->statusText().toStdString();
    EXPECT_TRUE(linesWith(f->logLines(), QStringLiteral("not found")).isEmpty()) << f->logText().toStdString();
    EXPECT_TRUE(f.dialogs().allAnswersUsed());
}

// A compiler tree whose folders exist in other letter case ("packages", "uses/p18", "uses/p16_enh"),
// as a copy from a case-insensitive disk may leave them: the set-up uses them as Wine does, and never
// makes a second "Packages" or "Uses" beside them.
TEST(SmallFaults, FoldersInAnotherLetterCaseAreFoundAsWineFindsThem)
{
    PackageForm f;
    layOut(f);
    const QString uses = f.inst + QStringLiteral("/uses");
    ASSERT_TRUE(QDir().rename(f.inst + QStringLiteral("/Uses"), uses));
    ASSERT_TRUE(QDir().rename(uses + QStringLiteral("/P18"), uses + QStringLiteral("/p18")));
    ASSERT_TRUE(QDir().rename(uses + QStringLiteral("/P16_Enh"), uses + QStringLiteral("/p16_enh")));
    ASSERT_TRUE(QDir().rename(f.inst + QStringLiteral("/Packages"), f.inst + QStringLiteral("/packages")));
    ASSERT_TRUE(
        QDir().rename(f.inst + QStringLiteral("/UpdateVersion.ini"), f.inst + QStringLiteral("/updateversion.INI")));
    const QStringList top = QDir(f.inst).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);

    start(f);
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    setUp(f);
    EXPECT_EQ(QDir(f.inst).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), top)
        << "nothing new beside the compiler's own folders";
    EXPECT_EQ(QDir(uses).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("p16_enh"), QStringLiteral("p18")}));
    const QString pkg = f.inst + QStringLiteral("/packages/Morvane");
    EXPECT_TRUE(QFileInfo(pkg + QStringLiteral("/Morvane_mP.cfg")).isFile());
    EXPECT_EQ(TestTree::listFiles(pkg + QStringLiteral("/Uses/mELibs")).size(),
              Fixtures::distStockEntries(QStringLiteral("Morvane_mP.cfg")).size() + 1);
    EXPECT_TRUE(QString::fromUtf8(TestTree::readFile(f.inst + QStringLiteral("/packages/packages.ini")))
                    .contains(QStringLiteral("Package1=Morvane")));

    // The package counts as installed, and activation writes into the compiler's own folder.
    f->clearLog();
    EXPECT_TRUE(f->engine().CheckInstall());
    EXPECT_TRUE(f->engine().state().PackageInstalled);
    f->PageControl1()->page(Family::P18)->clearAll(false);
    f->PageControl1()->page(Family::P18)->delays->setChecked(true);
    QTest::mouseClick(f->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    EXPECT_EQ(TestTree::readFile(uses + QStringLiteral("/p18/__Lib_Delays.mpas")),
              TestTree::readFile(f.prog + QStringLiteral("/Libs/mP/P18/__Lib_Delays.mpas")));
    EXPECT_TRUE(f.dialogs().allAnswersUsed());
}

// A folder where a library file is expected is reported and never counted as done: not backed up, not
// restored, not replaced, and never taken for a library in force.
TEST(SmallFaults, AFolderWhereALibraryFileIsExpectedIsNeverCountedAsDone)
{
    const QString stock = QStringLiteral("__Lib_EEPROM_18.mcl");
    // Backup at the first set-up: the stock lib is a folder in the compiler's library folder.
    {
        PackageForm f;
        layOut(f);
        const QString lib = Layout::join(Layout::p18Dir(f.inst), stock);
        ASSERT_TRUE(QFile::remove(lib));
        TestTree::mkdirs(lib);
        start(f);
        f.dialogs().answerNext(MsgResult::Yes);
        f->ReplLibs->trigger();
        EXPECT_FALSE(f->PageControl1()->isVisible());
        EXPECT_EQ(linesWith(f->logLines(), stock),
                  QStringList{QStringLiteral("  mE lib ") + stock + QStringLiteral(" not found!")});
        EXPECT_TRUE(f->logLines().contains(QStringLiteral("Failed to copy all of specified files!")));
        EXPECT_FALSE(f->engine().state().PackageInstalled);
        EXPECT_FALSE(QFileInfo::exists(Layout::join(Layout::backupP18(f.inst), stock)));
        EXPECT_TRUE(QFileInfo(lib).isDir());
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
    }
    // Restore, activation and detection on an installed package.
    const std::string writeAdvice = "The system refused a write (see the log): make the compiler folder writable for "
                                    "your user, or free disk space, then try again.";
    enum Where { BackupIsFolder, LibIsFolderOnRestore, LibIsFolderOnActivation, FolderUnderReplacementName };
    for (Where where : {BackupIsFolder, LibIsFolderOnRestore, LibIsFolderOnActivation, FolderUnderReplacementName}) {
        SCOPED_TRACE(int(where));
        PackageForm f;
        layOut(f);
        start(f);
        setUp(f);
        const QString libDir = Layout::p18Dir(f.inst);
        if (where == LibIsFolderOnActivation) {
            // EEPROM chosen while a folder stands under its stock name.
            ASSERT_TRUE(QFile::remove(Layout::join(libDir, stock)));
            TestTree::mkdirs(Layout::join(libDir, stock));
            f->PageControl1()->page(Family::P18)->clearAll(false);
            f->PageControl1()->page(Family::P18)->eeprom->setChecked(true);
            QTest::mouseClick(f->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
            EXPECT_EQ(f->statusText().toStdString(),
                      "Fatal error - could not copy all chosen libs for P18!\r" + writeAdvice);
            const QStringList log = f->logLines();
            const int failed =
                log.indexOf(QStringLiteral("  Could not copy replacement lib ") + stock + QStringLiteral(" !"));
            ASSERT_GE(failed, 0) << f->logText().toStdString();
            EXPECT_EQ(log.value(failed + 1), QStringLiteral("  Cannot write ") + Layout::join(libDir, stock) +
                                                 QStringLiteral(": Is a directory"));
            EXPECT_TRUE(QFileInfo(Layout::join(libDir, stock)).isDir());
            continue;
        }
        // EEPROM in force, then the stock lib is to come back.
        f->PageControl1()->page(Family::P18)->clearAll(false);
        f->PageControl1()->page(Family::P18)->eeprom->setChecked(true);
        QTest::mouseClick(f->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
        ASSERT_TRUE(f->statusText().startsWith(QStringLiteral("Chosen replacement libs for P18")));
        if (where == FolderUnderReplacementName) {
            // The library in force replaced by a folder with the replacement's very time: not in force.
            const QDateTime t = TestTree::mtime(Layout::join(Layout::replP18(f.inst), stock));
            ASSERT_TRUE(QFile::remove(Layout::join(libDir, stock)));
            TestTree::mkdirs(Layout::join(libDir, stock));
            TestTree::setMTime(Layout::join(libDir, stock), t);
            f->ReplLibs->trigger();
            ASSERT_TRUE(f->PageControl1()->isVisible()) << f->logText().toStdString();
            EXPECT_FALSE(f->PageControl1()->page(Family::P18)->eeprom->isChecked());
            EXPECT_TRUE(f->engine().stockActive(Family::P18));
            QTest::mouseClick(f->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
            continue;
        }
        const QString folder =
            where == BackupIsFolder ? Layout::join(Layout::backupP18(f.inst), stock) : Layout::join(libDir, stock);
        ASSERT_TRUE(QFile::remove(folder));
        TestTree::mkdirs(folder);
        f->clearLog();
        // With the library in force gone, only stock libs seem to be in force: the restore asks first.
        if (where == LibIsFolderOnRestore)
            f.dialogs().answerNext(MsgResult::Yes); // "mE libs are active. Do you want to overwrite them?"
        f->mELibs->trigger();
        // A backup that is a folder is no saved copy; a folder in the way is a write the system refuses.
        const bool refused = where == LibIsFolderOnRestore;
        EXPECT_EQ(f->statusText().toStdString(),
                  std::string("Fatal error - could not restore all mE libs!") +
                      (refused ? "\r" + writeAdvice
                               : "\rLeft as they were, with no saved copy of the compiler's own: Uses\\P18\\" +
                                     stock.toStdString() + "."))
            << f->logText().toStdString();
        EXPECT_TRUE(f->logLines().contains(QStringLiteral("Failure!")));
        EXPECT_EQ(
            linesWith(f->logLines(), stock),
            (refused ? QStringList{QStringLiteral("  Could not copy mE lib ") + stock + QStringLiteral(" !"),
                                   QStringLiteral("  Cannot write ") + folder + QStringLiteral(": Is a directory")}
                     // The replacement in force is no file to lose, but the compiler's own has no
                     // copy to come back from: it is left as it is, and said.
                     : QStringList{QStringLiteral("  Uses\\P18\\") + stock +
                                   QStringLiteral(
                                       " and its group left as they are: the compiler's own file has no saved copy")}));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(f->mELibs->isEnabled()) << "the restore can be tried again";
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
    }
}
