// The Installation Path command and the compiler selector with the real installation check: the
// package state of each tree decides what the log shows, whether the configuration lists are dropped
// and which library commands come back when the folder panel closes.
#include "gui/panels/InstDirPanel.h"
#include "support/EngineTesting.h"
#include "gui/window/TMainForm.h"
#include "engine/model/Layout.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "support/Texts.h"

namespace {

const QString kPrevious = QStringLiteral(" Previous path remains in effect.");

// A package tree as the installation check sees it.
void packageTree(const QString &inst, uint8_t compiler)
{
    QDir().mkpath(Layout::backupP18(inst));
    QDir().mkpath(Layout::replP18(inst));
    TestTree::writeFile(Layout::join(Layout::packageRoot(inst), cfgFileNameOf(2, compiler)),
                        TestTree::crlf({QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("ReplLibsVer=1.11")}));
}

enum class Basic { None, Usable, WithoutLibraryFolder };

// A window started from the registry on mikroPascal 7.10, with or without the package in its tree;
// the registry may also name a mikroBasic installation.
struct Flow {
    FormEnv fe;
    WinePrefix prefix{fe.path(QStringLiteral("wine"))};
    QString pascalTree, basicTree;
    std::unique_ptr<TMainForm> f;

    Flow(bool pascalPackage, Basic basic = Basic::None)
    {
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        pascalTree = prefix.unixPath(kPascalWin);
        Fixtures::makeCompilerTree(pascalTree, 0);
        if (pascalPackage)
            packageTree(pascalTree, 0);
        if (basic != Basic::None) {
            prefix.addCompilerKey(QStringLiteral("mikroBasic"), kBasicWin, QStringLiteral("720"));
            basicTree = prefix.unixPath(kBasicWin);
            if (basic == Basic::Usable)
                Fixtures::makeCompilerTree(basicTree, 1);
            else
                QDir().mkpath(basicTree + QStringLiteral("/Uses"));
        }
        prefix.write();
        fe.registry = std::make_shared<WineRegistry>(prefix.root());
        f = fe.makeForm();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        EXPECT_EQ(f->engine().state().PackageInstalled, pascalPackage);
        // A command has loaded the configuration lists of the mikroPascal tree.
        EngineTesting::list(f->engine(), Family::P18) = {QStringLiteral("__Lib_Delays.mpas"),
                                                         QStringLiteral("ReplLibsVer=1.11")};
    }
    ~Flow() { EXPECT_TRUE(fe.dialogs->allAnswersUsed()); }

    void chooseWithOk(const QString &folder)
    {
        f->InstDirPanel->InstPathExecute(f->InstPath);
        fe.dialogs->chooseFolderNext(folder);
        f->InstDirPanel->InstDirButtonOK()->click();
    }
};

// An accepted folder is checked at once: its package state is logged, the lists of the previous tree
// are dropped, and mE Libs comes back only when the new tree has the package.
TEST(PathPanelFlow, AcceptedFolderIsChecked)
{
    const struct {
        const char *name;
        bool previousPackage;
        bool chosenPackage;
        QStringList checkLines;
        bool meLibs;
    } cases[] = {
        {"to a tree without the package", true, false, {kToInstall}, false},
        {"to a tree with the package",
         false,
         true,
         {QStringLiteral("Replacement libs are installed - package version 1.11."), kToCheck},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Flow fl(c.previousPackage);
        TMainForm &f = *fl.f;
        const QString chosen = fl.fe.path(QStringLiteral("Other/mikroBasic PRO for PIC"));
        Fixtures::makeCompilerTree(chosen, 1);
        if (c.chosenPackage)
            packageTree(chosen, 1);
        f.clearLog();

        fl.chooseWithOk(chosen);

        EXPECT_EQ(s(f.engine().state().InstDir), s(chosen));
        EXPECT_EQ(int(f.engine().state().Compiler), 1);
        EXPECT_EQ(
            v(f.logLines()),
            v(QStringList{QStringLiteral("---mikroBasic PRO for PIC installation path: ") + chosen} + c.checkLines));
        EXPECT_EQ(s(f.statusText()), s(QStringLiteral("mikroBasic PRO for PIC installation path: ") + chosen));
        EXPECT_TRUE(f.engine().list(Family::P18).isEmpty());
        EXPECT_EQ(f.engine().state().PackageInstalled, c.chosenPackage);
        if (c.chosenPackage)
            EXPECT_EQ(s(f.engine().state().CfgDir), s(Layout::packageRoot(chosen)));
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), c.meLibs);
        EXPECT_TRUE(f.InstPath->isEnabled() && f.Help->isEnabled() && f.CompilerCB->isEnabled());
    }
}

// A refused folder while the previous tree has the package: the status says the previous path stays.
TEST(PathPanelFlow, RefusedFolderKeepsThePreviousPath)
{
    const struct {
        const char *name;
        bool previousPackage;
        bool mikroC; // else a folder without Uses/P18
    } cases[] = {
        {"mikroC, package installed", true, true},
        {"mikroC, no package", false, true},
        {"no library folder, package installed", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Flow fl(c.previousPackage);
        TMainForm &f = *fl.f;
        const QString chosen = fl.fe.path(QStringLiteral("Candidate"));
        if (c.mikroC) {
            Fixtures::makeCompilerTree(chosen, 2);
            packageTree(chosen, 0); // whatever lies in it, a mikroC tree is refused
        } else {
            QDir().mkpath(chosen + QStringLiteral("/Uses"));
        }
        const QString statusBefore = f.statusText();
        f.clearLog();

        fl.chooseWithOk(chosen);

        QStringList log;
        QString status;
        if (c.mikroC) {
            log << QStringLiteral("---mC PRO for PIC installation path: ") + chosen
                << QStringLiteral("   Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(");
            status = statusBefore;
        } else {
            log << chosen + QStringLiteral("/Uses/P18 path has not been found!");
            status = QStringLiteral("This does not seem to be mE compiler for PIC installation path.\r"
                                    "It is not possible to proceed with chosen path!");
        }
        if (c.previousPackage)
            status += kPrevious;
        EXPECT_EQ(v(f.logLines()), v(log));
        EXPECT_EQ(s(f.statusText()), s(status));
        EXPECT_EQ(s(f.engine().state().InstDir), s(fl.pascalTree));
        EXPECT_EQ(int(f.engine().state().Compiler), 0);
        EXPECT_EQ(f.engine().state().PackageInstalled, c.previousPackage); // no check ran for a refused folder
        EXPECT_EQ(f.engine().list(Family::P18).size(), 2);
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), c.previousPackage);
    }
}

// Another compiler in the selector: the lists are dropped only when the new tree passes the check.
TEST(PathPanelFlow, CompilerChangeDropsTheListsOnlyForAUsableTree)
{
    const struct {
        const char *name;
        Basic basic;
        QStringList checkLines;
        bool emptied;
    } cases[] = {
        {"usable mikroBasic tree", Basic::Usable, {kToInstall}, true},
        {"mikroBasic tree without its library folder", Basic::WithoutLibraryFolder, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Flow fl(true, c.basic);
        TMainForm &f = *fl.f;
        f.clearLog();
        QTest::keyClick(f.CompilerCB, Qt::Key_Down); // the user picks mikroBasic
        EXPECT_EQ(int(f.engine().state().Compiler), 1);
        EXPECT_EQ(s(f.engine().state().InstDir), s(fl.basicTree));
        EXPECT_EQ(v(f.logLines()),
                  v(QStringList{QStringLiteral("--- Found mikroBasic PRO for PIC (ver 7.20) installation path: ") +
                                    fl.prefix.shown(fl.basicTree),
                                fl.prefix.prefixLine()} +
                    c.checkLines));
        EXPECT_EQ(f.engine().list(Family::P18).isEmpty(), c.emptied);
        // The check ran for the new tree, which has no package.
        EXPECT_FALSE(f.engine().state().PackageInstalled);
        EXPECT_TRUE(f.ReplLibs->isEnabled());
    }
}

// A compiler the registry does not know, then the folder panel's Cancel: Replacement Libs comes back,
// and mE Libs when the check had found the package for the previous compiler.
TEST(PathPanelFlow, UnknownCompilerThenCancel)
{
    for (bool previousPackage : {false, true}) {
        SCOPED_TRACE(previousPackage ? "package installed for mikroPascal" : "no package");
        Flow fl(previousPackage);
        TMainForm &f = *fl.f;
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), previousPackage);
        f.clearLog();
        QTest::keyClick(f.CompilerCB, Qt::Key_Down);
        EXPECT_TRUE(f.engine().state().InstDir.isEmpty());
        EXPECT_EQ(v(f.logLines()), v({QStringLiteral("mikroBasic PRO for PIC installation path has not been found!")}));
        EXPECT_EQ(s(f.statusText()), s(kNotFound));
        EXPECT_FALSE(f.ReplLibs->isEnabled());
        EXPECT_FALSE(f.mELibs->isEnabled());
        EXPECT_EQ(f.engine().list(Family::P18).size(), 2);
        EXPECT_EQ(f.engine().state().PackageInstalled, previousPackage); // the check did not run

        f.InstDirPanel->InstPathExecute(f.InstPath);
        EXPECT_FALSE(f.ReplLibs->isEnabled() || f.mELibs->isEnabled() || f.InstPath->isEnabled());
        f.InstDirPanel->InstDirButtonCancel()->click();

        EXPECT_TRUE(f.InstDirPanel->isHidden());
        EXPECT_TRUE(f.ReplLibs->isEnabled());
        EXPECT_EQ(f.mELibs->isEnabled(), previousPackage);
        EXPECT_TRUE(f.InstPath->isEnabled() && f.Help->isEnabled() && f.CompilerCB->isEnabled());
        EXPECT_EQ(v(f.logLines()), v({QStringLiteral("mikroBasic PRO for PIC installation path has not been found!")}));
    }
}

} // namespace
