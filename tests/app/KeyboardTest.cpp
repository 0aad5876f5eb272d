// The window from the keyboard: the focus at start-up, the focus a panel takes when it opens, Escape
// on each panel doing exactly what its Cancel button (or close mark) does, and the focus mark.
#include "config/ConfigPages.h"
#include "libfiles/MeLibsPanel.h"
#include "discovery/InstDirPanel.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "config/ConfigPage.h"
#include "discovery/ShellTreeView.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "engine/Layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QSet>

#include <functional>
#include <gtest/gtest.h>

namespace {

// A window on a mikroPascal tree whose path the settings file names, started and shown.
struct Window {
    FormEnv fe;
    std::unique_ptr<TMainForm> form;
    QString inst;

    Window()
    {
        inst = fe.path(QStringLiteral("compiler"));
        Fixtures::makeCompilerTree(inst, 0, QStringLiteral("7.1.0"));
        Fixtures::copyDistribution(fe.programFolder);
        TestTree::writeFile(fe.programFolder + QStringLiteral("/Tarvix.ini"),
                            TestTree::crlf({QStringLiteral("MainLeft=189"), QStringLiteral("MainTop=107"),
                                            QStringLiteral("Compiler=0"), QStringLiteral("InstDir=") + inst}));
        form = fe.makeForm();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~Window() { EXPECT_TRUE(fe.dialogs->allAnswersUsed()); }

    // The first Replacement Libs: the package is set up (no shortcut) and the pages open.
    void openPages()
    {
        fe.dialogs->answerNext(MsgResult::Yes);
        fe.dialogs->answerNext(MsgResult::No);
        form->ReplLibs->trigger();
        ASSERT_TRUE(form->PageControl1()->isVisible());
    }

    // Replacement libs in both families, then mE Libs: the panel asks which to restore.
    void openStockLibsPanel()
    {
        openPages();
        form->PageControl1()->ConfigCBdelays->setChecked(true);
        form->PageControl1()->ConfigButtAccept->click();
        form->ReplLibs->trigger();
        form->PageControl1()->setCurrentWidget(form->PageControl1()->TabSheetEnh);
        form->PageControl1()->ConfigCBdelaysEnh->setChecked(true);
        form->PageControl1()->ConfigButtAcceptEnh->click();
        form->mELibs->trigger();
        ASSERT_TRUE(form->Panel_mELibs->isVisible());
    }

    // A replacement lib in force, then the pages again: Accept with nothing chosen asks whether to
    // activate the stock libs, and Cancel keeps the pages open.
    void keepPagesAfterAnEmptyAccept()
    {
        openPages();
        form->PageControl1()->ConfigCBdelays->setChecked(true);
        form->PageControl1()->ConfigButtAccept->click();
        form->ReplLibs->trigger();
        form->PageControl1()->ConfigButtNone->click();
        fe.dialogs->answerNext(MsgResult::Cancel);
        form->PageControl1()->ConfigButtAccept->click();
        ASSERT_TRUE(form->PageControl1()->isVisible());
    }

    // What the user can see and use after a panel closed.
    std::string state() const
    {
        QString s;
        for (QWidget *panel :
             std::initializer_list<QWidget *>{form->InstDirPanel, form->PageControl1(), form->Panel_mELibs})
            s += panel->objectName() + (panel->isVisible() ? QStringLiteral(" shown\n") : QStringLiteral(" hidden\n"));
        for (QAction *a : {form->InstPath, form->ReplLibs, form->mELibs, form->Help})
            s += a->objectName() + (a->isEnabled() ? QStringLiteral(" on\n") : QStringLiteral(" off\n"));
        s += QStringLiteral("CompilerCB ") + (form->CompilerCB->isEnabled() ? "on\n" : "off\n");
        s += QStringLiteral("status: ") + form->statusText() + QLatin1Char('\n');
        s += QStringLiteral("log: ") + form->logLines().join(QLatin1Char('|')) + QLatin1Char('\n');
        QWidget *focus = QApplication::focusWidget();
        s += QStringLiteral("focus: ") + (focus ? focus->objectName() : QStringLiteral("none"));
        return s.replace(TestTree::shown(fe.root.path()), QStringLiteral("<root>")).toStdString();
    }
};

// A stock lib of the P16enh family that a newer compiler replaced since it was saved.
void changeStockLib(Window &w)
{
    TestTree::writeFile(Layout::join(Layout::p16Dir(w.inst), QStringLiteral("__Lib_Math.mcl")),
                        "stock lib of a newer compiler", QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
}

// The event loop waits for the user, as it does between two key presses (the log is brought up to date
// then).
void waitForTheUser()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

void pressEscape()
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
}

// The control looks clearly different with the keyboard focus than without it: at least a frame's
// worth of pixels change (a mark around or behind the whole control).
void expectMarked(TMainForm &f, QWidget *control)
{
    SCOPED_TRACE(control->objectName().toStdString());
    f.focusLog();
    QApplication::processEvents();
    const QImage plain = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), control);
    const QImage focused = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), focused.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            changed += plain.pixel(x, y) != focused.pixel(x, y);
    EXPECT_GE(changed, 2 * (plain.width() + plain.height())) << changed << " pixels changed";
}

} // namespace

TEST(Keyboard, StartUpFocusIsOnTheLogPane)
{
    Window w;
    EXPECT_EQ(QApplication::focusWidget(), w.form->RichEdit);
    // An arrow key scrolls the log instead of switching the compiler.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.form->CompilerCB->currentIndex(), 0);
    EXPECT_EQ(w.form->engine().Compiler, 0);
}

// Each panel takes the focus where the user starts, and Escape leaves everything exactly as the
// panel's own Cancel (or close mark) does.
TEST(Keyboard, EscapeOnEachPanelIsItsCancel)
{
    const struct {
        const char *name;
        std::function<void(Window &)> open;
        std::function<QWidget *(Window &)> firstFocus;
        std::function<void(Window &)> cancel;
    } panels[] = {
        {"folder panel", [](Window &w) { w.form->InstPath->trigger(); },
         [](Window &w) -> QWidget * { return w.form->InstDirPanel->StShellTreeView1(); },
         [](Window &w) { QTest::mouseClick(w.form->InstDirPanel->InstDirButtonCancel(), Qt::LeftButton); }},
        {"P18 page", [](Window &w) { w.openPages(); },
         [](Window &w) -> QWidget * { return w.form->PageControl1()->ConfigCBdelays; },
         [](Window &w) { QTest::mouseClick(w.form->PageControl1()->ConfigButtCancel, Qt::LeftButton); }},
        {"P16enh page",
         [](Window &w) {
             w.openPages();
             w.form->PageControl1()->setCurrentWidget(w.form->PageControl1()->TabSheetEnh);
             w.form->PageControl1()->ConfigCBEEPROMEnh->setFocus();
         },
         [](Window &w) -> QWidget * { return w.form->PageControl1()->ConfigCBEEPROMEnh; },
         [](Window &w) { QTest::mouseClick(w.form->PageControl1()->ConfigButtCancelEnh, Qt::LeftButton); }},
        {"stock-libs panel", [](Window &w) { w.openStockLibsPanel(); },
         [](Window &w) -> QWidget * { return w.form->Panel_mELibs->mElibsButtP18(); },
         [](Window &w) {
             QWidget *x = w.form->Panel_mELibs->findChild<QLabel *>(QStringLiteral("mELibsLab"));
             QTest::mouseClick(x, Qt::LeftButton);
         }},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        std::string byCancel, byEscape;
        {
            Window w;
            p.open(w);
            p.cancel(w);
            byCancel = w.state();
        }
        {
            Window w;
            p.open(w);
            EXPECT_EQ(QApplication::focusWidget(), p.firstFocus(w));
            pressEscape();
            byEscape = w.state();
        }
        EXPECT_EQ(byEscape, byCancel);
        EXPECT_NE(byEscape.find("focus: RichEdit"), std::string::npos) << byEscape;
    }
}

// The control with the keyboard focus looks clearly different from the same control without it.
TEST(Keyboard, TheFocusedControlIsMarked)
{
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    ScriptedDialogs dialogs;
    ASSERT_TRUE(applyVisualStyle(*qApp, dialogs));
    {
        Window w;
        w.openPages();
        TMainForm &f = *w.form;
        f.PageControl1()->ConfigCBmath->setChecked(true); // the radio buttons are enabled with Math
        for (QWidget *control : std::initializer_list<QWidget *>{
                 f.PageControl1()->ConfigCBdelays, f.PageControl1()->ConfigRB2, f.PageControl1()->ConfigButtAll,
                 f.PageControl1()->ConfigButtAccept, f.PageControl1()->ConfigButtCancel, f.PageControl1()->ConfigRG})
            expectMarked(f, control);
        w.form->PageControl1()->ConfigButtCancel->click();
        // The folder panel's tree and buttons.
        f.InstPath->trigger();
        for (QWidget *control :
             std::initializer_list<QWidget *>{f.InstDirPanel->StShellTreeView1(), f.InstDirPanel->InstDirButtonOK(),
                                              f.InstDirPanel->InstDirButtonCancel()})
            expectMarked(f, control);
        f.InstDirPanel->InstDirButtonCancel()->click();
    }
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
}

// Every road that opens a panel leaves the keyboard on it, also after message boxes and lines logged
// on the way, once the program waits for the user: Escape closes it at once.
TEST(Keyboard, EveryRoadToAPanelGivesItTheKeyboard)
{
    const struct {
        const char *name;
        std::function<QWidget *(Window &)> open; // answers the panel that opened
    } roads[] = {
        {"folder panel",
         [](Window &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         }},
        {"pages after the set-up questions",
         [](Window &w) -> QWidget * {
             w.openPages();
             return w.form->PageControl1();
         }},
        {"pages after the changed-libs question",
         [](Window &w) -> QWidget * {
             w.openPages();
             w.form->PageControl1()->ConfigButtCancel->click();
             changeStockLib(w);
             w.fe.dialogs->answerNext(MsgResult::Yes);
             w.form->ReplLibs->trigger();
             return w.form->PageControl1();
         }},
        {"pages kept after Accept with nothing chosen",
         [](Window &w) -> QWidget * {
             w.keepPagesAfterAnEmptyAccept();
             return w.form->PageControl1();
         }},
        {"stock-libs panel",
         [](Window &w) -> QWidget * {
             w.openStockLibsPanel();
             return w.form->Panel_mELibs;
         }},
        {"stock-libs panel after the changed-libs question",
         [](Window &w) -> QWidget * {
             w.openStockLibsPanel();
             w.form->Panel_mELibs->mELibsLabClick(nullptr);
             changeStockLib(w);
             w.fe.dialogs->answerNext(MsgResult::Yes);
             w.form->mELibs->trigger();
             return w.form->Panel_mELibs;
         }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.name);
        Window w;
        QWidget *panel = r.open(w);
        ASSERT_TRUE(panel->isVisible());
        waitForTheUser();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(panel->isAncestorOf(focus)) << focus->objectName().toStdString();
        pressEscape();
        EXPECT_FALSE(panel->isVisible());
    }
}

// While a panel is open the status line says what it asks of the user, whatever the step before it
// left there; the panel closed without a result of its own, the text from before it comes back.
TEST(Keyboard, TheStatusLineSaysWhatAnOpenPanelAsks)
{
    const QString before = QStringLiteral("an old result");
    const struct {
        const char *name;
        std::function<QWidget *(Window &)> open;
        const char *asks; // the start of the status while the panel is open
        bool restored;    // closing with Escape brings the text from before back
    } panels[] = {
        {"folder panel",
         [](Window &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         },
         "Choose the compiler's installation folder", true},
        {"stock-libs panel over an old result",
         [](Window &w) -> QWidget * {
             w.openStockLibsPanel();
             w.form->Panel_mELibs->mELibsLabClick(nullptr);
             w.form->setStatus(QStringLiteral("an old result"));
             w.form->mELibs->trigger();
             return w.form->Panel_mELibs;
         },
         "Replacement libs run in both families: choose whose mE libs to restore", true},
        {"pages that stay after Accept with nothing chosen",
         [](Window &w) -> QWidget * {
             w.keepPagesAfterAnEmptyAccept();
             return w.form->PageControl1();
         },
         "Choose configuration of replacement libs", false},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        Window w;
        w.form->setStatus(before);
        QWidget *panel = p.open(w);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(w.form->statusText().startsWith(QString::fromUtf8(p.asks))) << w.form->statusText().toStdString();
        if (!p.restored)
            continue;
        pressEscape();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(w.form->statusText(), before);
    }
}

// While a panel is open Tab and Shift+Tab go round its own controls and never reach what it covers
// (the log behind it), so that Escape and Enter always act on the panel.
TEST(Keyboard, TabStaysInTheOpenPanel)
{
    const struct {
        const char *name;
        std::function<QWidget *(Window &)> open;
    } panels[] = {
        {"folder panel",
         [](Window &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         }},
        {"pages",
         [](Window &w) -> QWidget * {
             w.openPages();
             return w.form->PageControl1();
         }},
        {"stock-libs panel",
         [](Window &w) -> QWidget * {
             w.openStockLibsPanel();
             return w.form->Panel_mELibs;
         }},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        Window w;
        QWidget *panel = p.open(w);
        QSet<QWidget *> reached;
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget *focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(panel->isAncestorOf(focus)) << focus->objectName().toStdString();
                reached.insert(focus);
            }
        }
        // More than one control takes the keyboard in turn.
        EXPECT_GE(reached.size(), 2);
        pressEscape();
        EXPECT_FALSE(panel->isVisible());
    }
}
