/*
 * Runs the start-up steps against the process-wide QApplication: a style sheet loaded from the
 * resources, one that is missing, and the names the application takes.
 */
#include "app/Startup.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(Startup, VisualStyleComesFromTheResources)
{
    ScriptedDialogs dialogs;
    const QString before = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    EXPECT_TRUE(applyVisualStyle(*qApp, dialogs));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolBar#ActionToolBar")));
    // The sheet and palette outlive this test, so both are put back for the tests that run after
    // it; the checks above are EXPECTs, which do not return early, so a failed one still reaches
    // this.
    qApp->setStyleSheet(before);
    QApplication::setPalette(palette);
}

TEST(Startup, AMissingVisualStyleIsReportedAndTheDefaultLookStays)
{
    ScriptedDialogs dialogs;
    // The answer is given beforehand because the error box comes up inside applyVisualStyle.
    dialogs.answerNext(MsgResult::Ok);
    const QString before = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    EXPECT_FALSE(applyVisualStyle(*qApp, dialogs, QStringLiteral(":/style/Missing.qss")));
    // The desktop's palette stays too.
    EXPECT_EQ(QApplication::palette(), palette);
    // An ASSERT, since at(0) below needs a box to exist.
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const MessageBoxRequest &box = dialogs.boxes.at(0).request;
    EXPECT_EQ(box.kind, MsgKind::Error);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_TRUE(box.text.contains(QStringLiteral("Aqua Light Slate 1")));
    EXPECT_EQ(qApp->styleSheet(), before);
}

TEST(Startup, ApplicationTitle)
{
    setApplicationTitle();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Tarvix"));
    // The window names its desktop entry, which the installation writes under that name.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.olbrin.tarvix"));
}
