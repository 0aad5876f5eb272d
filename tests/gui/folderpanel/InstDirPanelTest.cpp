// The Installation Path command, its folder panel and the compiler selector, through the real window.
#include "gui/panels/InstDirPanel.h"
#include "support/EngineTesting.h"
#include "gui/panels/ShellTreeView.h"
#include "engine/model/Layout.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include "support/Texts.h"

namespace {

// Starts the main window on a temporary Wine prefix and checks how a compiler folder is offered,
// refused, accepted or cancelled, then tries the folder tree without the window. Panel writes the
// registry keys and compiler trees first and makes the form last, so a test begins with
// mikroPascal already found. From there a test works the panel or the selector and reads the
// outcome from the engine state, the log lines, the status text and the enabled commands. Folder
// and message box answers are queued in fe.dialogs before the action that uses them, and Panel's
// destructor fails the test if one is left over.
const QString kPrevious = QStringLiteral(" Previous path remains in effect.");
// The status text when the chosen folder has no Uses/P18. The \r divides the two lines of the
// status text.
const QString kNotCompiler = QStringLiteral(
    "This does not seem to be mE compiler for PIC installation path.\rIt is not possible to proceed with chosen path!");
// The status text when Uses/P18 is there but holds none of the marker files that tell the
// compilers apart. Both refusal texts get kPrevious appended when a package is installed.
const QString kCannotIdentify =
    QStringLiteral("Cannot identify the compiler!\rIt is not possible to proceed with chosen path!");

// A window started on a prefix that holds mikroPascal 7.10 (its tree without the package), and
// optionally mikroBasic.
struct Panel {
    // Must stay the first member: prefix is initialised from fe.path(), and members are built in
    // the order they are declared.
    FormEnv fe;
    WinePrefix prefix{fe.path(QStringLiteral("wine"))};
    QString pascalTree;
    QString basicTree;
    // Declared last so that it is destroyed first, while the environment and the prefix it was
    // started on still exist.
    std::unique_ptr<TMainForm> f;

    // Without withBasic the registry knows mikroPascal alone, which is how a test gets a compiler
    // that has no registry entry. With it, mikroBasic is registered as version 720 and has its own
    // tree.
    explicit Panel(bool withBasic = false)
    {
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        pascalTree = prefix.unixPath(kPascalWin);
        // The 0 here and the 1 for mikroBasic are the same numbers the tests later expect in
        // state().Compiler.
        Fixtures::makeCompilerTree(pascalTree, 0);
        if (withBasic) {
            prefix.addCompilerKey(QStringLiteral("mikroBasic"), kBasicWin, QStringLiteral("720"));
            basicTree = prefix.unixPath(kBasicWin);
            Fixtures::makeCompilerTree(basicTree, 1);
        }
        // The keys have to be on disk and the registry set in fe before makeForm(), because the
        // tests count on a window that starts with pascalTree as its installation path.
        prefix.write();
        fe.registry = std::make_shared<WineRegistry>(prefix.root());
        f = fe.makeForm();
        f->show();
        // A fatal ASSERT cannot be used in a constructor, so a window that is not exposed is
        // reported here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    // Catches an action that never asked for its queued answer. A test that queues an answer it
    // expects to stay unused has to clear the queue before the Panel goes out of scope.
    ~Panel() { EXPECT_TRUE(fe.dialogs->allAnswersUsed()); }
    // A folder below the test root with a library folder holding the given files (a name ending in
    // '/' is made a folder).
    QString libFolder(const QString &name, const QStringList &entries) const
    {
        // The returned path is the installation folder itself, without /Uses/P18, since that is
        // what the panel takes as a choice.
        const QString dir = fe.path(name);
        TestTree::mkdirs(dir + QStringLiteral("/Uses/P18"));
        for (const QString &e : entries) {
            if (e.endsWith(QLatin1Char('/')))
                TestTree::mkdirs(dir + QStringLiteral("/Uses/P18/") + e);
            else
                TestTree::writeFile(dir + QStringLiteral("/Uses/P18/") + e, QByteArray("lib\n"));
        }
        return dir;
    }
    void chooseWithOk(const QString &folder)
    {
        // OK uses the queued answer in place of the tree's selection. With nothing queued it takes
        // what is selected in the tree, as RealTreeSelectionIsTheChosenFolder shows.
        f->InstDirPanel->InstPathExecute(f->InstPath);
        fe.dialogs->chooseFolderNext(folder);
        f->InstDirPanel->InstDirButtonOK()->click();
    }
    // isHidden() looks at the panel's own state, whereas isVisible() would also be false whenever
    // the window around it is not shown.
    bool panelOpen() const { return !f->InstDirPanel->isHidden(); }
};

TEST(InstDirPanel, Layout)
{
    Panel p;
    TMainForm &f = *p.f;
    EXPECT_EQ(f.InstDirPanel->geometry(), QRect(72, 56, 473, 239));
    EXPECT_TRUE(f.InstDirPanel->isHidden());
    // Nothing has opened the panel in this test, so the accessor itself must bring the controls
    // into being.
    ASSERT_NE(f.InstDirPanel->StShellTreeView1(), nullptr);
    EXPECT_EQ(f.InstDirPanel->StShellTreeView1()->parentWidget(), f.InstDirPanel);
    // The tree leaves room below it for the path field.
    EXPECT_EQ(f.InstDirPanel->StShellTreeView1()->geometry(), QRect(8, 9, 361, 190));
    EXPECT_EQ(f.InstDirPanel->InstDirPathEdit()->parentWidget(), f.InstDirPanel);
    // The tree ends at y = 199 (9 + 190), the field starts 7 pixels lower at 206 and ends at 231,
    // inside the panel's height of 239.
    EXPECT_EQ(f.InstDirPanel->InstDirPathEdit()->geometry(), QRect(8, 206, 361, 25));
    EXPECT_EQ(f.InstDirPanel->InstDirHidden()->parentWidget(), f.InstDirPanel);
    EXPECT_FALSE(f.InstDirPanel->InstDirHidden()->isChecked());
    EXPECT_EQ(f.InstDirPanel->StShellTreeView1()->indentation(), 19);
    // Until the panel is opened the tree is both hidden and disabled. Opening reverses the two,
    // and closing sets them back.
    EXPECT_TRUE(f.InstDirPanel->StShellTreeView1()->isHidden());
    EXPECT_FALSE(f.InstDirPanel->StShellTreeView1()->isEnabled());
    EXPECT_EQ(s(f.InstDirPanel->StShellTreeView1()->objectName()), "StShellTreeView1");
    EXPECT_EQ(f.InstDirPanel->InstDirButtonOK()->parentWidget(), f.InstDirPanel);
    EXPECT_EQ(s(f.InstDirPanel->InstDirButtonOK()->text()), "OK");
    EXPECT_EQ(f.InstDirPanel->InstDirButtonOK()->geometry(), QRect(383, 39, 75, 25));
    EXPECT_EQ(s(f.InstDirPanel->InstDirButtonCancel()->text()), "Cancel");
    EXPECT_EQ(f.InstDirPanel->InstDirButtonCancel()->geometry(), QRect(383, 85, 75, 25));
    // Cancel rather than OK is the default button, in keeping with Enter in the tree closing the
    // panel without taking a folder.
    EXPECT_TRUE(f.InstDirPanel->InstDirButtonCancel()->isDefault());
    EXPECT_FALSE(f.InstDirPanel->InstDirButtonOK()->isDefault());
    // The prefix's drive is a top node of the tree, beside the root and the home folder, by the
    // folder its link leads to.
    const QStringList tops = f.InstDirPanel->StShellTreeView1()->topPaths();
    EXPECT_TRUE(tops.contains(QStringLiteral("/")));
    EXPECT_TRUE(tops.contains(QDir::homePath()));
    EXPECT_TRUE(tops.contains(p.prefix.driveC()));
}

// The panel's controls are made when it is first shown, however it is shown; a start that never opens
// the panel never makes them.
TEST(InstDirPanel, ControlsMadeWhenThePanelIsFirstShown)
{
    // Each way gets a fresh Panel, because controls made by one way of opening would hide a
    // failure of the next.
    const struct {
        const char *way;
        std::function<void(TMainForm &)> open;
    } ways[] = {
        {"the command", [](TMainForm &f) { f.InstPath->trigger(); }},
        {"shown directly", [](TMainForm &f) { f.InstDirPanel->show(); }},
        {"made visible", [](TMainForm &f) { f.InstDirPanel->setVisible(true); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        Panel p;
        TMainForm &f = *p.f;
        // This has to come before any accessor call, since an accessor would make the controls and
        // the panel would no longer be empty.
        EXPECT_TRUE(f.InstDirPanel->findChildren<QWidget *>().isEmpty());
        w.open(f);
        ASSERT_TRUE(f.InstDirPanel->isVisible());
        for (const char *name : {"InstDirButtonOK", "InstDirButtonCancel", "InstDirPathEdit", "InstDirHidden"}) {
            auto *control = f.InstDirPanel->findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            EXPECT_TRUE(control->isVisible()) << name;
        }
        // The child found by name and the one from the accessor must be the same object; a second
        // tree made by either path would show up here.
        EXPECT_EQ(f.InstDirPanel->findChild<TShellTreeView *>(QStringLiteral("StShellTreeView1")),
                  f.InstDirPanel->StShellTreeView1());
        // Made once: the accessors hand out the controls the panel shows.
        EXPECT_EQ(f.InstDirPanel->findChildren<QPushButton *>().size(), 2);
        EXPECT_EQ(f.InstDirPanel->findChild<QPushButton *>(QStringLiteral("InstDirButtonOK")),
                  f.InstDirPanel->InstDirButtonOK());
        f.InstDirPanel->InstDirButtonCancel()->click();
        EXPECT_FALSE(p.panelOpen());
    }
}

TEST(InstDirPanel, OpeningDisablesEverythingAndSelectsTheStartingFolder)
{
    // With a known installation path the panel starts there; with InstDir cleared after the start
    // it falls back to the program folder.
    for (bool known : {true, false}) {
        Panel p;
        TMainForm &f = *p.f;
        if (!known)
            EngineTesting::state(f.engine()).InstDir.clear();
        f.InstDirPanel->InstPathExecute(f.InstPath);
        EXPECT_TRUE(p.panelOpen());
        EXPECT_FALSE(f.InstDirPanel->StShellTreeView1()->isHidden());
        EXPECT_TRUE(f.InstDirPanel->StShellTreeView1()->isEnabled());
        // While the panel is open no other command may run, and the installation path command
        // cannot be started a second time.
        for (QAction *a : {f.InstPath, f.ReplLibs, f.mELibs, f.Help})
            EXPECT_FALSE(a->isEnabled()) << s(a->objectName());
        EXPECT_FALSE(f.CompilerCB->isEnabled());
        const QString start = known ? p.pascalTree : p.fe.programFolder;
        // TempPath and the tree's selection must agree on opening, so that OK without any further
        // action means the starting folder.
        EXPECT_EQ(s(f.InstDirPanel->TempPath), s(start));
        EXPECT_EQ(s(f.InstDirPanel->StShellTreeView1()->selectedPath()), s(start));
        EXPECT_TRUE(f.InstDirPanel->StShellTreeView1()->hasFocus());
        f.InstDirPanel->InstDirButtonCancel()->click();
    }
}

TEST(InstDirPanel, OkOnTheStartingFolderTriesNothing)
{
    Panel p;
    TMainForm &f = *p.f;
    // Read before the panel opens, because the open panel puts its own prompt in the status line
    // and closing it has to bring this text back.
    const QString status = f.statusText();
    // Drops the lines logged during start-up, so that an empty log afterwards proves that OK did
    // not try the folder.
    f.clearLog();
    f.InstDirPanel->InstPathExecute(f.InstPath);
    f.InstDirPanel->InstDirButtonOK()->click(); // the tree's own selection: the starting folder
    EXPECT_FALSE(p.panelOpen());
    EXPECT_TRUE(f.logLines().isEmpty());
    EXPECT_EQ(s(f.statusText()), s(status));
    EXPECT_EQ(s(f.engine().state().InstDir), s(p.pascalTree));
    EXPECT_TRUE(f.InstPath->isEnabled());
    EXPECT_TRUE(f.ReplLibs->isEnabled());
    EXPECT_TRUE(f.Help->isEnabled());
    EXPECT_TRUE(f.CompilerCB->isEnabled());
    EXPECT_TRUE(f.InstDirPanel->StShellTreeView1()->isHidden());
    EXPECT_FALSE(f.InstDirPanel->StShellTreeView1()->isEnabled());
}

TEST(InstDirPanel, RefusedFolders)
{
    // The cases follow the order of the checks: first Uses/P18 must exist, then a marker file must
    // be in it, and a marker for mikroC alone is refused as well. An entry ending in '/' makes a
    // folder with a marker's name, which must not count as a marker.
    const struct {
        const char *name;
        QStringList entries; // of Uses/P18; "-" for a folder without Uses/P18
        bool packageInstalled;
        bool logsP18;    // the line naming the missing library folder
        bool logsMikroC; // the two mikroC lines
        // A status of "+" stands for the text before the attempt with kPrevious added, which is
        // what a refused mikroC folder gives when a package is installed.
        QString status;  // "" = unchanged
    } cases[] = {
        {"no library folder", {QStringLiteral("-")}, false, true, false, kNotCompiler},
        {"no library folder, package installed", {QStringLiteral("-")}, true, true, false, kNotCompiler + kPrevious},
        {"no marker file", {QStringLiteral("__Lib_Math.mpas")}, false, false, false, kCannotIdentify},
        {"a folder under a marker's name",
         {QStringLiteral("__Lib_Delays.mpas/")},
         true,
         false,
         false,
         kCannotIdentify + kPrevious},
        {"mikroC", {QStringLiteral("__Lib_Delays.c")}, false, false, true, QString()},
        {"mikroC, package installed", {QStringLiteral("__Lib_Delays.c")}, true, false, true, QStringLiteral("+")},
    };
    for (const auto &c : cases) {
        Panel p;
        TMainForm &f = *p.f;
        QString chosen;
        if (c.entries == QStringList{QStringLiteral("-")}) {
            // Only Uses is made, so the check fails at P18 and the log line must name the chosen
            // folder followed by /Uses/P18.
            chosen = p.fe.path(QStringLiteral("Not a compiler"));
            TestTree::mkdirs(chosen + QStringLiteral("/Uses"));
        } else {
            chosen = p.libFolder(QStringLiteral("Candidate"), c.entries);
        }
        // Set directly in the engine after the start. It decides two things below: whether
        // kPrevious is added to the status and whether mE Libs is enabled once the panel closes.
        EngineTesting::state(f.engine()).PackageInstalled = c.packageInstalled;
        // One line stands for a library list that is already loaded. A refused folder must leave
        // it alone, so the size is still 1 at the end.
        EngineTesting::list(f.engine(), Family::P18).append(QStringLiteral("loaded line"));
        const QString statusBefore = f.statusText();
        f.clearLog();
        p.chooseWithOk(chosen);

        // The whole log is compared, so a line too many fails as well. For the cases that log
        // nothing, the expected list stays empty.
        QStringList log;
        if (c.logsP18)
            log << chosen + QStringLiteral("/Uses/P18 path has not been found!");
        if (c.logsMikroC)
            log << QStringLiteral("---mC PRO for PIC installation path: ") + chosen
                << QStringLiteral("   Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(");
        EXPECT_EQ(f.logLines(), log) << c.name;
        // For example, mikroC without a package has an empty status and expects statusBefore; with
        // a package it has "+" and expects statusBefore + kPrevious; the other cases give their
        // full text.
        const QString status = c.status.isEmpty()               ? statusBefore
                               : c.status == QLatin1String("+") ? statusBefore + kPrevious
                                                                : c.status;
        EXPECT_EQ(s(f.statusText()), s(status)) << c.name;
        // A refusal leaves the engine on the earlier path and compiler, while TempPath below keeps
        // the refused folder.
        EXPECT_EQ(s(f.engine().state().InstDir), s(p.pascalTree)) << c.name;
        EXPECT_EQ(int(f.engine().state().Compiler), 0) << c.name;
        EXPECT_EQ(f.CompilerCB->currentIndex(), 0) << c.name;
        EXPECT_EQ(s(f.InstDirPanel->TempPath), s(chosen)) << c.name;
        EXPECT_EQ(f.engine().list(Family::P18).size(), 1) << c.name;
        EXPECT_FALSE(p.panelOpen()) << c.name;
        EXPECT_TRUE(f.ReplLibs->isEnabled()) << c.name;
        // The closing rule: Replace Libs is enabled either way, and mE Libs follows
        // PackageInstalled.
        EXPECT_EQ(f.mELibs->isEnabled(), c.packageInstalled) << c.name;
    }
}

TEST(InstDirPanel, AcceptedFolders)
{
    // The markers are tried in a fixed order, .mpas, then .mbas, then .c. So a folder with .c and
    // .mbas is compiler 1, and adding .mpas to it makes it compiler 0.
    const struct {
        const char *name;
        QStringList markers;
        int compiler;
        const char *item;
    } cases[] = {
        {"mikroBasic while mikroPascal was selected", {QStringLiteral("__Lib_Delays.mbas")}, 1, "mikroBasic PRO"},
        {"both markers: mikroPascal",
         {QStringLiteral("__Lib_Delays.mbas"), QStringLiteral("__Lib_Delays.mpas")},
         0,
         "mikroPascal PRO"},
        {"all three markers: mikroPascal",
         {QStringLiteral("__Lib_Delays.c"), QStringLiteral("__Lib_Delays.mbas"), QStringLiteral("__Lib_Delays.mpas")},
         0,
         "mikroPascal PRO"},
        {"mikroBasic before mikroC",
         {QStringLiteral("__Lib_Delays.c"), QStringLiteral("__Lib_Delays.mbas")},
         1,
         "mikroBasic PRO"},
    };
    for (const auto &c : cases) {
        Panel p;
        TMainForm &f = *p.f;
        // The space and the letter outside ASCII check that the path reaches the engine, the log
        // and the status line unchanged.
        const QString chosen = p.libFolder(QStringLiteral("Chosen ż"), c.markers);
        EngineTesting::state(f.engine()).PackageInstalled = true; // no refusal text for an accepted folder
        f.clearLog();
        p.chooseWithOk(chosen);
        const QString name = compilerNameOf(uint8_t(c.compiler));
        EXPECT_EQ(int(f.engine().state().Compiler), c.compiler) << c.name;
        EXPECT_EQ(s(f.engine().state().InstDir), s(chosen)) << c.name;
        // The selector has to follow the folder: in the first case it moves from mikroPascal to
        // mikroBasic without the user touching it.
        EXPECT_EQ(s(f.CompilerCB->currentText()), c.item) << c.name;
        EXPECT_EQ(s(f.engine().state().Ver), "7.10") << c.name; // not looked up again
        ASSERT_FALSE(f.logLines().isEmpty()) << c.name;
        // Only the first line is compared, since an accepted folder may log more lines after it.
        // The log line is the status text with "---" in front.
        EXPECT_EQ(s(f.logLines().first()),
                  s(QStringLiteral("---") + name + QStringLiteral(" PRO for PIC installation path: ") + chosen))
            << c.name;
        EXPECT_EQ(s(f.statusText()), s(name + QStringLiteral(" PRO for PIC installation path: ") + chosen)) << c.name;
        EXPECT_FALSE(p.panelOpen()) << c.name;
        EXPECT_TRUE(f.InstPath->isEnabled() && f.ReplLibs->isEnabled() && f.Help->isEnabled() &&
                    f.CompilerCB->isEnabled())
            << c.name;
    }
}

TEST(InstDirPanel, CancelEnablesByTheClosingRule)
{
    // Both values are tried because mE Libs is the one command whose state after closing depends
    // on the package.
    for (bool installed : {false, true}) {
        Panel p;
        TMainForm &f = *p.f;
        EngineTesting::state(f.engine()).PackageInstalled = installed;
        f.InstDirPanel->InstPathExecute(f.InstPath);
        // A bait: if Cancel asked for a folder it would use up this answer, and the clear() at the
        // end is there only because ~Panel expects an empty queue.
        p.fe.dialogs->chooseFolderNext(p.fe.path(QStringLiteral("never tried")));
        f.InstDirPanel->InstDirButtonCancel()->click();
        EXPECT_FALSE(p.panelOpen());
        EXPECT_TRUE(f.InstPath->isEnabled());
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), installed);
        EXPECT_TRUE(f.Help->isEnabled());
        EXPECT_TRUE(f.CompilerCB->isEnabled());
        p.fe.dialogs->folderAnswers.clear(); // Cancel asks the tree nothing
    }
}

// The selection is moved to a valid mikroBasic folder first. Had Enter acted as OK, InstDir would
// have changed and the log would hold a line; both must stay as they were.
TEST(InstDirPanel, EnterClosesThePanelWithoutTakingAFolder)
{
    Panel p;
    TMainForm &f = *p.f;
    const QString other = p.libFolder(QStringLiteral("Other"), {QStringLiteral("__Lib_Delays.mbas")});
    f.activateWindow();
    // Key events depend on the focus, which a window has only once it is active, so the test stops
    // here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.clearLog();
    f.InstDirPanel->InstPathExecute(f.InstPath);
    ASSERT_TRUE(f.InstDirPanel->StShellTreeView1()->selectPath(other));
    QTest::keyClick(f.InstDirPanel->StShellTreeView1(), Qt::Key_Return);
    EXPECT_FALSE(p.panelOpen());
    EXPECT_TRUE(f.logLines().isEmpty());
    EXPECT_EQ(s(f.engine().state().InstDir), s(p.pascalTree));
}

TEST(InstDirPanel, RealTreeSelectionIsTheChosenFolder)
{
    Panel p;
    TMainForm &f = *p.f;
    const QString other = p.libFolder(QStringLiteral("Other"), {QStringLiteral("__Lib_Delays.mbas")});
    f.clearLog();
    f.InstDirPanel->InstPathExecute(f.InstPath);
    // The user picks another folder in the tree with the mouse.
    TShellTreeView *tree = f.InstDirPanel->StShellTreeView1();
    // The index comes from the tree's own model, because visualRect() and scrollTo() below accept
    // no index of another model.
    const QModelIndex idx = tree->folderModel()->indexForPath(other);
    ASSERT_TRUE(idx.isValid());
    // An item below a collapsed parent has no rectangle to click, so all its ancestors are
    // expanded first. Scrolling comes after that and visualRect() last, since both steps move the
    // item.
    for (QModelIndex a = idx.parent(); a.isValid(); a = a.parent())
        tree->expand(a);
    tree->scrollTo(idx);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(idx).center());
    EXPECT_EQ(s(tree->selectedPath()), s(other));
    // No folder answer is queued here, so OK has nothing to take but the selection made with the
    // mouse.
    f.InstDirPanel->InstDirButtonOK()->click();
    EXPECT_EQ(s(f.engine().state().InstDir), s(other));
    EXPECT_EQ(int(f.engine().state().Compiler), 1);
    EXPECT_EQ(s(f.statusText()), s(QStringLiteral("mikroBasic PRO for PIC installation path: ") + other));
}

TEST(CompilerSelector, MikroCIsRefusedAndTheHelpViewStays)
{
    Panel p;
    TMainForm &f = *p.f;
    TestTree::writeFile(Layout::join(p.fe.programFolder, Layout::kHelpFile), QByteArray("{\\rtf1 Help text}"));
    // The help view is opened so that the refusal can be seen to leave it open; a compiler that is
    // found closes it, as ACompilerWithRegistryEntryLeavesTheHelpView checks.
    f.HelpExecute(f.Help);
    ASSERT_TRUE(f.helpShown());
    const QString status = f.statusText();
    // Queued before the key press, because the message box is raised while keyClick() is still
    // running.
    p.fe.dialogs->answerNext(MsgResult::Ok);
    QTest::keyClick(f.CompilerCB, Qt::Key_End); // the user picks the last item, mikroC
    // Fatal on purpose: first() on an empty list is not allowed, so the test must not go on
    // without a box.
    ASSERT_EQ(p.fe.dialogs->boxes.size(), 1);
    const MessageBoxRequest &box = p.fe.dialogs->boxes.first().request;
    EXPECT_EQ(s(box.text), "Replacement libs for mC PRO for PIC do not exist yet.\rSorry.");
    EXPECT_EQ(box.kind, MsgKind::Information);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.position, QPoint(189 + 120, 107 + 100));
    // The key had already moved the selector to the last item, so the handler has to set it back
    // to mikroPascal.
    EXPECT_EQ(f.CompilerCB->currentIndex(), 0);
    EXPECT_EQ(int(f.engine().state().Compiler), 0);
    EXPECT_TRUE(f.helpShown());
    EXPECT_EQ(s(f.statusText()), s(status));
    EXPECT_EQ(s(f.engine().state().InstDir), s(p.pascalTree));
}

TEST(CompilerSelector, TheSelectedCompilerAgainDoesNothing)
{
    Panel p;
    TMainForm &f = *p.f;
    const QString status = f.statusText();
    f.clearLog();
    // Calls the handler directly with the selector still on item 0, as if the user had opened the
    // list and picked the same compiler again. Nothing may be looked up, logged or changed.
    f.InstDirPanel->CompilerCBChange(f.CompilerCB);
    EXPECT_TRUE(f.logLines().isEmpty());
    EXPECT_EQ(s(f.statusText()), s(status));
    EXPECT_EQ(s(f.engine().state().InstDir), s(p.pascalTree));
}

// Switching to a compiler the registry does not know empties the path but keeps the earlier
// version, library lists and PackageInstalled. The panel is then opened and cancelled in that
// state.
TEST(CompilerSelector, ACompilerWithoutRegistryEntryThenThePanelsCancel)
{
    for (bool installed : {false, true}) {
        Panel p;
        TMainForm &f = *p.f;
        EngineTesting::state(f.engine()).PackageInstalled = installed; // as the check left it for mikroPascal
        // Both commands are switched on by hand, so that finding them off after the switch proves
        // that the switch disabled them.
        f.ReplLibs->setEnabled(true);
        f.mELibs->setEnabled(true);
        EngineTesting::list(f.engine(), Family::P18).append(QStringLiteral("loaded line"));
        f.clearLog();
        QTest::keyClick(f.CompilerCB, Qt::Key_Down); // mikroBasic
        EXPECT_EQ(int(f.engine().state().Compiler), 1);
        EXPECT_TRUE(f.engine().state().InstDir.isEmpty());
        // Nothing was found to replace it, so the version read for mikroPascal stays.
        EXPECT_EQ(s(f.engine().state().Ver), "7.10");
        EXPECT_EQ(f.logLines(),
                  QStringList{QStringLiteral("mikroBasic PRO for PIC installation path has not been found!")});
        EXPECT_EQ(s(f.statusText()), s(kNotFound));
        EXPECT_FALSE(f.ReplLibs->isEnabled());
        EXPECT_FALSE(f.mELibs->isEnabled());
        EXPECT_EQ(s(f.InstPath->toolTip()), "Find installation path");
        EXPECT_EQ(f.engine().list(Family::P18).size(), 1);
        EXPECT_EQ(f.engine().state().PackageInstalled, installed);

        f.InstDirPanel->InstPathExecute(f.InstPath);
        // The path is empty after the failed lookup, so the panel starts at the program folder.
        EXPECT_EQ(s(f.InstDirPanel->TempPath), s(p.fe.programFolder));
        f.InstDirPanel->InstDirButtonCancel()->click();
        // Cancel applies its usual rule without regard to the empty path: Replace Libs comes back
        // on, and mE Libs follows the PackageInstalled flag kept from mikroPascal.
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), installed);
        EXPECT_TRUE(f.engine().state().InstDir.isEmpty());
    }
}

TEST(CompilerSelector, ACompilerWithRegistryEntryLeavesTheHelpView)
{
    Panel p(true);
    TMainForm &f = *p.f;
    TestTree::writeFile(Layout::join(p.fe.programFolder, Layout::kHelpFile), QByteArray("{\\rtf1 Help text}"));
    f.HelpExecute(f.Help);
    ASSERT_TRUE(f.helpShown());
    QTest::keyClick(f.CompilerCB, Qt::Key_Down);
    EXPECT_FALSE(f.helpShown());
    EXPECT_EQ(int(f.engine().state().Compiler), 1);
    EXPECT_EQ(s(f.engine().state().InstDir), s(p.basicTree));
    // The registry value 720 is turned into "7.20" here; a folder chosen in the panel keeps the
    // earlier version instead.
    EXPECT_EQ(s(f.engine().state().Ver), "7.20");
    // A path found in the registry is logged with "Found" and the version, and in the form
    // prefix.shown() gives, while InstDir holds the Unix path. A folder chosen in the panel is
    // reported without a version.
    EXPECT_TRUE(
        f.logLines().contains(QStringLiteral("--- Found mikroBasic PRO for PIC (ver 7.20) installation path: ") +
                              p.prefix.shown(p.basicTree)));
    EXPECT_EQ(s(f.statusText()),
              s(QStringLiteral("mikroBasic PRO for PIC (ver 7.20) installation path: ") + p.prefix.shown(p.basicTree) +
                QStringLiteral(".\rIn case of multiple installations another installation path may be chosen.")));
}

// The folder tree on its own.
class ShellTree : public ::testing::Test {
protected:
    // A new folder for each test, removed with its contents when the fixture is destroyed, so the
    // tests cannot see each other's folders.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
};

TEST_F(ShellTree, SelectsByPathAndReportsIt)
{
    const QString deep = root() + QStringLiteral("/a/B c/Zażółć/d");
    TestTree::mkdirs(deep);
#ifdef Q_OS_WIN
    const QString top = root().left(3); // the root of the folder's drive, "C:/"
#else
    const QString top = QStringLiteral("/");
#endif
    TestTree::mkdirs(root() + QStringLiteral("/.hidden/inside"));
    TShellTreeView tree;
    tree.resize(361, 222);
    tree.show();
    // The cases run in this order on one tree. The last two are refused and must leave the
    // selection alone, so they expect the root that the case before them selected. A path whose
    // end does not exist still succeeds with its deepest existing folder: deep/gone/deeper gives
    // deep.
    const struct {
        const char *name;
        QString path;
        bool ok;
        QString selected;
    } cases[] = {
        {"a deep folder", deep, true, deep},
        {"doubled and trailing slashes", root() + QStringLiteral("//a/B c///"), true,
         root() + QStringLiteral("/a/B c")},
        {"through a hidden folder", root() + QStringLiteral("/.hidden/inside"), true,
         root() + QStringLiteral("/.hidden/inside")},
        {"a folder that no longer exists", deep + QStringLiteral("/gone/deeper"), true, deep},
        {"a file: its folder", deep + QStringLiteral("/file.txt"), true, deep},
        {"the root", top, true, top},
        {"a relative path", QStringLiteral("a/B c"), false, top},
        {"empty", QString(), false, top},
    };
    TestTree::writeFile(deep + QStringLiteral("/file.txt"), QByteArray("x"));
    for (const auto &c : cases) {
        EXPECT_EQ(tree.selectPath(c.path), c.ok) << c.name;
        EXPECT_EQ(s(tree.selectedPath()), s(c.selected)) << c.name;
        // A selected folder must also be reachable by eye, so all its ancestors have to be
        // expanded. The root is a top node and has none.
        if (c.ok && c.selected != top) {
            const QModelIndex idx = tree.currentIndex();
            for (QModelIndex a = idx.parent(); a.isValid(); a = a.parent())
                EXPECT_TRUE(tree.isExpanded(a)) << c.name;
        }
    }
    EXPECT_EQ(s(tree.selectedPath()), s(top));
    // clearSelection() leaves the current index in place, so an empty result shows that
    // selectedPath() goes by the selection and not by the current item.
    tree.selectionModel()->clearSelection();
    EXPECT_TRUE(tree.selectedPath().isEmpty());
}

TEST_F(ShellTree, FoldersOnlySortedWithoutCase)
{
    // Made out of order and in mixed case: a sort that minds case would give Alpha, Delta, beta,
    // gamma, and the expected list puts beta before Delta.
    for (const char *name : {"beta", "Alpha", "gamma", "Delta"})
        TestTree::mkdirs(root() + QStringLiteral("/list/") + QLatin1String(name));
    TestTree::writeFile(root() + QStringLiteral("/list/afile.txt"), QByteArray("x"));
    // Neither the file above nor this folder may appear in the list, although selectPath() does go
    // through a hidden folder when the path names it.
    TestTree::mkdirs(root() + QStringLiteral("/list/.hidden"));
    TShellTreeView tree;
    ASSERT_TRUE(tree.selectPath(root() + QStringLiteral("/list")));
    const QModelIndex list = tree.currentIndex();
    EXPECT_EQ(tree.model()->rowCount(list), 0); // listed when first expanded
    // Expanding is what fills the node, so the rows can be counted only after this call.
    tree.expand(list);
    QStringList names;
    for (int r = 0; r < tree.model()->rowCount(list); ++r)
        names << tree.model()->index(r, 0, list).data().toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta"),
                                  QStringLiteral("gamma")}));
}

TEST_F(ShellTree, WineDrivesAreTopNodesAndHoldTheirPaths)
{
    WinePrefix prefix(root() + QStringLiteral("/wine"));
    // The same folder will be reached in two ways: by this real path, and through the dosdevices
    // link of the drive.
    const QString inDrive = prefix.driveC() + QStringLiteral("/Program Files/mP");
    TestTree::mkdirs(inDrive);
    TShellTreeView tree;
    WineRegistry registry(prefix.root());
    const QString drive = prefix.root() + QStringLiteral("/dosdevices/c:");
    // The second folder does not exist and must be left out of the top nodes, which are the root,
    // the home folder and then the extra ones in the order given.
    tree.setExtraTops(QStringList{drive, root() + QStringLiteral("/missing")});
    EXPECT_EQ(tree.topPaths(), (QStringList{QStringLiteral("/"), QDir::homePath(), drive}));
    // A path below the drive link is found below the drive's node, under the name it was given.
    const QString viaDrive = drive + QStringLiteral("/Program Files/mP");
    ASSERT_TRUE(tree.selectPath(viaDrive));
    EXPECT_EQ(s(tree.selectedPath()), s(viaDrive));
    // Climbs to the node without a parent to see which top node the selection hangs from. The link
    // named "c:" is shown there as "Drive C:".
    QModelIndex top = tree.currentIndex();
    while (top.parent().isValid())
        top = top.parent();
    EXPECT_EQ(s(top.data().toString()), "Drive C:");
    // The same folder by its real path is reached from the root.
    ASSERT_TRUE(tree.selectPath(inDrive));
    // The path comes back in the form it was asked for, so the tree must not swap the real path
    // for the drive's, or the other way round.
    EXPECT_EQ(s(tree.selectedPath()), s(inDrive));
}

} // namespace

// Enter in the path field selects the folder and leaves OK to take it with the next Enter; a path that
// names no folder keeps the panel open with the reason. Enter never cancels there. While the panel is
// open the status line says what it asks; the choice made, it gives the result.
TEST(InstDirPanel, EnterInThePathFieldLeadsToOK)
{
    Panel p;
    TMainForm &f = *p.f;
    const QString other = p.libFolder(QStringLiteral("Basic"), {QStringLiteral("__Lib_Delays.mbas")});
    f.activateWindow();
    // The test sends keys to QApplication::focusWidget(), which is null while no window of the
    // program is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.InstPath->trigger();
    EXPECT_TRUE(f.statusText().startsWith(QStringLiteral("Choose the compiler's installation folder")));
    QLineEdit *field = f.InstDirPanel->InstDirPathEdit();
    field->setFocus();

    QTest::keyClicks(field, p.fe.path(QStringLiteral("no such folder")));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(p.panelOpen());
    EXPECT_TRUE(f.statusText().startsWith(QStringLiteral("There is no folder ")));
    // The second Enter goes to whichever widget has the focus after the refusal. The panel must
    // still be open, so the focus may not have landed on Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(p.panelOpen());

    // The refused text stays in the field, and keyClicks() would add the new path to it.
    field->clear();
    QTest::keyClicks(field, other);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(p.panelOpen());
    EXPECT_EQ(s(f.InstDirPanel->StShellTreeView1()->selectedPath()), s(other));
    // Moving the focus to OK is what makes the next Enter take the folder; until then nothing in
    // the engine has changed.
    EXPECT_EQ(QApplication::focusWidget(), f.InstDirPanel->InstDirButtonOK());
    EXPECT_EQ(s(f.statusText()), s(QStringLiteral("Press Enter or OK to take ") + other +
                                   QStringLiteral(".\rCancel or Escape closes the panel without a change.")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(p.panelOpen());
    EXPECT_EQ(s(f.engine().state().InstDir), s(other));
    EXPECT_EQ(f.engine().state().Compiler, 1);
    EXPECT_EQ(s(f.statusText()), s(QStringLiteral("mikroBasic PRO for PIC installation path: ") + other));
}

// The path field takes a folder in the system's own form and its texts name only what the system
// takes: on Windows a drive's path with either slash or a share's path, and no Linux path or Wine
// prefix; on Linux a Linux path or a Windows path of the compiler's Wine prefix. A folder that is not
// there keeps the panel open and the status line says what to type.
TEST(InstDirPanel, ATypedFolderInTheSystemsFormIsTaken)
{
    FormEnv fe;
    const QString other = fe.path(QStringLiteral("Basic"));
    TestTree::writeFile(other + QStringLiteral("/Uses/P18/__Lib_Delays.mbas"), QByteArray("lib\n"));
    // Typed in the form TestTree::shown() gives, because the status line is expected to repeat the
    // missing path exactly as typed.
    const QString missing = TestTree::shown(fe.path(QStringLiteral("no such folder")));
#ifdef Q_OS_WIN
    const QStringList forms = {QDir::toNativeSeparators(other), other};
    const QString hint = QStringLiteral("Type the folder's full path (C:\\... or \\\\server\\share\\...).");
#else
    const QStringList forms = {other};
    const QString hint =
        QStringLiteral("Type a Linux path (/home/...) or a Windows path of the Wine prefix (C:\\...).");
#endif
    // Each form is typed into a new window, since taking the folder changes the installation path
    // the panel would start from.
    for (const QString &typed : forms) {
        SCOPED_TRACE(s(typed));
        auto f = fe.makeForm();
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->InstPath->trigger();
        QLineEdit *field = f->InstDirPanel->InstDirPathEdit();
#ifdef Q_OS_WIN
        for (const QString &text : {field->placeholderText(), field->toolTip()}) {
            EXPECT_FALSE(text.contains(QStringLiteral("/home"))) << s(text);
            EXPECT_FALSE(text.contains(QStringLiteral("Linux"))) << s(text);
            EXPECT_FALSE(text.contains(QStringLiteral("Wine"))) << s(text);
        }
#endif
        field->setFocus();
        QTest::keyClicks(field, missing);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(f->InstDirPanel->isHidden());
        EXPECT_EQ(s(f->statusText()),
                  s(QStringLiteral("There is no folder ") + missing + QStringLiteral(".\r") + hint));
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Whatever slashes were typed, the tree and later InstDir hold the folder with forward
        // slashes, while the status line shows it in the system's form.
        EXPECT_EQ(s(f->InstDirPanel->StShellTreeView1()->selectedPath()), s(other));
        EXPECT_EQ(s(f->statusText()), s(QStringLiteral("Press Enter or OK to take ") + TestTree::shown(other) +
                                        QStringLiteral(".\rCancel or Escape closes the panel without a change.")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(f->InstDirPanel->isHidden());
        EXPECT_EQ(s(f->engine().state().InstDir), s(other));
        EXPECT_EQ(f->engine().state().Compiler, 1);
    }
}

// A path typed in the field and not taken with Enter is the one OK takes; one that names no folder
// keeps the panel open and says so.
TEST(InstDirPanel, OKTakesATypedPath)
{
    Panel p;
    TMainForm &f = *p.f;
    const QString other = p.libFolder(QStringLiteral("Basic"), {QStringLiteral("__Lib_Delays.mbas")});
    f.InstPath->trigger();
    QLineEdit *field = f.InstDirPanel->InstDirPathEdit();
    field->setFocus();
    QTest::keyClicks(field, p.fe.path(QStringLiteral("no such folder")));
    // The mouse is used so that no Enter reaches the field: OK itself has to read the typed path,
    // and must not fall back to the folder selected in the tree when that path is wrong.
    QTest::mouseClick(f.InstDirPanel->InstDirButtonOK(), Qt::LeftButton);
    EXPECT_TRUE(p.panelOpen());
    EXPECT_TRUE(f.statusText().startsWith(QStringLiteral("There is no folder ")));
    field->clear();
    QTest::keyClicks(field, other);
    // One click is enough this time. Without Enter there is no separate step that selects the
    // folder and waits for OK.
    QTest::mouseClick(f.InstDirPanel->InstDirButtonOK(), Qt::LeftButton);
    EXPECT_FALSE(p.panelOpen());
    EXPECT_EQ(s(f.engine().state().InstDir), s(other));
}

// After a switch of compiler the commands are available by the rules of the start-up: mE Libs only for a
// tree that holds the package with no upgrade waiting.
TEST(InstDirPanel, CommandsAfterACompilerSwitchFollowTheStartUpRules)
{
    // Replace Libs is expected on in all three cases; only mE Libs tells them apart, and a waiting
    // upgrade switches it off even though the package is installed.
    const struct {
        const char *name;
        bool installed; // the package is in the mikroBasic tree
        bool upgrade;   // the program folder offers a newer package
        bool replLibs, meLibs;
    } cases[] = {
        {"no package", false, false, true, false},
        {"package installed", true, false, true, true},
        {"package installed, upgrade waiting", true, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Panel p(true);
        TMainForm &f = *p.f;
        // Puts a package into the program folder for the installed version to be compared with;
        // the third case needs it to have an upgrade to offer.
        Fixtures::copyDistribution(p.fe.programFolder);
        if (c.installed) {
            const QString pkg = Layout::packageRoot(p.basicTree);
            // An installed package is made up of its backup and replacement folders and the
            // configuration file written below.
            TestTree::mkdirs(Layout::backupP18(p.basicTree));
            TestTree::mkdirs(Layout::replP18(p.basicTree));
            // The version in this file settles the upgrade: 1.00 must count as older than the
            // package in the program folder, and 9.99 as not older.
            TestTree::writeFile(
                Layout::join(pkg, QStringLiteral("Morvane_mB.cfg")),
                TestTree::crlf({QStringLiteral("__Lib_Delays.mbas"),
                                QString::fromLatin1(c.upgrade ? "ReplLibsVer=1.00" : "ReplLibsVer=9.99")}));
        }
        // mE Libs on, as a window on an installed package has it.
        f.mELibs->setEnabled(true);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a user's choice, so
        // the signal is emitted by hand. The index is set first, so the selector already shows
        // item 1 when the signal arrives.
        f.CompilerCB->setCurrentIndex(1);
        emit f.CompilerCB->activated(1);
        EXPECT_EQ(s(f.engine().state().InstDir), s(p.basicTree));
        EXPECT_EQ(f.engine().state().PackageInstalled, c.installed);
        EXPECT_EQ(f.engine().state().UpgradeAvailable, c.upgrade);
        EXPECT_EQ(f.ReplLibs->isEnabled(), c.replLibs);
        EXPECT_EQ(f.mELibs->isEnabled(), c.meLibs);
    }
}
