// One command at a time on a compiler tree: while one window's Replacement Libs or mE Libs command
// runs (its pages or panel open included), another window's command on the same tree, in this process
// or another, is refused with a clear message and changes nothing; a lock left by a killed program is
// taken over.
#include "package/ReplLibsCommand.h"
#include "config/ConfigPages.h"
#include "libfiles/MeLibsPanel.h"
#include "package/TreeLock.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "config/ConfigPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kBusyBox = QStringLiteral(
    "Another Tarvix window is working on the libraries of this compiler.\r"
    "Finish or cancel its command first, then try again.");

// A compiler tree of its own and the distribution beside the program of the first window.
struct Tree {
    FormEnv fe;
    QString inst;
    Tree()
    {
        inst = fe.path(QStringLiteral("compiler"));
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst), TestTree::crlf({QStringLiteral("[PackageCount]"),
                                                                      QStringLiteral("Value=0"),
                                                                      QStringLiteral("[Packages]")}));
        Fixtures::copyDistribution(fe.programFolder);
    }
};

// A window on a tree, started as start-up leaves it when the tree is known.
std::unique_ptr<TMainForm> openWindow(const FormEnv &fe, const QString &inst)
{
    auto form = fe.makeForm();
    form->InstDir = inst;
    form->selectCompilerItem(0);
    EXPECT_TRUE(form->replLibsCommand->CheckInstall(nullptr));
    form->ReplLibs->setEnabled(true);
    form->mELibs->setEnabled(form->PackageInstalled);
    form->show();
    return form;
}

// Sets the package up through the window and leaves its pages open.
void setUp(FormEnv &fe, TMainForm &form)
{
    fe.dialogs->answerNext(MsgResult::Yes);   // "Replacement libs are to be installed. Proceed?"
    fe.dialogs->answerNext(MsgResult::No);    // no desktop shortcut
    form.ReplLibs->trigger();
    ASSERT_TRUE(form.PageControl1->isVisible()) << form.logText().toStdString();
}

// Every file below a folder with its bytes and time.
std::map<QString, std::pair<QByteArray, QDateTime>> contents(const QString &root)
{
    std::map<QString, std::pair<QByteArray, QDateTime>> out;
    for (const QString &rel : TestTree::listFiles(root))
        out[rel] = {TestTree::readFile(root + QLatin1Char('/') + rel), TestTree::mtime(root + QLatin1Char('/') + rel)};
    return out;
}

// A command of the second window refused: the box, the log line, the status, nothing changed on disk,
// and the window as before the command (no pages, no panel, its commands back).
void expectRefused(FormEnv &fe, TMainForm &form, QAction *command, const QString &inst)
{
    const auto before = contents(inst);
    const qsizetype boxes = fe.dialogs->boxes.size();
    form.clearLog();
    fe.dialogs->answerNext(MsgResult::Ok);
    command->setEnabled(true);   // whatever this window believes of the tree
    command->trigger();
    ASSERT_EQ(fe.dialogs->boxes.size(), boxes + 1);
    const MessageBoxRequest &box = fe.dialogs->boxes.last().request;
    EXPECT_EQ(box.text.toStdString(), kBusyBox.toStdString());
    EXPECT_EQ(int(box.kind), int(MsgKind::Information));
    EXPECT_EQ(int(box.buttons), int(MsgButtons::Ok));
    EXPECT_EQ(form.logLines(), QStringList{QStringLiteral("Another Tarvix window is working on the libraries in ") + form.InstDir});
    EXPECT_EQ(form.statusText().toStdString(), kBusyBox.toStdString());
    EXPECT_FALSE(form.PageControl1->isVisible());
    EXPECT_FALSE(form.Panel_mELibs->isVisible());
    EXPECT_TRUE(form.InstPath->isEnabled() && form.ReplLibs->isEnabled() && form.Help->isEnabled() &&
                form.CompilerCB->isEnabled());
    EXPECT_FALSE(form.holdsTreeLock());
    EXPECT_TRUE(contents(inst) == before) << "the refused command changed the tree";
}

} // namespace

TEST(TreeLock, OneFileForEveryNameOfATreeAndNoneForAMissingTree)
{
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a"), b = dir.path() + QStringLiteral("/b");
    TestTree::mkdirs(a + QStringLiteral("/Uses"));
    TestTree::mkdirs(b);
    ASSERT_TRUE(QFile::link(a, dir.path() + QStringLiteral("/link")));
    const struct { QString one, other; bool same; } rows[] = {
        {a, dir.path() + QStringLiteral("/link"), true},
        {a, a + QStringLiteral("/Uses/.."), true},
        {a, a + QStringLiteral("/"), true},
        {a, b, false},
    };
    for (const auto &r : rows) {
        const QString one = TreeLock::lockFilePath(r.one), other = TreeLock::lockFilePath(r.other);
        EXPECT_FALSE(one.isEmpty());
        EXPECT_EQ(one == other, r.same) << r.one.toStdString() << " / " << r.other.toStdString();
    }
    EXPECT_TRUE(TreeLock::lockFilePath(dir.path() + QStringLiteral("/missing")).isEmpty());
    EXPECT_TRUE(TreeLock::lockFilePath(QString()).isEmpty());
}

TEST(TreeLock, ASecondWindowsCommandIsRefusedUntilTheFirstOneEnds)
{
    Tree t;
    auto first = openWindow(t.fe, t.inst);
    setUp(t.fe, *first);
    ASSERT_TRUE(first->holdsTreeLock()) << "the pages are open: the command still runs";

    // The second window knows the tree under another name.
    FormEnv fe2;
    const QString other = fe2.path(QStringLiteral("other-name"));
    ASSERT_TRUE(QFile::link(t.inst, other));
    auto second = openWindow(fe2, other);
    ASSERT_TRUE(second->PackageInstalled);

    // Pages open in the first window: neither command of the second one runs.
    expectRefused(fe2, *second, second->ReplLibs, t.inst);
    expectRefused(fe2, *second, second->mELibs, t.inst);

    // Cancel ends the first window's command; the second one's runs and holds the tree in turn.
    QTest::mouseClick(first->PageControl1->ConfigButtCancel, Qt::LeftButton);
    EXPECT_FALSE(first->holdsTreeLock());
    second->ReplLibs->trigger();
    ASSERT_TRUE(second->PageControl1->isVisible()) << second->logText().toStdString();
    EXPECT_TRUE(second->holdsTreeLock());
    expectRefused(t.fe, *first, first->ReplLibs, t.inst);

    // Accept ends it too (here with a choice: Delays activated).
    second->PageControl1->PageP18->clearAll(false);
    second->PageControl1->ConfigCBdelays->setChecked(true);
    QTest::mouseClick(second->PageControl1->ConfigButtAccept, Qt::LeftButton);
    EXPECT_FALSE(second->PageControl1->isVisible());
    EXPECT_FALSE(second->holdsTreeLock());

    // mE Libs with replacement libs in one family: the restore runs and ends the command at once.
    first->mELibs->setEnabled(true);
    first->mELibs->trigger();
    EXPECT_TRUE(first->statusText().startsWith(QStringLiteral("mE libs for P18 have been restored.")))
        << first->statusText().toStdString();
    EXPECT_FALSE(first->holdsTreeLock());

    // The stock-libs panel is part of its command: while it waits for the user the tree stays held.
    second->ReplLibs->trigger();
    ASSERT_TRUE(second->PageControl1->isVisible());
    second->PageControl1->PageP18->selectAll();
    QTest::mouseClick(second->PageControl1->ConfigButtAccept, Qt::LeftButton);
    second->ReplLibs->trigger();
    second->PageControl1->PageEnh->selectAll();
    QTest::mouseClick(second->PageControl1->ConfigButtAcceptEnh, Qt::LeftButton);
    ASSERT_FALSE(second->holdsTreeLock());
    second->mELibs->trigger();
    ASSERT_TRUE(second->Panel_mELibs->isVisible()) << second->logText().toStdString();
    EXPECT_TRUE(second->holdsTreeLock());
    expectRefused(t.fe, *first, first->mELibs, t.inst);
    QTest::mouseClick(second->Panel_mELibs->mElibsButtAll, Qt::LeftButton);
    EXPECT_FALSE(second->holdsTreeLock());
    first->ReplLibs->trigger();
    EXPECT_TRUE(first->PageControl1->isVisible());
    EXPECT_TRUE(t.fe.dialogs->allAnswersUsed());

    // A window closed with its pages open ends its command.
    first.reset();
    second->ReplLibs->trigger();
    EXPECT_TRUE(second->PageControl1->isVisible()) << second->logText().toStdString();
    EXPECT_TRUE(fe2.dialogs->allAnswersUsed());
}

// The other program: a window on the tree whose Replacement Libs command has its pages open, until it
// is killed. Started by the test below with the tree in TARVIX_LOCK_TREE.
TEST(TreeLockChild, DISABLED_HoldsThePagesOpen)
{
    const QString inst = qEnvironmentVariable("TARVIX_LOCK_TREE");
    const QString started = qEnvironmentVariable("TARVIX_LOCK_STARTED");
    ASSERT_FALSE(inst.isEmpty() || started.isEmpty());
    FormEnv fe;
    auto form = openWindow(fe, inst);
    form->ReplLibs->trigger();
    ASSERT_TRUE(form->PageControl1->isVisible() && form->holdsTreeLock());
    TestTree::writeFile(started, "1");
    for (;;)
        QTest::qWait(50);
}

TEST(TreeLock, AnotherProgramsCommandIsRefusedUntilItIsKilled)
{
    Tree t;
    {
        auto form = openWindow(t.fe, t.inst);
        setUp(t.fe, *form);
        QTest::mouseClick(form->PageControl1->ConfigButtCancel, Qt::LeftButton);
    }
    const QString started = t.fe.path(QStringLiteral("started"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVIX_LOCK_TREE", t.inst);
    env.insert("TARVIX_LOCK_STARTED", started);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=TreeLockChild.DISABLED_HoldsThePagesOpen"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(started) && wait.elapsed() < 30000 && child.state() == QProcess::Running)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(started)) << "the other program did not open its pages";

    FormEnv fe2;
    auto form = openWindow(fe2, t.inst);
    expectRefused(fe2, *form, form->ReplLibs, t.inst);
    expectRefused(fe2, *form, form->mELibs, t.inst);

    // Killed with its pages open: its lock stays behind, and is taken over at the next command.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFileInfo::exists(TreeLock::lockFilePath(t.inst))) << "a killed holder leaves its lock file";
    form->ReplLibs->trigger();
    EXPECT_TRUE(form->PageControl1->isVisible()) << form->logText().toStdString();
    EXPECT_TRUE(form->holdsTreeLock());
    EXPECT_TRUE(fe2.dialogs->allAnswersUsed());
}
