// A window that sits idle while another face changes the compiler tree (a second window, or an engine
// run as tarvix-cli runs it) notices the change when it is activated again and before each command,
// and offers mE Libs as the tree now stands; what a command of its own left it offering stays while
// nothing changed outside.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "support/EngineTesting.h"
#include "engine/state/Engine.h"
#include "gui/panels/MeLibsPanel.h"
#include "life/LifeFixture.h"

#include <QApplication>
#include <QComboBox>

using namespace Life;

namespace {

const QString kRestoredP18 = QStringLiteral(
    "mE libs for P18 have been restored.\rIf compiler is running then click Refresh in Library Manager.");

Catalogue::PageChoice delaysMath()
{
    Catalogue::PageChoice c;
    c.delays = c.math = true;
    return c;
}

// The face of tarvix-cli run with --yes on a terminal nobody watches: it keeps the lines and takes
// the recommended answer, and a question in these tests is a failure (none is expected).
class TerminalFace : public Face {
public:
    QStringList lines;
    QString statusLine;
    void log(const QString &line) override { lines << line; }
    void status(const QString &text) override { statusLine = text; }
    QString currentStatus() const override { return statusLine; }
    MsgResult ask(const Question &q) override
    {
        ADD_FAILURE() << "unexpected question: " << q.text.toStdString();
        return q.recommended;
    }
    QString chooseFile(const OpenFileRequest &) override { return QString(); }
    QString faceName() const override { return QStringLiteral("tarvix-cli"); }
};

// An engine of its own on the tree, driven as tarvix-cli drives it: "activate P18 ..." or "restore P18".
void runAsCli(const Tree &t, bool activateP18)
{
    TerminalFace face;
    Environment env;
    env.programFolder = t.prog;
    env.configFolder = t.fe.path(QStringLiteral("cli-config"));
    Engine e(face, env);
    EngineTesting::state(e).SciezkaExe = t.prog;
    EngineTesting::state(e).InstDir = t.inst;
    EngineTesting::state(e).Compiler = 0;
    ASSERT_TRUE(e.CheckInstall());
    ASSERT_TRUE(e.state().PackageInstalled);
    ASSERT_TRUE(e.lockTree());
    ASSERT_TRUE(e.readCfg(false));
    if (activateP18) {
        ASSERT_TRUE(e.checkLibs(Engine::LibCommand::ReplLibs).goOn);
        ASSERT_EQ(e.beginAccept(Family::P18, delaysMath()), Engine::Accept::Go);
        ASSERT_TRUE(e.finishAccept(Family::P18, delaysMath())) << face.lines.join('\n').toStdString();
    } else {
        ASSERT_TRUE(e.checkLibs(Engine::LibCommand::MeLibs).goOn);
        ASSERT_TRUE(e.restoreStockLibs(Family::P18)) << face.lines.join('\n').toStdString();
    }
    e.unlockTree();
}

// The second window does it through its own commands (the user goes to it first), and is left as the
// user leaves it.
void runInSecondWindow(Tree &t, bool activateP18)
{
    t.switchWindow();
    t.f()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.f()));
    if (activateP18) {
        t.f()->ReplLibs->trigger();
        ASSERT_TRUE(t.pagesShown());
        t.showTab(Family::P18);
        t.setChoice(Family::P18, delaysMath());
        t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
        ASSERT_EQ(t.f()->logLines().last(), QStringLiteral("Chosen files copied successfully."));
    } else {
        t.f()->mELibs->trigger();
        ASSERT_EQ(t.f()->statusText(), kRestoredP18);
    }
    t.switchWindow();
}

// The user goes to another window (a terminal) and comes back to w: w is activated again.
void leaveAndComeBack(TMainForm *w, const std::function<void()> &meanwhile)
{
    QWidget terminal;
    terminal.setWindowTitle(QStringLiteral("terminal"));
    terminal.show();
    terminal.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&terminal));
    ASSERT_FALSE(w->isActiveWindow());
    meanwhile();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// The five controls as the user finds them: InstPath ReplLibs mELibs Help CompilerCB, 1 for enabled.
std::string commands(const TMainForm *w)
{
    std::string s;
    for (const QAction *a : {w->InstPath, w->ReplLibs, w->mELibs, w->Help})
        s += a->isEnabled() ? '1' : '0';
    s += w->CompilerCB->isEnabled() ? '1' : '0';
    return s;
}

} // namespace

// Activated again after another face switched P18 behind its back: mE Libs is offered exactly when
// replacement libs are in force, with no box, no log line and the status line as it was.
TEST(OutsideChange, ActivationOffersMeLibsAsTheTreeNowStands)
{
    enum Agent { SecondWindow, Cli };
    // clang-format off
    const struct {
        const char *name;
        Agent agent;
        bool p18First;   // P18 replacement libs in force when the window goes idle
        bool activate;   // the outside change: P18 activated; else its stock libs restored
    } rows[] = {
        {"second window activates P18 on stock libs", SecondWindow, false, true},
        {"second window restores P18",                SecondWindow, true,  false},
        {"tarvix-cli activates P18 on stock libs",    Cli,          false, true},
        {"tarvix-cli restores P18",                   Cli,          true,  false},
    };
    // clang-format on
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Tree t;
        t.openWindow(0);
        if (r.agent == SecondWindow)
            t.openWindow(1);
        setUp(t);
        if (r.p18First)
            activate(t, Family::P18, delaysMath());
        TMainForm *w = t.f();
        ASSERT_EQ(w->mELibs->isEnabled(), r.p18First);
        const std::string before = commands(w);
        const QStringList log = w->logLines();
        const QString status = w->statusText();
        const qsizetype boxes = t.dialogs().boxes.size();

        leaveAndComeBack(w, [&] {
            if (r.agent == Cli)
                runAsCli(t, r.activate);
            else
                runInSecondWindow(t, r.activate);
        });
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(t.f(), w);
        EXPECT_EQ(w->mELibs->isEnabled(), r.activate);
        std::string want = before;
        want[2] = r.activate ? '1' : '0';
        EXPECT_EQ(commands(w), want);
        EXPECT_EQ(str(w->logLines()), str(log));
        EXPECT_EQ(w->statusText(), status);
        EXPECT_EQ(t.dialogs().boxes.size(), boxes) << "no box";

        // What it now offers is what the tree holds: mE Libs restores P18 without a question.
        if (r.activate) {
            w->mELibs->trigger();
            EXPECT_EQ(w->statusText(), kRestoredP18);
            expectStock(t, Family::P18);
        }
        EXPECT_SOUND(t);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// No activation, a command: the window looks before it runs. Help after tarvix-cli switched P18
// leaves mE Libs as the tree now stands, and mE Libs then acts on that state: it restores P18, or,
// where the stock libs came back meanwhile, it is not there to press.
TEST(OutsideChange, ACommandStartsOnTheTreeAsItIsNow)
{
    for (bool activateP18 : {true, false}) {
        SCOPED_TRACE(activateP18 ? "tarvix-cli activates P18" : "tarvix-cli restores P18");
        Tree t;
        t.openWindow(0);
        setUp(t);
        if (!activateP18)
            activate(t, Family::P18, delaysMath());
        TMainForm *w = t.f();
        ASSERT_EQ(w->mELibs->isEnabled(), !activateP18);
        runAsCli(t, activateP18);
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(w->mELibs->isEnabled(), !activateP18) << "nothing looked yet";

        w->Help->trigger();
        EXPECT_TRUE(w->helpShown());
        EXPECT_EQ(w->mELibs->isEnabled(), activateP18);

        const qsizetype boxes = t.dialogs().boxes.size();
        w->mELibs->trigger();
        EXPECT_EQ(t.dialogs().boxes.size(), boxes) << "no question";
        if (activateP18) {
            EXPECT_FALSE(w->helpShown());
            EXPECT_EQ(w->statusText(), kRestoredP18);
            EXPECT_FALSE(w->mELibs->isEnabled());
        } else {
            EXPECT_TRUE(w->helpShown()) << "mE Libs did not run";
        }
        expectStock(t, Family::P18);
        EXPECT_SOUND(t);
    }
}

// Nothing changed outside: what the window offers stays as its start-up or its last command left it,
// also where that is not the restore rule (mE Libs offered on stock libs at start-up; mE Libs left
// for saving changed stock libs after the question about them was cancelled).
TEST(OutsideChange, NothingChangedOutsideKeepsWhatTheWindowOffers)
{
    for (bool changedStock : {false, true}) {
        SCOPED_TRACE(changedStock ? "after the changed stock libs' question, Cancel" : "at start-up");
        Tree t;
        t.openWindow(0);
        setUp(t);
        if (changedStock) {
            t.changeStockLib(QStringLiteral("Uses/P18/__Lib_Delays.mpas"), 1);
            t.dialogs().answerNext(MsgResult::Cancel);
            t.f()->ReplLibs->trigger();
            ASSERT_FALSE(t.pagesShown());
        } else {
            t.restart();
        }
        TMainForm *w = t.f();
        ASSERT_EQ(commands(w), "11111");
        ASSERT_TRUE(w->engine().stockActive(Family::P18) || !changedStock);
        leaveAndComeBack(w, [] {});
        EXPECT_EQ(commands(w), "11111");
        w->Help->trigger();
        EXPECT_EQ(commands(w), "11111");
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
}

// The package set up in a second window, later removed there: the idle first window, activated
// again, offers mE Libs as a window started then would (set up: offered; removed: not), and
// Replacement Libs all along.
TEST(OutsideChange, ThePackageSetUpOrRemovedInAnotherWindow)
{
    Tree t;
    t.openWindow(0);
    t.openWindow(1);
    TMainForm *w = t.f();
    ASSERT_EQ(commands(w), "11011");
    for (bool setUpThere : {true, false}) {
        SCOPED_TRACE(setUpThere ? "set up" : "removed");
        leaveAndComeBack(w, [&] {
            t.switchWindow();
            t.f()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(t.f()));
            if (setUpThere) {
                setUp(t);
            } else {
                t.dialogs().answerNext(MsgResult::Yes);
                t.f()->Panel_mELibs->RemovePackage->trigger();
                ASSERT_FALSE(t.installed());
            }
            t.switchWindow();
        });
        if (testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(commands(w), setUpThere ? "11111" : "11011");
        EXPECT_EQ(w->engine().state().PackageInstalled, setUpThere);
        EXPECT_TRUE(t.dialogs().allAnswersUsed());
    }
    // Replacement Libs in the first window now opens the pages on the package the other window set
    // up, and removed: it offers the set-up again.
    t.dialogs().answerNext(MsgResult::No);
    w->ReplLibs->trigger();
    EXPECT_EQ(t.dialogs().boxes.last().request.text, kInstallQuestion);
    EXPECT_TRUE(t.dialogs().allAnswersUsed());
}
