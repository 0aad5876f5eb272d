// Wine prefixes made by Wine itself (wineboot, reg add), laid out where users and their front-ends
// keep them, and the window started on them as the program starts: without $WINEPREFIX, the prefixes
// of the home folder searched in order. One prefix is made per run and copied for each layout (its
// files hard-linked, its registry files copied), so the run stays short.
//
// Without wine the tests are skipped; scripts/setup installs it.
#include "gui/panels/InstDirPanel.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/WineRegistry.h"
#include "gui/panels/ShellTreeView.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/Texts.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPascalDir = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC");
const QString kPascalKey = QStringLiteral("HKLM\\Software\\mikroElektronika\\mikroPascal PRO for PIC");

class RealWine : public ::testing::Test {
protected:
    static inline QTemporaryDir *work = nullptr;
    static inline QString keyless;    // a prefix as wineboot left it
    static inline QString withPascal; // the same with mikroPascal's key, written by reg add
    static inline QString skipReason;
    static inline QString failure;

    // Runs a wine tool on a prefix without a display; the output when it fails.
    static QString runWine(const QString &prefix, const QStringList &command)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), prefix);
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono, no Gecko, no menu entries: nothing to download and nothing written outside.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
        env.insert(QStringLiteral("HOME"), work->path() + QStringLiteral("/winehome"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return command.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
        return QString();
    }

    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wineboot")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("wineserver")).isEmpty()) {
            skipReason = QStringLiteral("wine is not installed here (scripts/setup installs the Debian packages wine "
                                        "and wine64); the prefix tests on fixtures still run");
            return;
        }
        work = new QTemporaryDir;
        ::chmod(QFile::encodeName(work->path()).constData(), 0755);
        QDir().mkpath(work->path() + QStringLiteral("/winehome"));
        keyless = work->path() + QStringLiteral("/keyless");
        withPascal = work->path() + QStringLiteral("/pascal");
        QElapsedTimer timer;
        timer.start();
        failure = runWine(keyless, {QStringLiteral("wineboot"), QStringLiteral("--init")});
        if (failure.isEmpty())
            failure = runWine(keyless, {QStringLiteral("wineserver"), QStringLiteral("--wait")});
        if (failure.isEmpty() && !copyPrefix(keyless, withPascal))
            failure = QStringLiteral("the prefix could not be copied");
        if (failure.isEmpty())
            failure =
                runWine(withPascal, {QStringLiteral("wine"), QStringLiteral("reg"), QStringLiteral("add"), kPascalKey,
                                     QStringLiteral("/ve"), QStringLiteral("/d"), kPascalDir + QLatin1Char('\\'),
                                     QStringLiteral("/reg:32"), QStringLiteral("/f")});
        if (failure.isEmpty())
            failure =
                runWine(withPascal, {QStringLiteral("wine"), QStringLiteral("reg"), QStringLiteral("add"), kPascalKey,
                                     QStringLiteral("/v"), QStringLiteral("Version"), QStringLiteral("/d"),
                                     QStringLiteral("710"), QStringLiteral("/reg:32"), QStringLiteral("/f")});
        if (failure.isEmpty())
            failure = runWine(withPascal, {QStringLiteral("wineserver"), QStringLiteral("--wait")});
        std::printf("      Wine prefix made by wineboot and reg add in %lld ms\n",
                    static_cast<long long>(timer.elapsed()));
    }

    static void TearDownTestSuite()
    {
        delete work;
        work = nullptr;
    }

    // A copy of a prefix: the folders made anew, the files hard-linked, except the registry files,
    // which Wine rewrites in place.
    static bool copyPrefix(const QString &from, const QString &to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), from, to}) != 0)
            return false;
        for (const char *reg : {"system.reg", "user.reg", "userdef.reg"}) {
            const QString name = QStringLiteral("/") + QString::fromLatin1(reg);
            QFile::remove(to + name);
            if (QFileInfo::exists(from + name) && !QFile::copy(from + name, to + name))
                return false;
        }
        return true;
    }

    void SetUp() override
    {
        if (!skipReason.isEmpty())
            GTEST_SKIP() << skipReason.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(WinePrefixes::isPrefix(withPascal)) << "wineboot left no system.reg and dosdevices";
    }

    // A home folder for one test, with prefixes copied into it.
    FormEnv fe;
    QString home = FileOps::canonicalPath(fe.path(QStringLiteral("home")));
    TestTree::HomeFor homeFor{home};

    QString place(const QString &source, const QString &relative)
    {
        const QString to = home + QLatin1Char('/') + relative;
        EXPECT_TRUE(copyPrefix(source, to));
        return to;
    }
    // The compiler folder the registry names, inside a prefix, with a compiler tree in it.
    QString treeIn(const QString &prefix)
    {
        const QString tree =
            prefix + QStringLiteral("/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC");
        Fixtures::makeCompilerTree(tree, 0);
        return tree;
    }
    // The window as the program starts it: the user's prefixes, no $WINEPREFIX.
    std::unique_ptr<TMainForm> start()
    {
        fe.registry = std::make_shared<WineRegistry>(WinePrefixes::find(home, QString()));
        return fe.makeForm();
    }
    static QString shown(const QString &tree) { return tree + QStringLiteral(" (") + kPascalDir + QLatin1Char(')'); }
};

// The layouts of a user's home; the window finds the compiler in the right prefix, names the prefix in
// the log and shows the folder with its Windows form.
TEST_F(RealWine, CompilerFoundInTheUsersPrefixes)
{
    const struct {
        const char *name;
        QStringList keylessAt; // prefixes without the compiler
        QStringList pascalAt;  // prefixes with it, in the order they are searched
    } cases[] = {
        {"a hidden prefix of its own", {}, {QStringLiteral(".wine-mikro")}},
        {"a PlayOnLinux prefix behind an empty ~/.wine",
         {QStringLiteral(".wine")},
         {QStringLiteral(".PlayOnLinux/wineprefix/mikro")}},
        {"a Bottles (Flatpak) prefix",
         {QStringLiteral(".wine")},
         {QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/mikro")}},
        {"two prefixes hold it: ~/.wine comes first",
         {},
         {QStringLiteral(".wine"), QStringLiteral(".local/share/wineprefixes/mikro")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a first start: no settings of the case before, a home of its own.
        QFile::remove(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")));
        QDir(home).removeRecursively();
        for (const QString &r : c.keylessAt)
            place(keyless, r);
        QStringList trees;
        for (const QString &r : c.pascalAt)
            trees << treeIn(place(withPascal, r));
        const QString found = home + QLatin1Char('/') + c.pascalAt.first();
        auto f = start();
        EXPECT_EQ(s(f->engine().state().InstDir), s(trees.first()));
        EXPECT_EQ(s(f->engine().state().Ver), "7.10");
        EXPECT_EQ(v(f->logLines()), v(QStringList{QStringLiteral("--- Wine prefix: ") + found, kToInstall}));
        EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                        shown(trees.first()) + QStringLiteral(".\r") + kMultiple));
        EXPECT_TRUE(f->ReplLibs->isEnabled());
    }
}

// The folder panel lists the drives Wine made for every prefix (C: and Z:), labelled by prefix, and a
// Windows path typed in the field leads to the compiler folder of the current prefix.
TEST_F(RealWine, FolderPanelReachesEveryPrefix)
{
    place(keyless, QStringLiteral(".wine"));
    const QString tree = treeIn(place(withPascal, QStringLiteral(".wine-mikro")));
    auto f = start();
    f->show();
    f->InstDirPanel->InstPathExecute(f->InstPath);
    QStringList labels;
    for (const auto &t : f->InstDirPanel->StShellTreeView1()->folderModel()->tops())
        labels << t.label;
    EXPECT_EQ(v(labels),
              v(QStringList{QStringLiteral("File system"), QStringLiteral("Home"), QStringLiteral("Drive C: (~/.wine)"),
                            QStringLiteral("Drive Z: (~/.wine)"), QStringLiteral("Drive C: (~/.wine-mikro)"),
                            QStringLiteral("Drive Z: (~/.wine-mikro)")}));
    f->InstDirPanel->StShellTreeView1()->selectPath(QStringLiteral("/"));
    f->InstDirPanel->InstDirPathEdit()->setText(kPascalDir);
    EXPECT_TRUE(f->InstDirPanel->InstDirPathEditReturn(f->InstDirPanel->InstDirPathEdit()));
    EXPECT_EQ(s(f->InstDirPanel->StShellTreeView1()->selectedPath()), s(tree));
    f->InstDirPanel->InstDirButtonCancelClick(f->InstDirPanel->InstDirButtonCancel());
}

// The compiler tree belongs to root and the program runs as an ordinary user (nobody): the set-up
// cannot create the package folder; the log names it with the system's reason and the status line says
// what to do. Nothing is half made.
TEST_F(RealWine, SetUpAsAnOrdinaryUserOnATreeOwnedByRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a tree of root's and act as another user";
    const QString tree = treeIn(place(withPascal, QStringLiteral(".wine-mikro")));
    Fixtures::copyDistribution(fe.programFolder);
    // Everything readable by others, nothing of the tree writable by them.
    for (const QString &d : {fe.root.path(), home})
        ::chmod(QFile::encodeName(d).constData(), 0755);
    auto f = start();
    ASSERT_EQ(s(f->engine().state().InstDir), s(tree));
    f->clearLog();
    fe.dialogs->answerNext(MsgResult::Yes);
    ASSERT_EQ(::setegid(65534), 0);
    ASSERT_EQ(::seteuid(65534), 0);
    f->ReplLibs->trigger();
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
    EXPECT_EQ(v(f->logLines()), v(QStringList{QStringLiteral("  Cannot create folder ") + Layout::packagesDir(tree) +
                                              QStringLiteral(": Permission denied")}));
    EXPECT_EQ(
        s(f->statusText()),
        s(QStringLiteral("WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh "
                         "directories! Restore original libs if altered.") +
          kWriteAdvice));
    EXPECT_FALSE(QFileInfo::exists(Layout::packagesDir(tree)));
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    EXPECT_TRUE(fe.dialogs->allAnswersUsed());
}

} // namespace
