// The configuration pages on the real window: controls, box rules, Select All, Clear All, Cancel,
// focus and the default button.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "ConfigFixture.h"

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

#include <gtest/gtest.h>

using namespace ConfigTest;

namespace {

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override { form = fe.makeForm(); }
    void TearDown() override { EXPECT_TRUE(fe.dialogs->allAnswersUsed()); }

    // Shows the window with the page control, as the Replacement Libs command leaves it.
    void showPages()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PageControl1()->setCurrentWidget(form->PageControl1()->page(Family::P18));
        form->PageControl1()->show();
        disableCommands(*form);
    }

    TConfigPage *page(bool p18)
    {
        return p18 ? form->PageControl1()->page(Family::P18) : form->PageControl1()->page(Family::P16enh);
    }

    FormEnv fe;
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(PagesTest, ControlsOfBothPages)
{
    struct Control {
        const char *name;
        const char *caption;
        QRect rect;
        int pixels;
        bool bold;
        const char *hint;
    };
    const char *rbHint = "Read documentation about the exception mechanism";
    const char *mEHint = "Uncheck only if not deeper than one-level pointer function calls are used";
    const Control p18[] = {
        {"ConfigTxt", "Configuration of replacement libraries", {24, 12, 311, 19}, 16, true, ""},
        {"ConfigCBdelays", "Delays", {24, 48, 97, 17}, 11, false, ""},
        {"ConfigCBEEPROM", "EEPROM", {24, 71, 97, 17}, 11, false, ""},
        {"ConfigCBsystem", "System", {24, 94, 60, 17}, 11, false, ""},
        {"ConfigLln", "( ", {88, 95, 7, 13}, 11, false, ""},
        {"ConfigCBsysmE", "mE-like", {98, 94, 54, 17}, 11, false, mEHint},
        {"ConfigLpn", ")", {156, 95, 4, 13}, 11, false, ""},
        {"ConfigCBstrings", "String and Conversions", {24, 127, 145, 17}, 11, false, ""},
        {"ConfigCBmath", "Math", {24, 150, 97, 17}, 11, false, ""},
        {"ConfigCBfpmath", "Floating Point Math", {24, 173, 129, 17}, 11, false, ""},
        {"ConfigRG", " Math Libs options ", {204, 119, 127, 73}, 11, false, rbHint},
        {"ConfigRB1", "math exceptions", {218, 143, 99, 17}, 11, false, rbHint},
        {"ConfigRB2", "no exceptions", {218, 166, 99, 17}, 11, false, ""},
        {"ConfigButtAll", "Select All", {204, 49, 58, 25}, 11, false, ""},
        {"ConfigButtNone", "Clear All", {204, 83, 58, 25}, 11, false, ""},
        {"ConfigButtAccept", "Accept", {275, 44, 58, 30}, 12, true, ""},
        {"ConfigButtCancel", "Cancel", {275, 83, 58, 30}, 12, true, ""},
    };
    for (bool isP18 : {true, false}) {
        TConfigPage *p = page(isP18);
        const QString suffix = isP18 ? QString() : QStringLiteral("Enh");
        const QString panelName = isP18 ? QStringLiteral("ConfigPanel") : QStringLiteral("Panel1");
        QWidget *panel = p->findChild<QWidget *>(panelName);
        ASSERT_TRUE(panel) << panelName.toStdString();
        EXPECT_EQ(panel->geometry().size(), QSize(352, 206));
        for (const Control &c : p18) {
            QString name = QString::fromLatin1(c.name);
            if (!isP18) {
                if (name == QLatin1String("ConfigLln") || name == QLatin1String("ConfigLpn") ||
                    name == QLatin1String("ConfigCBsysmE")) {
                    EXPECT_FALSE(form->findChild<QWidget *>(name + suffix)) << c.name;
                    continue;
                }
                name = name == QLatin1String("ConfigTxt") ? QStringLiteral("Label3") : name + suffix;
            }
            SCOPED_TRACE(name.toStdString());
            QWidget *w = form->findChild<QWidget *>(name);
            ASSERT_TRUE(w);
            EXPECT_EQ(w->parentWidget(), panel);
            // The places are those of the design; a face wider than Tahoma may widen a box (and move
            // the parenthesis after it) so that its caption is not clipped.
            EXPECT_EQ(w->y(), c.rect.y());
            EXPECT_EQ(w->height(), c.rect.height());
            EXPECT_GE(w->width(), c.rect.width());
            if (name == QLatin1String("ConfigLln") || name == QLatin1String("ConfigLpn") ||
                name == QLatin1String("ConfigCBsysmE"))
                EXPECT_GE(w->x(), c.rect.x());
            else
                EXPECT_EQ(w->x(), c.rect.x());
            if (qobject_cast<QPushButton *>(w) || qobject_cast<QLabel *>(w))
                EXPECT_EQ(w->width(), c.rect.width());
            EXPECT_EQ(w->font().pixelSize(), c.pixels);
            EXPECT_EQ(w->font().bold(), c.bold);
            EXPECT_EQ(w->toolTip().toStdString(), c.hint);
            QString caption;
            if (auto *l = qobject_cast<QLabel *>(w))
                caption = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                caption = b->text();
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                caption = g->title();
            EXPECT_EQ(caption.toStdString(), c.caption);
            if (auto *cb = qobject_cast<QCheckBox *>(w))
                EXPECT_TRUE(cb->isChecked() && cb->isEnabled());
        }
    }

    // The window's pointers are the page's controls, found by name.
    const struct {
        QWidget *member;
        const char *name;
    } members[] = {
        {form->PageControl1()->page(Family::P18)->delays, "ConfigCBdelays"},
        {form->PageControl1()->page(Family::P18)->eeprom, "ConfigCBEEPROM"},
        {form->PageControl1()->page(Family::P18)->system, "ConfigCBsystem"},
        {form->PageControl1()->page(Family::P18)->sysmE, "ConfigCBsysmE"},
        {form->PageControl1()->page(Family::P18)->strings, "ConfigCBstrings"},
        {form->PageControl1()->page(Family::P18)->math, "ConfigCBmath"},
        {form->PageControl1()->page(Family::P18)->fpmath, "ConfigCBfpmath"},
        {form->PageControl1()->page(Family::P18)->options, "ConfigRG"},
        {form->PageControl1()->page(Family::P18)->exceptions, "ConfigRB1"},
        {form->PageControl1()->page(Family::P18)->noExceptions, "ConfigRB2"},
        {form->PageControl1()->page(Family::P18)->selectAllButton, "ConfigButtAll"},
        {form->PageControl1()->page(Family::P18)->clearAllButton, "ConfigButtNone"},
        {form->PageControl1()->page(Family::P18)->acceptButton, "ConfigButtAccept"},
        {form->PageControl1()->page(Family::P18)->cancelButton, "ConfigButtCancel"},
        {form->PageControl1()->page(Family::P16enh)->delays, "ConfigCBdelaysEnh"},
        {form->PageControl1()->page(Family::P16enh)->eeprom, "ConfigCBEEPROMEnh"},
        {form->PageControl1()->page(Family::P16enh)->system, "ConfigCBsystemEnh"},
        {form->PageControl1()->page(Family::P16enh)->strings, "ConfigCBstringsEnh"},
        {form->PageControl1()->page(Family::P16enh)->math, "ConfigCBmathEnh"},
        {form->PageControl1()->page(Family::P16enh)->fpmath, "ConfigCBfpmathEnh"},
        {form->PageControl1()->page(Family::P16enh)->options, "ConfigRGEnh"},
        {form->PageControl1()->page(Family::P16enh)->exceptions, "ConfigRB1Enh"},
        {form->PageControl1()->page(Family::P16enh)->noExceptions, "ConfigRB2Enh"},
        {form->PageControl1()->page(Family::P16enh)->selectAllButton, "ConfigButtAllEnh"},
        {form->PageControl1()->page(Family::P16enh)->clearAllButton, "ConfigButtNoneEnh"},
        {form->PageControl1()->page(Family::P16enh)->acceptButton, "ConfigButtAcceptEnh"},
        {form->PageControl1()->page(Family::P16enh)->cancelButton, "ConfigButtCancelEnh"},
        {form->PageControl1()->page(Family::P18), "TabSheetP18"},
        {form->PageControl1()->page(Family::P16enh), "TabSheetEnh"},
    };
    for (const auto &m : members) {
        ASSERT_TRUE(m.member) << m.name;
        EXPECT_EQ(form->findChild<QWidget *>(QString::fromLatin1(m.name)), m.member) << m.name;
    }

    // Page control: two pages, P18 active, hidden at start; "no exceptions" selected on both.
    QTabWidget *pc = form->PageControl1();
    ASSERT_EQ(pc->count(), 2);
    EXPECT_EQ(pc->tabText(0), QStringLiteral("P18"));
    EXPECT_EQ(pc->tabText(1), QStringLiteral("P16enh"));
    EXPECT_EQ(pc->widget(0), form->PageControl1()->page(Family::P18));
    EXPECT_EQ(pc->widget(1), form->PageControl1()->page(Family::P16enh));
    EXPECT_EQ(pc->currentWidget(), form->PageControl1()->page(Family::P18));
    EXPECT_TRUE(pc->isHidden());
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), "DEYLSMF L:on rb:on no");
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), "DEYSMF rb:on no");
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->acceptButton->isDefault());
    EXPECT_TRUE(form->PageControl1()->page(Family::P16enh)->acceptButton->isDefault());
    EXPECT_FALSE(form->PageControl1()->page(Family::P18)->cancelButton->isDefault());
}

TEST_F(PagesTest, RadioButtonsFormOneExclusivePairPerPage)
{
    showPages();
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->exceptions, Qt::LeftButton, {}, QPoint(7, 8));
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->exceptions->isChecked());
    EXPECT_FALSE(form->PageControl1()->page(Family::P18)->noExceptions->isChecked());
    // The other page keeps its own selection.
    EXPECT_TRUE(form->PageControl1()->page(Family::P16enh)->noExceptions->isChecked());
    QTest::mouseClick(form->PageControl1()->page(Family::P18)->noExceptions, Qt::LeftButton, {}, QPoint(7, 8));
    EXPECT_FALSE(form->PageControl1()->page(Family::P18)->exceptions->isChecked());
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->noExceptions->isChecked());
}

TEST_F(PagesTest, BoxRules)
{
    showPages();
    struct Case {
        bool p18;
        const char *setup;
        const char *action;
        const char *expected;
    };
    const Case cases[] = {
        // Floating Point Math on an empty page whose radio buttons are disabled pulls in String and
        // Conversions and Math, enables the radio buttons and selects "no exceptions".
        {true, "x C", "cF", "LSMF L:off rb:on no"},
        {false, "x C", "cF", "SMF rb:on no"},
        // Unchecking String and Conversions drops Floating Point Math; Math stays, radios stay enabled.
        {true, "x", "cS", "DEYLM L:on rb:on exc"},
        {false, "", "cS", "DEYM rb:on no"},
        // Unchecking Math drops String and Conversions and Floating Point Math, and the radios.
        {true, "x", "cM", "DEYL L:on rb:off exc"},
        {false, "", "cM", "DEY rb:off no"},
        // Unchecking Math alone (String and Conversions already gone) disables the radios.
        {true, "-S", "cM", "DEYL L:on rb:off no"},
        // Unchecking Floating Point Math with Math checked changes nothing else.
        {true, "", "cF", "DEYLSM L:on rb:on no"},
        // Math unchecked from the program takes String and Conversions and Floating Point Math along.
        {true, "C +S +F -M", "", "L L:off rb:off no"},
        // String and Conversions pulls in Math, which selects "no exceptions" when the radios were off.
        {true, "x C", "cS", "LSM L:off rb:on no"},
        {false, "x C", "cS", "SM rb:on no"},
        // Math on a cleared page: "no exceptions", radios enabled.
        {true, "x C", "cM", "LM L:off rb:on no"},
        // Math brought back through Floating Point Math after the radios went off: "no exceptions".
        {true, "x -S -M +F -F", "", "DEYLSM L:on rb:on no"},
        // System (P18): unchecking disables mE-like and keeps its mark; checking enables and checks it.
        {true, "", "cY", "DELSMF L:off rb:on no"},
        {true, "-L", "cY", "DESMF L:off rb:on no"},
        {true, "-L -Y", "cY", "DEYLSMF L:on rb:on no"},
        // System on P16enh has no rule.
        {false, "", "cY", "DESMF rb:on no"},
        // Setting a mark to the value it has runs nothing.
        {true, "-L", "+Y", "DEYSMF L:on rb:on no"},
        {true, "-S -M", "-M", "DEYL L:on rb:off no"},
        // mE-like, Delays and EEPROM have no rule.
        {true, "", "cL cD cE", "YSMF L:on rb:on no"},
        // Radio buttons are no boxes: selecting one changes no mark.
        {true, "C", "x", "L L:off rb:off exc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.p18 ? "P18 " : "P16enh ") + "setup [" + c.setup + "] action [" + c.action + "]");
        TConfigPage *p = page(c.p18);
        resetPage(p); // back to the full page
        run(p, c.setup);
        run(p, c.action);
        EXPECT_EQ(stateOf(p), c.expected);
    }
}

TEST_F(PagesTest, SelectAllAndClearAllEndStates)
{
    showPages();
    struct Case {
        bool p18;
        const char *setup;
        const char *button;
        const char *expected;
    };
    const Case cases[] = {
        // Select All: every box checked, radios enabled, "no exceptions", whatever was selected.
        {true, "x C", "A", "DEYLSMF L:on rb:on no"},
        {true, "x", "A", "DEYLSMF L:on rb:on no"},
        {false, "x C", "A", "DEYSMF rb:on no"},
        // mE-like is checked again only when System was unchecked before.
        {true, "-L", "A", "DEYSMF L:on rb:on no"},
        {true, "-L C", "A", "DEYLSMF L:on rb:on no"},
        // Clear All: every box unchecked; mE-like keeps its mark and is disabled; the radios keep
        // their selection and are disabled.
        {true, "x", "C", "L L:off rb:off exc"},
        {true, "-L", "C", " L:off rb:off no"},
        {false, "x", "C", " rb:off exc"},
        // Clear All on a page where Math was unchecked already: radios stay as they were (disabled).
        {true, "-S -M", "C", "L L:off rb:off no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.p18 ? "P18 " : "P16enh ") + "setup [" + c.setup + "] " + c.button);
        TConfigPage *p = page(c.p18);
        resetPage(p);
        run(p, c.setup);
        run(p, c.button);
        EXPECT_EQ(stateOf(p), c.expected);
        // Both buttons leave the focus on the page's options frame while the pages are shown.
        EXPECT_EQ(QApplication::focusWidget(), p->options);
    }
    // The other page is untouched by a page's buttons.
    run(form->PageControl1()->page(Family::P16enh), "A x");
    run(form->PageControl1()->page(Family::P18), "C");
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), "DEYSMF rb:on exc");
}

TEST_F(PagesTest, NamedHandlersActOnTheirOwnPage)
{
    form->PageControl1()->ConfigButtNoneClick(form->PageControl1()->page(Family::P16enh)->clearAllButton);
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), " rb:off no");
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), "DEYLSMF L:on rb:on no");
    form->PageControl1()->ConfigButtNoneClick(form->PageControl1()->page(Family::P18)->clearAllButton);
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), "L L:off rb:off no");
    form->PageControl1()->ConfigButtAllClick(form->PageControl1()->page(Family::P18)->selectAllButton);
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), "DEYLSMF L:on rb:on no");
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), " rb:off no");
    form->PageControl1()->ConfigButtAllClick(form->PageControl1()->page(Family::P16enh)->selectAllButton);
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), "DEYSMF rb:on no");

    // A rule run for the mark the box has now.
    form->PageControl1()->page(Family::P18)->sysmE->setChecked(false);
    form->PageControl1()->page(Family::P18)->systemRule(form->PageControl1()->page(Family::P18)->system->isChecked());
    EXPECT_TRUE(form->PageControl1()->page(Family::P18)->sysmE->isChecked());
    form->PageControl1()->page(Family::P16enh)->fpmath->blockSignals(true);
    form->PageControl1()->page(Family::P16enh)->strings->blockSignals(true);
    form->PageControl1()->page(Family::P16enh)->strings->setChecked(false);
    form->PageControl1()->page(Family::P16enh)->fpmath->blockSignals(false);
    form->PageControl1()->page(Family::P16enh)->strings->blockSignals(false);
    form->PageControl1()
        ->page(Family::P16enh)
        ->fpmathRule(form->PageControl1()->page(Family::P16enh)->fpmath->isChecked());
    EXPECT_TRUE(form->PageControl1()->page(Family::P16enh)->strings->isChecked());
}

TEST_F(PagesTest, ClearAllWhileThePagesAreHiddenMovesNoFocus)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->focusLog();
    ASSERT_EQ(QApplication::focusWidget(), form->RichEdit);
    for (Family fam : families())
        form->PageControl1()->ConfigButtNoneClick(form->PageControl1()->page(fam)->clearAllButton);
    EXPECT_EQ(QApplication::focusWidget(), form->RichEdit);
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), "L L:off rb:off no");
}

TEST_F(PagesTest, CancelTextsAndCommands)
{
    const struct {
        bool p18;
        bool p16;
        const char *status;
        bool meLibsEnabled;
    } cases[] = {
        {true, true, "Replacement libs activation has been cancelled.\rmE libraries for P18 and P16enh are active",
         false},
        {true, false, "Replacement libs activation has been cancelled.\rmE libraries for P18 are active", true},
        {false, true, "Replacement libs activation has been cancelled.\rmE libraries for P16enh are active", true},
        {false, false, "No change to active replacement libraries configuration.", true},
    };
    showPages();
    for (bool enhButton : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(enhButton ? "P16enh " : "P18 ") + c.status);
            EngineTesting::stockActive(form->engine(), Family::P18) = c.p18;
            EngineTesting::stockActive(form->engine(), Family::P16enh) = c.p16;
            form->PageControl1()->show();
            disableCommands(*form);
            run(form->PageControl1()->page(Family::P18), "x -D");
            const QStringList logBefore = form->logLines();
            const std::string pageBefore = stateOf(form->PageControl1()->page(Family::P18));
            QTest::mouseClick(enhButton ? form->PageControl1()->page(Family::P16enh)->cancelButton
                                        : form->PageControl1()->page(Family::P18)->cancelButton,
                              Qt::LeftButton);
            EXPECT_TRUE(form->PageControl1()->isHidden());
            EXPECT_EQ(form->statusText().toStdString(), c.status);
            EXPECT_TRUE(form->InstPath->isEnabled());
            EXPECT_TRUE(form->ReplLibs->isEnabled());
            EXPECT_EQ(form->mELibs->isEnabled(), c.meLibsEnabled);
            EXPECT_TRUE(form->Help->isEnabled());
            EXPECT_TRUE(form->CompilerCB->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), form->RichEdit);
            // No log line, no flag change, the marks stay.
            EXPECT_EQ(form->logLines(), logBefore);
            EXPECT_EQ(form->engine().stockActive(Family::P18), c.p18);
            EXPECT_EQ(form->engine().stockActive(Family::P16enh), c.p16);
            EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P18)), pageBefore);
        }
    }
}

TEST_F(PagesTest, SwitchingPagesFocusesTheOptionsFrame)
{
    showPages();
    form->focusLog();
    QTabBar *bar = form->PageControl1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->PageControl1()->page(Family::P16enh));
    EXPECT_EQ(QApplication::focusWidget(), form->PageControl1()->page(Family::P16enh)->options);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->PageControl1()->page(Family::P18));
    EXPECT_EQ(QApplication::focusWidget(), form->PageControl1()->page(Family::P18)->options);

    // The program choosing the page while the pages are hidden moves no focus.
    form->PageControl1()->hide();
    form->focusLog();
    form->PageControl1()->setCurrentWidget(form->PageControl1()->page(Family::P16enh));
    EXPECT_EQ(QApplication::focusWidget(), form->RichEdit);
}

TEST_F(PagesTest, EnterPressesAcceptOfThePageShown)
{
    showPages();
    EngineTesting::stockActive(form->engine(), Family::P18) = true;
    EngineTesting::stockActive(form->engine(), Family::P16enh) = true;
    run(form->PageControl1()->page(Family::P18), "C");
    form->PageControl1()->page(Family::P18)->delays->setFocus();
    QTest::keyClick(form->PageControl1()->page(Family::P18)->delays, Qt::Key_Return);
    EXPECT_TRUE(form->PageControl1()->isHidden());
    EXPECT_EQ(form->logLines().last(), QStringLiteral("No replacement lib for P18 is active."));

    // Enter on a focused button presses that button, not Accept.
    form->PageControl1()->show();
    form->PageControl1()->setCurrentWidget(form->PageControl1()->page(Family::P16enh));
    run(form->PageControl1()->page(Family::P16enh), "C");
    form->PageControl1()->page(Family::P16enh)->selectAllButton->setFocus();
    QTest::keyClick(form->PageControl1()->page(Family::P16enh)->selectAllButton, Qt::Key_Return);
    EXPECT_FALSE(form->PageControl1()->isHidden());
    EXPECT_EQ(stateOf(form->PageControl1()->page(Family::P16enh)), "DEYSMF rb:on no");
    run(form->PageControl1()->page(Family::P16enh), "C");
    form->PageControl1()->page(Family::P16enh)->exceptions->setFocus();
    QTest::keyClick(form->PageControl1()->page(Family::P16enh)->exceptions, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(form->PageControl1()->isHidden());
    EXPECT_EQ(form->logLines().last(), QStringLiteral("No replacement lib for P16enh is active."));
}
