// One command at a time on a compiler tree: while one window's Replacement Libs or mE Libs command
// runs (its pages or panel open included), another window's command on the same tree, in this process
// or another, is refused with a clear message and changes nothing; a lock left by a killed program is
// taken over.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "engine/state/TreeLock.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "gui/pages/ConfigPage.h"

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
#include <QStandardPaths>
#include <QThread>
#include <iostream>

#include <gtest/gtest.h>

namespace {

const QString kBusyBox = QStringLiteral("Another Tarvix window is working on the libraries of this compiler.\r"
                                        "Finish or cancel its command first, then try again.");

// A compiler tree of its own and the distribution beside the program of the first window.
struct Tree {
    FormEnv fe;
    QString inst;
    Tree()
    {
        inst = fe.path(QStringLiteral("compiler"));
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst),
                            TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                            QStringLiteral("[Packages]")}));
        Fixtures::copyDistribution(fe.programFolder);
    }
};

// A window on a tree, started as start-up leaves it when the tree is known.
std::unique_ptr<TMainForm> openWindow(const FormEnv &fe, const QString &inst)
{
    auto form = fe.makeForm();
    EngineTesting::state(form->engine()).InstDir = inst;
    form->selectCompilerItem(0);
    EXPECT_TRUE(form->engine().CheckInstall());
    form->ReplLibs->setEnabled(true);
    form->mELibs->setEnabled(form->engine().state().PackageInstalled);
    form->show();
    return form;
}

// Sets the package up through the window and leaves its pages open.
void setUp(FormEnv &fe, TMainForm &form)
{
    fe.dialogs->answerNext(MsgResult::Yes); // "Replacement libs are to be installed. Proceed?"
    fe.dialogs->answerNext(MsgResult::No);  // no desktop shortcut
    form.ReplLibs->trigger();
    ASSERT_TRUE(form.PageControl1()->isVisible()) << form.logText().toStdString();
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
    command->setEnabled(true); // whatever this window believes of the tree
    command->trigger();
    ASSERT_EQ(fe.dialogs->boxes.size(), boxes + 1);
    const MessageBoxRequest &box = fe.dialogs->boxes.last().request;
    EXPECT_EQ(box.text.toStdString(), kBusyBox.toStdString());
    EXPECT_EQ(int(box.kind), int(MsgKind::Information));
    EXPECT_EQ(int(box.buttons), int(MsgButtons::Ok));
    EXPECT_EQ(form.logLines(), QStringList{QStringLiteral("Another Tarvix window is working on the libraries in ") +
                                           form.engine().state().InstDir});
    EXPECT_EQ(form.statusText().toStdString(), kBusyBox.toStdString());
    EXPECT_FALSE(form.PageControl1()->isVisible());
    EXPECT_FALSE(form.Panel_mELibs->isVisible());
    EXPECT_TRUE(form.InstPath->isEnabled() && form.ReplLibs->isEnabled() && form.Help->isEnabled() &&
                form.CompilerCB->isEnabled());
    EXPECT_FALSE(form.engine().holdsTreeLock());
    EXPECT_TRUE(contents(inst) == before) << "the refused command changed the tree";
}

} // namespace

TEST(TreeLock, OneGuardForEveryNameOfATreeAndNoneForAMissingTree)
{
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a"), b = dir.path() + QStringLiteral("/b");
    TestTree::mkdirs(a + QStringLiteral("/Uses"));
    TestTree::mkdirs(b);
    ASSERT_TRUE(QFile::link(a, dir.path() + QStringLiteral("/link")));
    using Outcome = TreeLock::Guard::Outcome;
    std::unique_ptr<TreeLock::Guard> held;
    ASSERT_EQ(TreeLock::Guard::take(a, held), Outcome::Held);
    const struct {
        QString other;
        Outcome outcome;
    } rows[] = {
        {dir.path() + QStringLiteral("/link"), Outcome::Busy},
        {a + QStringLiteral("/Uses/.."), Outcome::Busy},
        {a + QStringLiteral("/"), Outcome::Busy},
        {a, Outcome::Busy}, // the same process, the same name: another window all the same
        {b, Outcome::Held},
        {dir.path() + QStringLiteral("/missing"), Outcome::NoTree},
        {QString(), Outcome::NoTree},
    };
    for (const auto &r : rows) {
        std::unique_ptr<TreeLock::Guard> other;
        EXPECT_EQ(TreeLock::Guard::take(r.other, other), r.outcome) << r.other.toStdString();
        EXPECT_EQ(other != nullptr, r.outcome == Outcome::Held);
    }
    held.reset();
    std::unique_ptr<TreeLock::Guard> again;
    EXPECT_EQ(TreeLock::Guard::take(dir.path() + QStringLiteral("/link"), again), Outcome::Held)
        << "released with its holder";
    // Nothing is written anywhere: the tree and its parent hold what they held.
    EXPECT_EQ(TestTree::listFiles(dir.path()), QStringList());
}

TEST(TreeLock, ASecondWindowsCommandIsRefusedUntilTheFirstOneEnds)
{
    Tree t;
    auto first = openWindow(t.fe, t.inst);
    setUp(t.fe, *first);
    ASSERT_TRUE(first->engine().holdsTreeLock()) << "the pages are open: the command still runs";

    // The second window knows the tree under another name.
    FormEnv fe2;
    const QString other = fe2.path(QStringLiteral("other-name"));
    ASSERT_TRUE(QFile::link(t.inst, other));
    auto second = openWindow(fe2, other);
    ASSERT_TRUE(second->engine().state().PackageInstalled);

    // Pages open in the first window: neither command of the second one runs.
    expectRefused(fe2, *second, second->ReplLibs, t.inst);
    expectRefused(fe2, *second, second->mELibs, t.inst);

    // Cancel ends the first window's command; the second one's runs and holds the tree in turn.
    QTest::mouseClick(first->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(first->engine().holdsTreeLock());
    second->ReplLibs->trigger();
    ASSERT_TRUE(second->PageControl1()->isVisible()) << second->logText().toStdString();
    EXPECT_TRUE(second->engine().holdsTreeLock());
    expectRefused(t.fe, *first, first->ReplLibs, t.inst);

    // Accept ends it too (here with a choice: Delays activated).
    second->PageControl1()->page(Family::P18)->clearAll(false);
    second->PageControl1()->page(Family::P18)->delays->setChecked(true);
    QTest::mouseClick(second->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    EXPECT_FALSE(second->PageControl1()->isVisible());
    EXPECT_FALSE(second->engine().holdsTreeLock());

    // mE Libs with replacement libs in one family: the restore runs and ends the command at once.
    first->mELibs->setEnabled(true);
    first->mELibs->trigger();
    EXPECT_TRUE(first->statusText().startsWith(QStringLiteral("mE libs for P18 have been restored.")))
        << first->statusText().toStdString();
    EXPECT_FALSE(first->engine().holdsTreeLock());

    // The stock-libs panel is part of its command: while it waits for the user the tree stays held.
    second->ReplLibs->trigger();
    ASSERT_TRUE(second->PageControl1()->isVisible());
    second->PageControl1()->page(Family::P18)->selectAll();
    QTest::mouseClick(second->PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    second->ReplLibs->trigger();
    second->PageControl1()->page(Family::P16enh)->selectAll();
    QTest::mouseClick(second->PageControl1()->page(Family::P16enh)->acceptButton, Qt::LeftButton);
    ASSERT_FALSE(second->engine().holdsTreeLock());
    second->mELibs->trigger();
    ASSERT_TRUE(second->Panel_mELibs->isVisible()) << second->logText().toStdString();
    EXPECT_TRUE(second->engine().holdsTreeLock());
    expectRefused(t.fe, *first, first->mELibs, t.inst);
    QTest::mouseClick(second->Panel_mELibs->mElibsButtAll(), Qt::LeftButton);
    EXPECT_FALSE(second->engine().holdsTreeLock());
    first->ReplLibs->trigger();
    EXPECT_TRUE(first->PageControl1()->isVisible());
    EXPECT_TRUE(t.fe.dialogs->allAnswersUsed());

    // A window closed with its pages open ends its command.
    first.reset();
    second->ReplLibs->trigger();
    EXPECT_TRUE(second->PageControl1()->isVisible()) << second->logText().toStdString();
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
    ASSERT_TRUE(form->PageControl1()->isVisible() && form->engine().holdsTreeLock());
    TestTree::writeFile(started, "1");
    for (;;)
        QTest::qWait(50);
}

namespace {

// Another program holding the tree: the test binary's own child window with its pages open (see
// TreeLockChild above), started through a wrapper command when one is given, in an environment of
// its own.
struct Holder {
    QProcess process;
    QString started;
    bool start(const Tree &t, const QString &treeName, const QProcessEnvironment &env, const QStringList &wrapper)
    {
        started = t.fe.path(QStringLiteral("started"));
        QFile::remove(started);
        QProcessEnvironment e = env;
        e.insert("TARVIX_LOCK_TREE", treeName);
        e.insert("TARVIX_LOCK_STARTED", started);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(e);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        QStringList args = wrapper;
        args << QCoreApplication::applicationFilePath() << "--gtest_also_run_disabled_tests"
             << "--gtest_filter=TreeLockChild.DISABLED_HoldsThePagesOpen";
        process.start(args.takeFirst(), args);
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(started) && wait.elapsed() < 30000 && process.state() == QProcess::Running)
            QThread::msleep(10);
        return QFile::exists(started);
    }
    ~Holder()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// A tree with the package set up and no command running.
void setUpAndClose(Tree &t)
{
    auto form = openWindow(t.fe, t.inst);
    setUp(t.fe, *form);
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
}

} // namespace

// Another program's command keeps this window's command out until it is killed, whatever its
// environment (the same, its own runtime folder, none at all) and whatever mount it reaches the tree by.
TEST(TreeLock, AnotherProgramInAnotherEnvironmentOrThroughABindMount)
{
    const bool canMount =
        QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) == 0;
    const struct {
        const char *what;
        bool unsetRuntime;
        bool otherRuntime;
        bool bindMount;
    } rows[] = {
        {"the same environment", false, false, false},
        {"another XDG_RUNTIME_DIR", false, true, false},
        {"no XDG_RUNTIME_DIR", true, false, false},
        {"through a bind mount, with another XDG_RUNTIME_DIR", false, true, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.bindMount && !canMount) {
            std::cout << "[ note     ] no bind mount here (needs root): " << r.what << " left out\n";
            continue;
        }
        Tree t;
        setUpAndClose(t);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (r.unsetRuntime)
            env.remove("XDG_RUNTIME_DIR");
        if (r.otherRuntime) {
            TestTree::mkdirs(t.fe.path(QStringLiteral("runtime")));
            QFile::setPermissions(t.fe.path(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert("XDG_RUNTIME_DIR", t.fe.path(QStringLiteral("runtime")));
        }
        QString name = t.inst;
        QStringList wrapper;
        if (r.bindMount) {
            // The mount exists only in the other program's own mount namespace, and goes with it.
            name = t.fe.path(QStringLiteral("mounted"));
            TestTree::mkdirs(name);
            wrapper = {QStringLiteral("unshare"),
                       QStringLiteral("-m"),
                       QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\""),
                       QStringLiteral("sh"),
                       t.inst,
                       name};
        }
        Holder holder;
        ASSERT_TRUE(holder.start(t, name, env, wrapper)) << "the other program did not open its pages";

        FormEnv fe2;
        auto form = openWindow(fe2, t.inst);
        expectRefused(fe2, *form, form->ReplLibs, t.inst);
        expectRefused(fe2, *form, form->mELibs, t.inst);

        // Killed with its pages open: the system releases its lock, and the next command runs.
        holder.process.kill();
        ASSERT_TRUE(holder.process.waitForFinished(10000));
        EXPECT_EQ(holder.process.exitStatus(), QProcess::CrashExit);
        form->ReplLibs->trigger();
        EXPECT_TRUE(form->PageControl1()->isVisible()) << form->logText().toStdString();
        EXPECT_TRUE(form->engine().holdsTreeLock());
        EXPECT_TRUE(fe2.dialogs->allAnswersUsed());
    }
}

// A lock taken on the compiler folder by any program (here flock(1)) keeps the commands out as well.
TEST(TreeLock, AFlockOnTheCompilerFolderKeepsTheCommandsOut)
{
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        GTEST_SKIP() << "no flock(1) here";
    Tree t;
    setUpAndClose(t);
    // flock(1) holds the folder while its command runs: until the file "held" is removed.
    const QString held = t.fe.path(QStringLiteral("held"));
    QProcess flock;
    flock.start(QStringLiteral("flock"),
                {t.inst, QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("touch \"$0\"; while [ -e \"$0\" ]; do sleep 0.05; done"), held});
    ASSERT_TRUE(flock.waitForStarted(10000));
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(held) && wait.elapsed() < 10000)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(held));
    FormEnv fe2;
    auto form = openWindow(fe2, t.inst);
    expectRefused(fe2, *form, form->ReplLibs, t.inst);
    QFile::remove(held);
    ASSERT_TRUE(flock.waitForFinished(10000));
    form->ReplLibs->trigger();
    EXPECT_TRUE(form->PageControl1()->isVisible()) << form->logText().toStdString();
}

// The program whose compiler folder cannot be opened for a lock (run without the power to read every
// folder): its command runs, and says in the log and the status line that it runs unguarded. Writes
// the log and the status into TARVIX_LOCK_REPORT.
TEST(TreeLockChild, DISABLED_RunsUnguarded)
{
    const QString inst = qEnvironmentVariable("TARVIX_LOCK_TREE");
    const QString report = qEnvironmentVariable("TARVIX_LOCK_REPORT");
    ASSERT_FALSE(inst.isEmpty() || report.isEmpty());
    FormEnv fe;
    auto form = openWindow(fe, inst);
    form->ReplLibs->trigger();
    ASSERT_TRUE(form->PageControl1()->isVisible()) << form->logText().toStdString();
    const QString during = form->statusText();
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
    form->ReplLibs->trigger(); // the next command: no guard again, said again
    TestTree::writeFile(report, (form->logText() + QStringLiteral("\n---\n") + during).toUtf8());
}

TEST(TreeLock, WhereNoLockCanBeTakenTheCommandRunsAndSaysSo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "no setpriv here";
    Tree t;
    setUpAndClose(t);
    // A compiler folder that can be passed through but not opened.
    ASSERT_TRUE(QFile::setPermissions(t.inst, QFileDevice::ExeOwner | QFileDevice::WriteOwner | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther));
    const QString report = t.fe.path(QStringLiteral("report"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVIX_LOCK_TREE", t.inst);
    env.insert("TARVIX_LOCK_REPORT", report);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    // Root keeps to the folders' permissions without these two powers, as every other user does.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--bounding-set"), QStringLiteral("-dac_override,-dac_read_search"),
                 QStringLiteral("--inh-caps"), QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=TreeLockChild.DISABLED_RunsUnguarded")});
    ASSERT_TRUE(child.waitForFinished(60000));
    QFile::setPermissions(t.inst, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (child.exitCode() != 0 && !QFile::exists(report))
        GTEST_SKIP() << "setpriv could not start the program without those powers here";
    ASSERT_EQ(child.exitCode(), 0);
    const QStringList parts = QString::fromUtf8(TestTree::readFile(report)).split(QStringLiteral("\n---\n"));
    ASSERT_EQ(parts.size(), 2);
    const QString line = QStringLiteral("The compiler folder ") + t.inst +
                         QStringLiteral(" cannot be locked (Permission denied): this command runs unguarded, another "
                                        "Tarvix window is not kept out.");
    EXPECT_EQ(parts[0].split(QLatin1Char('\n')).count(line), 2) << parts[0].toStdString();
    const QString note = QStringLiteral(
        "\rUnguarded: no lock can be taken on this compiler folder, another Tarvix window is not kept out.");
    EXPECT_EQ(parts[1].toStdString(),
              (QStringLiteral("Choose configuration of replacement libs remembering that some are interdependent.\r"
                              "(Configuration may be always modified at later time or mE libs restored.)") +
               QStringLiteral("\rAccept changes nothing in P18.") + note)
                  .toStdString());
}
