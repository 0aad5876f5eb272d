// The window from the keyboard: the focus at start-up, the focus a panel takes when it opens, Escape
// on each panel doing exactly what its Cancel button (or close mark) does, the focus mark, Return on a
// button and elsewhere, Ctrl+Q, F1, the toolbar by Tab and F10, and a Tab stop for every control.
#include "gui/pages/ConfigPages.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/window/Startup.h"
#include "gui/window/TMainForm.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/ShellTreeView.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "gui/widgets/Widgets.h"
#include "gui/window/PanelWindow.h"
#include "engine/model/Layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QSet>

#include <functional>
#include <gtest/gtest.h>

namespace {

// A stock lib of the P16enh family that a newer compiler replaced since it was saved.
void changeStockLib(PanelWindow &w)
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

// The toolbar's button of a command.
QToolButton *toolButton(TMainForm &f, QAction *action)
{
    for (QAction *a : f.ActionToolBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(f.ActionToolBar->widgetForAction(a));
            b && b->defaultAction() == action)
            return b;
    return nullptr;
}
QToolButton *toolButton(PanelWindow &w, QAction *action) { return toolButton(*w.form, action); }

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
    PanelWindow w;
    EXPECT_EQ(QApplication::focusWidget(), w.form->RichEdit);
    // An arrow key scrolls the log instead of switching the compiler.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.form->CompilerCB->currentIndex(), 0);
    EXPECT_EQ(w.form->engine().state().Compiler, 0);
}

// Each panel takes the focus where the user starts, and Escape leaves everything exactly as the
// panel's own Cancel (or close mark) does.
TEST(Keyboard, EscapeOnEachPanelIsItsCancel)
{
    const struct {
        const char *name;
        std::function<void(PanelWindow &)> open;
        std::function<QWidget *(PanelWindow &)> firstFocus;
        std::function<void(PanelWindow &)> cancel;
    } panels[] = {
        {"folder panel", [](PanelWindow &w) { w.form->InstPath->trigger(); },
         [](PanelWindow &w) -> QWidget * { return w.form->InstDirPanel->StShellTreeView1(); },
         [](PanelWindow &w) { QTest::mouseClick(w.form->InstDirPanel->InstDirButtonCancel(), Qt::LeftButton); }},
        {"P18 page", [](PanelWindow &w) { w.openPages(); },
         [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P18)->delays; },
         [](PanelWindow &w) {
             QTest::mouseClick(w.form->PageControl1()->page(Family::P18)->cancelButton, Qt::LeftButton);
         }},
        {"P16enh page",
         [](PanelWindow &w) {
             w.openPages();
             w.form->PageControl1()->setCurrentWidget(w.form->PageControl1()->page(Family::P16enh));
             w.form->PageControl1()->page(Family::P16enh)->eeprom->setFocus();
         },
         [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P16enh)->eeprom; },
         [](PanelWindow &w) {
             QTest::mouseClick(w.form->PageControl1()->page(Family::P16enh)->cancelButton, Qt::LeftButton);
         }},
        {"stock-libs panel", [](PanelWindow &w) { w.openStockLibsPanel(); },
         [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->familyButton(Family::P18); },
         [](PanelWindow &w) {
             QWidget *x = w.form->Panel_mELibs->findChild<QLabel *>(QStringLiteral("mELibsLab"));
             QTest::mouseClick(x, Qt::LeftButton);
         }},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        std::string byCancel, byEscape;
        {
            PanelWindow w;
            p.open(w);
            p.cancel(w);
            byCancel = w.state();
        }
        {
            PanelWindow w;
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
        PanelWindow w;
        w.openPages();
        TMainForm &f = *w.form;
        f.PageControl1()->page(Family::P18)->math->setChecked(true); // the radio buttons are enabled with Math
        for (QWidget *control : std::initializer_list<QWidget *>{
                 f.PageControl1()->page(Family::P18)->delays, f.PageControl1()->page(Family::P18)->noExceptions,
                 f.PageControl1()->page(Family::P18)->selectAllButton,
                 f.PageControl1()->page(Family::P18)->acceptButton, f.PageControl1()->page(Family::P18)->cancelButton,
                 f.PageControl1()->page(Family::P18)->options})
            expectMarked(f, control);
        w.form->PageControl1()->page(Family::P18)->cancelButton->click();
        // The folder panel's tree and buttons.
        f.InstPath->trigger();
        for (QWidget *control :
             std::initializer_list<QWidget *>{f.InstDirPanel->StShellTreeView1(), f.InstDirPanel->InstDirButtonOK(),
                                              f.InstDirPanel->InstDirButtonCancel()})
            expectMarked(f, control);
        f.InstDirPanel->InstDirButtonCancel()->click();
        // The toolbar's commands, which Tab and F10 reach.
        for (QAction *a : {f.InstPath, f.ReplLibs, f.Help})
            expectMarked(f, toolButton(f, a));
    }
    {
        // The stock-libs panel's buttons and its close mark.
        PanelWindow w;
        w.openStockLibsPanel();
        MeLibsPanel &panel = *w.form->Panel_mELibs;
        for (QWidget *control :
             std::initializer_list<QWidget *>{panel.familyButton(Family::P18), panel.mElibsButtAll(),
                                              panel.mElibsButtVersions(), panel.mElibsButtRemove(), panel.mELibsLab()})
            expectMarked(*w.form, control);
        pressEscape();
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
        std::function<QWidget *(PanelWindow &)> open; // answers the panel that opened
    } roads[] = {
        {"folder panel",
         [](PanelWindow &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         }},
        {"pages after the set-up questions",
         [](PanelWindow &w) -> QWidget * {
             w.openPages();
             return w.form->PageControl1();
         }},
        {"pages after the changed-libs question",
         [](PanelWindow &w) -> QWidget * {
             w.openPages();
             w.form->PageControl1()->page(Family::P18)->cancelButton->click();
             changeStockLib(w);
             w.fe.dialogs->answerNext(MsgResult::Yes);
             w.form->ReplLibs->trigger();
             return w.form->PageControl1();
         }},
        {"pages kept after Accept with nothing chosen",
         [](PanelWindow &w) -> QWidget * {
             w.keepPagesAfterAnEmptyAccept();
             return w.form->PageControl1();
         }},
        {"stock-libs panel",
         [](PanelWindow &w) -> QWidget * {
             w.openStockLibsPanel();
             return w.form->Panel_mELibs;
         }},
        {"stock-libs panel after the changed-libs question",
         [](PanelWindow &w) -> QWidget * {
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
        PanelWindow w;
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
        std::function<QWidget *(PanelWindow &)> open;
        const char *asks; // the start of the status while the panel is open
        bool restored;    // closing with Escape brings the text from before back
    } panels[] = {
        {"folder panel",
         [](PanelWindow &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         },
         "Choose the compiler's installation folder", true},
        {"stock-libs panel over an old result",
         [](PanelWindow &w) -> QWidget * {
             w.openStockLibsPanel();
             w.form->Panel_mELibs->mELibsLabClick(nullptr);
             w.form->setStatus(QStringLiteral("an old result"));
             w.form->mELibs->trigger();
             return w.form->Panel_mELibs;
         },
         "Replacement libs run in both families: choose whose mE libs to restore", true},
        {"pages that stay after Accept with nothing chosen",
         [](PanelWindow &w) -> QWidget * {
             w.keepPagesAfterAnEmptyAccept();
             return w.form->PageControl1();
         },
         "Choose configuration of replacement libs", false},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        PanelWindow w;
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
        std::function<QWidget *(PanelWindow &)> open;
    } panels[] = {
        {"folder panel",
         [](PanelWindow &w) -> QWidget * {
             w.form->InstPath->trigger();
             return w.form->InstDirPanel;
         }},
        {"pages",
         [](PanelWindow &w) -> QWidget * {
             w.openPages();
             return w.form->PageControl1();
         }},
        {"stock-libs panel",
         [](PanelWindow &w) -> QWidget * {
             w.openStockLibsPanel();
             return w.form->Panel_mELibs;
         }},
    };
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        PanelWindow w;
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

namespace {

// What a key or a click left: everything the window shows and holds, the help view, the boxes and
// dialogs shown, and which families run their stock libs.
std::string outcome(PanelWindow &w)
{
    std::string s = w.state();
    s += "\nhelp: " + std::string(w.form->helpShown() ? "shown" : "hidden");
    for (const RecordedBox &b : w.fe.dialogs->boxes)
        s += "\nbox: " + QString(b.request.text)
                             .replace(TestTree::shown(w.fe.root.path()), QStringLiteral("<root>"))
                             .replace(w.fe.root.path(), QStringLiteral("<root>"))
                             .toStdString();
    for (const QString &d : w.fe.dialogs->dialogsRun)
        s += "\ndialog: " + d.toStdString();
    for (Family f : families())
        s += "\n" + familyRow(f).name.toStdString() + (w.form->engine().stockActive(f) ? " stock" : " replaced");
    return s;
}

void noAnswers(PanelWindow &) {}

// The pages shown again after the set-up, with their boxes cleared: Select All has something to do.
void openClearedPages(PanelWindow &w)
{
    w.openPages();
    w.form->PageControl1()->page(Family::P18)->clearAllButton->click();
}

} // namespace

// Return on a focused button does exactly what a click on it does, on every panel and on the toolbar,
// also where Qt by itself would do nothing (a panel that is no dialog, the button beside the tabs).
TEST(Keyboard, ReturnOnAFocusedButtonPressesIt)
{
    using Open = std::function<void(PanelWindow &)>;
    const Open window = noAnswers;
    const Open stockPanel = [](PanelWindow &w) { w.openStockLibsPanel(); };
    const Open pages = [](PanelWindow &w) { w.openPages(); };
    const Open folderPanel = [](PanelWindow &w) { w.form->InstPath->trigger(); };
    const struct {
        const char *name;
        Open open;
        std::function<QWidget *(PanelWindow &)> button;
        Open answers; // what the press asks, answered before it
    } rows[] = {
        // clang-format off
        {"stock-libs P18", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->familyButton(Family::P18); }, noAnswers},
        {"stock-libs P16enh", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->familyButton(Family::P16enh); }, noAnswers},
        {"stock-libs All", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->mElibsButtAll(); }, noAnswers},
        {"stock-libs Versions", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->mElibsButtVersions(); },
         [](PanelWindow &w) { w.fe.dialogs->driveNextDialog([](QDialog &d) { d.reject(); }); }},
        {"stock-libs Remove package", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->mElibsButtRemove(); },
         [](PanelWindow &w) { w.fe.dialogs->answerNext(MsgResult::No); }},
        {"stock-libs close mark", stockPanel, [](PanelWindow &w) -> QWidget * { return w.form->Panel_mELibs->mELibsLab(); }, noAnswers},
        {"pages Select All", openClearedPages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P18)->selectAllButton; }, noAnswers},
        {"pages Clear All", pages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P18)->clearAllButton; }, noAnswers},
        {"pages Accept", pages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P18)->acceptButton; }, noAnswers},
        {"pages Cancel", pages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->page(Family::P18)->cancelButton; }, noAnswers},
        {"pages Remove package", pages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->ConfigButtRemove; },
         [](PanelWindow &w) { w.fe.dialogs->answerNext(MsgResult::No); }},
        {"folder panel OK", folderPanel, [](PanelWindow &w) -> QWidget * { return w.form->InstDirPanel->InstDirButtonOK(); }, noAnswers},
        {"folder panel Cancel", folderPanel, [](PanelWindow &w) -> QWidget * { return w.form->InstDirPanel->InstDirButtonCancel(); }, noAnswers},
        {"toolbar Installation Path", window, [](PanelWindow &w) -> QWidget * { return toolButton(w, w.form->InstPath); }, noAnswers},
        {"toolbar Replacement Libs", window, [](PanelWindow &w) -> QWidget * { return toolButton(w, w.form->ReplLibs); },
         [](PanelWindow &w) { w.fe.dialogs->answerNext(MsgResult::Yes); w.fe.dialogs->answerNext(MsgResult::No); }},
        {"toolbar Help", window, [](PanelWindow &w) -> QWidget * { return toolButton(w, w.form->Help); }, noAnswers},
        // clang-format on
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::string byClick, byReturn, before;
        {
            PanelWindow w;
            r.open(w);
            r.answers(w);
            QTest::mouseClick(r.button(w), Qt::LeftButton);
            byClick = outcome(w);
        }
        {
            PanelWindow w;
            r.open(w);
            QWidget *button = r.button(w);
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            before = outcome(w);
            r.answers(w);
            QTest::keyClick(button, Qt::Key_Return);
            byReturn = outcome(w);
        }
        EXPECT_NE(byReturn, before);
        EXPECT_EQ(byReturn, byClick);
    }
}

// Enter where no button has the focus (a box, a radio button, the tabs, the folder tree) presses the
// panel's default button: Accept of the page shown on the pages, Cancel on the folder panel.
TEST(Keyboard, EnterElsewhereIsThePanelsDefaultButton)
{
    const auto p18 = [](PanelWindow &w) { return w.form->PageControl1()->page(Family::P18); };
    const auto p16 = [](PanelWindow &w) { return w.form->PageControl1()->page(Family::P16enh); };
    const auto pages = [](PanelWindow &w) { w.openPages(); };
    const auto pagesWithMath = [p18](PanelWindow &w) {
        w.openPages();
        p18(w)->math->setChecked(true); // the radio buttons are enabled with Math
    };
    const auto pagesOnP16 = [p16](PanelWindow &w) {
        w.openPages();
        w.form->PageControl1()->setCurrentWidget(p16(w));
    };
    const auto folderPanel = [](PanelWindow &w) { w.form->InstPath->trigger(); };
    const struct {
        const char *name;
        std::function<void(PanelWindow &)> open;
        std::function<QWidget *(PanelWindow &)> control;
        std::function<QPushButton *(PanelWindow &)> defaultButton;
        Qt::Key key;
    } rows[] = {
        // clang-format off
        {"P18 box", pages, [p18](PanelWindow &w) -> QWidget * { return p18(w)->delays; }, [p18](PanelWindow &w) { return p18(w)->acceptButton; }, Qt::Key_Return},
        {"P18 radio button", pagesWithMath, [p18](PanelWindow &w) -> QWidget * { return p18(w)->noExceptions; }, [p18](PanelWindow &w) { return p18(w)->acceptButton; }, Qt::Key_Enter},
        {"P18 tab", pages, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->tabBar(); }, [p18](PanelWindow &w) { return p18(w)->acceptButton; }, Qt::Key_Return},
        {"P16enh box", pagesOnP16, [p16](PanelWindow &w) -> QWidget * { return p16(w)->eeprom; }, [p16](PanelWindow &w) { return p16(w)->acceptButton; }, Qt::Key_Return},
        {"P16enh tab", pagesOnP16, [](PanelWindow &w) -> QWidget * { return w.form->PageControl1()->tabBar(); }, [p16](PanelWindow &w) { return p16(w)->acceptButton; }, Qt::Key_Enter},
        {"folder tree", folderPanel, [](PanelWindow &w) -> QWidget * { return w.form->InstDirPanel->StShellTreeView1(); }, [](PanelWindow &w) { return w.form->InstDirPanel->InstDirButtonCancel(); }, Qt::Key_Return},
        {"folder panel's Hidden box", folderPanel, [](PanelWindow &w) -> QWidget * { return w.form->InstDirPanel->InstDirHidden(); }, [](PanelWindow &w) { return w.form->InstDirPanel->InstDirButtonCancel(); }, Qt::Key_Return},
        // clang-format on
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::string byDefault, byEnter, before;
        {
            PanelWindow w;
            r.open(w);
            QTest::mouseClick(r.defaultButton(w), Qt::LeftButton);
            byDefault = outcome(w);
        }
        {
            PanelWindow w;
            r.open(w);
            QWidget *control = r.control(w);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), control);
            before = outcome(w);
            QTest::keyClick(control, r.key, r.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            byEnter = outcome(w);
        }
        EXPECT_NE(byEnter, before);
        EXPECT_EQ(byEnter, byDefault);
    }
}

// Ctrl+Q closes the window as its close button does, whatever is shown; F1 opens the help view and
// closes it again, and does nothing while a panel holds the commands.
TEST(Keyboard, CtrlQQuitsAndF1OpensHelp)
{
    struct CloseSeen : QObject {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            closes += e->type() == QEvent::Close;
            return false;
        }
    };
    const struct {
        const char *name;
        std::function<void(PanelWindow &)> open;
    } shown[] = {
        {"the log", noAnswers},
        {"the help view", [](PanelWindow &w) { w.form->Help->trigger(); }},
        {"the pages", [](PanelWindow &w) { w.openPages(); }},
        {"the folder panel", [](PanelWindow &w) { w.form->InstPath->trigger(); }},
    };
    for (const auto &s : shown) {
        SCOPED_TRACE(s.name);
        PanelWindow w;
        s.open(w);
        CloseSeen seen;
        w.form->installEventFilter(&seen);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(seen.closes, 1);
        EXPECT_FALSE(w.form->isVisible());
        w.form->removeEventFilter(&seen);
    }

    PanelWindow w;
    const QString before = w.form->statusText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_TRUE(w.form->helpShown());
    EXPECT_EQ(QApplication::focusWidget(), w.form->HelpView);
    EXPECT_EQ(w.form->statusText(), QStringLiteral("To exit Help, double-click on Help window or press any button."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_FALSE(w.form->helpShown());
    EXPECT_EQ(w.form->statusText(), before);
    EXPECT_EQ(QApplication::focusWidget(), w.form->RichEdit);
    // A panel open: the commands wait for it.
    w.form->InstPath->trigger();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_FALSE(w.form->helpShown());
    EXPECT_TRUE(w.form->InstDirPanel->isVisible());
    pressEscape();
}

// Tab walks the toolbar's commands that can run, left to right, between the log and the compiler
// selector, and F10 puts the keyboard on the first of them; a disabled command is no stop. A click on
// a command leaves the keyboard where it was.
TEST(Keyboard, TabAndF10ReachTheToolbar)
{
    PanelWindow w;
    ASSERT_FALSE(w.form->mELibs->isEnabled()); // nothing set up yet
    QStringList walked, back;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, QStringList({"InstPathButton", "ReplLibsButton", "HelpButton", "CompilerCB", "RichEdit"}));
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(back, QStringList({"CompilerCB", "HelpButton", "ReplLibsButton", "InstPathButton", "RichEdit"}));

    // F10 from the log and from the help view; Space on the command then runs it, as Return does.
    for (bool help : {false, true}) {
        SCOPED_TRACE(help ? "help view" : "log");
        if (help)
            w.form->Help->trigger();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_EQ(QApplication::focusWidget(), toolButton(w, w.form->InstPath));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.form->InstDirPanel->isVisible());
    EXPECT_FALSE(w.form->helpShown());
    // While a panel is open no command of the toolbar can run: F10 leaves the keyboard on the panel.
    QWidget *onPanel = QApplication::focusWidget();
    QTest::keyClick(onPanel, Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), onPanel);
    pressEscape();

    // A click runs the command and the keyboard stays where the command puts it, as before.
    w.form->focusLog();
    QTest::mouseClick(toolButton(w, w.form->Help), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), w.form->HelpView);
    w.form->Help->trigger();
}

// Every control the user can see and use takes the keyboard with Tab (a radio button through the
// checked one of its pair, whose other one the arrow keys reach) or has a mnemonic, in every state of
// the window.
TEST(Keyboard, EveryControlHasATabStopOrAMnemonic)
{
    const struct {
        const char *name;
        std::function<void(PanelWindow &)> open;
    } states[] = {
        {"the window", noAnswers},
        {"the help view", [](PanelWindow &w) { w.form->Help->trigger(); }},
        {"the folder panel", [](PanelWindow &w) { w.form->InstPath->trigger(); }},
        {"the P18 page", [](PanelWindow &w) { w.openPages(); }},
        {"the P16enh page",
         [](PanelWindow &w) {
             w.openPages();
             w.form->PageControl1()->setCurrentWidget(w.form->PageControl1()->page(Family::P16enh));
         }},
        {"the stock-libs panel", [](PanelWindow &w) { w.openStockLibsPanel(); }},
    };
    auto isControl = [](QWidget *c) {
        return (qobject_cast<QAbstractButton *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QLineEdit *>(c) ||
                qobject_cast<QTreeView *>(c) || qobject_cast<QTabBar *>(c) || qobject_cast<QPlainTextEdit *>(c) ||
                qobject_cast<QTextEdit *>(c) || qobject_cast<TClickLabel *>(c));
    };
    for (const auto &s : states) {
        SCOPED_TRACE(s.name);
        PanelWindow w;
        s.open(w);
        QSet<QWidget *> reached;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        // An open panel keeps the keyboard: what it covers is out of reach, as the toolbar's commands are.
        QWidget *panel = w.form->openPanel();
        int controls = 0;
        for (QWidget *c : w.form->findChildren<QWidget *>()) {
            if (!isControl(c) || !c->isVisible() || !c->isEnabled() || (panel && !panel->isAncestorOf(c)))
                continue;
            ++controls;
            bool ok = reached.contains(c);
            if (auto *b = qobject_cast<QAbstractButton *>(c); !ok && b)
                ok = !QKeySequence::mnemonic(b->text()).isEmpty();
            if (auto *r = qobject_cast<QRadioButton *>(c); !ok && r)
                for (QRadioButton *other : r->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                    ok = ok || (other != r && other->autoExclusive() && reached.contains(other));
            EXPECT_TRUE(ok) << c->metaObject()->className() << " " << c->objectName().toStdString();
        }
        EXPECT_GE(controls, 3);
        if (panel)
            pressEscape();
    }
}
