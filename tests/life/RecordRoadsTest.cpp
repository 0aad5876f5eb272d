// The roads on which the stock libs used to be lost, each through the real window on real files, with
// the package's record: an upgrade from 1.10 with P16enh replacement libs in force (on the distribution
// as the build ships it, with a record and with an installation made before the record existed), a
// chain of versions from 1.07 across the P16enh detection gate, a replacement folder deleted by hand
// (with the installed copy started), a saved stock lib deleted by hand, a restore that cannot bring
// the compiler's own bytes back, the 1.07 package, the compiler's Uses folder gone, the compiler's own
// file equal to a replacement lib at the first set-up, and the temporary files of a killed program.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "LifeFixture.h"

using namespace Life;

namespace {

// A page's choice from letters: D Delays, E EEPROM, Y System, L mE-like, S String and Conversions,
// M Math, F Floating Point Math, x math exceptions.
Catalogue::PageChoice choiceOf(const char *letters)
{
    Catalogue::PageChoice c;
    for (const char *p = letters; *p; ++p) {
        switch (*p) {
        case 'D': c.delays = true; break;
        case 'E': c.eeprom = true; break;
        case 'Y': c.system = true; break;
        case 'L': c.mElike = true; break;
        case 'S': c.strings = c.math = true; break;
        case 'M': c.math = true; break;
        case 'F': c.fpmath = c.strings = c.math = true; break;
        case 'x': c.mathExceptions = true; break;
        }
    }
    return c;
}

const QString kRestoredP18 = QStringLiteral(
    "mE libs for P18 have been restored.\rIf compiler is running then click Refresh in Library Manager.");
const QString kRestoredP16 = QStringLiteral(
    "mE libs for P16enh have been restored.\rIf compiler is running then click Refresh in Library Manager.");
const QString kRestoredBoth = QStringLiteral(
    "mE libs for P18 and P16enh have been restored.\rIf compiler is running then click Refresh in Library Manager.");

QString rebuiltLine(const Tree &t, const char *why)
{
    return QStringLiteral("The package's record ") + Layout::recordFile(t.inst) + QLatin1Char(' ') +
           QLatin1String(why) + QStringLiteral(": rebuilt from the files of the package and the distribution.");
}

// Every box shown since a mark, by its text.
QStringList boxesSince(Tree &t, qsizetype mark)
{
    QStringList out;
    for (qsizetype i = mark; i < t.dialogs().boxes.size(); ++i)
        out << t.dialogs().boxes.at(i).request.text;
    return out;
}

// mE Libs for what is in force in both families: the panel's All when both run replacement libs.
void restoreAll(Tree &t)
{
    t.f()->mELibs->trigger();
    if (t.panelShown())
        t.click(t.f()->Panel_mELibs->mElibsButtAll());
}

} // namespace

// Issue 20, the road most users take: 1.10 set up, the P16enh page's Select All accepted (the page
// works in 1.10, though detection does not show it), then the shipped 1.11 beside the program. The
// upgrade brings back the P16enh stock libs first, asks nothing about changed stock libs, saves only
// stock libs, and the pages show the P16enh set that was in force; a later mE Libs gives the original
// stock libs. The same for an installation made before the record existed: it gets one first.
TEST(RecordRoads, UpgradeFrom110WithP16enhInForce)
{
    for (bool recordKept : {true, false}) {
        SCOPED_TRACE(recordKept ? "with the record" : "installed before the record existed");
        Tree t(true);
        t.setDistribution(10);
        t.openWindow(0);
        setUp(t);
        t.f()->ReplLibs->trigger();
        ASSERT_TRUE(t.pagesShown());
        t.showTab(Family::P16enh);
        t.click(t.f()->PageControl1()->page(Family::P16enh)->selectAllButton);
        const std::string all = choiceText(t.page(Family::P16enh)->choice(), Family::P16enh);
        t.click(t.f()->PageControl1()->page(Family::P16enh)->acceptButton);
        ASSERT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        t.inForce[1] = all;
        if (!recordKept)
            ASSERT_TRUE(QFile::remove(Layout::recordFile(t.inst)));

        Fixtures::copyBuiltDistribution(t.prog);
        t.minor = 11;
        t.restart();
        const qsizetype mark = t.f()->logLines().size(), boxes = t.dialogs().boxes.size();
        t.dialogs().answerNext(MsgResult::Yes);
        t.f()->ReplLibs->trigger();
        EXPECT_EQ(boxesSince(t, boxes), QStringList{kUpgradeQuestion}) << "no question about changed stock libs";
        const QStringList heads = headLines(logSince(t, mark));
        QStringList want;
        if (!recordKept)
            want << rebuiltLine(t, "was missing");
        want << QStringLiteral("Copying mE libs to compiler \"Uses\" directory...")
             << QStringLiteral("   Enhanced family") << QStringLiteral("All files copied successfully.")
             << QStringLiteral("Needed subdirectories have been created in ...\\Packages directory");
        EXPECT_EQ(str(heads.mid(0, want.size())), str(want));
        EXPECT_FALSE(logSince(t, mark).join(QLatin1Char('\n')).contains(QStringLiteral("is a replacement lib")));
        expectStock(t, Family::P16enh);
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
        ASSERT_TRUE(t.pagesShown());
        t.expectPages("", all);

        // Accept: the 1.11 versions of the set; mE Libs: the original stock libs again.
        t.showTab(Family::P16enh);
        t.click(t.f()->PageControl1()->page(Family::P16enh)->acceptButton);
        EXPECT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        t.f()->mELibs->trigger();
        EXPECT_EQ(t.f()->statusText(), kRestoredP16);
        expectStock(t, Family::P16enh);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// Issue 25: a chain from 1.07 across the P16enh gate, another set in force at each step, every
// question answered as the program recommends. Every upgrade brings back the stock libs of both
// families first; at the end mE Libs says restored, and it is true.
TEST(RecordRoads, ChainFrom107AcrossTheP16enhGate)
{
    Tree t;
    t.setDistribution(7);
    t.openWindow(0);
    setUp(t);
    EXPECT_FALSE(QFileInfo::exists(Layout::join(Layout::packageRoot(t.inst), QStringLiteral("MorvaneP16e_mP.cfg"))));
    const struct {
        int minor;
        const char *p18;
        const char *p16;
    } steps[] = {
        {7, "DEM", nullptr}, {8, nullptr, "DM"},    {9, "Y", "DMx"},
        {10, "SM", "EM"},    {11, nullptr, "DEYF"}, {12, "M", "EMx"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE("1." + std::to_string(s.minor));
        if (s.minor != t.minor) {
            t.setDistribution(s.minor);
            t.restart();
            const qsizetype boxes = t.dialogs().boxes.size();
            t.dialogs().answerNext(MsgResult::Yes);
            t.f()->ReplLibs->trigger();
            EXPECT_EQ(boxesSince(t, boxes), QStringList{kUpgradeQuestion});
            ASSERT_TRUE(t.pagesShown()) << t.f()->logText().toStdString();
            expectStock(t, Family::P18);
            if (s.minor > 8)
                expectStock(t, Family::P16enh);
            EXPECT_SOUND(t);
            t.cancelPages();
            t.inForce[0].clear();
            t.inForce[1].clear();
        }
        if (s.p18)
            activate(t, Family::P18, choiceOf(s.p18));
        if (s.p16)
            activate(t, Family::P16enh, choiceOf(s.p16));
        EXPECT_SOUND(t);
        if (testing::Test::HasFatalFailure())
            return;
    }
    restoreAll(t);
    EXPECT_EQ(t.f()->statusText(), kRestoredBoth);
    expectStock(t, Family::P18);
    expectStock(t, Family::P16enh);
    EXPECT_SOUND(t);
    EXPECT_TRUE(t.dialogs().allAnswersUsed());
}

// Issue 25: a replacement folder deleted by hand loses nothing. P18 Delays, Math and EEPROM in force,
// Uses/Morvane deleted, then a newer distribution set up, or the installed copy started (which has no
// distribution to set up from: its set-up stops, every time, and saves no replacement lib); P16enh
// EEPROM and Math in force, Uses/Enh/Morvane deleted, the installed copy started: no stock lib counts
// as changed.
TEST(RecordRoads, AReplacementFolderDeletedByHand)
{
    enum Road { NewerDistribution, InstalledCopy, P16InstalledCopy };
    for (Road road : {NewerDistribution, InstalledCopy, P16InstalledCopy}) {
        SCOPED_TRACE(int(road));
        Tree t;
        t.openWindow(0);
        setUp(t);
        const Family fam = road == P16InstalledCopy ? Family::P16enh : Family::P18;
        activate(t, fam, choiceOf(road == P16InstalledCopy ? "EM" : "DEM"));
        ASSERT_TRUE(QDir(Layout::familyReplDir(t.inst, fam)).removeRecursively());
        qsizetype boxes = t.dialogs().boxes.size();

        if (road == NewerDistribution) {
            t.newDistribution();
            t.restart();
            t.dialogs().answerNext(MsgResult::Yes); // to be installed
            t.dialogs().answerNext(MsgResult::No);  // no desktop shortcut
            t.f()->ReplLibs->trigger();
            EXPECT_EQ(boxesSince(t, boxes), (QStringList{kInstallQuestion, kShortcutQuestion}));
            ASSERT_TRUE(t.pagesShown()) << t.f()->logText().toStdString();
            t.expectPages("DEM/no", ""); // the 1.11 set still in force, known from the record
            t.cancelPages();
            EXPECT_SOUND(t);
        } else if (road == InstalledCopy) {
            t.startInstalledCopy();
            for (int attempt : {1, 2}) {
                SCOPED_TRACE(attempt);
                const qsizetype mark = t.f()->logLines().size();
                t.dialogs().answerNext(MsgResult::Yes);
                t.f()->ReplLibs->trigger();
                const QStringList log = logSince(t, mark);
                EXPECT_TRUE(log.contains(
                    QStringLiteral("  mE lib __Lib_Math.mcl is a replacement lib, the saved one is kept")));
                EXPECT_EQ(
                    str(log.mid(log.size() - 2)),
                    str({QStringLiteral("Failed to install replacement libs!"),
                         QStringLiteral("This is the copy of Tarvix installed in the package: it has no package to "
                                        "install. Start Tarvix from the folder of its distribution.")}));
                EXPECT_FALSE(t.pagesShown());
                EXPECT_SOUND(t);
            }
            // The program from its distribution: the failed set-up made the folder again (empty), so the
            // package counts as installed; the pages show, from the record, what is in force.
            t.restart();
            t.f()->ReplLibs->trigger();
            ASSERT_TRUE(t.pagesShown()) << t.f()->logText().toStdString();
            t.expectPages("DEM/no", "");
            t.cancelPages();
            EXPECT_SOUND(t);
        } else {
            t.startInstalledCopy();
            t.f()->ReplLibs->trigger();
            EXPECT_EQ(boxesSince(t, boxes), QStringList()) << "no stock lib counts as changed";
            ASSERT_TRUE(t.pagesShown());
            t.expectPages("", "EM/no");
            t.cancelPages();
            EXPECT_SOUND(t);
        }
        // The record knows what stands in force, whatever is left of the replacement folder: mE Libs
        // brings the stock libs of that family back.
        t.f()->mELibs->trigger();
        EXPECT_EQ(t.f()->statusText(), fam == Family::P18 ? kRestoredP18 : kRestoredP16);
        expectStock(t, fam);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// Issue 25: a saved stock lib deleted by hand. While the compiler's own file stands in the family folder
// it is saved again before anything overwrites it; where a replacement lib stands there, nothing can
// bring the compiler's own back, and the file stays as it is with its group, named in the log and the
// status, at the restore and at an activation alike.
TEST(RecordRoads, ASavedStockLibDeletedByHand)
{
    const QString key = QStringLiteral("Uses/P18/__Lib_Math.mcl");
    {
        SCOPED_TRACE("the compiler's own file in the family folder");
        Tree t;
        t.openWindow(0);
        setUp(t);
        ASSERT_TRUE(QFile::remove(t.backupOf(key)));
        t.f()->ReplLibs->trigger();
        ASSERT_TRUE(t.pagesShown());
        t.setChoice(Family::P18, choiceOf("M"));
        const qsizetype mark = t.f()->logLines().size();
        t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
        const QStringList log = logSince(t, mark);
        EXPECT_EQ(str(log.mid(0, 4)), str({QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory..."),
                                           QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
                                           QStringLiteral("  mE lib __Lib_EEPROM_18.mcl has been copied"),
                                           QStringLiteral("  mE lib __Lib_System.mcl has been copied")}));
        const qsizetype saved =
            log.indexOf(QStringLiteral("  mE lib __Lib_Math.mcl has no saved copy: saving it first"));
        ASSERT_GE(saved, 0) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.value(saved + 1), QStringLiteral("  mE lib __Lib_Math.mcl has been copied"));
        EXPECT_EQ(log.value(saved + 2), QStringLiteral("  replacement lib __Lib_Math_no_exc.mcl has been copied"));
        EXPECT_EQ(log.last(), QStringLiteral("Chosen files copied successfully."));
        t.inForce[0] = "M/no";
        EXPECT_SOUND(t);
        t.f()->mELibs->trigger();
        EXPECT_EQ(t.f()->statusText(), kRestoredP18);
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
    }
    {
        SCOPED_TRACE("a replacement lib in the family folder");
        Tree t;
        t.openWindow(0);
        setUp(t);
        activate(t, Family::P18, choiceOf("DM"));
        const QByteArray math = TestTree::readFile(t.path(key));
        const QByteArray cstdlib = TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_CStdlib.mcl")));
        ASSERT_TRUE(QFile::remove(t.backupOf(key)));
        const QString left = QStringLiteral(
            "  Uses\\P18\\__Lib_Math.mcl and its group left as they are: the compiler's own file has no saved copy");
        const QString leftStatus =
            QStringLiteral("\rLeft as they were, with no saved copy of the compiler's own: Uses\\P18\\__Lib_Math.mcl.");

        // An activation that would restore the Math group: the group stays, the rest is done.
        t.f()->ReplLibs->trigger();
        ASSERT_TRUE(t.pagesShown());
        t.setChoice(Family::P18, choiceOf("E"));
        qsizetype mark = t.f()->logLines().size();
        t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
        QStringList log = logSince(t, mark);
        EXPECT_TRUE(log.contains(left)) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("  replacement lib __Lib_EEPROM_18.mcl has been copied")));
        EXPECT_TRUE(log.contains(QStringLiteral("  mE lib __Lib_Delays.mpas has been copied")));
        EXPECT_EQ(log.last(), QStringLiteral("Failure!"));
        EXPECT_EQ(t.f()->statusText(),
                  QStringLiteral("Fatal error - could not copy all chosen libs for P18!") + leftStatus);
        EXPECT_EQ(TestTree::readFile(t.path(key)), math);
        EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_CStdlib.mcl"))), cstdlib)
            << "its group stays";

        // mE Libs: the same; every other stock lib comes back, and the command stays available.
        mark = t.f()->logLines().size();
        t.f()->mELibs->trigger();
        log = logSince(t, mark);
        EXPECT_TRUE(log.contains(left)) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("  mE lib __Lib_EEPROM_18.mcl has been copied")));
        EXPECT_EQ(log.last(), QStringLiteral("Failure!"));
        EXPECT_EQ(t.f()->statusText(), QStringLiteral("Fatal error - could not restore all mE libs!") + leftStatus);
        EXPECT_EQ(TestTree::readFile(t.path(key)), math);
        EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_CStdlib.mcl"))), cstdlib);
        EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_EEPROM_18.mcl"))),
                  t.latest.at(QStringLiteral("Uses/P18/__Lib_EEPROM_18.mcl")).bytes);
        EXPECT_TRUE(t.f()->mELibs->isEnabled());
    }
}

// Issue 25: "restored" only when it is true. A tree an earlier program left with replacement bytes in
// the P16enh backups (and no record): mE Libs names the files that still hold replacement libs, and
// the status says so after the failure text, instead of saying restored.
TEST(RecordRoads, RestoredOnlyWhenItIsTrue)
{
    Tree t;
    t.openWindow(0);
    setUp(t);
    activate(t, Family::P16enh, choiceOf("DM"));
    for (const char *name : {"__Lib_Delays.mpas", "__Lib_Math.mcl", "__Lib_CStdlib.mcl"}) {
        const QString key = QStringLiteral("Uses/P16_Enh/") + QLatin1String(name);
        ASSERT_TRUE(FileOps::copyFile(t.path(key), t.backupOf(key)));
    }
    ASSERT_TRUE(QFile::remove(Layout::recordFile(t.inst)));
    t.restart();
    const qsizetype mark = t.f()->logLines().size();
    t.f()->mELibs->trigger();
    const QStringList log = logSince(t, mark);
    EXPECT_EQ(log.first(), rebuiltLine(t, "was missing"));
    for (const char *line :
         {"  Uses\\P16_Enh\\__Lib_Delays.mpas still holds the replacement lib __Lib_Delays_math.mpas (1.11)",
          "  Uses\\P16_Enh\\__Lib_Math.mcl still holds the replacement lib __Lib_Math_no_exc.mcl (1.11)",
          "  Uses\\P16_Enh\\__Lib_CStdlib.mcl still holds the replacement lib __Lib_CStdlib.mcl (1.11)"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Failure!"));
    EXPECT_EQ(
        t.f()->statusText(),
        QStringLiteral(
            "Fatal error - could not restore all mE libs!\rStill replacement libs (see the log): "
            "Uses\\P16_Enh\\__Lib_Delays.mpas, Uses\\P16_Enh\\__Lib_Math.mcl, Uses\\P16_Enh\\__Lib_CStdlib.mcl."));
    EXPECT_FALSE(t.f()->engine().stockActive(Family::P16enh));
}

// Issue 25: a 1.07 package, which has no P16enh configuration file and needs none, is set up, and the
// next Replacement Libs opens the pages without setting it up again.
TEST(RecordRoads, A107PackageIsSetUp)
{
    Tree t;
    t.setDistribution(7);
    t.openWindow(0);
    setUp(t);
    EXPECT_FALSE(t.f()->logText().contains(QStringLiteral("not found!")));
    const qsizetype mark = t.f()->logLines().size();
    t.f()->ReplLibs->trigger();
    EXPECT_TRUE(t.pagesShown());
    EXPECT_FALSE(logSince(t, mark).contains(QStringLiteral("Copying replacement libs files...")));
    t.cancelPages();
    EXPECT_SOUND(t);
}

// Issue 25: the compiler's Uses folder gone (the compiler uninstalled under the package): one line at
// start-up and at each library command says so, and the package and its backups stay as they are.
TEST(RecordRoads, TheCompilersUsesFolderGone)
{
    Tree t;
    t.openWindow(0);
    setUp(t);
    activate(t, Family::P18, choiceOf("M"));
    ASSERT_TRUE(QDir(Layout::usesDir(t.inst)).removeRecursively());
    const QStringList package = TestTree::listFiles(Layout::packagesDir(t.inst));
    std::map<QString, QByteArray> before;
    for (const QString &rel : package)
        before[rel] = TestTree::readFile(Layout::join(Layout::packagesDir(t.inst), rel));
    t.restart();
    const QString line = Layout::usesDir(t.inst) + QStringLiteral(" path has not been found!");
    EXPECT_EQ(t.f()->logLines(), QStringList{line});
    EXPECT_FALSE(t.f()->ReplLibs->isEnabled());
    EXPECT_FALSE(t.f()->mELibs->isEnabled());
    for (QAction *command : {t.f()->ReplLibs, t.f()->mELibs}) {
        t.f()->clearLog();
        command->setEnabled(true); // as a window open before the compiler went has them
        command->trigger();
        EXPECT_EQ(t.f()->logLines(), QStringList{line});
        EXPECT_EQ(t.f()->statusText(), QStringLiteral("It is not possible to proceed!"));
    }
    EXPECT_EQ(TestTree::listFiles(Layout::packagesDir(t.inst)), package);
    for (const auto &[rel, bytes] : before)
        EXPECT_EQ(TestTree::readFile(Layout::join(Layout::packagesDir(t.inst), rel)), bytes) << rel.toStdString();
}

// Issue 20: the compiler's own file with the bytes of a replacement lib. At the first set-up, before
// any replacement lib is recorded, it is the compiler's own: saved, with a line naming the replacement
// lib it equals, and restored as the compiler's own later. Where the record says otherwise (a
// replacement lib of the package in force, the backup deleted), the set-up asks, naming the file, with
// No, the safe answer, as the default; No stops with a status that names the file and the way out.
TEST(RecordRoads, TheCompilersOwnFileEqualToAReplacementLib)
{
    {
        SCOPED_TRACE("first set-up: the package ships a library unchanged");
        Tree t(true);
        const QString key = QStringLiteral("Uses/P18/__Lib_String.mcl");
        const QByteArray shipped =
            TestTree::readFile(Layout::join(t.prog, QStringLiteral("Libs/mP/P18/__Lib_String.mcl")));
        TestTree::writeFile(t.path(key), shipped, QDateTime(QDate(2023, 2, 3), QTime(4, 5, 6, 7), Qt::UTC));
        t.latest[key] = *stateOf(t.path(key));
        t.everyReplacement.erase(shipped);
        t.openWindow(0);
        const qsizetype mark = t.f()->logLines().size();
        setUp(t);
        EXPECT_TRUE(
            logSince(t, mark).contains(QStringLiteral("  mE lib __Lib_String.mcl has the bytes of the replacement lib "
                                                      "__Lib_String.mcl (1.11): saved as the compiler's own")));
        EXPECT_EQ(TestTree::readFile(t.backupOf(key)), shipped);
        activate(t, Family::P18, choiceOf("S"));
        expectPagesInForce(t);
        t.f()->mELibs->trigger();
        EXPECT_EQ(t.f()->statusText(), kRestoredP18);
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
    {
        SCOPED_TRACE("the record says otherwise: asked");
        Tree t;
        t.openWindow(0);
        setUp(t);
        activate(t, Family::P18, choiceOf("E"));
        ASSERT_TRUE(QDir(Layout::backupP18(t.inst)).removeRecursively());
        t.restart();
        const QString question =
            QStringLiteral("Uses\\P18\\__Lib_EEPROM_18.mcl holds the bytes of the replacement lib __Lib_EEPROM_18.mcl "
                           "(package version "
                           "1.11), and no mE lib of that name is saved.\rSave it as the compiler's own mE lib?\r"
                           "(Yes only if the compiler itself installed this file.)");
        qsizetype boxes = t.dialogs().boxes.size();
        qsizetype mark = t.f()->logLines().size();
        t.dialogs().answerNext(MsgResult::Yes); // to be installed
        t.dialogs().answerNext(MsgResult::No);  // not the compiler's own
        t.f()->ReplLibs->trigger();
        ASSERT_EQ(boxesSince(t, boxes), (QStringList{kInstallQuestion, question}));
        const MessageBoxRequest &asked = t.dialogs().boxes.last().request;
        EXPECT_EQ(int(asked.buttons), int(MsgButtons::YesNo));
        ASSERT_TRUE(asked.defaultButton.has_value());
        EXPECT_EQ(int(*asked.defaultButton), int(MsgResult::No));
        QStringList log = logSince(t, mark);
        EXPECT_TRUE(log.contains(QStringLiteral("  mE lib __Lib_EEPROM_18.mcl is a replacement lib, not saved!")));
        EXPECT_EQ(log.last(), QStringLiteral("Failed to copy all of specified files!"));
        EXPECT_EQ(t.f()->statusText(),
                  QStringLiteral(
                      "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh "
                      "directories! Restore original libs if altered.\rNot saved, as replacement libs: "
                      "Uses\\P18\\__Lib_EEPROM_18.mcl. Put the compiler's own files there (reinstall the compiler), "
                      "then try again."));
        EXPECT_FALSE(QFileInfo::exists(t.backupOf(QStringLiteral("Uses/P18/__Lib_EEPROM_18.mcl"))));

        // Yes: saved as the compiler's own, and the set-up goes on.
        boxes = t.dialogs().boxes.size();
        mark = t.f()->logLines().size();
        t.dialogs().answerNext(MsgResult::Yes);
        t.dialogs().answerNext(MsgResult::Yes);
        t.dialogs().answerNext(MsgResult::No); // no desktop shortcut
        t.f()->ReplLibs->trigger();
        EXPECT_EQ(boxesSince(t, boxes), (QStringList{kInstallQuestion, question, kShortcutQuestion}));
        log = logSince(t, mark);
        EXPECT_TRUE(
            log.contains(QStringLiteral("  mE lib __Lib_EEPROM_18.mcl saved as the compiler's own, as answered")));
        EXPECT_TRUE(t.pagesShown());
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// Issue 20: the next library command removes the temporary files a killed program left in the folders
// it works on; a folder under such a name is no file of ours and stays.
TEST(RecordRoads, TemporaryFilesOfAKilledProgramAreRemoved)
{
    Tree t;
    t.openWindow(0);
    setUp(t);
    const QStringList files = {Layout::join(Layout::p18Dir(t.inst), QStringLiteral(".tarvix-tmp-1f2e")),
                               Layout::join(Layout::p16Dir(t.inst), QStringLiteral(".tarvix-tmp-99")),
                               Layout::join(Layout::backupP18(t.inst), QStringLiteral(".tarvix-tmp-a")),
                               Layout::join(Layout::replP16(t.inst), QStringLiteral(".tarvix-tmp-b")),
                               Layout::join(Layout::packageRoot(t.inst), QStringLiteral(".tarvix-tmp-c"))};
    for (const QString &f : files)
        TestTree::writeFile(f, "half a library");
    const QString folder = Layout::join(Layout::p18Dir(t.inst), QStringLiteral(".tarvix-tmp-folder"));
    TestTree::mkdirs(folder);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    for (const QString &f : files)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
