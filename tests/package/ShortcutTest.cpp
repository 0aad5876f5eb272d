// The desktop shortcut on Linux: a desktop entry whose Exec, Path and Icon survive any path, written
// whole and executable.
#include "package/ReplLibsCommand.h"
#include "PackageFixture.h"
#include "platform/Shortcut.h"
#include "engine/Layout.h"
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
    // A single pass from left to right, in which each backslash consumes the character after it. A
    // written \\n therefore reads back as a backslash and the letter n, not as a newline, which
    // two separate replacements could get wrong.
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
            // A backslash that is the last character has nothing to escape and lands here, kept as
            // it stands.
            out += value[i];
        }
    }
    return out;
}

// The Exec line split into arguments as the Desktop Entry rules say: string escapes first, then
// quoting (inside quotes a backslash escapes '"', '`', '$' and '\\'), and "%%" is a literal '%'.
QStringList execArguments(const QString &execValue)
{
    // The order matters: the four backslashes written for one in a path become two here, and the
    // quoting rules below reduce those two to one. Undoing the quoting first would split the wrong
    // text.
    const QString s = unescapeString(execValue);
    QStringList args;
    QString cur;
    // "any" records that an argument has begun, even if nothing is in it yet: "" gives one empty
    // argument, while a run of spaces gives none.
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
            // An opening quote does not end the current argument, so a"b c" is read as the single
            // argument ab c.
            inQuotes = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                args << cur;
            cur.clear();
            any = false;
        } else if (c == QLatin1Char('%') && i + 1 < s.size() && s[i + 1] == QLatin1Char('%')) {
            // A percent sign without a second one falls through to the next branch and is kept.
            // Reading back thus gives the same text for % and %%; the exact row for /100% in the
            // first test is what pins the doubling.
            cur += s[++i];
            any = true;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last argument has no space after it to close it, so it is added here.
    if (any)
        args << cur;
    return args;
}

// Returns the value of the first line that starts with the key and an equals sign, still escaped:
// callers pass it to unescapeString or execArguments. The equals sign keeps a longer key with the
// same beginning from matching.
QString keyOf(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    // A marker rather than an empty string, so that an absent key and a key with an empty value
    // fail differently.
    return QStringLiteral("<missing>");
}

// Each path strains another rule: blanks and brackets, the characters escaped inside quotes,
// percent signs including one that looks like a field code, shell characters, letters outside
// ASCII, and a tab. The last one ends in a backslash, which would escape the closing quote if it
// were written singly.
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
    // The written forms, with both layers applied. For /a"b the quoting puts one backslash before
    // the quote and the string escaping doubles it, giving two. For /a\b the backslash is doubled
    // twice, giving four. A newline needs the string layer only, so it gets a single backslash.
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
        // Comparing with a list of one also proves that no blank or quote in the path splits it
        // into several arguments.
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
    // The whole text is compared, so the order of the keys and the final newline are pinned too.
    // Only Exec is quoted; the blanks in Path and Icon stand bare.
    EXPECT_EQ(Shortcut::desktopEntry(spec).toStdString(), "[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Tarvix\n"
                                                          "Comment=Tarvix\n"
                                                          "Exec=\"/x y/Packages/Morvane/Tarvix\"\n"
                                                          "Path=/x y/Packages/Morvane\n"
                                                          "Icon=/x y/Packages/Morvane/Tarvix.png\n"
                                                          "Terminal=false\n");
    // The file name is the name of the spec plus .desktop, inside its folder.
    EXPECT_EQ(Shortcut::shortcutPath(spec), QStringLiteral("/home/u/Desktop/Tarvix.desktop"));
    // Path and Icon read back exactly, whatever they hold.
    for (const QString &path : kNastyPaths) {
        spec.startIn = path;
        spec.icon = path + QStringLiteral(".png");
        const QString entry = Shortcut::desktopEntry(spec);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))), path);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Icon"))), path + QStringLiteral(".png"));
        // The header and seven keys, each ended by one newline. A raw newline let through from a
        // value would raise the count.
        EXPECT_EQ(entry.count(QLatin1Char('\n')), 8) << "a path broke a line: " << path.toStdString();
    }
}

TEST(Shortcut, CreateWritesAnExecutableEntryWhole)
{
    QTemporaryDir dir;
    ShortcutSpec spec;
    // The icon is left unset here; the file is compared with what desktopEntry gives for the same
    // spec, so this test needs no text of its own.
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
    // The mask drops the file type bits that stat reports along with the permissions. The
    // comparison is exact: a missing execute bit fails, and so does write access for the group.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The entry must be the only file left in the folder, so a helper file used while writing may
    // not stay on the desktop.
    EXPECT_EQ(TestTree::listFiles(dir.path()), QStringList{QStringLiteral("Tarvix.desktop")});

    // A desktop folder that does not exist is not made up.
    spec.folder = dir.filePath(QStringLiteral("no such folder"));
    EXPECT_FALSE(Shortcut::create(spec));
    EXPECT_FALSE(QFileInfo::exists(spec.folder));
}

// The window's shortcut: to the installed program in the package tree, started in the package root,
// with the window's picture written beside the program; accepted by desktop-file-validate.
TEST(Shortcut, WindowShortcutToTheInstalledProgram)
{
    // An ordinary installation name, then one that brings quotes, a dollar sign, backquotes, a
    // percent sign, a backslash and letters outside ASCII into Exec, Path and Icon at once.
    for (const char *instName : {"mikroPascal PRO for PIC", "quote\"d $dollar `tick` 100% back\\slash; zażółć"}) {
        SCOPED_TRACE(instName);
        PackageForm f;
        f->engine().InstDir = f.path(QString::fromUtf8(instName));
        // The set-up is not run in this test, so the package root is made by hand. InstDir has to
        // be set before, because the root is derived from it.
        QDir().mkpath(Layout::packageRoot(f->engine().InstDir));
        ASSERT_TRUE(f->engine().createShortcut());
        const QString file = Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"));
        const QString entry = QString::fromUtf8(TestTree::readFile(file));
        EXPECT_EQ(keyOf(entry, QStringLiteral("Name")), QStringLiteral("Tarvix"));
        // The comment says what the program does instead of repeating its name.
        EXPECT_EQ(keyOf(entry, QStringLiteral("Comment")), Layout::kShortcutComment);
        EXPECT_EQ(execArguments(keyOf(entry, QStringLiteral("Exec"))),
                  QStringList{Layout::installedProgram(f->engine().InstDir)});
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))), Layout::packageRoot(f->engine().InstDir));
        const QString icon = unescapeString(keyOf(entry, QStringLiteral("Icon")));
        EXPECT_EQ(icon, Layout::installedIcon(f->engine().InstDir));
        // QImage is null both for a missing file and for one it cannot decode, so this checks that
        // a real picture was written, not just that the path is right.
        EXPECT_FALSE(QImage(icon).isNull()) << "no picture at " << icon.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);

        // The validator is optional: without it the loop goes on to the next name, and the checks
        // above have already run.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            continue;
        QProcess p;
        // The file goes in as an argument of its own, without a shell, so the special characters
        // in its path need no quoting.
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
    // The parser alone, on lines given in memory. An empty folder as the result means that the
    // lines name none. Note the trailing slash: "$HOME/" must give /home/u, without it.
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

    // From here on real folders are used, since the choice between the candidates depends on which
    // of them exist. The user-dirs.dirs file written below stays the same for all the cases.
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
        // Every candidate is removed before each case, so that a folder made for the previous one
        // cannot win. The config folder is not among them and survives.
        for (const QString &folder : {named, variable, plain})
            QDir(folder).removeRecursively();
        for (const QString &folder : c.existing)
            QDir().mkpath(folder);
        // In the third case the named folder is missing and both others exist, so the variable's
        // wins over ~/Desktop. In the last, nothing exists and the named folder comes back
        // although the variable is set.
        EXPECT_EQ(Shortcut::desktopFolder(h, config, c.variable).toStdString(), c.expected.toStdString());
    }
    // The last case has left no candidate behind, so ~/Desktop is returned here without existing.
    EXPECT_EQ(Shortcut::desktopFolder(h, QString(), QString()), plain);
    // No home folder and nothing else: no desktop folder.
    EXPECT_EQ(Shortcut::desktopFolder(QString(), QString(), QString()), QString());
}

namespace {

// A window whose environment the test sets: the package form's state on another environment.
void reopen(PackageForm &f, const Environment &env)
{
    // The new window replaces and destroys the old one, so pointers into the old form must not be
    // kept across this call. The lines below reach the new window through f, which is why they
    // come after: its log starts empty, and its engine gets the fixture's folders again.
    f.form = std::make_unique<TMainForm>(env);
    f->clearLog();
    f->engine().SciezkaExe = f.prog;
    f->engine().CfgDir = f.prog;
    f->engine().InstDir = f.inst;
}

} // namespace

// Where the shortcut still cannot be made, the log names the file and the system's reason after the
// quoted line; the set-up is done all the same.
TEST(Shortcut, AShortcutThatCannotBeMadeIsExplainedInTheLog)
{
    // Both rows fail for different reasons: a folder that is named but absent, and no folder at
    // all. The second reason holds no placeholder, so the replacement below leaves it unchanged.
    const struct {
        const char *name;
        const char *desktop; // below the test root; nullptr: no desktop folder at all
        const char *reason;  // the line after the quoted one, the folder written as <desktop>
    } cases[] = {
        {"the desktop folder does not exist", "no desktop",
         "  Cannot write <desktop>/Tarvix.desktop: No such file or directory"},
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
        // The answers are queued before CheckDirs runs, because its questions are answered while
        // it is running.
        f.dialogs().answerNext(MsgResult::Yes);
        f.dialogs().answerNext(MsgResult::Yes);
        EXPECT_TRUE(f->replLibsCommand->CheckDirs(f->ReplLibs));
        const QStringList lines = f->logLines();
        ASSERT_GE(lines.size(), 2);
        // Only the last two lines are compared, as the set-up logs its own steps before them. The
        // size check above keeps the start index from going negative.
        EXPECT_EQ(stdLines(lines.mid(lines.size() - 2)),
                  stdLines({QStringLiteral("The desktop shortcut could not be created."),
                            QString::fromUtf8(c.reason).replace(QStringLiteral("<desktop>"), env.desktopFolder)}));
        EXPECT_TRUE(f->engine().PackageInstalled);
        EXPECT_TRUE(f->statusText().endsWith(
            QStringLiteral("\rThe desktop shortcut could not be created (the log says why).")));
        // The failed attempt must not have created the missing folder. The row without a folder
        // has nothing to look for.
        if (c.desktop)
            EXPECT_FALSE(QFileInfo::exists(env.desktopFolder));
    }
}

// A shortcut made by an installed program starts that installation's launcher (or, where the
// installation names none, the installed program itself); the package folder keeps its copy.
TEST(Shortcut, AnInstalledProgramsShortcutStartsItsLauncher)
{
    // The empty string stands for an installation that names no launcher.
    for (const char *launcher : {"/opt/tarvix/bin/tarvix", ""}) {
        SCOPED_TRACE(launcher);
        PackageForm f;
        Environment env = f.fe.env();
        env.installed = true;
        env.launcher = QString::fromUtf8(launcher);
        reopen(f, env);
        QDir().mkpath(Layout::packageRoot(f->engine().InstDir));
        QString problem;
        ASSERT_TRUE(f->engine().createShortcut(&problem)) << problem.toStdString();
        const QString entry =
            QString::fromUtf8(TestTree::readFile(Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"))));
        // The fallback is the program in the folder it runs from, f.prog, and not the copy in the
        // package tree that the window's shortcut above starts.
        const QString expected = env.launcher.isEmpty() ? Layout::join(f.prog, Layout::kProgramFile) : env.launcher;
        EXPECT_EQ(execArguments(keyOf(entry, QStringLiteral("Exec"))), QStringList{expected});
        // No working folder inside a compiler tree the user may remove.
        EXPECT_FALSE(entry.contains(QStringLiteral("\nPath="))) << entry.toStdString();
    }
}
