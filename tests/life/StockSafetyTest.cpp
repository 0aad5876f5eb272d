// The stock libs survive the package's life through the real window: an upgrade over replacement libs
// in force, a second window on stale state, a tree copied without its times, stock libs that change
// while a replacement of another group is in force, file times in whole seconds, the "save them"
// answer after a package change, and a set-up over the leftovers of an earlier installation.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "LifeFixture.h"

using namespace Life;

namespace {

Catalogue::PageChoice p18Choice()
{
    Catalogue::PageChoice c;
    c.delays = true; // with Math: the math variant of Delays
    c.system = true; // plain System, not the mE-like one
    c.mElike = false;
    c.math = true;
    c.mathExceptions = true;
    return c;
}
Catalogue::PageChoice p16Choice()
{
    Catalogue::PageChoice c;
    c.eeprom = true;
    c.fpmath = c.strings = c.math = true;
    c.mathExceptions = false;
    return c;
}
Catalogue::PageChoice mathOnly()
{
    Catalogue::PageChoice c;
    c.math = true;
    return c;
}

} // namespace

// An upgrade while replacement libs are in force in one family or both: the stock libs come back from
// the backup first, the backup runs, the package is installed; the pages show the set in force before,
// Accept makes its new versions active, and a later mE Libs brings back the original stock libs.
TEST(StockSafety, UpgradeOverReplacementLibsInForce)
{
    const struct {
        const char *name;
        bool p18, p16;
    } rows[] = {{"P18", true, false}, {"P16enh", false, true}, {"both", true, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Tree t;
        t.openWindow(0);
        setUp(t);
        if (r.p18)
            activate(t, Family::P18, p18Choice());
        if (r.p16)
            activate(t, Family::P16enh, p16Choice());
        if (testing::Test::HasFatalFailure())
            return;

        t.newDistribution();
        t.restart();
        const qsizetype mark = t.f()->logLines().size();
        const qsizetype boxes = t.dialogs().boxes.size();
        t.dialogs().answerNext(MsgResult::Yes);
        t.f()->ReplLibs->trigger();
        // Only the upgrade question: no stock lib changed.
        ASSERT_EQ(t.dialogs().boxes.size(), boxes + 1);
        EXPECT_EQ(t.dialogs().boxes.last().request.text, kUpgradeQuestion);
        QStringList heads{QStringLiteral("Copying mE libs to compiler \"Uses\" directory...")};
        if (r.p18)
            heads << QStringLiteral("   P18 family");
        if (r.p16)
            heads << QStringLiteral("   Enhanced family");
        heads << QStringLiteral("All files copied successfully.")
              << QStringLiteral("Needed subdirectories have been created in ...\\Packages directory")
              << QStringLiteral("Copying mE libs...") << QStringLiteral("   P18 family")
              << QStringLiteral("   Enhanced family") << QStringLiteral("All files copied successfully.")
              << QStringLiteral("Copying replacement libs files...") << QStringLiteral("   Enhanced family")
              << QStringLiteral("   P18 family") << QStringLiteral("All files copied successfully.");
        EXPECT_EQ(str(headLines(logSince(t, mark))), str(heads));
        // The backup saved stock libs, and the stock libs are what the family folders hold now.
        EXPECT_FALSE(logSince(t, mark).join(QLatin1Char('\n')).contains(QStringLiteral("is a replacement lib")));
        expectStock(t, Family::P18);
        expectStock(t, Family::P16enh);
        EXPECT_SOUND(t);
        // The pages show the preview of Accept after the command's status.
        EXPECT_TRUE(t.f()->statusText().startsWith(kUpgradedStatus + QStringLiteral("\rAccept ")))
            << t.f()->statusText().toStdString();
        ASSERT_TRUE(t.pagesShown());
        t.expectPages(t.inForce[0], t.inForce[1]);

        // Accept, page by page: the new versions of the set become active.
        for (Family fam : {Family::P18, Family::P16enh}) {
            if (t.inForce[Tree::idx(fam)].empty())
                continue;
            if (!t.pagesShown()) {
                t.f()->ReplLibs->trigger();
                ASSERT_TRUE(t.pagesShown());
                t.expectPages(t.inForce[0], fam == Family::P18 ? t.inForce[1] : t.inForce[1]);
            }
            t.showTab(fam);
            // The other page offers its set carried over the upgrade too: Accept asks about it, and the
            // pages are accepted one at a time.
            const Family other = fam == Family::P18 ? Family::P16enh : Family::P18;
            const bool asks = !t.f()->engine().planAccept(other, t.page(other)->choice()).changesNothing();
            if (asks)
                t.dialogs().answerNext(MsgResult::No);
            t.click(t.f()->PageControl1()->page(fam)->acceptButton);
            EXPECT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        }
        const QByteArray newMath =
            TestTree::readFile(Layout::join(Layout::replP18(t.inst), QStringLiteral("__Lib_Math_exc.mcl")));
        if (r.p18) {
            EXPECT_TRUE(newMath.contains("package version 1.12"));
            EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_Math.mcl"))), newMath);
        }
        expectPagesInForce(t);
        EXPECT_SOUND(t);

        // A later mE Libs brings back the original stock libs in both families.
        if (r.p18 && r.p16) {
            t.f()->mELibs->trigger();
            ASSERT_TRUE(t.panelShown());
            t.click(t.f()->Panel_mELibs->mElibsButtAll());
        } else {
            t.f()->mELibs->trigger();
        }
        EXPECT_EQ(t.f()->logLines().last(), QStringLiteral("All files copied successfully."));
        expectStock(t, Family::P18);
        expectStock(t, Family::P16enh);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// Two windows started before the package was set up: the first sets it up and activates everything;
// the second, on stale state, neither sets it up again nor backs up the replacement libs, shows what
// is in force, and its mE Libs brings back the stock libs.
TEST(StockSafety, SecondWindowOnStaleState)
{
    Tree t;
    t.openWindow(0);
    t.openWindow(1);
    setUp(t);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.click(t.f()->PageControl1()->page(Family::P18)->selectAllButton);
    t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
    t.inForce[0] = choiceText(t.page(Family::P18)->choice(), Family::P18);
    EXPECT_EQ(t.inForce[0], "DEYLSMF/no");

    t.switchWindow();
    EXPECT_FALSE(t.f()->engine().state().PackageInstalled); // what it knew at its start
    const qsizetype mark = t.f()->logLines().size();
    expectPagesInForce(t);
    EXPECT_FALSE(logSince(t, mark).join(QLatin1Char('\n')).contains(QStringLiteral("Copying mE libs")));
    EXPECT_SOUND(t);

    t.f()->mELibs->trigger();
    EXPECT_EQ(
        t.f()->statusText(),
        QStringLiteral(
            "mE libs for P18 have been restored.\rIf compiler is running then click Refresh in Library Manager."));
    expectStock(t, Family::P18);
    EXPECT_SOUND(t);
}

// Replacement libs in force, then the tree copied without its times: the libs in force are known by
// their bytes, no stock lib counts as changed, and mE Libs brings back the stock libs.
TEST(StockSafety, TreeCopiedWithoutTimes)
{
    Tree t;
    t.openWindow(0);
    setUp(t);
    activate(t, Family::P18, p18Choice());
    activate(t, Family::P16enh, p16Choice());
    t.loseTimes();
    t.restart();
    expectPagesInForce(t);
    EXPECT_SOUND(t);

    t.f()->mELibs->trigger();
    ASSERT_TRUE(t.panelShown());
    t.click(t.f()->Panel_mELibs->mElibsButtAll());
    EXPECT_EQ(t.f()->statusText(), QStringLiteral("mE libs for P18 and P16enh have been restored.\rIf compiler is "
                                                  "running then click Refresh in Library Manager."));
    expectStock(t, Family::P18);
    expectStock(t, Family::P16enh);
    EXPECT_SOUND(t);
    EXPECT_TRUE(t.dialogs().allAnswersUsed());
}

// Only Math's replacement is in force; a compiler update changes two other stock libs. The question
// comes before anything could overwrite them: at Replacement Libs, at mE Libs and at Accept, and Yes
// saves those two alone.
TEST(StockSafety, StockLibsChangedWhileAnotherGroupIsInForce)
{
    const QString delays = QStringLiteral("Uses/P18/__Lib_Delays.mpas"),
                  string = QStringLiteral("Uses/P18/__Lib_String.mcl");
    const QStringList saved{QStringLiteral("Saving mE libs..."), QStringLiteral("   P18 family"),
                            QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
                            QStringLiteral("  mE lib __Lib_String.mcl has been copied"),
                            QStringLiteral("All files copied successfully.")};
    enum Where { AtReplLibs, AtMeLibs, AtAccept };
    for (Where where : {AtReplLibs, AtMeLibs, AtAccept}) {
        SCOPED_TRACE(int(where));
        Tree t;
        t.openWindow(0);
        setUp(t);
        activate(t, Family::P18, mathOnly());
        const QByteArray otherBackup = TestTree::readFile(t.backupOf(QStringLiteral("Uses/P18/__Lib_System.mcl")));

        // No: nothing is overwritten, the command stops.
        if (where != AtAccept) {
            t.changeStockLib(delays, 1);
            t.changeStockLib(string, 2);
        } else {
            t.f()->ReplLibs->trigger(); // the pages are open when the compiler update comes
            ASSERT_TRUE(t.pagesShown());
            t.changeStockLib(delays, 1);
            t.changeStockLib(string, 2);
        }
        qsizetype mark = t.f()->logLines().size();
        const qsizetype boxes = t.dialogs().boxes.size();
        t.dialogs().answerNext(MsgResult::Cancel);
        if (where == AtReplLibs)
            t.f()->ReplLibs->trigger();
        else if (where == AtMeLibs)
            t.f()->mELibs->trigger();
        else
            t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
        ASSERT_EQ(t.dialogs().boxes.size(), boxes + 1);
        EXPECT_EQ(t.dialogs().boxes.last().request.text, LibFiles::kChangedQuestion);
        EXPECT_EQ(str(logSince(t, mark)), str({QStringLiteral("Operation canceled")}));
        EXPECT_EQ(t.f()->statusText(), LibFiles::kChangedCanceledStatus);
        EXPECT_FALSE(t.pagesShown());
        EXPECT_EQ(*stateOf(t.path(delays)), t.pending.at(delays));
        EXPECT_EQ(*stateOf(t.path(string)), t.pending.at(string));
        EXPECT_SOUND(t);

        // Yes: the two changed stock libs are saved, nothing else.
        mark = t.f()->logLines().size();
        t.dialogs().answerNext(MsgResult::Yes);
        if (where == AtReplLibs || where == AtAccept) {
            t.f()->ReplLibs->trigger();
            ASSERT_TRUE(t.pagesShown());
            t.expectPages("M/no", "");
            t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
            EXPECT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
        } else {
            t.f()->mELibs->trigger();
        }
        EXPECT_EQ(str(logSince(t, mark).mid(0, saved.size())), str(saved));
        for (const QString &key : {delays, string}) {
            t.latest[key] = t.pending.at(key);
            EXPECT_EQ(*stateOf(t.backupOf(key)), t.latest.at(key)) << key.toStdString();
        }
        t.pending.clear();
        EXPECT_EQ(TestTree::readFile(t.backupOf(QStringLiteral("Uses/P18/__Lib_System.mcl"))), otherBackup);
        EXPECT_SOUND(t);

        // A restore now brings back the new stock libs.
        if (where != AtMeLibs)
            t.f()->mELibs->trigger();
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// File times in 2-second steps (FAT) with variant files less than that apart: the bytes decide which
// variant is in force, the pages show the variants chosen, and Accept keeps them.
TEST(StockSafety, CoarseTimesVariantsWithinOneStep)
{
    Tree t;
    t.stampDistribution(150);
    t.openWindow(0);
    setUp(t);
    activate(t, Family::P18, p18Choice());
    Catalogue::PageChoice p16 = p16Choice();
    p16.mathExceptions = true;
    activate(t, Family::P16enh, p16);
    t.coarseTimes();
    // The variants now share their times: the precondition of the case.
    const QString repl = Layout::replP18(t.inst);
    ASSERT_EQ(TestTree::mtime(Layout::join(repl, QStringLiteral("__Lib_Math_exc.mcl"))),
              TestTree::mtime(Layout::join(repl, QStringLiteral("__Lib_Math_no_exc.mcl"))));
    ASSERT_EQ(TestTree::mtime(Layout::join(repl, QStringLiteral("__Lib_System.mcl"))),
              TestTree::mtime(Layout::join(repl, QStringLiteral("__Lib_System_mElike.mcl"))));
    t.restart();
    expectPagesInForce(t);

    // Accept on what the pages show keeps the same files in force.
    const QByteArray math = TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_Math.mcl")));
    const QByteArray system = TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_System.mcl")));
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
    EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_Math.mcl"))), math);
    EXPECT_EQ(TestTree::readFile(t.path(QStringLiteral("Uses/P18/__Lib_System.mcl"))), system);
    EXPECT_TRUE(math.contains("__Lib_Math_exc.mcl"));
    EXPECT_TRUE(system.contains("__Lib_System.mcl"));
    expectPagesInForce(t);
    EXPECT_SOUND(t);
}

// The "save them" answer after a package change: a window on stale state finds a changed stock lib
// while the other window has upgraded the package and activated its new replacement libs. Yes saves
// the changed stock lib only; a restore gives the stock libs.
TEST(StockSafety, SaveThemAfterAPackageChange)
{
    Tree t;
    t.openWindow(0);
    t.openWindow(1);
    setUp(t);
    activate(t, Family::P18, p18Choice());
    t.newDistribution();
    t.restart();
    t.dialogs().answerNext(MsgResult::Yes);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
    t.changeStockLib(QStringLiteral("Uses/P16_Enh/__Lib_Math.mcl"), 7);

    // The other window was started before the set-up: Replacement Libs is all it offers.
    t.switchWindow();
    EXPECT_FALSE(t.f()->mELibs->isEnabled());
    const qsizetype mark = t.f()->logLines().size();
    t.dialogs().answerNext(MsgResult::Yes);
    t.f()->ReplLibs->trigger();
    EXPECT_EQ(str(logSince(t, mark).mid(0, 4)),
              str(QStringList{QStringLiteral("Saving mE libs..."), QStringLiteral("   Enhanced family"),
                              QStringLiteral("  mE lib __Lib_Math.mcl has been copied"),
                              QStringLiteral("All files copied successfully.")}));
    t.latest[QStringLiteral("Uses/P16_Enh/__Lib_Math.mcl")] = t.pending.begin()->second;
    t.pending.clear();
    t.inForce[0] = choiceText(p18Choice(), Family::P18);
    ASSERT_TRUE(t.pagesShown());
    t.expectPages(t.inForce[0], "");
    t.cancelPages();
    EXPECT_SOUND(t);
    t.f()->mELibs->trigger();
    // The P18 replacement libs in force were restored, not saved.
    EXPECT_EQ(
        t.f()->statusText(),
        QStringLiteral(
            "mE libs for P18 have been restored.\rIf compiler is running then click Refresh in Library Manager."));
    expectStock(t, Family::P18);
    expectStock(t, Family::P16enh);
    EXPECT_SOUND(t);
    EXPECT_TRUE(t.dialogs().allAnswersUsed());
}

// A first set-up over the leftovers of an earlier installation, whose replacement lib still stands
// under a stock name. Without a saved stock lib and without any record (the package tree is gone), what
// stands in the family folder is the compiler's own: it is saved, and the log says which replacement lib
// it equals. With the earlier backup still there (its record rebuilt from it) the saved stock lib is
// kept, and mE Libs brings it back.
TEST(StockSafety, SetUpOverLeftoversOfAnEarlierInstallation)
{
    for (bool backupKept : {false, true}) {
        SCOPED_TRACE(backupKept ? "earlier backup kept" : "no backup");
        Tree t;
        const QString key = QStringLiteral("Uses/P18/__Lib_Math.mcl");
        if (backupKept) {
            TestTree::mkdirs(Layout::backupP18(t.inst));
            ASSERT_TRUE(QFile::copy(t.path(key), t.backupOf(key)));
            TestTree::setMTime(t.backupOf(key), QDateTime::fromMSecsSinceEpoch(t.latest.at(key).mtime, Qt::UTC));
        }
        const QString leftover = Layout::join(t.prog, QStringLiteral("Libs/mP/P18/__Lib_Math_no_exc.mcl"));
        ASSERT_TRUE(FileOps::copyFile(leftover, t.path(key)));
        t.openWindow(0);
        const qsizetype mark = t.f()->logLines().size();
        t.dialogs().answerNext(MsgResult::Yes);
        t.dialogs().answerNext(MsgResult::No);
        t.f()->ReplLibs->trigger();
        const QStringList log = logSince(t, mark);
        ASSERT_TRUE(t.installed()) << log.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(t.pagesShown());
        t.inForce[0] = "M/no";
        if (!backupKept) {
            EXPECT_TRUE(log.contains(QStringLiteral("  mE lib __Lib_Math.mcl has the bytes of the replacement lib "
                                                    "__Lib_Math_no_exc.mcl (1.11): saved as the compiler's own")));
            EXPECT_EQ(TestTree::readFile(t.backupOf(key)), TestTree::readFile(leftover));
            // The user's stock lib is what stood there: the package keeps it as such from now on.
            t.latest[key] = *stateOf(t.backupOf(key));
            t.everyReplacement.erase(TestTree::readFile(leftover));
        } else {
            EXPECT_EQ(log.first(),
                      QStringLiteral("The package's record ") + Layout::recordFile(t.inst) +
                          QStringLiteral(" was missing: rebuilt from the files of the package and the distribution."));
            EXPECT_TRUE(
                log.contains(QStringLiteral("  mE lib __Lib_Math.mcl is a replacement lib, the saved one is kept")));
        }
        // The leftover is known by its bytes and shown.
        t.expectPages(t.inForce[0], "");
        t.cancelPages();
        EXPECT_SOUND(t);
        t.f()->mELibs->trigger();
        EXPECT_EQ(t.f()->statusText().left(35), QStringLiteral("mE libs for P18 have been restored."));
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}
