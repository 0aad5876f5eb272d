#pragma once
// The window of the keyboard and accessibility tests: a mikroPascal tree whose path the settings file
// names, the window started and shown, and the roads that open each of its panels.
#include "gui/pages/ConfigPage.h"
#include "gui/pages/ConfigPages.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/window/TMainForm.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

// A window on a mikroPascal tree whose path the settings file names, started and shown.
struct PanelWindow {
    FormEnv fe;
    std::unique_ptr<TMainForm> form;
    QString inst;

    PanelWindow()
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
    ~PanelWindow() { EXPECT_TRUE(fe.dialogs->allAnswersUsed()); }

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
        form->PageControl1()->page(Family::P18)->delays->setChecked(true);
        form->PageControl1()->page(Family::P18)->acceptButton->click();
        form->ReplLibs->trigger();
        form->PageControl1()->setCurrentWidget(form->PageControl1()->page(Family::P16enh));
        form->PageControl1()->page(Family::P16enh)->delays->setChecked(true);
        form->PageControl1()->page(Family::P16enh)->acceptButton->click();
        form->mELibs->trigger();
        ASSERT_TRUE(form->Panel_mELibs->isVisible());
    }

    // A replacement lib in force, then the pages again: Accept with nothing chosen asks whether to
    // activate the stock libs, and Cancel keeps the pages open.
    void keepPagesAfterAnEmptyAccept()
    {
        openPages();
        form->PageControl1()->page(Family::P18)->delays->setChecked(true);
        form->PageControl1()->page(Family::P18)->acceptButton->click();
        form->ReplLibs->trigger();
        form->PageControl1()->page(Family::P18)->clearAllButton->click();
        fe.dialogs->answerNext(MsgResult::Cancel);
        form->PageControl1()->page(Family::P18)->acceptButton->click();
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
        // The temporary folder as the window names it (with backslashes on Windows) and as Qt does.
        return s.replace(TestTree::shown(fe.root.path()), QStringLiteral("<root>"))
            .replace(fe.root.path(), QStringLiteral("<root>"))
            .toStdString();
    }
};
