// The Wine prefixes of a user as the window meets them: at start-up without $WINEPREFIX, with it and a
// saved path elsewhere, and in the folder panel (every prefix's drives, hidden folders, a typed path).
#include "gui/panels/InstDirPanel.h"
#include "gui/panels/ShellTreeView.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/Texts.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A home folder with prefixes in it; the registry is the user's, as the program makes it.
struct Home {
    FormEnv fe;
    QString home = FileOps::canonicalPath(fe.path(QStringLiteral("home")));
    TestTree::HomeFor homeFor{home};
    WinePrefix prefix(const QString &relative) { return WinePrefix(home + QLatin1Char('/') + relative); }
    void useRegistry() { fe.registry = std::make_shared<WineRegistry>(WinePrefixes::find(home, fe.winePrefix)); }
    void writeSettings(const QString &instDir)
    {
        writeTextFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")),
                      {QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=300"),
                       QStringLiteral("MainTop=200"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                       QStringLiteral("InstDir=") + instDir, QStringLiteral("Compiler=0"), QStringLiteral("Ver=7.10"),
                       QStringLiteral("RLver=")});
    }
};

// No $WINEPREFIX: a compiler in a hidden prefix, or in a front-end's, is found; the log keeps the
// prefix it was found in and the status line shows the folder with its Windows form.
TEST(PrefixStartup, CompilerInAPrefixOfItsOwnIsFound)
{
    for (const char *where : {".wine-mikro", ".local/share/bottles/bottles/mikro"}) {
        SCOPED_TRACE(where);
        Home h;
        h.prefix(QStringLiteral(".wine")).write(); // the default prefix, without the compiler
        WinePrefix mine = h.prefix(QString::fromLatin1(where));
        mine.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        mine.write();
        Fixtures::makeCompilerTree(mine.unixPath(kPascalWin), 0);
        h.useRegistry();
        auto f = h.fe.makeForm();
        EXPECT_EQ(s(f->engine().state().InstDir), s(mine.unixPath(kPascalWin)));
        EXPECT_EQ(v(f->logLines()), v(QStringList{mine.prefixLine(), kToInstall}));
        EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                        mine.shownPath(kPascalWin) + QStringLiteral(".\r") + kMultiple));
        EXPECT_TRUE(f->ReplLibs->isEnabled());
    }
}

// $WINEPREFIX set: a saved path outside that prefix gives way to the discovery there, and the log says
// so; a saved path inside it (under any of its names) is kept, in its canonical form.
TEST(PrefixStartup, SavedPathAndWinePrefix)
{
    const struct {
        const char *name;
        bool savedInside;
        bool viaLink;
    } cases[] = {
        {"saved path outside the prefix", false, false},
        {"saved path inside the prefix", true, false},
        {"saved path inside, by the drive link", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Home h;
        WinePrefix chosen = h.prefix(QStringLiteral("chosen"));
        chosen.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        chosen.write();
        const QString tree = chosen.unixPath(kPascalWin);
        Fixtures::makeCompilerTree(tree, 0);
        const QString elsewhere = h.fe.path(QStringLiteral("elsewhere/mikroPascal PRO for PIC"));
        Fixtures::makeCompilerTree(elsewhere, 0);
        QString saved = elsewhere;
        if (c.savedInside)
            saved = c.viaLink ? chosen.root() + QStringLiteral("/dosdevices/c:/Program Files (x86)/Mikroelektronika/"
                                                               "mikroPascal PRO for PIC")
                              : tree;
        h.writeSettings(saved);
        h.fe.winePrefix = chosen.root();
        h.useRegistry();
        auto f = h.fe.makeForm();
        EXPECT_EQ(s(f->engine().state().InstDir), s(tree));
        if (c.savedInside) {
            EXPECT_EQ(v(f->logLines()), v(QStringList{kToInstall}));
        } else {
            EXPECT_EQ(v(f->logLines()), v(QStringList{QStringLiteral("--- Saved installation path ") + elsewhere +
                                                          QStringLiteral(" lies outside WINEPREFIX ") +
                                                          FileOps::canonicalPath(chosen.root()) +
                                                          QStringLiteral(" and has been left aside."),
                                                      chosen.prefixLine(), kToInstall}));
        }
        EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                        chosen.shownPath(kPascalWin) + QStringLiteral(".\r") + kMultiple));
    }
}

// A window on a home with two prefixes, its folder panel open.
struct TwoPrefixes : Home {
    WinePrefix first = prefix(QStringLiteral(".wine"));
    WinePrefix hidden = prefix(QStringLiteral(".wine-mikro"));
    QString tree = hidden.unixPath(kPascalWin);
    std::unique_ptr<TMainForm> f;
    TwoPrefixes()
    {
        first.write();
        hidden.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        hidden.write();
        Fixtures::makeCompilerTree(tree, 0);
        TestTree::mkdirs(first.driveC() + QStringLiteral("/Program Files (x86)/Other"));
        useRegistry();
        f = fe.makeForm();
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->InstDirPanel->InstPathExecute(f->InstPath);
    }
    QStringList topLabels() const
    {
        QStringList out;
        for (const auto &t : f->InstDirPanel->StShellTreeView1()->folderModel()->tops())
            out << t.label;
        return out;
    }
    // The names the tree lists below a folder.
    QStringList listed(const QString &folder) const
    {
        TShellTreeView *tree = f->InstDirPanel->StShellTreeView1();
        const QModelIndex idx = tree->folderModel()->indexForPath(folder);
        tree->expand(idx);
        QStringList out;
        for (int r = 0; r < tree->model()->rowCount(idx); ++r)
            out << tree->model()->index(r, 0, idx).data().toString();
        return out;
    }
};

TEST(PrefixPanel, DrivesOfEveryPrefixLabelledByPrefix)
{
    TwoPrefixes t;
    EXPECT_EQ(v(t.topLabels()),
              v(QStringList{QStringLiteral("File system"), QStringLiteral("Home"), QStringLiteral("Drive C: (~/.wine)"),
                            QStringLiteral("Drive C: (~/.wine-mikro)")}));
    EXPECT_EQ(v(t.f->InstDirPanel->StShellTreeView1()->topPaths().mid(2)),
              v(QStringList{FileOps::canonicalPath(t.first.driveC()), FileOps::canonicalPath(t.hidden.driveC())}));
    t.f->InstDirPanel->InstDirButtonCancel()->click();
}

// Hidden folders are left out until the check box, or Ctrl+H, asks for them; the selection stays.
TEST(PrefixPanel, HiddenFoldersOnRequest)
{
    TwoPrefixes t;
    ASSERT_TRUE(t.f->InstDirPanel->StShellTreeView1()->selectPath(t.home));
    EXPECT_FALSE(t.listed(t.home).contains(QStringLiteral(".wine-mikro")));
    t.f->InstDirPanel->InstDirHidden()->click();
    EXPECT_TRUE(t.listed(t.home).contains(QStringLiteral(".wine-mikro")));
    EXPECT_EQ(s(t.f->InstDirPanel->StShellTreeView1()->selectedPath()), s(t.home));
    QTest::keyClick(t.f->InstDirPanel->StShellTreeView1(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(t.f->InstDirPanel->InstDirHidden()->isChecked());
    EXPECT_FALSE(t.listed(t.home).contains(QStringLiteral(".wine-mikro")));
    QTest::keyClick(t.f->InstDirPanel->StShellTreeView1(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(t.f->InstDirPanel->InstDirHidden()->isChecked());
    t.f->InstDirPanel->InstDirButtonCancel()->click();
}

// The path field takes a Linux path or a Windows path of the prefix the panel started in, and selects
// the folder; Enter there does not close the panel. A path that names no folder is said so.
TEST(PrefixPanel, TypedPathSelectsTheFolder)
{
    TwoPrefixes t;
    // The panel starts in the tree found in the hidden prefix, which is the current one.
    ASSERT_EQ(s(t.f->engine().state().InstDir), s(t.tree));
    const QString beforeStatus = t.f->statusText();
    const struct {
        QString typed;
        QString selected; // empty: refused
    } cases[] = {
        {t.hidden.root() + QStringLiteral("/dosdevices/c:/Program Files (x86)"),
         t.hidden.driveC() + QStringLiteral("/Program Files (x86)")},
        {QStringLiteral("~/.wine/drive_c/Program Files (x86)/Other"),
         t.first.driveC() + QStringLiteral("/Program Files (x86)/Other")},
        {QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC"), t.tree},
        {QStringLiteral("c:\\program files (x86)\\mikroelektronika"),
         t.hidden.driveC() + QStringLiteral("/Program Files (x86)/Mikroelektronika")},
        {QStringLiteral("C:\\No such folder"), QString()},
        {QStringLiteral("relative/path"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(c.typed));
        t.f->InstDirPanel->StShellTreeView1()->selectPath(QStringLiteral("/"));
        t.f->setStatus(beforeStatus);
        t.f->InstDirPanel->InstDirPathEdit()->setFocus();
        t.f->InstDirPanel->InstDirPathEdit()->setText(c.typed);
        QTest::keyClick(t.f->InstDirPanel->InstDirPathEdit(), Qt::Key_Return);
        EXPECT_FALSE(t.f->InstDirPanel->isHidden());
        if (c.selected.isEmpty()) {
            EXPECT_EQ(s(t.f->InstDirPanel->StShellTreeView1()->selectedPath()), "/");
            EXPECT_EQ(
                s(t.f->statusText()),
                s(QStringLiteral("There is no folder ") + c.typed +
                  QStringLiteral(".\rType a Linux path (/home/...) or a Windows path of the Wine prefix (C:\\...).")));
        } else {
            EXPECT_EQ(s(t.f->InstDirPanel->StShellTreeView1()->selectedPath()), s(FileOps::canonicalPath(c.selected)));
            // The next Enter takes it, as the status line says.
            EXPECT_EQ(s(t.f->statusText()),
                      s(QStringLiteral("Press Enter or OK to take ") + FileOps::canonicalPath(c.selected) +
                        QStringLiteral(".\rCancel or Escape closes the panel without a change.")));
        }
    }
    t.f->InstDirPanel->InstDirButtonCancel()->click();
}

// A folder whose path holds a line break is refused with a message: the settings file could not keep
// it as one line. Nothing else changes.
TEST(PrefixPanel, PathWithALineBreakIsRefused)
{
    for (const char *brk : {"\n", "\r"}) {
        TwoPrefixes t;
        const QString odd = t.home + QStringLiteral("/two") + QString::fromLatin1(brk) + QStringLiteral("lines");
        Fixtures::makeCompilerTree(odd, 0);
        t.f->clearLog();
        t.fe.dialogs->chooseFolderNext(odd);
        t.f->InstDirPanel->InstDirButtonOK()->click();
        EXPECT_TRUE(t.f->InstDirPanel->isHidden());
        EXPECT_EQ(s(t.f->engine().state().InstDir), s(t.tree));
        EXPECT_EQ(
            v(t.f->logLines()),
            v(QStringList{
                QStringLiteral("The path of the chosen folder holds a line break: ") + t.home + QStringLiteral("/two") +
                (QString::fromLatin1(brk) == QLatin1String("\n") ? QStringLiteral("\\n") : QStringLiteral("\\r")) +
                QStringLiteral("lines")}));
        EXPECT_EQ(s(t.f->statusText()),
                  s(QStringLiteral("The chosen folder's path holds a line break, which the program "
                                   "cannot keep.\rRename the folder or choose another one.")));
        // Typed into the field, it is refused the same way.
        t.f->InstDirPanel->InstPathExecute(t.f->InstPath);
        t.f->InstDirPanel->InstDirPathEdit()->setText(odd);
        EXPECT_FALSE(t.f->InstDirPanel->InstDirPathEditReturn(t.f->InstDirPanel->InstDirPathEdit()));
        EXPECT_EQ(s(t.f->statusText()),
                  s(QStringLiteral("The chosen folder's path holds a line break, which the program "
                                   "cannot keep.\rRename the folder or choose another one.")));
        t.f->InstDirPanel->InstDirButtonCancel()->click();
    }
}

} // namespace
