// The desktop shortcut on Linux: a desktop entry whose Exec, Path and Icon survive any path, written
// whole and executable.
#include "package/ReplLibsCommand.h"
#include "PackageFixture.h"
#include "platform/Shortcut.h"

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
            if (n == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
            else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
            else if (n == QLatin1Char('s')) out += QLatin1Char(' ');
            else out += n;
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
    QStringLiteral("/home/jan/.wine/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC/Packages/Morvane/Tarvix"),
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
    EXPECT_EQ(Shortcut::desktopEntry(spec).toStdString(), "[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Tarvix\n"
                                                          "Comment=Tarvix\n"
                                                          "Exec=\"/x y/Packages/Morvane/Tarvix\"\n"
                                                          "Path=/x y/Packages/Morvane\n"
                                                          "Icon=/x y/Packages/Morvane/Tarvix.png\n"
                                                          "Terminal=false\n");
    EXPECT_EQ(Shortcut::shortcutPath(spec), QStringLiteral("/home/u/Desktop/Tarvix.desktop"));
    // Path and Icon read back exactly, whatever they hold.
    for (const QString &path : kNastyPaths) {
        spec.startIn = path;
        spec.icon = path + QStringLiteral(".png");
        const QString entry = Shortcut::desktopEntry(spec);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))), path);
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Icon"))), path + QStringLiteral(".png"));
        EXPECT_EQ(entry.count(QLatin1Char('\n')), 8) << "a path broke a line: " << path.toStdString();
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

    // A desktop folder that does not exist is not made up.
    spec.folder = dir.filePath(QStringLiteral("no such folder"));
    EXPECT_FALSE(Shortcut::create(spec));
    EXPECT_FALSE(QFileInfo::exists(spec.folder));
}

// The window's shortcut: to the installed program in the package tree, started in the package root,
// with the window's picture written beside the program; accepted by desktop-file-validate.
TEST(Shortcut, WindowShortcutToTheInstalledProgram)
{
    for (const char *instName : {"mikroPascal PRO for PIC", "quote\"d $dollar `tick` 100% back\\slash; zażółć"}) {
        SCOPED_TRACE(instName);
        PackageForm f;
        f->InstDir = f.path(QString::fromUtf8(instName));
        QDir().mkpath(Layout::packageRoot(f->InstDir));
        ASSERT_TRUE(f->replLibsCommand->createShortcut());
        const QString file = Layout::join(f.fe.desktopFolder, QStringLiteral("Tarvix.desktop"));
        const QString entry = QString::fromUtf8(TestTree::readFile(file));
        EXPECT_EQ(keyOf(entry, QStringLiteral("Name")), QStringLiteral("Tarvix"));
        // The comment says what the program does instead of repeating its name.
        EXPECT_EQ(keyOf(entry, QStringLiteral("Comment")), Layout::kShortcutComment);
        EXPECT_EQ(execArguments(keyOf(entry, QStringLiteral("Exec"))),
                  QStringList{Layout::installedProgram(f->InstDir)});
        EXPECT_EQ(unescapeString(keyOf(entry, QStringLiteral("Path"))), Layout::packageRoot(f->InstDir));
        const QString icon = unescapeString(keyOf(entry, QStringLiteral("Icon")));
        EXPECT_EQ(icon, Layout::installedIcon(f->InstDir));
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
