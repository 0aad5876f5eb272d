// The mE Libs command's panel: its controls as laid out, and its close mark.
#include "gui/panels/MeLibsPanel.h"
#include "support/EngineTesting.h"
#include "LibFixture.h"
#include "gui/widgets/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

struct MeLibsCommandTest : LibFixture {};

TEST_F(MeLibsCommandTest, StockLibsPanelControls)
{
    prepare(0);
    ASSERT_TRUE(form->Panel_mELibs);
    EXPECT_TRUE(form->Panel_mELibs->isHidden());
    EXPECT_EQ(form->Panel_mELibs->geometry(), QRect(188, 125, 245, 98));
    const struct {
        QWidget *w;
        const char *name, *text;
        QRect geometry;
        int pixels;
    } controls[] = {
        {form->Panel_mELibs->Label1(), "Label1", "Which mE libs to restore?", {12, 14, 221, 19}, 16},
        {form->Panel_mELibs->mELibsLab(), "mELibsLab", "x", {232, 2, 7, 16}, 13},
        {form->Panel_mELibs->familyButton(Family::P18), "mElibsButtP18", "P18", {19, 48, 58, 30}, 12},
        {form->Panel_mELibs->familyButton(Family::P16enh), "mElibsButtP16e", "P16enh", {93, 48, 58, 30}, 12},
        {form->Panel_mELibs->mElibsButtAll(), "mElibsButtAll", "All", {167, 48, 58, 30}, 12},
    };
    for (const auto &c : controls) {
        ASSERT_TRUE(c.w) << c.name;
        EXPECT_EQ(c.w->objectName(), c.name);
        EXPECT_EQ(c.w->parentWidget(), form->Panel_mELibs) << c.name;
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.name;
        EXPECT_EQ(c.w->font().family(), "Tahoma") << c.name;
        EXPECT_EQ(c.w->font().pixelSize(), c.pixels) << c.name;
        EXPECT_TRUE(c.w->font().bold()) << c.name;
        const QString text = qobject_cast<QLabel *>(c.w) ? qobject_cast<QLabel *>(c.w)->text()
                                                         : qobject_cast<QPushButton *>(c.w)->text();
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(form->Panel_mELibs->Label1()->alignment(), Qt::AlignCenter);
}

// The close mark hides the panel and gives the commands back: mE Libs by the restore rule; nothing is
// logged and the status line stays.
// The panel's controls are made when it is first shown, however it is shown; a start that never opens
// the panel never makes them.
TEST_F(MeLibsCommandTest, ControlsMadeWhenThePanelIsFirstShown)
{
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        prepare(0);
        form->show();
        EXPECT_TRUE(form->Panel_mELibs->findChildren<QWidget *>().isEmpty());
        if (direct)
            form->Panel_mELibs->show();
        else
            form->Panel_mELibs->setVisible(true);
        ASSERT_TRUE(form->Panel_mELibs->isVisible());
        for (const char *name : {"Label1", "mELibsLab", "mElibsButtP18", "mElibsButtP16e", "mElibsButtAll",
                                 "mElibsButtRemove", "mElibsButtVersions"}) {
            auto *control = form->Panel_mELibs->findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            EXPECT_TRUE(control->isVisible()) << name;
        }
        // Made once: the accessors hand out the controls the panel shows.
        EXPECT_EQ(form->Panel_mELibs->findChildren<QPushButton *>().size(), 5);
        EXPECT_EQ(form->Panel_mELibs->findChild<QPushButton *>(QStringLiteral("mElibsButtAll")),
                  form->Panel_mELibs->mElibsButtAll());
        // Escape closes it as the close mark does.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Panel_mELibs->familyButton(Family::P18)->setFocus();
        QTest::keyClick(form->Panel_mELibs->familyButton(Family::P18), Qt::Key_Escape);
        EXPECT_TRUE(form->Panel_mELibs->isHidden());
    }
}

// The two small flat buttons in the strip below the three: Versions... under P18, the removal reaching
// to the right edge of All; each caption fits its button, neither overlaps the other or the three, and
// Tab walks the five buttons from the left, row by row.
TEST_F(MeLibsCommandTest, TheSmallButtonsBelowTheThree)
{
    prepare(0);
    form->show();
    form->Panel_mELibs->show();
    MeLibsPanel &panel = *form->Panel_mELibs;
    const struct {
        QPushButton *button;
        const char *name, *text;
        QRect geometry;
        const char *tip;
    } buttons[] = {
        {panel.mElibsButtVersions(),
         "mElibsButtVersions",
         "Versions...",
         {19, 79, 80, 16},
         "The versions of each library that the package keeps: put one back as the saved mE lib (Ctrl+Shift+V)"},
        {panel.mElibsButtRemove(),
         "mElibsButtRemove",
         "Remove package...",
         {104, 79, 121, 16},
         "Restore the mE libs of both families and remove the replacement libs package from this compiler "
         "(Ctrl+Shift+Del)"},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.button->objectName(), b.name);
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->geometry(), b.geometry);
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_TRUE(b.button->isFlat());
        EXPECT_EQ(b.button->font().pixelSize(), 11);
        EXPECT_LE(b.button->fontMetrics().horizontalAdvance(b.button->text()) + 6, b.button->width());
        EXPECT_TRUE(panel.rect().contains(b.button->geometry()));
        for (QWidget *other : {static_cast<QWidget *>(panel.familyButton(Family::P18)),
                               static_cast<QWidget *>(panel.familyButton(Family::P16enh)),
                               static_cast<QWidget *>(panel.mElibsButtAll())})
            EXPECT_FALSE(b.button->geometry().intersects(other->geometry())) << other->objectName().toStdString();
    }
    EXPECT_FALSE(panel.mElibsButtVersions()->geometry().intersects(panel.mElibsButtRemove()->geometry()));
    EXPECT_EQ(panel.mElibsButtVersions()->accessibleName(), QStringLiteral("Versions"));
    // Tab, from P18 round to P18; the close mark is the last stop.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    panel.familyButton(Family::P18)->setFocus();
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, QStringList({"mElibsButtP18", "mElibsButtP16e", "mElibsButtAll", "mElibsButtVersions",
                                   "mElibsButtRemove", "mELibsLab", "mElibsButtP18"}));
}

TEST_F(MeLibsCommandTest, CloseMarkRestoresTheCommands)
{
    const struct {
        bool p18, p16, meLibs;
    } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const auto &c : cases) {
        prepare(0);
        form->show();
        form->typeLine("before");
        form->setStatus("status before");
        EngineTesting::stockActive(form->engine(), Family::P18) = c.p18;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = c.p16;
        for (QAction *a : {form->InstPath, form->ReplLibs, form->mELibs, form->Help})
            a->setEnabled(false);
        form->CompilerCB->setEnabled(false);
        form->Panel_mELibs->show();

        QTest::mouseClick(form->Panel_mELibs->mELibsLab(), Qt::LeftButton);

        EXPECT_TRUE(form->Panel_mELibs->isHidden());
        EXPECT_TRUE(form->InstPath->isEnabled());
        EXPECT_TRUE(form->ReplLibs->isEnabled());
        EXPECT_EQ(form->mELibs->isEnabled(), c.meLibs) << c.p18 << c.p16;
        EXPECT_TRUE(form->Help->isEnabled());
        EXPECT_TRUE(form->CompilerCB->isEnabled());
        EXPECT_EQ(form->logLines(), QStringList{"before"});
        EXPECT_EQ(form->statusText(), "status before");
        EXPECT_TRUE(fx.dialogs->boxes.isEmpty());
    }
}
