// The versions dialog on the real screen, whatever its size and scale factor (CTest runs the WindowPlace
// tests once more on a 1024 x 700 screen at scale factor 2, and the HiDpi tests on the default screen at
// scale factor 2): the dialog lies wholly on the free part of the screen, below the window's toolbar
// where there is room, and every control and caption is whole.
#include "gui/window/TMainForm.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "engine/model/Layout.h"
#include "gui/panels/MeLibsPanel.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

std::string str(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Every text of a list is whole: its columns are wide enough, or the list scrolls to the rest.
void expectWholeRows(const QTreeWidget *list)
{
    SCOPED_TRACE(list->objectName().toStdString());
    int wanted = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        int widest = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            const QVariant font = item->data(c, Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : list->font());
            widest = qMax(widest, metrics.horizontalAdvance(item->text(c)));
        }
        EXPECT_GE(list->columnWidth(c), widest) << "column " << c;
        wanted += widest;
    }
    if (wanted > list->viewport()->width())
        EXPECT_TRUE(list->horizontalScrollBar()->isVisible() || list->horizontalScrollBar()->maximum() > 0)
            << wanted << " wide in " << list->viewport()->width();
}

void expectTheVersionsDialogWhollyOnTheScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    FormEnv fe;
    fe.desktop = screen->virtualGeometry();
    const QString inst = fe.path(QStringLiteral("compiler"));
    Fixtures::makeCompilerTree(inst, 0);
    Fixtures::copyDistribution(fe.programFolder);
    TestTree::writeFile(fe.programFolder + QStringLiteral("/Tarvix.ini"),
                        TestTree::crlf({QStringLiteral("MainLeft=1"), QStringLiteral("MainTop=1"),
                                        QStringLiteral("CfgDir=") + fe.programFolder, QStringLiteral("InstDir=") + inst,
                                        QStringLiteral("Compiler=0")}));
    Environment env = fe.env();
    env.screens = {area};
    TMainForm form(env);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Set up, Delays in force in P18, edited by hand, and the question about it answered Yes: the
    // delays library holds two versions.
    fe.dialogs->answerNext(MsgResult::Yes);
    fe.dialogs->answerNext(MsgResult::No);
    form.ReplLibs->trigger();
    ASSERT_TRUE(form.PageControl1()->isVisible());
    form.PageControl1()->page(Family::P18)->delays->setChecked(true);
    form.PageControl1()->page(Family::P18)->eeprom->setChecked(true);
    QTest::mouseClick(form.PageControl1()->page(Family::P18)->acceptButton, Qt::LeftButton);
    const QString delays = Layout::join(Layout::p18Dir(inst), QStringLiteral("__Lib_Delays.mpas"));
    TestTree::writeFile(delays, TestTree::readFile(delays) + "// a local fix\n");
    fe.dialogs->answerNext(MsgResult::Yes);
    form.mELibs->trigger();

    // The panel's small buttons keep their captions whole at this scale too.
    form.Panel_mELibs->show();
    for (QPushButton *b : {form.Panel_mELibs->mElibsButtVersions(), form.Panel_mELibs->mElibsButtRemove()})
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 6, b->width()) << b->objectName().toStdString();
    form.Panel_mELibs->hide();

    fe.dialogs->driveNextDialog([&](QDialog &d) {
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(d.frameGeometry())) << str(d.frameGeometry()) << " on " << str(area);
        // Below the toolbar where the screen has room for it.
        if (form.mapToGlobal(QPoint(0, 48)).y() + d.frameGeometry().height() <= area.bottom() + 1 - 40)
            EXPECT_GE(d.geometry().top(), form.mapToGlobal(QPoint(0, 48)).y());
        for (QWidget *w : d.findChildren<QWidget *>()) {
            if (w->objectName().isEmpty() || !w->objectName().startsWith(QLatin1String("Versions")))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->size().isEmpty());
            EXPECT_TRUE(d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size())))
                << str(QRect(w->mapTo(&d, QPoint(0, 0)), w->size())) << " in " << str(d.rect());
            if (auto *b = qobject_cast<QPushButton *>(w))
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width());
            if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
                EXPECT_LE(l->fontMetrics().horizontalAdvance(QString(l->text()).remove(QLatin1Char('&'))), l->width());
        }
        auto *libs = d.findChild<QTreeWidget *>(QStringLiteral("VersionsLibList"));
        auto *list = d.findChild<QTreeWidget *>(QStringLiteral("VersionsList"));
        ASSERT_TRUE(libs && list);
        EXPECT_EQ(libs->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItemCount(), 2);
        expectWholeRows(libs);
        expectWholeRows(list);
        // The note's two lines are whole.
        auto *note = d.findChild<QLabel *>(QStringLiteral("VersionsNote"));
        ASSERT_TRUE(note);
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        d.reject();
    });
    form.Panel_mELibs->LibVersions->trigger();
    EXPECT_EQ(fe.dialogs->dialogsRun.size(), 1);
    EXPECT_TRUE(fe.dialogs->allAnswersUsed());
}

} // namespace

TEST(WindowPlace, TheVersionsDialogLiesWhollyOnTheScreen) { expectTheVersionsDialogWhollyOnTheScreen(); }

TEST(HiDpi, TheVersionsDialogLiesWhollyOnTheScreen) { expectTheVersionsDialogWhollyOnTheScreen(); }
