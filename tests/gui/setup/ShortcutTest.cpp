// The desktop shortcut on Linux: a desktop entry whose Exec, Path and Icon survive any path, written
// whole and executable.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "PackageFixture.h"
#include "platform/Shortcut.h"
#include "engine/model/Layout.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// What a desktop environment reads back: the string escapes of a value undone.
QString unescapeString(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('s'))
                out += QLatin1Char(' ');
            else
                out += n;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The Exec line split into arguments as the Desktop Entry rules say: string escapes first, then
// quoting (inside quotes a backslash escapes '"', '`', '$' and '\\'), and "%%" is a literal '%'.
QStringList execArguments(const QString &execValue)
{
    const QString s = unescapeString(execValue);
    QStringList args;
    QString cur;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < s.size() && QStringLiteral("\"`$\\").contains(s[i + 1]))
                cur += s[++i];
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else if (c == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] == QLatin1Char('%'))
                cur += s[++i];
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                args << cur;
            cur.clear();
            any = false;
        } else if (c == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] == QLatin1Char('%')) {
            cur += s[++i];
            any = true;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        args << cur;
    return args;
}

QString keyOf(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return QStringLiteral("<missing>");
}

const QStringList kNastyPaths = {
    QStringLiteral("/opt/Tarvix"),
    QStringLiteral(
        "/home/jan/.wine/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC/Packages/Morvane/Tarvix"),
    QStringLiteral("/tmp/quote\"d/back\\slash/Tarvix"),
    QStringLiteral("/tmp/$HOME/`id`/100%/%f/Tarvix"),
    QStringLiteral("/tmp/semi;colon&amp|pipe>gt<lt~tilde*star?q#hash'apos/Tarvix"),
    QStringLiteral("/tmp/zażółć gęślą/Tarvix"),
    QStringLiteral("/tmp/tab\there/Tarvix"),
    QStringLiteral("/tmp/ends with backslash\\"),
};

} // namespace

TEST(Shortcut, ExecArgumentReadsBackAsTheSamePath)
{
    const struct {
        const char *path;
        const char *written;
    } exact[] = {
        {"/opt/Tarvix", "\"/opt/Tarvix\""},
        {"/a b/Tarvix", "\"/a b/Tarvix\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
        {"/100%", "\"/100%%\""},
        {"/a\nb", "\"/a\\nb\""},
    };
    for (const auto &c : exact)
        EXPECT_EQ(Shortcut::execArgument(QString::fromUtf8(c.path)).toStdString(), c.written) << c.path;
    for (const QString &path : kNastyPaths) {
        const QStringList args = execArguments(Shortcut::execArgument(path));
        EXPECT_EQ(args, QStringList{path}) << path.toStdString();
    }
}

TEST(Shortcut, DesktopEntry)
{
    ShortcutSpec spec;
    spec.folder = QStringLiteral("/home/u/Desktop");
    spec.name = QStringLiteral("Tarvix");
    spec.description = QStringLiteral("Tarvix");
    spec.target = QStringLiteral("/x y/Packages/Morvane/Tarvix");
    spec.startIn = QStringLiteral("/x y/Packages/Morvane");
    spec.icon = QStringLiteral("/x y/Packages/Morvane/Tarvix.png");
    spec.windowClass = QStringLiteral("Tarvix");
    EXPECT_EQ(Shortcut::desktopEntry(spec).toStdString(), "[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Tarvix\n"
                                                          "Comment=Tarvix\n"
                                                          "Exec=\"/x y/Packages/Morvane/Tarvix\"\n"
                                                          "Path=/x y/Packages/Morvane\n"
                                                          "Icon=/x y/Packages/Morvane/Tarvix.png\n"
                                                          "Terminal=false\n"
                                                          "StartupWMClass=Tarvix\n");
    EXPECT_EQ(Shortcut::shortcutPath(spec), QStringLiteral("/home/u/Desktop/Tarvix.desktop"));
    // Path and Icon read back exactly, whatever they hold.
    for (const QString &path : kNastyPaths) {
        spec.startIn = path;
        spec.icon = path + QStringLiteral(".png");
        const QString entry = Shortcut::desktopEntry(spec);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))), path);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Icon"))), path + QStringLiteral(".png"));
        EXPECT_EQ(entry.count(QLatin1Char('\n')), 9) << "a path broke a line: " << path.toStdString();
    }
}

TEST(Shortcut, CreateWritesAnExecutableEntryWhole)
{
    QTemporaryDir dir;
    ShortcutSpec spec;
    spec.folder = dir.path();
    spec.name = QStringLiteral("Tarvix");
    spec.description = QStringLiteral("Tarvix");
    spec.target = QStringLiteral("/p/Tarvix");
    spec.startIn = QStringLiteral("/p");
    const QString file = dir.filePath(QStringLiteral("Tarvix.desktop"));
    // An older shortcut is replaced.
    TestTree::writeFile(file, "old");
    ASSERT_TRUE(Shortcut::create(spec));
    EXPECT_EQ(QString::fromUtf8(TestTree::readFile(file)), Shortcut::desktopEntry(spec));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(TestTree::listFiles(dir.path()), QStringList{QStringLiteral("Tarvix.desktop")});

    // A desktop folder that does not exist yet is made, as a folder of its owner's; one whose parent is
    // missing is not, and neither is the parent: the failure names the folder and the system's reason.
    spec.folder = dir.filePath(QStringLiteral("Desktop"));
    QString problem;
    ASSERT_TRUE(Shortcut::create(spec, &problem)) << problem.toStdString();
    EXPECT_EQ(QString::fromUtf8(TestTree::readFile(spec.folder + QStringLiteral("/Tarvix.desktop"))),
              Shortcut::desktopEntry(spec));
    ASSERT_EQ(::stat(QFile::encodeName(spec.folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0700, 0700u);
    spec.folder = dir.filePath(QStringLiteral("no such home/Desktop"));
    EXPECT_FALSE(Shortcut::create(spec, &problem));
    EXPECT_EQ(problem, QStringLiteral("Cannot create the desktop folder ") + spec.folder +
                           QStringLiteral(": No such file or directory"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no such home"))));
}

// A shortcut made only where its name is free: a file, a folder or a link (a broken one too) of that
// name is left as it is, and nothing else enters the folder (no temporary file either).
TEST(Shortcut, CreateNewTakesOnlyAFreeName)
{
    enum Before { Free, File, Folder, BrokenLink };
    for (const Before before : {Free, File, Folder, BrokenLink}) {
        SCOPED_TRACE(int(before));
        QTemporaryDir dir;
        ShortcutSpec spec;
        spec.folder = dir.filePath(QStringLiteral("Desktop"));
        spec.name = QStringLiteral("Tarvix");
        spec.target = QStringLiteral("/p/Tarvix");
        spec.tree = QStringLiteral("/p/tree");
        TestTree::mkdirs(spec.folder);
        const QString file = Shortcut::shortcutPath(spec);
        switch (before) {
        case Free: break;
        case File: TestTree::writeFile(file, "the user's"); break;
        case Folder: TestTree::mkdirs(file); break;
        case BrokenLink: ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), file)); break;
        }
        const auto snapshot = TestTree::snapshot(spec.folder);
        QString problem;
        const Shortcut::Made made = Shortcut::createNew(spec, &problem);
        if (before != Free) {
            EXPECT_EQ(int(made), int(Shortcut::Made::Taken)) << problem.toStdString();
            EXPECT_EQ(TestTree::snapshotDiff(snapshot, TestTree::snapshot(spec.folder)), QStringList());
            continue;
        }
        ASSERT_EQ(int(made), int(Shortcut::Made::Made)) << problem.toStdString();
        EXPECT_EQ(QString::fromUtf8(TestTree::readFile(file)), Shortcut::desktopEntry(spec));
        EXPECT_TRUE(Shortcut::desktopEntry(spec).endsWith(QStringLiteral("\nX-Tarvix-Tree=/p/tree\n")));
        EXPECT_EQ(Shortcut::markedTree(file), QStringLiteral("/p/tree"));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        EXPECT_EQ(TestTree::listFiles(spec.folder), QStringList{QStringLiteral("Tarvix.desktop")});
        // Made once, the name is taken for the next.
        EXPECT_EQ(int(Shortcut::createNew(spec)), int(Shortcut::Made::Taken));
    }
    // A desktop folder that does not exist yet is made; where it cannot be (a file has its name, its
    // parent is missing), the failure gives the system's reason and nothing is made.
    QTemporaryDir dir;
    ShortcutSpec spec;
    spec.name = QStringLiteral("Tarvix");
    spec.folder = dir.filePath(QStringLiteral("Desktop"));
    QString problem;
    ASSERT_EQ(int(Shortcut::createNew(spec, &problem)), int(Shortcut::Made::Made)) << problem.toStdString();
    EXPECT_EQ(TestTree::listFiles(spec.folder), QStringList{QStringLiteral("Tarvix.desktop")});
    TestTree::writeFile(dir.filePath(QStringLiteral("a file")), "not a folder");
    const struct {
        const char *folder, *reason;
    } refused[] = {{"no such home/Desktop", "No such file or directory"}, {"a file", "File exists"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.folder);
        spec.folder = dir.filePath(QString::fromUtf8(r.folder));
        const auto snapshot = TestTree::snapshot(dir.path());
        EXPECT_EQ(int(Shortcut::createNew(spec, &problem)), int(Shortcut::Made::Failed));
        EXPECT_EQ(problem, QStringLiteral("Cannot create the desktop folder ") + spec.folder + QStringLiteral(": ") +
                               QString::fromUtf8(r.reason));
        EXPECT_EQ(TestTree::snapshotDiff(snapshot, TestTree::snapshot(dir.path())), QStringList());
    }
}

// The window's shortcut: to the installed program in the package tree, started in the package root,
// with the window's picture written beside the program; accepted by desktop-file-validate.
TEST(Shortcut, WindowShortcutToTheInstalledProgram)
{
    for (const char *instName : {"mikroPascal PRO for PIC", "quote\"d $dollar `tick` 100% back\\slash; zażółć"}) {
        SCOPED_TRACE(instName);
        PackageForm f;
        EngineTesting::state(f->engine()).InstDir = f.path(QString::fromUtf8(instName));
        QDir().mkpath(Layout::packageRoot(f->engine().state().InstDir));
        ASSERT_TRUE(f->engine().createShortcut());
        const QString file = Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"));
        const QString entry = QString::fromUtf8(TestTree::readFile(file));
        EXPECT_EQ(keyOf(entry, QStringLiteral("Name")), QStringLiteral("Tarvix"));
        // The comment says what the program does instead of repeating its name.
        EXPECT_EQ(keyOf(entry, QStringLiteral("Comment")), Layout::kShortcutComment);
        EXPECT_EQ(execArguments(keyOf(entry, QStringLiteral("Exec"))),
                  QStringList{Layout::installedProgram(f->engine().state().InstDir)});
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))),
                  Layout::packageRoot(f->engine().state().InstDir));
        const QString icon = unescapeString(keyOf(entry, QStringLiteral("Icon")));
        EXPECT_EQ(icon, Layout::installedIcon(f->engine().state().InstDir));
        EXPECT_FALSE(QImage(icon).isNull()) << "no picture at " << icon.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            continue;
        QProcess p;
        p.start(validator, {file});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        // Not a warning, not a hint.
        EXPECT_EQ(out.trimmed().toStdString(), "");
    }
}

// The desktop folder the desktop names: XDG_DESKTOP_DIR in user-dirs.dirs (as xdg-user-dirs writes it
// and the shell reads it), then the variable, then ~/Desktop; the first that exists, else the first named.
TEST(Shortcut, TheDesktopFolderTheDesktopNames)
{
    const QString home = QStringLiteral("/home/u");
    const struct {
        const char *name;
        QStringList lines;
        QString folder;
    } files[] = {
        {"as xdg-user-dirs writes it",
         {QStringLiteral("# This file is written by xdg-user-dirs-update"),
          QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\""),
          QStringLiteral("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"")},
         QStringLiteral("/home/u/Schreibtisch")},
        {"${HOME}, a blank and a comment",
         {QStringLiteral("  XDG_DESKTOP_DIR=${HOME}/Pulpit # mine")},
         QStringLiteral("/home/u/Pulpit")},
        {"an absolute path with escapes",
         {QStringLiteral("XDG_DESKTOP_DIR=\"/data/My \\\"Desk\\\"\"")},
         QStringLiteral("/data/My \"Desk\"")},
        {"the home folder itself", {QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/\"")}, QStringLiteral("/home/u")},
        {"the last of two counts",
         {QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/A\""), QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/B\"")},
         QStringLiteral("/home/u/B")},
        {"a relative path names none", {QStringLiteral("XDG_DESKTOP_DIR=\"Desktop\"")}, QString()},
        {"$HOMER is not $HOME", {QStringLiteral("XDG_DESKTOP_DIR=\"$HOMER/x\"")}, QString()},
        {"a commented line names none", {QStringLiteral("#XDG_DESKTOP_DIR=\"$HOME/x\"")}, QString()},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Shortcut::desktopFolderOfUserDirs(f.lines, home).toStdString(), f.folder.toStdString());
    }
    // $HOME without a home folder names nothing.
    EXPECT_EQ(Shortcut::desktopFolderOfUserDirs({QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Desktop\"")}, QString()),
              QString());

    QTemporaryDir dir;
    const QString h = dir.filePath(QStringLiteral("home")), config = h + QStringLiteral("/.config");
    const QString named = h + QStringLiteral("/Schreibtisch"), variable = dir.filePath(QStringLiteral("var-desk"));
    const QString plain = h + QStringLiteral("/Desktop");
    TestTree::writeFile(config + QStringLiteral("/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const struct {
        const char *name;
        QStringList existing;
        QString variable;
        QString expected;
    } cases[] = {
        {"the named folder", {named, plain}, QString(), named},
        {"the named folder missing: ~/Desktop", {plain}, QString(), plain},
        {"the named folder missing: the variable's", {variable, plain}, variable, variable},
        {"none exists: the named one, for the failure to name", {}, variable, named},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &folder : {named, variable, plain})
            QDir(folder).removeRecursively();
        for (const QString &folder : c.existing)
            QDir().mkpath(folder);
        EXPECT_EQ(Shortcut::desktopFolder(h, config, c.variable).toStdString(), c.expected.toStdString());
    }
    EXPECT_EQ(Shortcut::desktopFolder(h, QString(), QString()), plain);
    // No home folder and nothing else: no desktop folder.
    EXPECT_EQ(Shortcut::desktopFolder(QString(), QString(), QString()), QString());
}

namespace {

// A window whose environment the test sets: the package form's state on another environment.
void reopen(PackageForm &f, const Environment &env)
{
    f.form = std::make_unique<TMainForm>(env);
    f->clearLog();
    EngineTesting::state(f->engine()).SciezkaExe = f.prog;
    EngineTesting::state(f->engine()).CfgDir = f.prog;
    EngineTesting::state(f->engine()).InstDir = f.inst;
}

} // namespace

// Where the shortcut still cannot be made, the log names the file and the system's reason after the
// quoted line; the set-up is done all the same.
TEST(Shortcut, AShortcutThatCannotBeMadeIsExplainedInTheLog)
{
    const struct {
        const char *name;
        const char *desktop; // below the test root; nullptr: no desktop folder at all
        const char *reason;  // the line after the quoted one, the folder written as <desktop>
    } cases[] = {
        {"the desktop folder's parent does not exist", "no home/Desktop",
         "  Cannot create the desktop folder <desktop>: No such file or directory"},
        {"no home folder", nullptr, "  No desktop folder is known: HOME is not set"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackageForm f;
        Environment env = f.fe.env();
        env.desktopFolder = c.desktop ? f.path(QString::fromUtf8(c.desktop)) : QString();
        reopen(f, env);
        Fixtures::makeCompilerTree(f.inst, 0);
        Fixtures::copyDistribution(f.prog);
        ASSERT_TRUE(f->engine().CheckInstall());
        f.dialogs().answerNext(MsgResult::Yes);
        f.dialogs().answerNext(MsgResult::Yes);
        EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        const QStringList lines = f->logLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(stdLines(lines.mid(lines.size() - 2)),
                  stdLines({QStringLiteral("The desktop shortcut could not be created."),
                            QString::fromUtf8(c.reason).replace(QStringLiteral("<desktop>"), env.desktopFolder)}));
        EXPECT_TRUE(f->engine().state().PackageInstalled);
        EXPECT_TRUE(f->statusText().endsWith(
            QStringLiteral("\rThe desktop shortcut could not be created (the log says why).")));
        if (c.desktop)
            EXPECT_FALSE(QFileInfo::exists(env.desktopFolder));
    }
}

// A fresh account whose desktop has made no desktop folder yet: the set-up makes the folder and the
// shortcut in it, with the window's picture and the window's class, so that the desktop shows the
// running window under the shortcut's icon.
TEST(Shortcut, TheSetUpMakesTheDesktopFolderThatIsMissing)
{
    PackageForm f;
    Environment env = f.fe.env();
    TestTree::mkdirs(f.path(QStringLiteral("home")));
    env.desktopFolder = f.path(QStringLiteral("home/Desktop"));
    reopen(f, env);
    Fixtures::makeCompilerTree(f.inst, 0);
    Fixtures::copyDistribution(f.prog);
    ASSERT_TRUE(f->engine().CheckInstall());
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::Yes);
    EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
    EXPECT_FALSE(f->logLines().contains(QStringLiteral("The desktop shortcut could not be created.")))
        << f->logText().toStdString();
    const QString file = Layout::join(env.desktopFolder, QStringLiteral("Tarvix.desktop"));
    ASSERT_TRUE(QFileInfo(file).isFile());
    const QString entry = QString::fromUtf8(TestTree::readFile(file));
    const QString icon = unescapeString(keyOf(entry, QStringLiteral("Icon")));
    EXPECT_EQ(icon, Layout::installedIcon(f.inst));
    EXPECT_FALSE(QImage(icon).isNull()) << "no picture at " << icon.toStdString();
    EXPECT_EQ(keyOf(entry, QStringLiteral("StartupWMClass")), QStringLiteral("Tarvix"));
}

// A shortcut made by an installed program starts that installation's launcher (or, where the
// installation names none, the installed program itself); the package folder keeps its copy.
TEST(Shortcut, AnInstalledProgramsShortcutStartsItsLauncher)
{
    for (const char *launcher : {"/opt/tarvix/bin/tarvix", ""}) {
        SCOPED_TRACE(launcher);
        PackageForm f;
        Environment env = f.fe.env();
        env.installed = true;
        env.launcher = QString::fromUtf8(launcher);
        reopen(f, env);
        QDir().mkpath(Layout::packageRoot(f->engine().state().InstDir));
        QString problem;
        ASSERT_TRUE(f->engine().createShortcut(&problem)) << problem.toStdString();
        const QString entry =
            QString::fromUtf8(TestTree::readFile(Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"))));
        const QString expected = env.launcher.isEmpty() ? Layout::join(f.prog, Layout::kProgramFile) : env.launcher;
        EXPECT_EQ(execArguments(keyOf(entry, QStringLiteral("Exec"))), QStringList{expected});
        // No working folder inside a compiler tree the user may remove.
        EXPECT_FALSE(entry.contains(QStringLiteral("\nPath="))) << entry.toStdString();
    }
}

namespace {

// The set-up of the form's tree through the window, with the shortcut: answers Yes to both questions.
void setUpWithShortcut(PackageForm &f)
{
    ASSERT_TRUE(f->engine().CheckInstall());
    ASSERT_FALSE(f->engine().state().PackageInstalled);
    f.dialogs().answerNext(MsgResult::Yes);
    f.dialogs().answerNext(MsgResult::Yes);
    ASSERT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
}

void removePackage(PackageForm &f)
{
    f.dialogs().answerNext(MsgResult::Yes);
    ASSERT_EQ(int(f->engine().removePackage()), int(Engine::Removal::Removed)) << f->logText().toStdString();
}

// Another tree's shortcut as this program writes it.
QByteArray shortcutOfTree(const QString &tree)
{
    ShortcutSpec spec;
    spec.name = QStringLiteral("Tarvix");
    spec.target = Layout::installedProgram(tree);
    spec.startIn = Layout::packageRoot(tree);
    spec.tree = tree;
    return Shortcut::desktopEntry(spec).toUtf8();
}

} // namespace

// The shortcut never takes the place of a file it did not make: where its name is the user's own file,
// a link, or another tree's shortcut, it takes a name that names the compiler (then with a number) and
// says so; the removal deletes that shortcut alone, and every other file of the desktop stays byte for
// byte and time for time. A program run from an installation makes a shortcut to its launcher, which
// the removal of this tree takes away as well.
TEST(Shortcut, NeverTakesAnotherFilesPlaceAndTheRemovalTakesItsOwnAlone)
{
    const QDateTime t0 = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QByteArray users = "[Desktop Entry]\nType=Application\nName=Tarvix\nExec=/home/u/src/tarvix/Tarvix\n";
    const struct {
        const char *what;
        QMap<QString, QByteArray> files; // on the desktop before the set-up
        bool brokenLink;                 // Tarvix.desktop is a link to nothing
        bool installed;
        const char *made; // the shortcut's name
    } cases[] = {
        {"a free desktop", {}, false, false, "Tarvix"},
        {"the user's own Tarvix.desktop", {{"Tarvix.desktop", users}}, false, false, "Tarvix (mikroPascal)"},
        {"a file of that name that is no shortcut",
         {{"Tarvix.desktop", "my notes\n"}},
         false,
         false,
         "Tarvix (mikroPascal)"},
        {"another tree's shortcut",
         {{"Tarvix.desktop", shortcutOfTree(QStringLiteral("/data/mP2"))}},
         false,
         false,
         "Tarvix (mikroPascal)"},
        {"both names taken",
         {{"Tarvix.desktop", users}, {"Tarvix (mikroPascal).desktop", shortcutOfTree(QStringLiteral("/data/mP2"))}},
         false,
         false,
         "Tarvix (mikroPascal) 2"},
        {"a broken link of that name", {}, true, false, "Tarvix (mikroPascal)"},
        {"an installed program, free desktop", {}, false, true, "Tarvix"},
        {"an installed program, the user's own file", {{"Tarvix.desktop", users}}, false, true, "Tarvix (mikroPascal)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PackageForm f;
        if (c.installed) {
            Environment env = f.fe.env();
            env.installed = true;
            env.launcher = QStringLiteral("/opt/tarvix/bin/tarvix");
            reopen(f, env);
        }
        Fixtures::makeCompilerTree(f.inst, 0);
        Fixtures::copyDistribution(f.prog);
        const QString desktop = f.fe.desktopFolder;
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
            TestTree::writeFile(Layout::join(desktop, it.key()), it.value(), t0);
        if (c.brokenLink)
            ASSERT_TRUE(
                QFile::link(f.path(QStringLiteral("gone")), Layout::join(desktop, QStringLiteral("Tarvix.desktop"))));
        const auto before = TestTree::snapshot(desktop);

        setUpWithShortcut(f);
        const QString made = Layout::join(desktop, QString::fromUtf8(c.made) + QStringLiteral(".desktop"));
        EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(desktop)),
                  QStringList{QStringLiteral("+ ") + QString::fromUtf8(c.made) + QStringLiteral(".desktop")});
        const QString entry = QString::fromUtf8(TestTree::readFile(made));
        EXPECT_EQ(keyOf(entry, QStringLiteral("Name")), QString::fromUtf8(c.made));
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("X-Tarvix-Tree"))), f.inst);
        EXPECT_EQ(
            execArguments(keyOf(entry, QStringLiteral("Exec"))),
            QStringList{c.installed ? QStringLiteral("/opt/tarvix/bin/tarvix") : Layout::installedProgram(f.inst)});
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
        // The name another file has is said, with the name taken instead.
        const QStringList lines = f->logLines();
        const bool moved = QString::fromUtf8(c.made) != QLatin1String("Tarvix");
        const QString said = QStringLiteral("is not a shortcut Tarvix made for this compiler");
        const QString plural = QStringLiteral("are not shortcuts Tarvix made for this compiler");
        EXPECT_EQ(f->logText().contains(said) || f->logText().contains(plural), moved) << f->logText().toStdString();
        if (moved)
            EXPECT_TRUE(
                lines.last().startsWith(QStringLiteral("  ") + Layout::join(desktop, QStringLiteral("Tarvix.desktop"))))
                << lines.last().toStdString();
        if (moved)
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("; the desktop shortcut is ") + made))
                << lines.last().toStdString();

        removePackage(f);
        EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(desktop)), QStringList());
        EXPECT_TRUE(f->logLines().contains(QStringLiteral("  desktop shortcut ") + made + QStringLiteral(" removed")));
    }
}

// Two trees set up on one desktop: the second takes the name that names its compiler, the removal of
// either takes its own shortcut away and leaves the other's.
TEST(Shortcut, TheRemovalLeavesAnotherTreesShortcut)
{
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst);
        PackageForm f;
        Fixtures::copyDistribution(f.prog);
        const QString a = f.inst, b = f.path(QStringLiteral("second/mikroPascal PRO for PIC"));
        const QString desktop = f.fe.desktopFolder;
        const QString shortcutA = Layout::join(desktop, QStringLiteral("Tarvix.desktop"));
        const QString shortcutB = Layout::join(desktop, QStringLiteral("Tarvix (mikroPascal).desktop"));
        for (const QString &tree : {a, b}) {
            Fixtures::makeCompilerTree(tree, 0);
            EngineTesting::state(f->engine()).InstDir = tree;
            setUpWithShortcut(f);
        }
        EXPECT_EQ(TestTree::listFiles(desktop),
                  (QStringList{QFileInfo(shortcutB).fileName(), QFileInfo(shortcutA).fileName()}));
        const QByteArray bytesA = TestTree::readFile(shortcutA), bytesB = TestTree::readFile(shortcutB);
        // The removal of one tree: the other's shortcut stays as it is.
        EngineTesting::state(f->engine()).InstDir = firstGoesFirst ? a : b;
        ASSERT_TRUE(f->engine().CheckInstall());
        removePackage(f);
        EXPECT_EQ(QFileInfo::exists(shortcutA), !firstGoesFirst);
        EXPECT_EQ(QFileInfo::exists(shortcutB), firstGoesFirst);
        EXPECT_EQ(TestTree::readFile(firstGoesFirst ? shortcutB : shortcutA), firstGoesFirst ? bytesB : bytesA);
        EngineTesting::state(f->engine()).InstDir = firstGoesFirst ? b : a;
        ASSERT_TRUE(f->engine().CheckInstall());
        removePackage(f);
        EXPECT_TRUE(TestTree::listFiles(desktop).isEmpty());
    }
}

// A shortcut made before shortcuts named their tree: one that starts this tree's package copy is this
// tree's and goes with the removal; one that starts anything else (an installation's launcher, which
// serves every tree) stays.
TEST(Shortcut, TheRemovalOfAShortcutWithoutTheMark)
{
    for (const bool packageCopy : {true, false}) {
        SCOPED_TRACE(packageCopy);
        PackageForm f;
        Fixtures::makeCompilerTree(f.inst, 0);
        Fixtures::copyDistribution(f.prog);
        ASSERT_TRUE(f->engine().CheckInstall());
        f.dialogs().answerNext(MsgResult::Yes);
        f.dialogs().answerNext(MsgResult::No); // no shortcut now
        ASSERT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        const QString file = Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"));
        const QString target = packageCopy ? Layout::installedProgram(f.inst) : QStringLiteral("/usr/local/bin/tarvix");
        TestTree::writeFile(file, "[Desktop Entry]\nType=Application\nName=Tarvix\nExec=" +
                                      Shortcut::execArgument(target).toUtf8() + "\nTerminal=false\n");
        removePackage(f);
        EXPECT_EQ(QFileInfo::exists(file), !packageCopy);
    }
}
