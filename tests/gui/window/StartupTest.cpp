#include "gui/window/Startup.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>

#include <gtest/gtest.h>

TEST(Startup, VisualStyleComesFromTheResources)
{
    ScriptedDialogs dialogs;
    const QString before = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    EXPECT_TRUE(applyVisualStyle(*qApp, dialogs));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolBar#ActionToolBar")));
    qApp->setStyleSheet(before);
    QApplication::setPalette(palette);
}

TEST(Startup, AMissingVisualStyleIsReportedAndTheDefaultLookStays)
{
    ScriptedDialogs dialogs;
    dialogs.answerNext(MsgResult::Ok);
    const QString before = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    EXPECT_FALSE(applyVisualStyle(*qApp, dialogs, QStringLiteral(":/style/Missing.qss")));
    // The desktop's palette stays too.
    EXPECT_EQ(QApplication::palette(), palette);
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

// The command bar's overflow arrow is decoded when first drawn, and then looks as the platform's style
// draws it, in either direction and at any size the bar asks for.
TEST(Startup, TheBarsOverflowArrowIsThePlatformStylesOwn)
{
    ScriptedDialogs dialogs;
    const QString before = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    ASSERT_TRUE(applyVisualStyle(*qApp, dialogs));
    // Without the sheet the application's style is the program's own, around the platform's.
    qApp->setStyleSheet(QString());
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    QStyle *base = proxy->baseStyle();
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(applyVisualStyle(*qApp, dialogs));
    for (auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(int(which) * 10 + int(direction));
            QStyleOption option;
            option.direction = direction;
            const QIcon deferred = QApplication::style()->standardIcon(which, &option);
            const QIcon own = base->standardIcon(which, &option);
            ASSERT_FALSE(own.isNull());
            EXPECT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
            for (int size : {10, 16, 24}) {
                EXPECT_EQ(deferred.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
                EXPECT_EQ(deferred.pixmap(size).toImage(), own.pixmap(size).toImage()) << size;
                EXPECT_EQ(deferred.pixmap(size, QIcon::Disabled).toImage(), own.pixmap(size, QIcon::Disabled).toImage())
                    << size;
            }
        }
    }
    // A bar made now carries the arrow, and the arrow draws.
    QToolBar bar;
    auto *arrow = bar.findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(arrow, nullptr);
    bar.resize(200, 40);
    EXPECT_FALSE(bar.grab().isNull());
    qApp->setStyleSheet(before);
    QApplication::setPalette(palette);
}
