// The command line before the window: --help and --version answer and end the program, with or without
// a display; Qt's options pass; anything else that looks like an option is refused with a usage line.
#include "gui/window/CommandLine.h"
#include "gui/window/CommandLine.h"
#include "platform/FileOps.h"
#include "platform/Registry.h"
#include "platform/WineRegistry.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

std::string readAll(std::FILE *f)
{
    std::rewind(f);
    std::string text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    return text;
}

Outcome run(std::vector<std::string> args, const std::string &program = "Tarvix")
{
    args.insert(args.begin(), program);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    const int status = handleCommandLine(int(args.size()), argv.data(), out, err);
    Outcome o{status, readAll(out), readAll(err)};
    std::fclose(out);
    std::fclose(err);
    return o;
}

} // namespace

TEST(CommandLine, AnswersRefusesOrStartsTheWindow)
{
    struct Row {
        std::vector<std::string> args;
        int status;         // -1: the window starts
        std::string outHas; // a piece of standard output ("" : nothing written there)
        std::string errHas; // a piece of standard error ("" : nothing written there)
    };
    const Row rows[] = {
        {{}, -1, "", ""},
        {{"--help"}, 0, "Usage: Tarvix", ""},
        {{"-h"}, 0, "--version", ""},
        {{"--version"}, 0, "Tarvix 1.00\n", ""},
        {{"-platform", "offscreen", "--version"}, 0, "Tarvix 1.00", ""},
        {{"-platform", "--version"}, -1, "", ""}, // "--version" is the platform's name here
        {{"--style=fusion", "-reverse", "-qwindowtitle", "x y"}, -1, "", ""},
        {{"-qmljsdebugger=port:1234"}, -1, "", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'\nUsage: Tarvix"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"--", "--help"}, -1, "", ""},
        {{"project.mpppi"}, -1, "", ""}, // not an option: left to the window
        {{"-"}, -1, "", ""},
    };
    for (const Row &row : rows) {
        std::string label;
        for (const std::string &a : row.args)
            label += a + ' ';
        SCOPED_TRACE(label);
        const Outcome o = run(row.args);
        EXPECT_EQ(o.status, row.status);
        if (row.outHas.empty())
            EXPECT_EQ(o.out, "");
        else
            EXPECT_NE(o.out.find(row.outHas), std::string::npos) << o.out;
        if (row.errHas.empty())
            EXPECT_EQ(o.err, "");
        else
            EXPECT_NE(o.err.find(row.errHas), std::string::npos) << o.err;
    }
}

// The built program itself, started with no display of any kind: it answers and exits instead of
// aborting in Qt's platform plugin.
TEST(CommandLine, TheProgramAnswersWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    struct Row {
        QStringList args;
        int status;
        QByteArray outHas, errHas;
    };
    const Row rows[] = {
        {{QStringLiteral("--help")}, 0, "Usage: Tarvix", ""},
        {{QStringLiteral("--version")}, 0, "Tarvix 1.00\n", ""},
        {{QStringLiteral("--no-such")}, 2, "", "Usage: Tarvix"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVIX_PROGRAM), row.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), row.status);
        QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
#ifdef Q_OS_WIN
        // A Windows program's line ends.
        out.replace("\r\n", "\n");
        err.replace("\r\n", "\n");
#endif
        if (row.outHas.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else
            EXPECT_TRUE(out.contains(row.outHas)) << out.toStdString();
        if (row.errHas.isEmpty())
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        else
            EXPECT_TRUE(err.contains(row.errHas)) << err.toStdString();
    }
}

// The usage names the program as it was started: the launcher of an installation, the program beside
// its distribution.
TEST(CommandLine, TheUsageNamesTheProgramAsStarted)
{
    const struct {
        const char *argv0, *name;
    } rows[] = {
        {"/usr/bin/tarvix", "tarvix"},
        {"tarvix", "tarvix"},
        {"./dist/Tarvix", "Tarvix"},
        {"", "Tarvix"},
#ifdef Q_OS_WIN
        // On Windows either slash, and the program's name without its ending.
        {"C:\\Program Files\\Tarvix\\Tarvix.exe", "Tarvix"},
        {"\\\\server\\tools\\Tarvix-1.00/Tarvix.EXE", "Tarvix"},
        {"tarvix.exe", "tarvix"},
#endif
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.argv0);
        const std::string usage = std::string("Usage: ") + row.name + " [--help] [--version]\n";
        const Outcome help = run({"--help"}, row.argv0);
        EXPECT_EQ(help.out.substr(0, usage.size()), usage);
        const Outcome refused = run({"--bogus"}, row.argv0);
        EXPECT_EQ(refused.err, std::string(row.name) + ": unknown option '--bogus'\n" + usage);
    }
}

// The places the help names are those the program searches for Wine prefixes, in its order: a prefix
// put in each of them is found, in the order of the help; one elsewhere below the home folder is not.
TEST(CommandLine, TheHelpNamesThePlacesSearchedForWinePrefixes)
{
    const std::string help = run({"--help"}).out;
#ifdef Q_OS_WIN
    // Windows has no Wine prefixes: the help names the key of each compiler the program reads in the
    // system's registry, and a value written there is the one the program's registry reads.
    const std::string intro = "The compiler is looked up in the registry, as 32-bit programs see it, under:\n";
    const size_t start = help.find(intro);
    ASSERT_NE(start, std::string::npos) << help;
    QStringList keys;
    for (const QString &line : QString::fromStdString(help.substr(start + intro.size())).split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            break;
        ASSERT_TRUE(line.startsWith(QStringLiteral("  HKEY_LOCAL_MACHINE\\"))) << line.toStdString();
        keys << line.mid(21);
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC"),
                                 QStringLiteral("SOFTWARE\\mikroElektronika\\mikroBasic PRO for PIC"),
                                 QStringLiteral("SOFTWARE\\mikroElektronika\\mikroC PRO for PIC")}));
    for (const QString &key : std::as_const(keys)) {
        SCOPED_TRACE(key.toStdString());
        const QString planted = QStringLiteral("C:\\planted\\") + key.section(QLatin1Char('\\'), -1);
        {
            QSettings value(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QSettings::Registry32Format);
            ASSERT_FALSE(value.contains(QStringLiteral("."))) << "the prefix holds a compiler already";
            value.setValue(QStringLiteral("."), planted);
        }
        const auto read = makeSystemRegistry()->readKey(key);
        {
            QSettings parent(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\mikroElektronika"),
                             QSettings::Registry32Format);
            parent.remove(key.section(QLatin1Char('\\'), -1));
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->defaultValue.value_or(QString()), planted);
    }
#else
    const std::string intro = "in those of the Wine prefixes in these places, searched in turn:\n";
    const size_t start = help.find(intro);
    ASSERT_NE(start, std::string::npos) << help;
    QStringList places;
    for (const QString &line : QString::fromStdString(help.substr(start + intro.size())).split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            break;
        ASSERT_TRUE(line.startsWith(QStringLiteral("  ~/"))) << line.toStdString();
        places << line.mid(4);
    }
    ASSERT_GE(places.size(), 6);
    QTemporaryDir dir;
    const QString home = FileOps::canonicalPath(dir.path());
    // Made from the last place to the first, so that the order found is the program's own.
    QStringList expected;
    for (qsizetype i = places.size() - 1; i >= 0; --i) {
        QString relative = places.at(i);
        relative.replace(QLatin1Char('*'), QStringLiteral("-planted"));
        WinePrefix(home + QLatin1Char('/') + relative).write();
        expected.prepend(home + QLatin1Char('/') + relative);
    }
    WinePrefix(home + QStringLiteral("/prefixes/elsewhere")).write();
    EXPECT_EQ(WinePrefixes::find(home, QString()), expected);
    // The manual page names the same places, one a line, in the same order.
    QFile page(QStringLiteral(TARVIX_SOURCE_DIR "/docs/tarvix.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QStringList named;
    for (const QString &line : QString::fromUtf8(page.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("~/")))
            named << line.mid(2);
    EXPECT_EQ(named, places);
#endif
}
