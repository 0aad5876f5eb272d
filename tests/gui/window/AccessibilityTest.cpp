// The window as a screen reader reads it, through Qt's accessibility interfaces (what the desktop's
// accessibility bus carries): names without stray blanks while the captions stay as they are, the
// parentheses around the mE-like box not read on their own, the panels as dialogs and groups with
// names, the close mark as a button, and the status line heard when it changes.
#include "gui/window/PanelWindow.h"
#include "gui/widgets/Widgets.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface *readOf(QObject *o) { return QAccessible::queryAccessibleInterface(o); }

// Every node of the tree below (and with) i that is shown.
void walkShown(QAccessibleInterface *i, const std::function<void(QAccessibleInterface *)> &visit)
{
    if (!i || !i->isValid() || i->state().invisible)
        return;
    visit(i);
    for (int c = 0; c < i->childCount(); ++c)
        walkShown(i->child(c), visit);
}

std::string describe(QAccessibleInterface *i)
{
    QObject *o = i->object();
    return (o ? o->metaObject()->className() + std::string(" ") + o->objectName().toStdString() : std::string("?")) +
           " [" + i->text(QAccessible::Name).toStdString() + "]";
}

QToolButton *toolButton(TMainForm &f, QAction *action)
{
    for (QAction *a : f.ActionToolBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(f.ActionToolBar->widgetForAction(a));
            b && b->defaultAction() == action)
            return b;
    return nullptr;
}

// The states of the window a user meets, each opened on a fresh window.
struct State {
    const char *name;
    std::function<void(PanelWindow &)> open;
};
const State kStates[] = {
    {"the window", [](PanelWindow &) {}},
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

} // namespace

// In every state, no shown name has blanks at the start or end of a line or a mnemonic's '&', every
// control a user works has a name, and no label is only punctuation (a parenthesis read on its own).
TEST(Accessibility, NamesWithoutStrayBlanks)
{
    const QSet<QAccessible::Role> named = {QAccessible::Button,   QAccessible::CheckBox,  QAccessible::RadioButton,
                                           QAccessible::ComboBox, QAccessible::PageTab,   QAccessible::Dialog,
                                           QAccessible::Grouping, QAccessible::ToolBar,   QAccessible::EditableText,
                                           QAccessible::Tree,     QAccessible::StatusBar, QAccessible::Window};
    for (const State &s : kStates) {
        SCOPED_TRACE(s.name);
        PanelWindow w;
        s.open(w);
        int nodes = 0;
        walkShown(readOf(w.form.get()), [&](QAccessibleInterface *i) {
            ++nodes;
            const QString name = i->text(QAccessible::Name);
            for (const QString &line : name.split(QLatin1Char('\n')))
                EXPECT_EQ(line, line.trimmed()) << describe(i);
            if (i->role() != QAccessible::StatusBar)
                EXPECT_FALSE(name.contains(QLatin1Char('&'))) << describe(i);
            if (named.contains(i->role()))
                EXPECT_FALSE(name.isEmpty()) << describe(i);
            if (i->role() == QAccessible::StaticText) {
                bool words = false;
                for (QChar c : name)
                    words = words || c.isLetterOrNumber();
                EXPECT_TRUE(words) << describe(i);
            }
        });
        EXPECT_GE(nodes, 10);
        if (w.form->openPanel())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// The captions stay exactly as they are, trailing blanks and mnemonics included; only what is read
// drops them.
TEST(Accessibility, CaptionsStayAndNamesAreTrimmed)
{
    PanelWindow w;
    w.openPages();
    TConfigPage *p18 = w.form->PageControl1()->page(Family::P18);
    const struct {
        QWidget *widget;
        QString caption;
        const char *name;
    } rows[] = {
        // clang-format off
        {toolButton(*w.form, w.form->InstPath), toolButton(*w.form, w.form->InstPath)->text(), "Installation Path"},
        {toolButton(*w.form, w.form->ReplLibs), toolButton(*w.form, w.form->ReplLibs)->text(), "Replacement Libs"},
        {toolButton(*w.form, w.form->mELibs),   toolButton(*w.form, w.form->mELibs)->text(),   "mE Libs"},
        {toolButton(*w.form, w.form->Help),     toolButton(*w.form, w.form->Help)->text(),     "Help"},
        {p18->options,                          p18->options->title(),                         "Math Libs options"},
        // clang-format on
    };
    const QStringList captions = {QStringLiteral("&Installation Path "), QStringLiteral("&Replacement Libs  "),
                                  QStringLiteral("m&E Libs "), QStringLiteral("&Help"),
                                  QStringLiteral(" Math Libs options ")};
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r].name);
        EXPECT_EQ(rows[r].caption, captions.at(int(r)));
        EXPECT_EQ(readOf(rows[r].widget)->text(QAccessible::Name), QString::fromLatin1(rows[r].name));
    }
    p18->cancelButton->click();
}

// The P18 page reads "System", then the mE-like box as one label, "System (mE-like)": the parentheses
// around it stay on screen with their names and texts, but are no children of the page's panel for a
// screen reader, neither in its list nor under the pointer. The P16enh page has no such box.
TEST(Accessibility, TheMeLikeVariantReadsAsOneLabel)
{
    PanelWindow w;
    w.openPages();
    TConfigPage *p18 = w.form->PageControl1()->page(Family::P18);
    ASSERT_TRUE(p18->openParen && p18->closeParen && p18->sysmE);
    EXPECT_EQ(p18->openParen->objectName(), QStringLiteral("ConfigLln"));
    EXPECT_EQ(p18->closeParen->objectName(), QStringLiteral("ConfigLpn"));
    EXPECT_EQ(p18->openParen->text(), QStringLiteral("( "));
    EXPECT_EQ(p18->closeParen->text(), QStringLiteral(")"));
    EXPECT_TRUE(p18->openParen->isVisible());
    EXPECT_EQ(p18->sysmE->text(), QStringLiteral("mE-like"));

    QAccessibleInterface *panel = readOf(p18->panel);
    QStringList read;
    for (int c = 0; c < panel->childCount(); ++c) {
        QAccessibleInterface *child = panel->child(c);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(panel->indexOfChild(child), c);
        read << child->text(QAccessible::Name);
    }
    const int system = int(read.indexOf(QStringLiteral("System")));
    ASSERT_GE(system, 0) << read.join(QLatin1Char('|')).toStdString();
    ASSERT_LT(system + 1, read.size());
    EXPECT_EQ(read.at(system + 1), QStringLiteral("System (mE-like)"));
    EXPECT_FALSE(read.contains(QStringLiteral("( ")));
    EXPECT_FALSE(read.contains(QStringLiteral(")")));
    for (QLabel *paren : {p18->openParen, p18->closeParen}) {
        EXPECT_EQ(panel->indexOfChild(readOf(paren)), -1);
        const QPoint centre = paren->mapToGlobal(paren->rect().center());
        QAccessibleInterface *atPoint = panel->childAt(centre.x(), centre.y());
        EXPECT_TRUE(!atPoint || atPoint->object() != paren);
    }
    // Still what it was for everything else: a check box, checked, with its hint.
    QAccessibleInterface *box = readOf(p18->sysmE);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(box->text(QAccessible::Description), p18->sysmE->toolTip());

    TConfigPage *p16 = w.form->PageControl1()->page(Family::P16enh);
    EXPECT_EQ(p16->sysmE, nullptr);
    p18->cancelButton->click();
}

// The panels read as dialogs named after the command that opened them, the pages as groups named after
// their families, the status line as the status bar; the object names stay.
TEST(Accessibility, PanelsAreDialogsAndGroupsWithNames)
{
    PanelWindow w;
    w.openStockLibsPanel();
    const struct {
        QWidget *widget;
        const char *objectName;
        QAccessible::Role role;
        const char *name;
    } rows[] = {
        // clang-format off
        {w.form->InstDirPanel,                        "InstDirPanel",  QAccessible::Dialog,    "Installation Path"},
        {w.form->PageControl1(),                      "PageControl1",  QAccessible::Dialog,    "Replacement Libs"},
        {w.form->Panel_mELibs,                        "Panel_mELibs",  QAccessible::Dialog,    "mE Libs"},
        {w.form->PageControl1()->page(Family::P18),    "TabSheetP18",   QAccessible::Grouping,  "P18"},
        {w.form->PageControl1()->page(Family::P16enh), "TabSheetEnh",   QAccessible::Grouping,  "P16enh"},
        {w.form->Panel_mELibs->mELibsLab(),           "mELibsLab",     QAccessible::Button,    "Close"},
        {w.form->ActionToolBar,                       "ActionToolBar", QAccessible::ToolBar,   "Commands"},
        {w.form->StatusLabel,                         "StatusLabel",   QAccessible::StatusBar, nullptr},
        // clang-format on
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.objectName);
        EXPECT_EQ(r.widget->objectName(), QString::fromLatin1(r.objectName));
        QAccessibleInterface *i = readOf(r.widget);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), r.role);
        // The status bar is named by what it says.
        EXPECT_EQ(i->text(QAccessible::Name), r.name ? QString::fromLatin1(r.name) : w.form->StatusLabel->text());
        // Each is a child of its parent's reading, as before.
        QAccessibleInterface *parent = i->parent();
        ASSERT_NE(parent, nullptr);
        EXPECT_GE(parent->indexOfChild(i), 0);
    }
    // The panel's question is its description; its buttons are its children.
    QAccessibleInterface *panel = readOf(w.form->Panel_mELibs);
    EXPECT_EQ(panel->text(QAccessible::Description), QStringLiteral("Which mE libs to restore?"));
    EXPECT_GE(panel->indexOfChild(readOf(w.form->Panel_mELibs->mElibsButtAll())), 0);
    // The close mark is pressed as a button is: the panel closes as a click on it closes it.
    QAccessibleActionInterface *actions = readOf(w.form->Panel_mELibs->mELibsLab())->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(w.form->Panel_mELibs->isVisible());
    EXPECT_TRUE(w.form->ReplLibs->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w.form->RichEdit);
}

// Each change of the status line reaches a screen reader as one change of the status bar's name, with
// the new text; setting the same text again says nothing. The events flow only while accessibility is
// on (a screen reader listening on the desktop's bus): the test gui_window_a11y runs this on X with
// the bus up; offscreen it is skipped.
TEST(Accessibility, TheStatusLineIsHeardWhenItChanges)
{
    if (!QAccessible::isActive()) {
        // Where the bus was brought up for it, accessibility must be on.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("TARVIX_EXPECT_A11Y")) << "accessibility is off on the bus";
        GTEST_SKIP() << "accessibility is off here (no accessibility bus); ctest -R gui_window_a11y runs this";
    }
    PanelWindow w;
    static QList<QPair<int, QString>> heard; // event type, the status bar's name then
    static QObject *status = nullptr;
    heard.clear();
    status = w.form->StatusLabel;
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler([](QAccessibleEvent *e) {
        if (e->object() == status)
            heard.append({int(e->type()), e->accessibleInterface()->text(QAccessible::Name)});
    });
    const QString start = w.form->statusText();
    const struct {
        const char *name;
        std::function<void(PanelWindow &)> act;
        QString says; // the status after it, as read: one line after another
    } rows[] = {
        {"F1 opens the help view", [](PanelWindow &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1); },
         QStringLiteral("To exit Help, double-click on Help window or press any button.")},
        {"F1 again brings back the status before it",
         [](PanelWindow &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1); },
         QString(start).replace(QLatin1Char('\r'), QLatin1Char('\n'))},
        {"the folder panel asks", [](PanelWindow &w) { w.form->InstPath->trigger(); },
         QStringLiteral("Choose the compiler's installation folder (it holds Uses\\P18) or type its path below, then "
                        "press OK.\nCancel or Escape closes the panel without a change.")},
        {"Escape brings back the status before it",
         [](PanelWindow &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
         QString(start).replace(QLatin1Char('\r'), QLatin1Char('\n'))},
        {"a text with blanks around its lines",
         [](PanelWindow &w) { w.form->setStatus(QStringLiteral(" First.  \r  Second. ")); },
         QStringLiteral("First.\nSecond.")},
        {"the status emptied", [](PanelWindow &w) { w.form->setStatus(QString()); }, QString()},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        heard.clear();
        r.act(w);
        ASSERT_EQ(heard.size(), 1);
        EXPECT_EQ(heard.at(0).first, int(QAccessible::NameChanged));
        EXPECT_EQ(heard.at(0).second, r.says);
        EXPECT_EQ(readOf(w.form->StatusLabel)->text(QAccessible::Name), r.says);
        // The same status again: nothing changed, nothing is heard.
        heard.clear();
        w.form->setStatus(w.form->statusText());
        EXPECT_TRUE(heard.isEmpty());
    }
    QAccessible::installUpdateHandler(before);
}
