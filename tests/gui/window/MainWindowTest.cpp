// The window as the user meets it: controls, commands, pictures, fonts, resizing and the compiler
// selector.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "gui/panels/InstDirPanel.h"
#include "gui/window/Startup.h"
#include "support/FormFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#ifndef Q_OS_WIN
#include <QSvgRenderer>
#endif
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

namespace {

QToolButton *itemOf(TMainForm &form, QAction *action)
{
    for (QAction *a : form.ActionToolBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(form.ActionToolBar->widgetForAction(a)))
            if (b->defaultAction() == action)
                return b;
    return nullptr;
}

// Waits up to a second for a condition; accelerators click their button with a short animation.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 50 && !condition(); ++i)
        QTest::qWait(20);
    return condition();
}

// The program's visual style for one test.
struct StyleApplied {
    QString before = qApp->styleSheet();
    QPalette palette = QApplication::palette();
    StyleApplied()
    {
        ScriptedDialogs dialogs;
        applyVisualStyle(*qApp, dialogs);
    }
    ~StyleApplied()
    {
        qApp->setStyleSheet(before);
        QApplication::setPalette(palette);
    }
};

bool sameImage(const QPixmap &a, const QPixmap &b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(MainWindow, ControlsByNameWithTheirPlaceAndInitialState)
{
    FormEnv fx;
    auto form = fx.makeForm();
    const struct {
        const char *name;
        QRect geometry; // client coordinates; an empty rectangle is not checked
        bool shown;     // visible within the window after start-up
    } controls[] = {
        {"ActionToolBar", {0, 0, 621, 42}, true},     {"CompilerCB", {492, 12, 120, 21}, true},
        {"RichEdit", {0, 48, 621, 258}, true},        {"StatusLabel", {8, 312, 605, 41}, true},
        {"InstDirPanel", {72, 56, 473, 239}, false},  {"PageControl1", {132, 56, 360, 240}, false},
        {"Panel_mELibs", {188, 125, 245, 98}, false}, {"StaticText1", {}, true},
    };
    form->PageControl1(); // the pages are made when first wanted
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        auto *w = form->findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        if (!c.geometry.isEmpty())
            EXPECT_EQ(w->geometry(), c.geometry);
        EXPECT_EQ(w->isVisibleTo(form.get()), c.shown);
    }
    // The label ends a small gap before the selector begins, its text centred on the selector's line.
    EXPECT_EQ(form->StaticText1->geometry().right() + 1, 492 - 3);
    EXPECT_EQ(form->StaticText1->geometry().center().y(), form->CompilerCB->geometry().center().y());
    EXPECT_EQ(form->StaticText1->text(), QStringLiteral("Compiler:"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tarvix  v 1.00  by Olbrin"));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->objectName(), QStringLiteral("MainForm"));
    EXPECT_EQ(form->pos(), QPoint(189, 107));
}

// Before the window is first shown the panes already stand where it shows them, also with a status
// text that needs more than the designed two lines.
TEST(MainWindow, PanesLaidOutBeforeTheFirstShowStayWhenShown)
{
    for (int words : {3, 60}) {
        SCOPED_TRACE(words);
        FormEnv fx;
        auto form = fx.makeForm();
        form->setStatus(QStringList(words, QStringLiteral("status")).join(QLatin1Char(' ')));
        const QList<QWidget *> panes{form->ActionToolBar, form->RichEdit, form->StatusLabel, form->CompilerCB,
                                     form->StaticText1};
        QList<QRect> before;
        for (QWidget *w : panes)
            before.append(w->geometry());
        EXPECT_EQ(form->StatusLabel->width(), 605);
        EXPECT_EQ(form->StatusLabel->height() > 41, words > 3);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->centralWidget()->size(), QSize(621, 361));
        for (int i = 0; i < panes.size(); ++i)
            EXPECT_EQ(panes.at(i)->geometry(), before.at(i)) << panes.at(i)->objectName().toStdString();
    }
}

// The configuration pages are made when first wanted; made late they are the panel they were when
// made with the window: hidden, in the place the layout gives them, and the window's open panel when
// shown, whatever size the window had by then.
TEST(MainWindow, PagesMadeWhenFirstWantedTakeThePanelsPlace)
{
    const struct {
        QSize client;
        QPoint place;
    } cases[] = {
        {{621, 361}, {132, 56}},
        {{300, 250}, {0, 48}},  // narrower and lower than the pages: left edge, below the toolbar
        {{420, 330}, {60, 48}}, // room on the left for part of the designed gap
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.client.width());
        FormEnv fx;
        auto form = fx.makeForm();
        EXPECT_EQ(form->findChild<ConfigPages *>(), nullptr);
        form->show();
        form->centralWidget()->resize(c.client);
        form->resize(form->size() + c.client - form->centralWidget()->size());
        QApplication::processEvents();
        ASSERT_EQ(form->centralWidget()->size(), c.client);
        ConfigPages *pages = form->PageControl1();
        EXPECT_EQ(form->PageControl1(), pages);
        EXPECT_EQ(form->findChild<ConfigPages *>(QStringLiteral("PageControl1")), pages);
        EXPECT_EQ(pages->parentWidget(), form->centralWidget());
        EXPECT_EQ(pages->geometry(), QRect(c.place, QSize(360, 240)));
        EXPECT_FALSE(pages->isVisibleTo(form.get()));
        EXPECT_EQ(form->openPanel(), nullptr);
        pages->show();
        EXPECT_EQ(form->openPanel(), pages);
        pages->page(Family::P18)->cancelButton->click();
        EXPECT_EQ(form->openPanel(), nullptr);
    }
}

TEST(MainWindow, FontsAndLook)
{
    FormEnv fx;
    auto form = fx.makeForm();
    EXPECT_EQ(form->StaticText1->font().pixelSize(), 12);
    EXPECT_EQ(form->CompilerCB->font().pixelSize(), 11);
    EXPECT_TRUE(form->CompilerCB->font().bold());
    // The selector's list, made when it is first wanted, shows the items in the selector's font.
    EXPECT_EQ(form->CompilerCB->view()->font().pixelSize(), 11);
    EXPECT_TRUE(form->CompilerCB->view()->font().bold());
    EXPECT_EQ(form->StatusLabel->font().pixelSize(), 12);
    EXPECT_TRUE(form->StatusLabel->wordWrap());
    EXPECT_EQ(form->StatusLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->RichEdit->font().pixelSize(), 12);
    EXPECT_TRUE(form->RichEdit->font().families().contains(QStringLiteral("Courier New")));
    EXPECT_TRUE(form->RichEdit->isReadOnly());
    EXPECT_EQ(form->RichEdit->accessibleName(), QStringLiteral("Log"));
    EXPECT_EQ(form->RichEdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->RichEdit->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form->PageControl1()->font().pixelSize(), 16);
    EXPECT_TRUE(form->PageControl1()->font().bold());

    // The log pane paints yellow text on black.
    form->show();
    form->typeLine(QStringLiteral("MMMMMMMMMMMMMMMMMMMM"));
    const QImage shot = form->RichEdit->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)), QColor(Qt::black));
    bool yellow = false;
    for (int y = 0; y < 30 && !yellow; ++y)
        for (int x = 0; x < 150 && !yellow; ++x) {
            const QColor c(shot.pixel(x, y));
            yellow = c.red() > 200 && c.green() > 200 && c.blue() < 80;
        }
    EXPECT_TRUE(yellow);
}

TEST(MainWindow, CommandsTable)
{
    FormEnv fx;
    auto form = fx.makeForm();
    const struct {
        QAction *action;
        const char *name, *caption, *itemCaption, *hint;
        bool enabled;
        const char *picture;
    } commands[] = {
        {form->InstPath, "InstPath", "&Installation Path", "&Installation Path ", "Find installation path", true,
         "instpath"},
        {form->ReplLibs, "ReplLibs", "&Replacement Libs", "&Replacement Libs  ",
         "Install or switch to replacement libs", false, "repllibs"},
        {form->mELibs, "mELibs", "m&E Libs ", "m&E Libs ", "Switch to mE libs", false, "melibs"},
        {form->Help, "Help", "&Help", "&Help", "", true, "help"},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.action, nullptr);
        EXPECT_EQ(c.action->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.caption));
        // Help has no hint: its status tip records the hint, and its item shows no tooltip.
        if (*c.hint)
            EXPECT_EQ(c.action->toolTip(), QString::fromLatin1(c.hint));
        else
            EXPECT_TRUE(c.action->statusTip().isEmpty());
        EXPECT_EQ(c.action->isEnabled(), c.enabled);
        QToolButton *item = itemOf(*form, c.action);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromLatin1(c.itemCaption));
        EXPECT_EQ(item->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_EQ(item->iconSize(), QSize(32, 32));
        // The item keeps its caption when the action changes.
        c.action->setEnabled(!c.enabled);
        c.action->setEnabled(c.enabled);
        EXPECT_EQ(item->text(), QString::fromLatin1(c.itemCaption));
        // A picture of its own, and a greyed one while disabled.
        const QPixmap normal = c.action->icon().pixmap(QSize(32, 32), QIcon::Normal);
        const QPixmap greyed = c.action->icon().pixmap(QSize(32, 32), QIcon::Disabled);
        // The drawing, with a little room on its right so that the caption beside it does not touch it
        // (on Windows the drawing is a PNG picture the build made of it).
        auto drawing = [](const QString &name) {
            QPixmap pm(32, 32);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
#ifdef Q_OS_WIN
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 1, 30, 30), QImage(QStringLiteral(":/icons/%1.png").arg(name)));
#else
            QSvgRenderer(QStringLiteral(":/icons/%1.svg").arg(name)).render(&p, QRectF(0, 1, 30, 30));
#endif
            return pm;
        };
        EXPECT_TRUE(sameImage(normal, drawing(QLatin1String(c.picture))));
        EXPECT_TRUE(sameImage(greyed, drawing(QLatin1String(c.picture) + QStringLiteral("_dis"))));
        EXPECT_FALSE(sameImage(normal, greyed));
        EXPECT_EQ(normal.size(), QSize(32, 32));
    }
    EXPECT_EQ(form->InstPath->shortcut(), QKeySequence(Qt::Key_F3));

    // From the left: three commands, a separator, Help, a separator.
    const QList<QAction *> items = form->ActionToolBar->actions();
    ASSERT_EQ(items.size(), 6);
    QAction *const expected[] = {form->InstPath, form->ReplLibs, form->mELibs, nullptr, form->Help, nullptr};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (!expected[i]) {
            EXPECT_TRUE(items[i]->isSeparator());
            continue;
        }
        auto *button = qobject_cast<QToolButton *>(form->ActionToolBar->widgetForAction(items[i]));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->defaultAction(), expected[i]);
    }
}

TEST(MainWindow, ToolbarItemsLeaveRoomForTheCompilerSelector)
{
    StyleApplied style;
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    QApplication::processEvents();
    QToolButton *help = itemOf(*form, form->Help);
    ASSERT_NE(help, nullptr);
    const int helpRight = help->mapTo(form->centralWidget(), QPoint(help->width(), 0)).x();
    const QFontMetrics fm(form->StaticText1->font());
    const int labelTextLeft = 492 - fm.horizontalAdvance(form->StaticText1->text()) - 2;
    EXPECT_LE(helpRight, labelTextLeft);
    // The trailing blanks widen the items.
    QToolButton *inst = itemOf(*form, form->InstPath);
    QToolButton plain;
    plain.setFont(inst->font());
    plain.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    plain.setIconSize(QSize(32, 32));
    plain.setIcon(form->InstPath->icon());
    plain.setText(QStringLiteral("&Installation Path"));
    EXPECT_GT(inst->sizeHint().width(), plain.sizeHint().width());
}

TEST(MainWindow, ResizingRules)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    QApplication::processEvents();
    const struct {
        QSize size;
    } sizes[] = {{{800, 500}}, {{400, 300}}, {{621, 361}}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.size.width());
        form->resize(s.size);
        QApplication::processEvents();
        const QSize client = form->centralWidget()->size();
        EXPECT_EQ(form->ActionToolBar->geometry(), QRect(0, 0, client.width(), 42));
        EXPECT_EQ(form->RichEdit->geometry(), QRect(0, 48, client.width(), client.height() - 361 + 258));
        // The status line keeps its distance to the edges, as wide as the window; the selector keeps its
        // place, and in a window narrower than designed keeps to its right edge, with the command bar
        // showing its pictures alone.
        const bool narrow = client.width() < 621;
        EXPECT_EQ(form->StatusLabel->geometry(), QRect(8, client.height() - 49, client.width() - 16, 41));
        EXPECT_EQ(form->CompilerCB->geometry(), QRect(narrow ? client.width() - 129 : 492, 12, 120, 21));
        // Its items show what the bar says.
        for (QAction *action : {form->InstPath, form->ReplLibs, form->mELibs, form->Help})
            EXPECT_EQ(itemOf(*form, action)->toolButtonStyle(), form->ActionToolBar->toolButtonStyle());
        if (!narrow)
            EXPECT_EQ(form->ActionToolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // The panels keep their places while the window has room for them; in a smaller window they
        // move left and up just enough to stay whole, below the toolbar.
        const struct {
            QWidget *panel;
            QRect designed;
        } panels[] = {
            {form->PageControl1(), QRect(132, 56, 360, 240)},
            {form->InstDirPanel, QRect(72, 56, 473, 239)},
            {form->Panel_mELibs, QRect(188, 125, 245, 98)},
        };
        for (const auto &p : panels) {
            SCOPED_TRACE(p.panel->objectName().toStdString());
            QRect expected = p.designed;
            expected.moveLeft(qMax(0, qMin(p.designed.x(), client.width() - p.designed.width())));
            expected.moveTop(qMax(48, qMin(p.designed.y(), client.height() - 49 - p.designed.height())));
            EXPECT_EQ(p.panel->geometry(), expected);
            if (client.width() >= 621 && client.height() >= 361)
                EXPECT_EQ(p.panel->geometry(), p.designed);
        }
    }
    // Never below 260 x 200 outside.
    form->resize(50, 50);
    QApplication::processEvents();
    const QSize outer = form->frameGeometry().size();
    EXPECT_GE(outer.width(), 260);
    EXPECT_GE(outer.height(), 200);
    EXPECT_LE(form->minimumWidth(), 260);
    EXPECT_LE(form->minimumHeight(), 200);
}

TEST(MainWindow, StatusLineBreaksAtCarriageReturnAndDoesNotGrow)
{
    FormEnv fx;
    auto form = fx.makeForm();
    const QString text = QStringLiteral("First line.\rSecond line.");
    form->setStatus(text);
    EXPECT_EQ(form->statusText(), text);
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("First line.\nSecond line."));
    form->setStatus(QString(2000, QLatin1Char('x')) + QStringLiteral(" end"));
    EXPECT_EQ(form->StatusLabel->size(), QSize(605, 41));
    form->setStatus(QString());
    EXPECT_TRUE(form->statusText().isEmpty());
    EXPECT_TRUE(form->StatusLabel->text().isEmpty());
}

TEST(MainWindow, KeysRunTheCommands)
{
    FormEnv fx;
    auto form = fx.makeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QSignalSpy inst(form->InstPath, &QAction::triggered);
    QSignalSpy help(form->Help, &QAction::triggered);
    QSignalSpy repl(form->ReplLibs, &QAction::triggered);

    QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return help.count() == 1; }));
    // A disabled command does not run by its letter.
    ASSERT_FALSE(form->ReplLibs->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
    QTest::qWait(300);
    EXPECT_EQ(repl.count(), 0);
    // F3 runs Installation Path; its panel disables the commands, and then F3 and Alt+I do nothing.
    QTest::keyClick(form.get(), Qt::Key_F3);
    EXPECT_EQ(inst.count(), 1);
    ASSERT_FALSE(form->InstPath->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F3);
    QTest::keyClick(form.get(), Qt::Key_I, Qt::AltModifier);
    QTest::qWait(300);
    EXPECT_EQ(inst.count(), 1);
}

TEST(MainWindow, CompilerSelectorRunsItsHandlerOnlyForTheUsersChoice)
{
    FormEnv fx;
    auto form = fx.makeForm();
    EXPECT_EQ(form->CompilerCB->count(), 3);
    EXPECT_EQ(form->CompilerCB->itemText(0), QStringLiteral("mikroPascal PRO"));
    EXPECT_EQ(form->CompilerCB->itemText(1), QStringLiteral("mikroBasic PRO"));
    EXPECT_EQ(form->CompilerCB->itemText(2), QStringLiteral("mikroC PRO"));
    EXPECT_FALSE(form->CompilerCB->isEditable());
    EXPECT_EQ(form->CompilerCB->accessibleName(), QStringLiteral("Compiler"));
    EXPECT_EQ(form->CompilerCB->toolTip(),
              QStringLiteral("Choose compiler and program will try to find its installation path"));
    EXPECT_EQ(form->CompilerCB->currentIndex(), 0);
    EXPECT_TRUE(form->CompilerCB->isEnabled());

    QSignalSpy activated(form->CompilerCB, &QComboBox::activated);
    form->selectCompilerItem(2);
    EXPECT_EQ(form->CompilerCB->currentIndex(), 2);
    form->selectCompilerItem(0);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(form->engine().state().Compiler, 0);

    // The user's choice with the keyboard is an activation.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CompilerCB->setFocus();
    QTest::keyClick(form->CompilerCB, Qt::Key_Down);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);
}
