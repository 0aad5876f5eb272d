// tarvix-cli as a user runs it: the built program in a program folder of its own with the distribution
// as the build lays it out, a Wine prefix with a real system.reg and a compiler tree, no display and
// no QT_QPA_PLATFORM in its environment, standard input a pipe (no terminal). On Windows the program
// (tarvix-cli.exe with the libraries it needs beside it) finds the compiler in the system's registry,
// where the world writes the compiler's key, and the world's own folders stand in for the user's
// desktop and local application data (the user's shell folders, set back when the world ends).
#include "engine/model/Layout.h"
#include "engine/state/TreeLock.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <iostream>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace {

const QString kPascalWin = QStringLiteral("C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC");

#ifdef Q_OS_WIN
// A value of the registry for as long as a world lives: set as the world needs it, then put back as it
// was, or deleted with the keys made for it.
class RegistryValue {
public:
    // key below root, in the view view (KEY_WOW64_32KEY: what 32-bit programs see).
    RegistryValue(HKEY root, const QString &key, const QString &name, REGSAM view = 0)
        : root_(root), key_(key), name_(name), view_(view)
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root_, wide(key_).c_str(), 0, KEY_QUERY_VALUE | view_, &h) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        if (RegQueryValueExW(h, wide(name_).c_str(), nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            before_.resize(qsizetype(size));
            had_ = RegQueryValueExW(h, wide(name_).c_str(), nullptr, &type_, reinterpret_cast<BYTE *>(before_.data()),
                                    &size) == ERROR_SUCCESS;
        }
        RegCloseKey(h);
    }
    ~RegistryValue()
    {
        if (had_) {
            write(type_, before_);
        } else if (HKEY h = nullptr;
                   RegOpenKeyExW(root_, wide(key_).c_str(), 0, KEY_SET_VALUE | view_, &h) == ERROR_SUCCESS) {
            RegDeleteValueW(h, wide(name_).c_str());
            RegCloseKey(h);
        }
        // The keys made for the value, the deepest first.
        for (auto it = made_.crbegin(); it != made_.crend(); ++it)
            RegDeleteKeyExW(root_, wide(*it).c_str(), view_, 0);
    }
    RegistryValue(const RegistryValue &) = delete;
    RegistryValue &operator=(const RegistryValue &) = delete;

    void set(const QString &text, DWORD type = REG_SZ)
    {
        const std::wstring w = wide(text);
        EXPECT_TRUE(write(
            type, QByteArray(reinterpret_cast<const char *>(w.c_str()), qsizetype((w.size() + 1) * sizeof(wchar_t)))))
            << key_.toStdString() << " " << name_.toStdString();
    }
    // The value gone, for a world without it (the keys stay).
    void remove()
    {
        HKEY h = nullptr;
        if (RegOpenKeyExW(root_, wide(key_).c_str(), 0, KEY_SET_VALUE | view_, &h) != ERROR_SUCCESS)
            return;
        RegDeleteValueW(h, wide(name_).c_str());
        RegCloseKey(h);
    }

private:
    static std::wstring wide(const QString &s) { return s.toStdWString(); }
    bool write(DWORD type, const QByteArray &bytes)
    {
        // Each missing key on the way is made, and noted.
        QString path;
        for (const QString &part : key_.split(QLatin1Char('\\'))) {
            path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + part;
            HKEY h = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExW(root_, wide(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr, &h,
                                &disposition) != ERROR_SUCCESS)
                return false;
            if (disposition == REG_CREATED_NEW_KEY)
                made_ << path;
            if (path == key_) {
                const bool ok =
                    RegSetValueExW(h, wide(name_).c_str(), 0, type, reinterpret_cast<const BYTE *>(bytes.constData()),
                                   DWORD(bytes.size())) == ERROR_SUCCESS;
                RegCloseKey(h);
                return ok;
            }
            RegCloseKey(h);
        }
        return false;
    }
    HKEY root_;
    QString key_, name_;
    REGSAM view_;
    bool had_ = false;
    DWORD type_ = REG_SZ;
    QByteArray before_;
    QStringList made_;
};

const QString kCompilerKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
#endif

struct Result {
    int code = -1;
    QString out, err;
};

// A user's world: the program folder, a home, a Wine prefix with mikroPascal in its registry (on
// Windows a folder standing in for drive C:, and the compiler's key in the system's registry).
struct CliWorld {
    QTemporaryDir root;
    QString prog = root.filePath(QStringLiteral("program"));
    QString home = root.filePath(QStringLiteral("home"));
    QString state = root.filePath(QStringLiteral("state"));
    QString wine = root.filePath(QStringLiteral("wine"));
    QString inst;
    // The compiler folder in its Windows form, as the registry holds it and status names it beside the
    // folder.
    QString windowsForm = kPascalWin;
    // Where a command says it found the compiler.
#ifdef Q_OS_WIN
    QString foundFrom = QStringLiteral("the registry");
#else
    QString foundFrom = QStringLiteral("WINEPREFIX=") + wine;
#endif
    // The folder the program runs in, and variables of its environment set otherwise (an empty value:
    // not set at all).
    QString cwd = root.path();
    QMap<QString, QString> vars;
    // On Windows whether the registry holds the compiler's key (false: a system without the compiler).
    bool compilerInRegistry = true;
#ifdef Q_OS_WIN
    // (Set again before each run, from a world that may be const.)
    mutable RegistryValue compilerKey{HKEY_LOCAL_MACHINE, kCompilerKey, QString(), KEY_WOW64_32KEY};
    mutable RegistryValue compilerVersion{HKEY_LOCAL_MACHINE, kCompilerKey, QStringLiteral("Version"), KEY_WOW64_32KEY};
    mutable RegistryValue desktopFolder{HKEY_CURRENT_USER, kShellFolders, QStringLiteral("Desktop")};
    mutable RegistryValue localAppData{HKEY_CURRENT_USER, kShellFolders, QStringLiteral("Local AppData")};
#endif

    CliWorld()
    {
        Fixtures::copyBuiltDistribution(prog);
        // The settings as shipped (a run from the build may have left others in build/dist).
        QFile::remove(Layout::join(prog, QStringLiteral("Tarvix.ini")));
        EXPECT_TRUE(FileOps::copyFile(Layout::join(Fixtures::distSource(), QStringLiteral("Tarvix.ini")),
                                      Layout::join(prog, QStringLiteral("Tarvix.ini"))));
        const QString cli = program();
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARVIX_CLI), cli));
        QFile::setPermissions(cli, QFile::permissions(cli) | QFile::ExeOwner);
#ifdef Q_OS_WIN
        // The libraries the program needs lie beside it, as in the unpacked folder.
        const QDir built = QFileInfo(QStringLiteral(TARVIX_CLI)).absoluteDir();
        for (const QString &dll : built.entryList({QStringLiteral("*.dll")}, QDir::Files))
            EXPECT_TRUE(QFile::copy(built.filePath(dll), Layout::join(prog, dll))) << dll.toStdString();
        inst = FileOps::canonicalPath(root.path()) + QStringLiteral("/wine/drive_c") +
               QDir::fromNativeSeparators(kPascalWin.mid(2));
        windowsForm = QDir::toNativeSeparators(inst);
        useFolders();
#else
        WinePrefix prefix(wine);
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        prefix.write();
        inst = prefix.unixPath(kPascalWin);
#endif
        Fixtures::makeCompilerTree(inst, 0);
        TestTree::mkdirs(Layout::join(home, QStringLiteral("Desktop")));
    }

    QString program() const
    {
#ifdef Q_OS_WIN
        return Layout::join(prog, QStringLiteral("tarvix-cli.exe"));
#else
        return Layout::join(prog, QStringLiteral("tarvix-cli"));
#endif
    }
    // The lasting log the program writes in the state folder.
    QString lastingLog() const { return lastingLogIn(state); }
    static QString lastingLogIn(const QString &stateFolder)
    {
#ifdef Q_OS_WIN
        return Layout::join(stateFolder, QStringLiteral("Tarvix/tarvix.log")); // %LOCALAPPDATA%\Tarvix
#else
        return Layout::join(stateFolder, QStringLiteral("tarvix/tarvix.log")); // $XDG_STATE_HOME/tarvix
#endif
    }

    // On Windows the compiler's key of this world, its desktop and its local application data (its
    // state folder as it is now), as the registry and the shell name them to a program started next.
    void useFolders() const
    {
#ifdef Q_OS_WIN
        if (compilerInRegistry) {
            compilerKey.set(windowsForm + QLatin1Char('\\'));
            compilerVersion.set(QStringLiteral("710"));
        } else {
            compilerKey.remove();
            compilerVersion.remove();
        }
        desktopFolder.set(QDir::toNativeSeparators(Layout::join(home, QStringLiteral("Desktop"))), REG_EXPAND_SZ);
        localAppData.set(QDir::toNativeSeparators(state), REG_EXPAND_SZ);
#endif
    }

    QProcessEnvironment environment() const
    {
#ifdef Q_OS_WIN
        // The system's own; the user's folders come from the shell folders (useFolders()).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
#else
        // Nothing of a display: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("WINEPREFIX"), wine);
        env.insert(QStringLiteral("XDG_STATE_HOME"), state);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Layout::join(home, QStringLiteral(".config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        if (!asan.isEmpty())
            env.insert(QStringLiteral("ASAN_OPTIONS"), QString::fromLocal8Bit(asan));
#endif
        for (auto it = vars.cbegin(); it != vars.cend(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        return env;
    }

    // Runs the program; with killAfterLines, kills it once that many lines came on standard output.
    Result run(const QStringList &args, int killAfterLines = 0) const
    {
        useFolders();
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(cwd);
        p.start(program(), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.closeWriteChannel();
        Result r;
        QByteArray out;
        if (killAfterLines > 0) {
            while (p.state() == QProcess::Running && out.count('\n') < killAfterLines)
                if (p.waitForReadyRead(10000))
                    out += p.readAllStandardOutput();
            p.kill();
        }
        EXPECT_TRUE(p.waitForFinished(120000));
        out += p.readAllStandardOutput();
        r.out = QString::fromUtf8(out);
        r.err = QString::fromUtf8(p.readAllStandardError());
#ifdef Q_OS_WIN
        // A console program's line ends.
        r.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        r.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // The whole user's world but the program folder and the lasting log: the prefix and the home.
    QMap<QString, QString> tree() const
    {
        QMap<QString, QString> all;
        for (const QString &part : {wine, home}) {
            const auto s = TestTree::snapshot(part);
            for (auto it = s.cbegin(); it != s.cend(); ++it)
                all.insert(QFileInfo(part).fileName() + QLatin1Char('/') + it.key(), it.value());
        }
        return all;
    }
    QString lib(Family f, const QString &name) const { return Layout::join(Layout::familyLibDir(inst, f), name); }
};

// A copy of a folder with the bytes and the time of every file (cp -a; on Windows through the
// program's own copy, which keeps the time).
bool copyFolder(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = Layout::join(to, QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()
                ? !QDir().mkpath(target)
                : !QDir().mkpath(QFileInfo(target).absolutePath()) || !FileOps::copyFile(path, target))
            return false;
    }
    return true;
#else
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
#endif
}

void removeFolders(const QStringList &folders)
{
#ifdef Q_OS_WIN
    for (const QString &folder : folders)
        QDir(folder).removeRecursively();
#else
    QProcess::execute(QStringLiteral("rm"), QStringList{QStringLiteral("-rf")} + folders);
#endif
}

std::string text(const Result &r)
{
    return (QStringLiteral("exit ") + QString::number(r.code) + QStringLiteral("\n--- out\n") + r.out +
            QStringLiteral("--- err\n") + r.err)
        .toStdString();
}

} // namespace

// Each command on one tree, in the order a user takes them: exit status, what stdout and stderr say,
// what changed on disk. A dry run and a command stopped for want of an answer change no byte and no
// time of the prefix or the home.
TEST(Cli, CommandTable)
{
    CliWorld w;
    const auto untouched = w.tree();
    const QString mathLib = w.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"));
    const QByteArray stockMath = TestTree::readFile(mathLib);
    const QByteArray noExc =
        TestTree::readFile(Layout::join(w.prog, QStringLiteral("Libs/mP/P18/__Lib_Math_no_exc.mcl")));
    enum Change { Nothing, Something };
    const struct Row {
        QStringList args;
        int code;
        QString out; // a line standard output holds
        QString err; // a text standard error holds
        Change change;
        std::function<void()> check;
    } table[] = {
        {{"status"}, 0, "Package:   not installed", "", Nothing, {}},
        {{"setup"}, 4, "", "run the command on a terminal, or with --yes", Nothing, {}},
        // A line of the window that tells to click, and the command to type after it.
        {{"setup", "--dry-run"},
         0,
         "To install replacement libs click on 'Replacement Libs'\nOn the command line: tarvix-cli setup\n",
         "",
         Nothing,
         {}},
        {{"setup", "--dry-run"},
         0,
         "would save the mE libs of P18 into " + TestTree::shown(Layout::familyBackupDir(w.inst, Family::P18)),
         "",
         Nothing,
         {}},
        {{"setup", "--yes"},
         0,
         "All files copied successfully.",
         "--yes: Yes",
         Something,
         [&] { EXPECT_TRUE(QFileInfo::exists(Layout::recordFile(w.inst))); }},
        {{"setup"}, 0, "Nothing to set up: replacement libs 1.11 are installed.", "", Nothing, {}},
        {{"activate", "P18", "delays", "math", "--dry-run"},
         0,
         "  P18: replacement lib __Lib_Math.mcl put in force\n",
         "",
         Nothing,
         {}},
        {{"activate", "P18", "delays", "bogus"}, 2, "", "unknown group 'bogus'", Nothing, {}},
        {{"activate", "P16enh", "system-melike"}, 2, "", "system-melike is a variant of P18 alone", Nothing, {}},
        {{"activate", "P19", "delays"}, 2, "", "unknown family 'P19'", Nothing, {}},
        {{"activate", "P18", "delays", "math"},
         0,
         "Chosen files copied successfully.\nChosen replacement libs for P18 have been activated.",
         "",
         Something,
         [&] { EXPECT_EQ(TestTree::readFile(mathLib), noExc); }},
        {{"status"}, 0, "P18:       delays math --no-exceptions", "", Nothing, {}},
        {{"verify"}, 0, "libraries are whole.", "", Nothing, {}},
        {{"restore", "P18", "--dry-run"}, 0, "  P18: stock lib __Lib_Math.mcl brought back\n", "", Nothing, {}},
        {{"restore"},
         0,
         "All files copied successfully.\nmE libs for P18 have been restored.",
         "",
         Something,
         [&] { EXPECT_EQ(TestTree::readFile(mathLib), stockMath); }},
        {{"restore", "all"}, 0, "mE libs are in force in P18 and P16enh: nothing to restore.", "", Nothing, {}},
        {{"remove", "--dry-run"},
         0,
         "would remove the package folder " + TestTree::shown(Layout::packageRoot(w.inst)),
         "",
         Nothing,
         {}},
        {{"remove"}, 4, "", "Remove the replacement libs package from " + TestTree::shown(w.inst), Nothing, {}},
        {{"verify", "--dry-run"}, 2, "", "--dry-run is for the commands that change files", Nothing, {}},
        {{"completion", "bash", "--json"}, 2, "", "--json is for status, list, check, apply, init, setup", Nothing, {}},
        {{"list", "--path", "/"}, 2, "", "list works on no compiler tree", Nothing, {}},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'", Nothing, {}},
        {{"remove", "--yes"},
         0,
         "Replacement libs package has been removed from " + TestTree::shown(w.inst),
         "",
         Something,
         [&] { EXPECT_EQ(TestTree::snapshotDiff(untouched, w.tree()), QStringList()); }},
        {{"remove", "--yes"}, 0, "Replacement libs are not installed in " + TestTree::shown(w.inst), "", Nothing, {}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const auto before = w.tree();
        const Result r = w.run(row.args);
        EXPECT_EQ(r.code, row.code) << text(r);
        if (!row.out.isEmpty())
            EXPECT_TRUE(r.out.contains(row.out)) << text(r);
        if (!row.err.isEmpty())
            EXPECT_TRUE(r.err.contains(row.err)) << text(r);
        if (row.change == Nothing)
            EXPECT_EQ(TestTree::snapshotDiff(before, w.tree()), QStringList()) << text(r);
        if (row.check)
            row.check();
    }
    // Every engine line also went to the lasting log, with the face and the command's id, and the
    // command's first line with the tree.
    const QString log = QString::fromUtf8(TestTree::readFile(w.lastingLog()));
    const auto removed = QRegularExpression(QStringLiteral(" tarvix-cli (#[0-9a-f]{6}) Replacement libs package has "
                                                           "been removed\\.\n"))
                             .match(log);
    ASSERT_TRUE(removed.hasMatch()) << log.right(600).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" tarvix-cli ") + removed.captured(1) + QStringLiteral(" [") + w.inst +
                             QStringLiteral("] tarvix-cli remove --yes\n")))
        << log.right(1200).toStdString();
}

// A dry run changes nothing, the lasting log included: setup, activate, restore and remove with
// --dry-run say their plan and leave no state folder (nor a line in a log that is there).
TEST(Cli, DryRunsWriteNoLastingLog)
{
    CliWorld w;
    const QString kept = w.state;
    int round = 0;
    auto dryRun = [&](const QStringList &args, const QString &says) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        w.state = w.root.filePath(QStringLiteral("dry-state-") + QString::number(++round));
        const Result r = w.run(args);
        EXPECT_EQ(r.code, 0) << text(r);
        EXPECT_TRUE(r.out.contains(says)) << text(r);
        EXPECT_FALSE(QFileInfo::exists(w.state)) << text(r);
        // Into a lasting log that exists nothing is added either.
        w.state = kept;
        const QByteArray log = TestTree::readFile(CliWorld::lastingLogIn(kept));
        const Result again = w.run(args);
        EXPECT_EQ(again.code, 0) << text(again);
        EXPECT_EQ(TestTree::readFile(CliWorld::lastingLogIn(kept)), log);
    };
    dryRun({"setup", "--dry-run"},
           QStringLiteral("would enter the package in ") + TestTree::shown(Layout::packagesIni(w.inst)));
    ASSERT_FALSE(QFileInfo::exists(kept));
    ASSERT_EQ(w.run({"setup", "--yes"}).code, 0);
    ASSERT_EQ(w.run({"activate", "P18", "delays", "math"}).code, 0);
    ASSERT_TRUE(QFileInfo::exists(CliWorld::lastingLogIn(kept)));
    dryRun({"activate", "P16enh", "eeprom", "--dry-run"},
           QStringLiteral("  P16enh: replacement lib __Lib_EEPROM.mcl put in force\n"));
    dryRun({"restore", "--dry-run"}, QStringLiteral("  P18: stock lib __Lib_Math.mcl brought back\n"));
    dryRun({"remove", "--dry-run"},
           QStringLiteral("would remove the package folder ") + TestTree::shown(Layout::packageRoot(w.inst)));
}

// A compiler folder whose name holds a line break (a Wine prefix named so) writes one line of the
// lasting log for each line of the engine, its name escaped: no line that status did not write.
TEST(Cli, AFolderNameCannotWriteALineOfTheLastingLog)
{
    CliWorld w;
    const QString fake = QStringLiteral("2026-01-01T00:00:00.000Z tarvix-cli [/x] Chosen replacement libs for P18 "
                                        "have been activated.");
    const QString tree = w.root.filePath(QStringLiteral("prefix\n") + fake + QStringLiteral("\nx/mikroPascal"));
    Fixtures::makeCompilerTree(tree, 0);
    const Result r = w.run({QStringLiteral("status"), QStringLiteral("--path"), tree});
    EXPECT_EQ(r.code, 0) << text(r);
    const QString log = QString::fromUtf8(TestTree::readFile(w.lastingLog()));
    ASSERT_FALSE(log.isEmpty());
    // The line break written "\n", and the ']' of the folder's field "\x5D".
    const QString escaped = QString(tree)
                                .replace(QLatin1String("\n"), QLatin1String("\\n"))
                                .replace(QLatin1String("]"), QLatin1String("\\x5D"));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The command's first line names the tree; every line carries the command's id.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" tarvix-cli #[0-9a-f]{6} \\[") +
                                   QRegularExpression::escape(escaped) +
                                   QStringLiteral("\\] tarvix-cli status --path "))
                    .match(lines.first())
                    .hasMatch())
        << log.toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01T00:00:00.000Z"))) << log.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ tarvix-cli #[0-9a-f]{6} ")).match(line).hasMatch())
            << log.toStdString();
    }
}

// --help and --version for the program and each command, and the usage line of a refusal.
TEST(Cli, HelpAndVersion)
{
    CliWorld w;
    Result r = w.run({QStringLiteral("--version")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("tarvix-cli 1.00\n"));
    r = w.run({QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: tarvix-cli [OPTIONS] COMMAND [ARGUMENTS]\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Exit status: 0 done, 1 failed, 2 usage, 3 refused")));
    for (const char *command : {"status", "setup", "activate", "restore", "verify", "remove"}) {
        r = w.run({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: tarvix-cli ") + QString::fromLatin1(command))) << command;
        EXPECT_EQ(w.run({QStringLiteral("help"), QString::fromLatin1(command)}).out, r.out) << command;
    }
    r = w.run({});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: tarvix-cli"))) << text(r);
    r = w.run({QStringLiteral("status"), QStringLiteral("--compiler"), QStringLiteral("mikroFortran")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("unknown compiler 'mikroFortran'"))) << text(r);
}

// status --json and verify --json: JSON alone on standard output; verify's exit status says whether all
// is well, and names a damaged saved copy.
TEST(Cli, JsonAndVerify)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(w.run({QStringLiteral("activate"), QStringLiteral("P16enh"), QStringLiteral("eeprom")}).code, 0);
    Result r = w.run({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << text(r);
    const QJsonObject status = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(status.value(QStringLiteral("folder")).toString(), TestTree::shown(w.inst));
    EXPECT_EQ(status.value(QStringLiteral("windowsFolder")).toString(), w.windowsForm);
    EXPECT_EQ(status.value(QStringLiteral("packageVersion")).toString(), QStringLiteral("1.11"));
    const QJsonObject families = status.value(QStringLiteral("families")).toObject();
    EXPECT_TRUE(families.value(QStringLiteral("P18")).toObject().value(QStringLiteral("stock")).toBool());
    EXPECT_EQ(families.value(QStringLiteral("P16enh")).toObject().value(QStringLiteral("inForce")).toArray(),
              QJsonArray{QStringLiteral("eeprom")});
    EXPECT_EQ(status.value(QStringLiteral("record")).toObject().value(QStringLiteral("state")).toString(),
              QStringLiteral("whole"));

    r = w.run({QStringLiteral("verify"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 0) << text(r);
    EXPECT_TRUE(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("ok")).toBool()) << text(r);

    TestTree::writeFile(Layout::join(Layout::familyBackupDir(w.inst, Family::P18), QStringLiteral("__Lib_System.mcl")),
                        "damaged\n");
    r = w.run({QStringLiteral("verify")});
    EXPECT_EQ(r.code, 1) << text(r);
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("  Uses\\P18\\__Lib_System.mcl: the saved copy does not hold the bytes recorded\n")))
        << text(r);
    r = w.run({QStringLiteral("verify"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 1);
    const QJsonArray problems =
        QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("problems")).toArray();
    ASSERT_EQ(problems.size(), 1) << text(r);
    EXPECT_EQ(problems.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("__Lib_System.mcl"));
}

// The guard: while a window holds the compiler tree, every command that changes files is refused with
// exit status 3 and changes nothing; status and verify still tell.
TEST(Cli, RefusedWhileAWindowHoldsTheTree)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    std::unique_ptr<TreeLock::Guard> window;
    ASSERT_EQ(int(TreeLock::Guard::take(w.inst, window)), int(TreeLock::Guard::Outcome::Held));
    const auto before = w.tree();
    for (const QStringList &args :
         {QStringList{"setup", "--yes"}, QStringList{"activate", "P18", "delays", "--yes"},
          QStringList{"restore", "all", "--yes"}, QStringList{"remove", "--yes"}, QStringList{"remove", "--dry-run"}}) {
        const Result r = w.run(args);
        EXPECT_EQ(r.code, 3) << args.join(QLatin1Char(' ')).toStdString() << text(r);
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("Another Tarvix window is working on the libraries of this compiler.")))
            << text(r);
    }
    EXPECT_EQ(TestTree::snapshotDiff(before, w.tree()), QStringList());
    EXPECT_EQ(w.run({QStringLiteral("status")}).code, 0);
    window.reset();
    EXPECT_EQ(w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays")}).code, 0);
}

// A removal killed after each line it writes, then run again: the stock libs never lose their last
// whole copy, and the second removal finishes with the tree as before the set-up.
TEST(Cli, KilledRemovalRunAgainLosesNothing)
{
    CliWorld w;
    const auto untouched = w.tree();
    QMap<QString, QByteArray> stock; // family folder path -> the compiler's bytes
    for (Family f : families())
        for (const QString &name : TestTree::listFiles(Layout::familyLibDir(w.inst, f)))
            if (!name.endsWith(QStringLiteral("__Lib_Delays.mcl")))
                stock.insert(Layout::join(Layout::familyLibDir(w.inst, f), name),
                             TestTree::readFile(Layout::join(Layout::familyLibDir(w.inst, f), name)));
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(
        w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays"), QStringLiteral("fpmath")})
            .code,
        0);
    ASSERT_EQ(
        w.run({QStringLiteral("activate"), QStringLiteral("P16enh"), QStringLiteral("system"), QStringLiteral("math")})
            .code,
        0);
    // The installed state, kept to start each round from.
    const QString saved = w.root.filePath(QStringLiteral("installed"));
    ASSERT_TRUE(copyFolder(w.wine, saved + QStringLiteral("-wine")));
    ASSERT_TRUE(copyFolder(w.home, saved + QStringLiteral("-home")));
    const Result full = w.run({QStringLiteral("remove"), QStringLiteral("--yes")});
    ASSERT_EQ(full.code, 0) << text(full);
    const int lines = int(full.out.count(QLatin1Char('\n')));
    ASSERT_GT(lines, 20);
    for (int kill = 1; kill < lines; ++kill) {
        SCOPED_TRACE(kill);
        removeFolders({w.wine, w.home});
        ASSERT_TRUE(copyFolder(saved + QStringLiteral("-wine"), w.wine));
        ASSERT_TRUE(copyFolder(saved + QStringLiteral("-home"), w.home));
        w.run({QStringLiteral("remove"), QStringLiteral("--yes")}, kill);
        // Each stock lib has a whole copy: in force, or saved in the package.
        for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
            const QString name = QFileInfo(it.key()).fileName();
            const bool p18 = it.key().contains(QStringLiteral("/Uses/P18/"));
            const QString backup =
                Layout::join(Layout::familyBackupDir(w.inst, p18 ? Family::P18 : Family::P16enh), name);
            EXPECT_TRUE(TestTree::readFile(it.key()) == it.value() ||
                        (QFileInfo::exists(backup) && TestTree::readFile(backup) == it.value()))
                << it.key().toStdString();
        }
        const Result again = w.run({QStringLiteral("remove"), QStringLiteral("--yes")});
        EXPECT_EQ(again.code, 0) << text(again);
        const QStringList diff = TestTree::snapshotDiff(untouched, w.tree());
        EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString() << text(again);
    }
}

// Without the package's record: verify says it cannot check the saved mE libs (exit 1) instead of
// calling them whole; status does not take the replacement libs in force for changed mE libs; the
// dry run of the restore plans what the restore then does.
TEST(Cli, WithoutARecordNothingIsClaimed)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays"),
                     QStringLiteral("math"), QStringLiteral("--yes")})
                  .code,
              0);
    const QString record = Layout::recordFile(w.inst);
    ASSERT_TRUE(QFile::remove(record));

    const Result verify = w.run({QStringLiteral("verify")});
    EXPECT_EQ(verify.code, 1) << text(verify);
    EXPECT_TRUE(verify.out.contains(QStringLiteral("The saved mE libs cannot be checked: the package's record ") +
                                    TestTree::shown(record) + QStringLiteral(" is missing")))
        << text(verify);
    EXPECT_FALSE(verify.out.contains(QStringLiteral("are whole"))) << text(verify);
    EXPECT_FALSE(QFileInfo::exists(record)) << "verify changes nothing";

    const Result status = w.run({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(status.code, 0) << text(status);
    const QJsonObject json = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_TRUE(json.value(QStringLiteral("changedStockLibs")).toArray().isEmpty()) << text(status);
    EXPECT_EQ(json.value(QStringLiteral("record")).toObject().value(QStringLiteral("state")).toString(),
              QStringLiteral("missing"));

    const Result plan = w.run({QStringLiteral("restore"), QStringLiteral("P18"), QStringLiteral("--dry-run")});
    ASSERT_EQ(plan.code, 0) << text(plan);
    EXPECT_FALSE(plan.out.contains(QStringLiteral("saved first"))) << text(plan);
    const auto before = w.tree();
    const Result restore = w.run({QStringLiteral("restore"), QStringLiteral("P18"), QStringLiteral("--yes")});
    ASSERT_EQ(restore.code, 0) << text(restore);
    // What the plan said would be brought back, was.
    for (const QString &line : plan.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("  ")) && line.contains(QStringLiteral("__Lib_Delays.mpas")))
            EXPECT_NE(
                w.tree().value(QStringLiteral("wine/") +
                               QDir(w.wine).relativeFilePath(w.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas")))),
                before.value(QStringLiteral("wine/") +
                             QDir(w.wine).relativeFilePath(w.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas")))));
    EXPECT_EQ(w.run({QStringLiteral("verify")}).code, 0) << "the restore rebuilt the record";
}

// A replacement lib in force edited by hand: verify reports it (exit 1), status names it as its own
// kind, and with --yes the restore keeps the saved mE lib (the question's default is No); versions lists
// what the package keeps and put-back makes a kept version the saved mE lib.
TEST(Cli, AnEditedReplacementLibAndItsVersions)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(
        w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays"), QStringLiteral("--yes")})
            .code,
        0);
    const QString delays = w.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas"));
    const QByteArray edited = TestTree::readFile(delays) + "// a local fix\n";
    TestTree::writeFile(delays, edited);

    const Result verify = w.run({QStringLiteral("verify")});
    EXPECT_EQ(verify.code, 1) << text(verify);
    EXPECT_TRUE(verify.out.contains(QStringLiteral("Uses\\P18\\__Lib_Delays.mpas: changed by someone else")))
        << text(verify);
    const Result status = w.run({QStringLiteral("status")});
    EXPECT_TRUE(status.out.contains(QStringLiteral("Changed by someone else (neither the saved mE lib nor the "
                                                   "replacement lib put there): Uses\\P18\\__Lib_Delays.mpas")))
        << text(status);
    EXPECT_TRUE(status.out.contains(QStringLiteral("Changed mE libs since saved: none"))) << text(status);

    const Result unanswered = w.run({QStringLiteral("restore"), QStringLiteral("P18")});
    EXPECT_EQ(unanswered.code, 4) << text(unanswered);
    const Result restore = w.run({QStringLiteral("restore"), QStringLiteral("P18"), QStringLiteral("--yes")});
    ASSERT_EQ(restore.code, 0) << text(restore);
    const QByteArray stock =
        TestTree::readFile(Layout::join(Layout::backupP18(w.inst), QStringLiteral("__Lib_Delays.mpas")));
    EXPECT_EQ(TestTree::readFile(delays), stock);
    EXPECT_NE(stock, edited);

    const Result versions = w.run({QStringLiteral("versions"), QStringLiteral("P18"),
                                   QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("--json")});
    ASSERT_EQ(versions.code, 0) << text(versions);
    const QJsonArray list =
        QJsonDocument::fromJson(versions.out.toUtf8()).object().value(QStringLiteral("versions")).toArray();
    ASSERT_EQ(list.size(), 2) << text(versions);
    EXPECT_EQ(list.at(0).toObject().value(QStringLiteral("what")).toString(), QStringLiteral("current"));
    const QJsonObject kept = list.at(1).toObject();
    EXPECT_EQ(kept.value(QStringLiteral("what")).toString(), QStringLiteral("changed"));
    const QString hash = kept.value(QStringLiteral("sha256")).toString();
    EXPECT_EQ(hash, QString::fromLatin1(QCryptographicHash::hash(edited, QCryptographicHash::Sha256).toHex()));

    const Result bad = w.run({QStringLiteral("put-back"), QStringLiteral("P18"), QStringLiteral("__Lib_Delays.mpas"),
                              QStringLiteral("xyz")});
    EXPECT_EQ(bad.code, 2) << text(bad);
    const Result put =
        w.run({QStringLiteral("put-back"), QStringLiteral("P18"), QStringLiteral("__Lib_Delays.mpas"), hash.left(10)});
    ASSERT_EQ(put.code, 0) << text(put);
    EXPECT_EQ(TestTree::readFile(Layout::join(Layout::backupP18(w.inst), QStringLiteral("__Lib_Delays.mpas"))), edited);
}

// The program's help lists the commands and options of its tables; the completions the program makes
// (bash, zsh, fish) offer exactly those commands, and for each the options its usage line names; the
// manual page has an entry for each command and each option, in the same order.
TEST(Cli, HelpCompletionAndManualPageNameTheSameCommands)
{
    CliWorld w;
    const Result help = w.run({QStringLiteral("--help")});
    ASSERT_EQ(help.code, 0);
    const QString list = help.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList names;
    for (const QString &line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(names.size(), 13) << help.out.toStdString();
    QStringList allOptions;
    for (const auto &m : QRegularExpression(QStringLiteral("(?m)^  (?:-[a-z], )?(--[a-z-]+)"))
                             .globalMatch(help.out.section(QStringLiteral("Options:\n"), 1)))
        allOptions << m.captured(1);
    ASSERT_GE(allOptions.size(), 12) << help.out.toStdString();

    const Result bash = w.run({QStringLiteral("completion"), QStringLiteral("bash")});
    const Result zsh = w.run({QStringLiteral("completion"), QStringLiteral("zsh")});
    const Result fish = w.run({QStringLiteral("completion"), QStringLiteral("fish")});
    ASSERT_EQ(bash.code + zsh.code + fish.code, 0) << text(bash) << text(zsh) << text(fish);
    const auto offered = QRegularExpression(QStringLiteral("local commands=\"([^\"]*)\"")).match(bash.out);
    ASSERT_TRUE(offered.hasMatch());
    EXPECT_EQ(offered.captured(1).split(QLatin1Char(' ')), names + QStringList{QStringLiteral("help")});

    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        // The options of the usage line, and those each completion offers after the command.
        const Result usage = w.run({name, QStringLiteral("--help")});
        QStringList options;
        for (const auto &m :
             QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(usage.out.section(QLatin1Char('\n'), 0, 0)))
            options << m.captured(0);
        options << QStringLiteral("--help");
        options.sort();
        const auto completed = [&name](const QString &script, const QString &pattern) {
            const auto m = QRegularExpression(pattern.arg(QRegularExpression::escape(name))).match(script);
            QStringList words = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            words.sort();
            return words;
        };
        EXPECT_EQ(completed(bash.out, QStringLiteral("\\n\\s*%1\\) options=\"([^\"]*)\"")), options) << "bash";
        EXPECT_EQ(completed(zsh.out, QStringLiteral("\\n\\s*%1\\) compadd -- ([^;\\n]*) ;;")), options) << "zsh";
        EXPECT_EQ(completed(fish.out, QStringLiteral("\\n\\s*case %1\\n\\s*contains -- \\$argv\\[1\\] ([^\\n]*)")),
                  options)
            << "fish";
    }

    // The manual page: an entry for each command, and one for each option, in the tables' order.
    const QString source = QFileInfo(Fixtures::distSource()).absolutePath();
    const QString manual =
        QString::fromUtf8(TestTree::readFile(Layout::join(source, QStringLiteral("docs/tarvix-cli.1"))));
    auto entries = [&manual](const QString &section) {
        const QString body = manual.section(QStringLiteral("\n.SH ") + section + QLatin1Char('\n'), 1)
                                 .section(QStringLiteral("\n.SH "), 0, 0);
        QStringList heads;
        for (const auto &m : QRegularExpression(QStringLiteral("(?m)^\\.TP\\n(.*)$")).globalMatch(body))
            heads << QString(m.captured(1)).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        return heads;
    };
    QStringList manualCommands;
    for (const QString &head : entries(QStringLiteral("COMMANDS")))
        manualCommands << head.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char('"'));
    EXPECT_EQ(manualCommands, names);
    QStringList manualOptions;
    for (const QString &head : entries(QStringLiteral("OPTIONS")))
        for (const auto &m : QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(head))
            manualOptions << m.captured(0);
    EXPECT_EQ(manualOptions, allOptions);
}

namespace {

// What a shell's completion of tarvix-cli offers for a command line (the word under the cursor last,
// empty after a blank), sorted; nothing when the shell is not there.
std::optional<QStringList> completionsOf(const CliWorld &w, const QString &shell, const QString &line)
{
    const QString script = w.root.filePath(QStringLiteral("completion.") + shell);
    if (!QFileInfo::exists(script)) {
        const Result r = w.run({QStringLiteral("completion"), shell});
        TestTree::writeFile(script, r.out.toUtf8());
    }
    QString program, code;
    if (shell == QLatin1String("bash")) {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")))
            return std::nullopt;
        program = QStringLiteral("bash");
        code = QStringLiteral("source /usr/share/bash-completion/bash_completion; source \"$0\"; line=$1; "
                              "COMP_LINE=$line; COMP_POINT=${#line}; read -ra COMP_WORDS <<<\"$line\"; "
                              "[[ $line == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                              "_tarvix_cli; printf '%s\\n' \"${COMPREPLY[@]}\"");
    } else if (shell == QLatin1String("zsh")) {
        // zsh's completion builtins stand in as functions that print what they are given.
        program = QStringLiteral("zsh");
        // zsh's completion builtins stand in as functions that print what they are given and the word
        // under the cursor begins.
        code = QStringLiteral(
            "compdef() { :; }; compadd() { local a; for a in \"$@\"; do [[ $a != -- && $a == ${PREFIX}* ]] "
            "&& print -r -- $a; done; }; _describe() { local x; for x in \"${(@P)2}\"; do "
            "[[ $x == ${PREFIX}* ]] && print -r -- ${x%%:*}; done; }; _files() { :; }; source $0; "
            "words=(${=1}); [[ $1 == *' ' ]] && words+=(''); CURRENT=$#words; "
            "PREFIX=${words[CURRENT]}; _tarvix_cli");
    } else {
        program = QStringLiteral("fish");
        code = QStringLiteral("source $argv[1]; complete -C$argv[2] | string replace -r '\\t.*' ''");
    }
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess p;
    if (shell == QLatin1String("fish"))
        p.start(program, {QStringLiteral("--no-config"), QStringLiteral("-c"), code, script, line});
    else
        p.start(program, {QStringLiteral("-c"), code, script, line});
    p.waitForFinished(30000);
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.removeDuplicates();
    out.sort();
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The completions of bash, zsh and fish offer, on the command lines a user types, the commands, the
// families, the groups of the family named (system-melike on P18 whatever its case, a group given
// already not again), the options of the command, and the values of an option.
TEST(Cli, CompletionsOfferWhatTheCommandLineTakes)
{
    CliWorld w;
    const QStringList groups18 = {"delays", "eeprom", "system", "system-melike", "strings", "math", "fpmath"};
    const struct {
        QString line;
        QStringList offers;
    } cases[] = {
        {"tarvix-cli ",
         {"status", "list", "check", "apply", "init", "setup", "activate", "restore", "verify", "versions", "put-back",
          "remove", "completion", "help"}},
        {"tarvix-cli activate ", {"P18", "P16enh"}},
        {"tarvix-cli activate P18 ", groups18},
        {"tarvix-cli activate p18 ", groups18},
        {"tarvix-cli activate P16enh ", {"delays", "eeprom", "system", "strings", "math", "fpmath"}},
        {"tarvix-cli activate P18 delays math ", {"eeprom", "system", "system-melike", "strings", "fpmath"}},
        {"tarvix-cli activate P18 delays m", {"math"}},
        {"tarvix-cli restore ", {"P18", "P16enh", "all"}},
        {"tarvix-cli completion ", {"bash", "zsh", "fish"}},
        {"tarvix-cli --compiler mikroB", {"mikroBasic"}},
        {"tarvix-cli status --", {"--compiler", "--path", "--prefix", "--project", "--json", "--quiet", "--help"}},
        {"tarvix-cli activate P18 --f", {"--force"}},
    };
    for (const QString shell : {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")}) {
        for (const auto &c : cases) {
            SCOPED_TRACE((shell + QStringLiteral(": ") + c.line).toStdString());
            const auto offers = completionsOf(w, shell, c.line);
            if (!offers) {
                std::cout << shell.toStdString() << " is not installed: its completion is not run\n";
                break;
            }
            EXPECT_EQ(offers->join(QLatin1Char(' ')).toStdString(),
                      sorted(c.offers).join(QLatin1Char(' ')).toStdString());
        }
    }
}

// A mikroBasic tree taken for a mikroPascal one (--compiler mikroPascal --path): the set-up looks for
// the mikroPascal distribution's stock libs, cannot save them all, and undoes itself. The tree is exactly as it was
// (every path, size, byte and time, the compiled counterparts included), the log and the status say
// why and that it was undone, and there is nothing to remove afterwards.
TEST(Cli, ASetUpOnAnotherCompilersTreeUndoesItself)
{
    CliWorld w;
    const QString basic = w.root.filePath(QStringLiteral("wine/drive_c/mikroBasic PRO for PIC"));
    Fixtures::makeCompilerTree(basic, 1);
    const auto before = TestTree::snapshot(basic);
    const Result r = w.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--compiler"),
                            QStringLiteral("mikroPascal"), QStringLiteral("--path"), basic});
    EXPECT_EQ(r.code, 1) << text(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("  mE lib __Lib_Delays.mpas not found!\n"))) << text(r);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("Failed to copy all of specified files!\nThe set-up has been undone: what "
                                      "it had made in the compiler folder is removed again.\n")))
        << text(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The set-up failed: not every mE lib could be saved (the log names each "
                                              "one). Uses\\P18 holds no __Lib_Delays.mpas: is this a mikroPascal PRO "
                                              "for PIC folder?")))
        << text(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("It has been undone: the compiler folder is as it was before.")))
        << text(r);
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(basic)), QStringList());

    const Result status = w.run({QStringLiteral("status"), QStringLiteral("--path"), basic});
    EXPECT_TRUE(status.out.contains(QStringLiteral("Package:   not installed"))) << text(status);
    const Result removal = w.run({QStringLiteral("remove"), QStringLiteral("--yes"), QStringLiteral("--path"), basic});
    EXPECT_EQ(removal.code, 0) << text(removal);
    EXPECT_TRUE(removal.out.contains(QStringLiteral("Replacement libs are not installed in "))) << text(removal);
    // --path alone tells the compiler from the folder, as the folder panel does: the tree takes the
    // mikroBasic package.
    const Result right = w.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--path"), basic});
    EXPECT_EQ(right.code, 0) << text(right);
    EXPECT_TRUE(right.err.contains(QStringLiteral("tarvix-cli: mikroBasic PRO for PIC in ") + TestTree::shown(basic)))
        << text(right);
    EXPECT_TRUE(right.err.contains(QStringLiteral(", from --path\n"))) << text(right);
}

// Arguments first: a family or group that does not exist is a usage error (exit 2) before anything is
// looked up, also where no compiler can be found, and nothing is printed on standard output.
TEST(Cli, BadArgumentsAreRefusedBeforeTheCompilerIsLookedFor)
{
    CliWorld w;
    QDir(w.wine).removeRecursively();
    const struct {
        QStringList args;
        const char *err;
    } cases[] = {
        {{QStringLiteral("activate"), QStringLiteral("P19"), QStringLiteral("delays")}, "unknown family 'P19'"},
        {{QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("frob")}, "unknown group 'frob'"},
        {{QStringLiteral("activate"), QStringLiteral("P16enh"), QStringLiteral("system-melike")},
         "system-melike is a variant of P18 alone"},
        {{QStringLiteral("restore"), QStringLiteral("P17")}, "unknown family 'P17'"},
        {{QStringLiteral("versions"), QStringLiteral("all"), QStringLiteral("__Lib_Delays.mpas")},
         "unknown family 'all'"},
    };
    for (const auto &c : cases) {
        const Result r = w.run(c.args);
        EXPECT_EQ(r.code, 2) << text(r);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tarvix-cli: ") + QLatin1String(c.err))) << text(r);
        EXPECT_TRUE(r.out.isEmpty()) << text(r);
    }
}

// Output that cannot be written is a failure: status and --help into a full device exit 1 and say why.
TEST(Cli, OutputThatCannotBeWrittenIsAFailure)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    CliWorld w;
    for (const QStringList &args : {QStringList{QStringLiteral("status")}, QStringList{QStringLiteral("--help")}}) {
        QProcess p;
        w.useFolders();
        p.setProcessEnvironment(w.environment());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(w.program(), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(
            QString::fromUtf8(p.readAllStandardError())
                .contains(QStringLiteral("tarvix-cli: the output could not be written: No space left on device")));
    }
}

#ifdef Q_OS_WIN
namespace {

// What a shell link holds, read through the shell's own interface (paths in Qt's form).
struct LinkFacts {
    bool read = false;
    QString target, startIn, icon;
};

LinkFacts readShellLink(const QString &path)
{
    LinkFacts out;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            wchar_t text[MAX_PATH * 2] = {};
            int icon = -1;
            auto qt = [&text] { return QDir::fromNativeSeparators(QString::fromWCharArray(text)); };
            if (SUCCEEDED(file->Load(QDir::toNativeSeparators(path).toStdWString().c_str(), STGM_READ))) {
                out.read = SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH));
                out.target = qt();
                out.read = out.read && SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2));
                out.startIn = qt();
                out.read = out.read && SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &icon)) && icon == 0;
                out.icon = qt();
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return out;
}

} // namespace
#endif

// The command line makes a desktop shortcut only with --shortcut; the question is answered so on the
// terminal's standard error.
TEST(Cli, ADesktopShortcutOnlyWhenAskedFor)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "--shortcut" : "without --shortcut");
        CliWorld w;
        QStringList args{QStringLiteral("setup"), QStringLiteral("--yes")};
        if (asked)
            args << QStringLiteral("--shortcut");
        const Result r = w.run(args);
        ASSERT_EQ(r.code, 0) << text(r);
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("to Tarvix program?\n") +
                           (asked ? QStringLiteral("--shortcut: Yes") : QStringLiteral("without --shortcut: No"))))
            << text(r);
        const QStringList desktop = QDir(Layout::join(w.home, QStringLiteral("Desktop"))).entryList(QDir::Files);
#ifdef Q_OS_WIN
        const QString shortcut = QStringLiteral("Tarvix.lnk");
#else
        const QString shortcut = QStringLiteral("Tarvix.desktop");
#endif
        EXPECT_EQ(desktop, asked ? QStringList{shortcut} : QStringList()) << text(r);
    }
    // A home folder without a desktop folder yet: it is made, and the shortcut shows the program's
    // picture, written beside the installed program, and names the window's class.
    CliWorld fresh;
    QDir(Layout::join(fresh.home, QStringLiteral("Desktop"))).removeRecursively();
    const Result made = fresh.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--shortcut")});
    ASSERT_EQ(made.code, 0) << text(made);
#ifdef Q_OS_WIN
    // On Windows a shell link: it starts the program copy in the package folder, in that folder, and
    // shows that program's own icon.
    const LinkFacts link = readShellLink(Layout::join(fresh.home, QStringLiteral("Desktop/Tarvix.lnk")));
    ASSERT_TRUE(link.read) << text(made);
    EXPECT_EQ(link.target.toLower(), Layout::installedProgram(fresh.inst).toLower());
    EXPECT_EQ(link.startIn.toLower(), Layout::packageRoot(fresh.inst).toLower());
    EXPECT_EQ(link.icon.toLower(), Layout::installedProgram(fresh.inst).toLower());
    // (The icon is the one the program carries: the copy holds the program's bytes.)
    EXPECT_EQ(TestTree::readFile(link.icon), TestTree::readFile(Layout::join(fresh.prog, Layout::kProgramFile)))
        << link.icon.toStdString();
#else
    const QString entry =
        QString::fromUtf8(TestTree::readFile(Layout::join(fresh.home, QStringLiteral("Desktop/Tarvix.desktop"))));
    QString icon;
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Icon=")))
            icon = line.mid(5);
    EXPECT_EQ(icon, Layout::installedIcon(fresh.inst)) << entry.toStdString();
    EXPECT_TRUE(TestTree::readFile(icon).startsWith("\x89PNG\r\n\x1a\n")) << icon.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nStartupWMClass=Tarvix\n"))) << entry.toStdString();
#endif
    CliWorld w;
    const Result r = w.run({QStringLiteral("status"), QStringLiteral("--shortcut")});
    EXPECT_EQ(r.code, 2) << text(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--shortcut is for setup"))) << text(r);
}

namespace {

// Everything of a folder a command could change, files and folders alike, read without following a
// link: the inode, the size, the bytes, the modification and change times to the nanosecond. Two
// equal readings mean that nothing was written, renamed, touched or replaced.
QMap<QString, QString> strictSnapshot(const QString &root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext())
        paths << it.next();
    for (const QString &path : std::as_const(paths)) {
#ifdef Q_OS_WIN
        // No inode and no change time here: the size, the bytes and the times Windows keeps.
        const QFileInfo info(path);
        QString facts = QStringLiteral("size %1 mtime %2 created %3")
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.birthTime().toMSecsSinceEpoch());
        if (info.isFile() && !info.isSymLink())
#else
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString facts =
            QString::asprintf("ino %llu size %lld mtime %lld.%09ld ctime %lld.%09ld", (unsigned long long)st.st_ino,
                              (long long)st.st_size, (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                              (long long)st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        if (S_ISREG(st.st_mode))
#endif
            facts += QStringLiteral(" sha ") +
                     QString::fromLatin1(
                         QCryptographicHash::hash(TestTree::readFile(path), QCryptographicHash::Sha256).toHex());
        out.insert(path, facts);
    }
    return out;
}

QStringList strictDiff(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            out << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ") + after.value(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            out << QStringLiteral("+ ") + it.key();
    return out;
}

QJsonObject jsonOf(const Result &r)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text(r);
    return doc.object();
}

QString sha256Of(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(TestTree::readFile(path), QCryptographicHash::Sha256).toHex());
}

// A scratch firmware project with the project file of the README's example.
const char *kProjectToml = "compiler = \"mikroPascal\"\n"
                           "package = \">=1.11\"\n"
                           "[P18]\n"
                           "groups = [\"delays\", \"math\", \"strings\"]\n"
                           "exceptions = true\n"
                           "[P16enh]\n"
                           "groups = []\n";

QString makeProject(CliWorld &w, const QByteArray &toml)
{
    const QString project = w.root.filePath(QStringLiteral("firmware"));
    TestTree::mkdirs(Layout::join(project, QStringLiteral("src")));
    TestTree::writeFile(Layout::join(project, QStringLiteral("tarvix.toml")), toml);
    // Commands run in the project's folders below its top find the file upward.
    w.cwd = Layout::join(project, QStringLiteral("src"));
    return project;
}

} // namespace

// The README's Makefile and CI sequence in a scratch firmware project: check fails on a fresh compiler,
// apply --yes makes it match, a second apply touches no file (not a byte, an inode or a time, the record
// and every folder included), check then passes. check compares bytes, not names: a library edited in
// place with its size and time kept is a difference, which apply puts right.
TEST(Cli, AProjectIsCheckedAppliedAndThenLeftAsItIs)
{
    CliWorld w;
    makeProject(w, kProjectToml);
    const Result fresh = w.run({QStringLiteral("check")});
    EXPECT_EQ(fresh.code, 1) << text(fresh);
    EXPECT_TRUE(fresh.out.contains(QStringLiteral("replacement libs are not installed"))) << text(fresh);
    EXPECT_TRUE(fresh.out.contains(QStringLiteral("P18: mE libs are in force, the project wants delays math strings")))
        << text(fresh);

    const Result apply = w.run({QStringLiteral("apply"), QStringLiteral("--yes")});
    ASSERT_EQ(apply.code, 0) << text(apply);
    EXPECT_TRUE(apply.out.contains(QStringLiteral("The compiler has the project's library set in force now")))
        << text(apply);
    const QString libs = Layout::join(w.prog, QStringLiteral("Libs/mP/P18"));
    EXPECT_EQ(TestTree::readFile(w.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"))),
              TestTree::readFile(Layout::join(libs, QStringLiteral("__Lib_Math_exc.mcl"))));
    EXPECT_EQ(TestTree::readFile(w.lib(Family::P18, QStringLiteral("__Lib_String.mcl"))),
              TestTree::readFile(Layout::join(libs, QStringLiteral("__Lib_String.mcl"))));

    const auto wine = strictSnapshot(w.wine), home = strictSnapshot(w.home);
    const Result again = w.run({QStringLiteral("apply")});
    EXPECT_EQ(again.code, 0) << text(again);
    EXPECT_TRUE(again.out.contains(QStringLiteral("Nothing to change: the compiler has the project's library set "
                                                  "in force")))
        << text(again);
    EXPECT_EQ(strictDiff(wine, strictSnapshot(w.wine)).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(strictDiff(home, strictSnapshot(w.home)).join(QLatin1Char('\n')).toStdString(), "");

    const Result check = w.run({QStringLiteral("check")});
    EXPECT_EQ(check.code, 0) << text(check);
    const Result json = w.run({QStringLiteral("check"), QStringLiteral("--json")});
    EXPECT_EQ(json.code, 0) << text(json);
    EXPECT_TRUE(jsonOf(json).value(QStringLiteral("matches")).toBool()) << text(json);

    // One byte of a library in force changed, its size and time kept.
    const QString math = w.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"));
    const QDateTime time = QFileInfo(math).lastModified();
    QByteArray bytes = TestTree::readFile(math);
    bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
    TestTree::writeFile(math, bytes);
    QFile file(math);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    const Result edited = w.run({QStringLiteral("check"), QStringLiteral("--json")});
    EXPECT_EQ(edited.code, 1) << text(edited);
    const QJsonArray differences = jsonOf(edited).value(QStringLiteral("differences")).toArray();
    ASSERT_EQ(differences.size(), 1) << text(edited);
    EXPECT_EQ(differences.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("__Lib_Math.mcl"));
    EXPECT_EQ(w.run({QStringLiteral("apply"), QStringLiteral("--yes")}).code, 0);
    EXPECT_EQ(w.run({QStringLiteral("check")}).code, 0);
}

// A project file with a word the program does not know, or a value of the wrong kind, is a usage error
// (exit 2) for every command run in the project, before anything is looked up (no prefix here at all):
// the file and line, the line quoted, the unknown word, and why; nothing on standard output. A project
// on mikroC gets the program's own refusal (exit 1).
TEST(Cli, AProjectFileWithAWordItDoesNotKnowIsAUsageError)
{
    CliWorld w;
    QDir(w.wine).removeRecursively();
    const struct {
        QByteArray toml;
        int code;
        QStringList says;
    } cases[] = {
        {"[P18]\ngroups = [\"delays\", \"frob\"]\n",
         2,
         {"tarvix.toml:2: unknown group 'frob'", "groups = [\"delays\", \"frob\"]"}},
        {"[P17]\ngroups = []\n", 2, {"tarvix.toml:1: unknown family 'P17': the families are P18 and P16enh", "[P17]"}},
        {"compiler = \"mikroPascal\"\nlibs = 3\n", 2, {"tarvix.toml:2: unknown key 'libs'", "libs = 3"}},
        {"[P18]\ngroups = []\nexceptions = \"yes\"\n", 2, {"tarvix.toml:3: exceptions is true or false"}},
        {"[P18]\ngroups = [\"delays\"]\ncolour = 1\n", 2, {"tarvix.toml:3: unknown key 'colour' in [P18]"}},
        {"compiler = \"mikroFortran\"\n", 2, {"tarvix.toml:1: unknown compiler 'mikroFortran'"}},
        {"[P18]\ngroups = [\"delays\"]\nexceptions = true\n", 2, {"exceptions = true without math"}},
        {"[P16enh]\ngroups = [\"system-melike\"]\n", 2, {"system-melike is a variant of P18 alone"}},
        {"[P18]\ngroups = \"delays\"\n", 2, {"tarvix.toml:2: groups is a list of group names"}},
        {"package = \"one\"\n", 2, {"tarvix.toml:1: 'one' is no package version"}},
        {"prefix = \"a\"\npath = \"b\"\n", 2, {"prefix and path both name the compiler"}},
        {"[P18\n", 2, {"tarvix.toml:1: not a TOML file"}},
        {"compiler = \"mikroC\"\n", 1, {"Replacement libs for mC PRO for PIC do not exist yet.\nSorry."}},
        // Beyond ASCII only in a quoted text or a comment, as TOML has it.
        {"[P1\xc9\x9c]\ngroups = []\n", 2, {"tarvix.toml:1: unknown family 'P1\xc9\x9c'"}},
        {"[P18]\ngroups = [\"d\xc3\xa9lays\"]\n", 2, {"tarvix.toml:2: unknown group 'd\xc3\xa9lays'"}},
        {"# caf\xc3\xa9\npath = \"../caf\xc3\xa9\"\n",
         1,
         {"no such folder: " + TestTree::shown(w.root.filePath("caf\xc3\xa9"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toml.toStdString());
        makeProject(w, c.toml);
        for (const char *command : {"check", "status", "apply"}) {
            const Result r = w.run({QString::fromLatin1(command), QStringLiteral("--yes")});
            EXPECT_EQ(r.code, c.code) << command << text(r);
            for (const QString &part : c.says)
                EXPECT_TRUE(r.err.contains(part)) << command << text(r);
            EXPECT_TRUE(r.out.isEmpty()) << command << text(r);
        }
    }
    // A project file named that is not there.
    const Result missing = w.run({QStringLiteral("check"), QStringLiteral("--project"), w.root.filePath("no.toml")});
    EXPECT_EQ(missing.code, 2) << text(missing);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no such project file"))) << text(missing);
}

// The package version a project needs: met by the distribution beside the program (1.11), apply sets it
// up; not met, check says so and apply fails (exit 1) and changes nothing.
TEST(Cli, APackageVersionTheDistributionDoesNotMeetIsRefused)
{
    CliWorld w;
    makeProject(w, "package = \">=1.12\"\n[P18]\ngroups = [\"delays\"]\n");
    const auto before = w.tree();
    const Result apply = w.run({QStringLiteral("apply"), QStringLiteral("--yes")});
    EXPECT_EQ(apply.code, 1) << text(apply);
    EXPECT_TRUE(apply.err.contains(QStringLiteral("the project needs replacement libs >=1.12, and the distribution "
                                                  "beside the program offers 1.11")))
        << text(apply);
    EXPECT_EQ(TestTree::snapshotDiff(before, w.tree()), QStringList());
    makeProject(w, "package = \"1.11\"\n[P18]\ngroups = [\"delays\"]\n");
    EXPECT_EQ(w.run({QStringLiteral("apply"), QStringLiteral("--yes")}).code, 0);
    makeProject(w, "package = \">=1.12\"\n[P18]\ngroups = [\"delays\"]\n");
    const Result check = w.run({QStringLiteral("check")});
    EXPECT_EQ(check.code, 1) << text(check);
    EXPECT_TRUE(check.out.contains(QStringLiteral("replacement libs 1.11 are installed, the project needs >=1.12")))
        << text(check);
}

// init writes the project file from what is in force now; check passes on it at once; an existing file
// is kept unless --force.
TEST(Cli, InitWritesTheProjectFileFromWhatIsInForce)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(w.run({"activate", "P18", "delays", "fpmath", "--exceptions", "--yes"}).code, 0);
    const QString project = makeProject(w, "");
    QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
    w.cwd = project;
    const Result init = w.run({QStringLiteral("init")});
    ASSERT_EQ(init.code, 0) << text(init);
    EXPECT_EQ(QString::fromUtf8(TestTree::readFile(Layout::join(project, QStringLiteral("tarvix.toml")))),
              QStringLiteral("compiler = \"mikroPascal\"\npackage = \">=1.11\"\n\n[P18]\ngroups = [\"delays\", "
                             "\"strings\", \"math\", \"fpmath\"]\nexceptions = true\n\n[P16enh]\ngroups = []\n"));
    EXPECT_EQ(w.run({QStringLiteral("check")}).code, 0);
    const Result again = w.run({QStringLiteral("init")});
    EXPECT_EQ(again.code, 1) << text(again);
    EXPECT_TRUE(again.err.contains(QStringLiteral("is there already: tarvix-cli init --force writes over it")));
    EXPECT_EQ(w.run({QStringLiteral("init"), QStringLiteral("--force")}).code, 0);
}

// activate and restore of what is in force already change no file and say so, the dry run as the real
// run; --force copies as the window does (new files under the same names).
TEST(Cli, ActivateAndRestoreOfWhatIsInForceChangeNothing)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    const QStringList set{"activate", "P18", "delays", "fpmath", "--exceptions", "--yes"};
    ASSERT_EQ(w.run(set).code, 0);
    const auto before = strictSnapshot(w.wine);
    for (const QStringList &args : {set + QStringList{"--dry-run"}, set, QStringList{"restore", "P16enh", "--yes"}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Result r = w.run(args);
        EXPECT_EQ(r.code, 0) << text(r);
        EXPECT_TRUE(r.out.contains(QStringLiteral("Nothing to change: delays strings math fpmath --exceptions in force "
                                                  "in P18 already")) ||
                    r.out.contains(QStringLiteral("mE libs are in force in P16enh: nothing to restore.")))
            << text(r);
        EXPECT_FALSE(r.out.contains(QStringLiteral("has been copied"))) << text(r);
        EXPECT_EQ(strictDiff(before, strictSnapshot(w.wine)).join(QLatin1Char('\n')).toStdString(), "");
    }
    const Result json = w.run(set + QStringList{"--json"});
    EXPECT_TRUE(jsonOf(json).value(QStringLiteral("changed")).toArray().isEmpty()) << text(json);

    const Result forced = w.run(set + QStringList{"--force"});
    EXPECT_EQ(forced.code, 0) << text(forced);
    EXPECT_TRUE(forced.out.contains(QStringLiteral("replacement lib __Lib_Math_exc.mcl has been copied")))
        << text(forced);
    EXPECT_FALSE(strictDiff(before, strictSnapshot(w.wine)).isEmpty());

    ASSERT_EQ(w.run({QStringLiteral("restore"), QStringLiteral("all"), QStringLiteral("--yes")}).code, 0);
    const auto stock = strictSnapshot(w.wine);
    const Result restore = w.run({QStringLiteral("restore"), QStringLiteral("all"), QStringLiteral("--yes")});
    EXPECT_TRUE(restore.out.contains(QStringLiteral("nothing to restore"))) << text(restore);
    EXPECT_EQ(strictDiff(stock, strictSnapshot(w.wine)).join(QLatin1Char('\n')).toStdString(), "");
    const Result again =
        w.run({QStringLiteral("restore"), QStringLiteral("P18"), QStringLiteral("--force"), QStringLiteral("--yes")});
    EXPECT_EQ(again.code, 0) << text(again);
    EXPECT_TRUE(again.out.contains(QStringLiteral("mE lib __Lib_Delays.mpas has been copied"))) << text(again);
}

// The target in its order: --path, --prefix, the project file, WINEPREFIX, the first Wine prefix found
// whose registry holds the compiler, and only then the folder the window last used. Each command says
// where its target came from (standard error, status, the JSON). list shows every compiler of every
// prefix with its package.
TEST(Cli, TheTargetComesInItsOrderAndSaysWhereFrom)
{
#ifdef Q_OS_WIN
    // On Windows the system's registry stands where the Wine prefixes stand on Linux: --path, the
    // project file's path, the registry, and only then the folder the window last used. A Wine prefix
    // named is refused with the way to name the folder; list shows the compilers of the registry.
    CliWorld w;
    const QString saved = w.root.filePath(QStringLiteral("saved/mikroPascal"));
    Fixtures::makeCompilerTree(saved, 0);
    TestTree::writeFile(Layout::join(w.prog, QStringLiteral("Tarvix.ini")),
                        ("Tarvix parameters:\n\nInstDir=" + saved + "\nCompiler=0\n").toUtf8());
    const QString project = makeProject(w, "[P18]\ngroups = []\n");
    const QString projectFile = TestTree::shown(Layout::join(project, QStringLiteral("tarvix.toml")));
    const QString projectPath = "path = \"../saved/mikroPascal\"\n";
    const struct {
        QString toml; // the project file (empty: none)
        QStringList args;
        QString folder; // the target
        QString from;   // where it came from, as said
    } cases[] = {
        {"", {}, w.inst, "the registry"},
        {"", {"--path", saved}, saved, "--path"},
        {projectPath, {}, saved, projectFile + " (path)"},
        {projectPath, {"--path", w.inst}, w.inst, "--path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.toml + QStringLiteral(" | ") + c.args.join(' ')).toStdString());
        TestTree::writeFile(Layout::join(project, QStringLiteral("tarvix.toml")), c.toml.toUtf8());
        if (c.toml.isEmpty())
            QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
        const Result json = w.run(QStringList{QStringLiteral("status"), QStringLiteral("--json")} + c.args);
        EXPECT_EQ(json.code, 0) << text(json);
        const QJsonObject target = jsonOf(json).value(QStringLiteral("target")).toObject();
        EXPECT_EQ(target.value(QStringLiteral("folder")).toString(), TestTree::shown(c.folder)) << text(json);
        EXPECT_EQ(target.value(QStringLiteral("windowsFolder")).toString(), TestTree::shown(c.folder)) << text(json);
        EXPECT_EQ(target.value(QStringLiteral("from")).toString(), c.from) << text(json);
        const Result plain = w.run(QStringList{QStringLiteral("status")} + c.args);
        EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Target:    from ") + c.from + QLatin1Char('\n')))
            << text(plain);
        EXPECT_TRUE(
            plain.err.startsWith(QStringLiteral("tarvix-cli: mikroPascal PRO for PIC in ") + TestTree::shown(c.folder)))
            << text(plain);
        EXPECT_TRUE(plain.err.contains(QStringLiteral(", from ") + c.from + QLatin1Char('\n'))) << text(plain);
        EXPECT_EQ(w.run(QStringList{QStringLiteral("status"), QStringLiteral("-q")} + c.args).err, QString());
    }

    // A Wine prefix, named on the command line or in the project file.
    const QString named = "a Wine prefix is named (";
    const QString why = "), but on Windows the compiler is found in the registry: name its folder with --path DIR\n";
    QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
    Result r = w.run({QStringLiteral("status"), QStringLiteral("--prefix"), w.wine});
    EXPECT_EQ(r.code, 1) << text(r);
    EXPECT_TRUE(r.err.contains(named + "--prefix " + w.wine + why)) << text(r);
    TestTree::writeFile(Layout::join(project, QStringLiteral("tarvix.toml")), "prefix = \"~/.wine\"\n");
    r = w.run({QStringLiteral("status")});
    EXPECT_EQ(r.code, 1) << text(r);
    EXPECT_TRUE(r.err.contains(named + projectFile + " (prefix = ")) << text(r);
    EXPECT_TRUE(r.err.contains(why)) << text(r);

    // No key in the registry: the folder the window last used.
    QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
    w.compilerInRegistry = false;
    r = w.run({QStringLiteral("status"), QStringLiteral("--json")});
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("target")).toObject().value(QStringLiteral("folder")).toString(),
              TestTree::shown(saved))
        << text(r);
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("target")).toObject().value(QStringLiteral("from")).toString(),
              QStringLiteral("the folder the window last used (its settings)"));

    // list: every compiler the registry names, with the package's state.
    w.compilerInRegistry = true;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    const QString basicKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroBasic PRO for PIC");
    RegistryValue basicFolder{HKEY_LOCAL_MACHINE, basicKey, QString(), KEY_WOW64_32KEY};
    RegistryValue basicVersion{HKEY_LOCAL_MACHINE, basicKey, QStringLiteral("Version"), KEY_WOW64_32KEY};
    const QString basic = w.root.filePath(QStringLiteral("mB"));
    Fixtures::makeCompilerTree(basic, 1);
    basicFolder.set(TestTree::shown(basic) + QLatin1Char('\\'));
    basicVersion.set(QStringLiteral("700"));
    r = w.run({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << text(r);
    const QJsonArray compilers = jsonOf(r).value(QStringLiteral("compilers")).toArray();
    ASSERT_EQ(compilers.size(), 2) << text(r);
    EXPECT_EQ(compilers.at(0).toObject().value(QStringLiteral("folder")).toString(), TestTree::shown(w.inst));
    EXPECT_EQ(compilers.at(0).toObject().value(QStringLiteral("packageVersion")).toString(), QStringLiteral("1.11"));
    EXPECT_EQ(compilers.at(1).toObject().value(QStringLiteral("compiler")).toString(), QStringLiteral("mikroBasic"));
    EXPECT_FALSE(compilers.at(1).toObject().value(QStringLiteral("packageInstalled")).toBool());
    r = w.run({QStringLiteral("list")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("mikroPascal PRO for PIC 7.10 in ") + TestTree::shown(w.inst) +
                               QStringLiteral(" - replacement libs 1.11: P18 stock, P16enh stock\n")))
        << text(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("mikroBasic PRO for PIC 7.00 in ") + TestTree::shown(basic) +
                               QStringLiteral(" - replacement libs not installed\n")))
        << text(r);
#else
    CliWorld w;
    const QString mine = Layout::join(w.home, QStringLiteral(".wine"));
    WinePrefix other(mine);
    other.addCompilerKey(QStringLiteral("mikroPascal"), QStringLiteral("C:\\mP2"), QStringLiteral("720"));
    other.write();
    const QString inst2 = other.unixPath(QStringLiteral("C:\\mP2"));
    Fixtures::makeCompilerTree(inst2, 0);
    const QString saved = w.root.filePath(QStringLiteral("saved/mikroPascal"));
    Fixtures::makeCompilerTree(saved, 0);
    TestTree::writeFile(Layout::join(w.prog, QStringLiteral("Tarvix.ini")),
                        ("Tarvix parameters:\n\nInstDir=" + saved + "\nCompiler=0\n").toUtf8());
    const QString project = makeProject(w, "[P18]\ngroups = []\n");
    const QString projectPrefix = "prefix = \"~/.wine\"\n[P18]\ngroups = []\n";

    const struct {
        QString toml;       // the project file (empty: none)
        QString winePrefix; // WINEPREFIX (empty: not set)
        QStringList args;
        QString folder; // the target
        QString from;   // where it came from, as said
    } cases[] = {
        {"", w.wine, {}, w.inst, "WINEPREFIX=" + w.wine},
        {"", "", {}, inst2, "the Wine prefix " + mine + ", the first found whose registry holds it"},
        {"", "", {"--prefix", w.wine}, w.inst, "--prefix " + w.wine},
        {projectPrefix, w.wine, {}, inst2, Layout::join(project, "tarvix.toml") + " (prefix = " + mine + ")"},
        {projectPrefix, w.wine, {"--prefix", w.wine}, w.inst, "--prefix " + w.wine},
        {projectPrefix, "", {"--path", saved}, saved, "--path"},
        {"path = \"../saved/mikroPascal\"\n", w.wine, {}, saved, Layout::join(project, "tarvix.toml") + " (path)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            (c.toml + QStringLiteral(" | ") + c.winePrefix + QStringLiteral(" | ") + c.args.join(' ')).toStdString());
        TestTree::writeFile(Layout::join(project, QStringLiteral("tarvix.toml")), c.toml.toUtf8());
        if (c.toml.isEmpty())
            QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
        w.vars.insert(QStringLiteral("WINEPREFIX"), c.winePrefix);
        const Result json = w.run(QStringList{QStringLiteral("status"), QStringLiteral("--json")} + c.args);
        EXPECT_EQ(json.code, 0) << text(json);
        const QJsonObject target = jsonOf(json).value(QStringLiteral("target")).toObject();
        EXPECT_EQ(target.value(QStringLiteral("folder")).toString(), c.folder) << text(json);
        EXPECT_EQ(target.value(QStringLiteral("from")).toString(), c.from) << text(json);
        const Result plain = w.run(QStringList{QStringLiteral("status")} + c.args);
        EXPECT_TRUE(plain.out.startsWith(QStringLiteral("Target:    from ") + c.from + QLatin1Char('\n')))
            << text(plain);
        EXPECT_TRUE(plain.err.startsWith(QStringLiteral("tarvix-cli: mikroPascal PRO for PIC in ") + c.folder))
            << text(plain);
        EXPECT_TRUE(plain.err.contains(QStringLiteral(", from ") + c.from + QLatin1Char('\n'))) << text(plain);
        // Not with --quiet.
        EXPECT_EQ(w.run(QStringList{QStringLiteral("status"), QStringLiteral("-q")} + c.args).err, QString());
    }

    // No prefix holds the compiler: the folder the window last used.
    QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
    w.vars.insert(QStringLiteral("WINEPREFIX"), QString());
    QDir(mine).removeRecursively();
    Result r = w.run({QStringLiteral("status"), QStringLiteral("--json")});
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("target")).toObject().value(QStringLiteral("folder")).toString(), saved)
        << text(r);
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("target")).toObject().value(QStringLiteral("from")).toString(),
              QStringLiteral("the folder the window last used (its settings)"));

    // list: the compilers of every prefix found, WINEPREFIX's too, with the package's state.
    w.vars.insert(QStringLiteral("WINEPREFIX"), w.wine);
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    WinePrefix again(mine);
    again.addCompilerKey(QStringLiteral("mikroBasic"), QStringLiteral("C:\\mB"), QStringLiteral("700"));
    again.write();
    Fixtures::makeCompilerTree(again.unixPath(QStringLiteral("C:\\mB")), 1);
    r = w.run({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << text(r);
    const QJsonArray compilers = jsonOf(r).value(QStringLiteral("compilers")).toArray();
    ASSERT_EQ(compilers.size(), 2) << text(r);
    EXPECT_EQ(compilers.at(0).toObject().value(QStringLiteral("prefix")).toString(), w.wine);
    EXPECT_EQ(compilers.at(0).toObject().value(QStringLiteral("packageVersion")).toString(), QStringLiteral("1.11"));
    EXPECT_EQ(compilers.at(1).toObject().value(QStringLiteral("prefix")).toString(), mine);
    EXPECT_EQ(compilers.at(1).toObject().value(QStringLiteral("compiler")).toString(), QStringLiteral("mikroBasic"));
    EXPECT_FALSE(compilers.at(1).toObject().value(QStringLiteral("packageInstalled")).toBool());
    r = w.run({QStringLiteral("list")});
    EXPECT_TRUE(r.out.contains(w.wine + QStringLiteral(": mikroPascal PRO for PIC 7.10 in ") + w.inst +
                               QStringLiteral(" - replacement libs 1.11: P18 stock, P16enh stock\n")))
        << text(r);
    EXPECT_TRUE(r.out.contains(mine + QStringLiteral(": mikroBasic PRO for PIC 7.00 in ") +
                               again.unixPath(QStringLiteral("C:\\mB")) +
                               QStringLiteral(" - replacement libs not installed\n")))
        << text(r);
#endif
}

// Where there is no compiler, the error names what was tried (WINEPREFIX, the prefixes searched, the
// folder the window last used) and what to type; status --json and verify --json answer a JSON object
// that says so, with no family taken for stock; a --path that is no compiler folder is no target.
TEST(Cli, NoCompilerNamesWhatWasTried)
{
    CliWorld w;
    const QString empty = w.root.filePath(QStringLiteral("empty-prefix"));
    WinePrefix(empty).write();
    const QString plain = w.root.filePath(QStringLiteral("plain"));
    TestTree::mkdirs(plain);
    const struct {
        QString winePrefix;
        QStringList args;
        QStringList says;
    } cases[] = {
#ifdef Q_OS_WIN
        // On Windows: a registry without the compiler's key, a Wine prefix named, a folder that is none.
        {"",
         {},
         {"No installation path has been found!",
          "no mikroPascal PRO for PIC found; tried the registry (HKEY_LOCAL_MACHINE\\SOFTWARE\\mikroElektronika\\"
          "mikroPascal PRO for PIC); the folder the window last used (none for mikroPascal PRO for PIC). Name the "
          "compiler folder with --path DIR.\n"}},
        {"",
         {"--prefix", plain},
         {"a Wine prefix is named (--prefix " + plain +
          "), but on Windows the compiler is found in the registry: name its folder with --path DIR"}},
        {"", {"--path", plain}, {TestTree::shown(plain) + " is no compiler folder: it holds no Uses\\P18 (--path)"}},
    };
    w.compilerInRegistry = false;
#else
        {w.root.filePath(QStringLiteral("nonexistent")),
         {},
         {"the registry of WINEPREFIX=" + w.root.filePath(QStringLiteral("nonexistent")) + " (no Wine prefix there)",
          "Name the compiler folder with --path DIR or its Wine prefix with --prefix DIR."}},
        {empty, {}, {"No installation path has been found!", "tried the registry of WINEPREFIX=" + empty + ". Name"}},
        {"",
         {},
         {"tried WINEPREFIX (not set); the Wine prefixes searched (none found below " + w.home + ")",
          "the folder the window last used (none for mikroPascal PRO for PIC)"}},
        {"", {"--prefix", plain}, {plain + " is no Wine prefix: it holds no system.reg and dosdevices (--prefix "}},
        {w.wine, {"--path", plain}, {plain + " is no compiler folder: it holds no Uses\\P18 (--path)"}},
    };
#endif
    for (const auto &c : cases) {
        SCOPED_TRACE((c.winePrefix + QStringLiteral(" | ") + c.args.join(' ')).toStdString());
        w.vars.insert(QStringLiteral("WINEPREFIX"), c.winePrefix);
        const Result r =
            w.run(QStringList{QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays")} + c.args);
        EXPECT_EQ(r.code, 1) << text(r);
        for (const QString &part : c.says)
            EXPECT_TRUE(r.err.contains(part)) << text(r);
        for (const char *command : {"status", "verify"}) {
            const Result json = w.run(QStringList{QString::fromLatin1(command), QStringLiteral("--json")} + c.args);
            EXPECT_EQ(json.code, 1) << text(json);
            const QJsonObject o = jsonOf(json);
            EXPECT_EQ(o.value(QStringLiteral("schema")).toInt(), 1) << text(json);
            EXPECT_FALSE(o.value(QStringLiteral("ok")).toBool());
            EXPECT_FALSE(o.contains(QStringLiteral("families"))) << text(json);
            EXPECT_FALSE(o.value(QStringLiteral("errors")).toArray().isEmpty()) << text(json);
        }
    }
    // The engine's own words come first, then the command to type.
    w.vars.insert(QStringLiteral("WINEPREFIX"), QString());
    const Result r = w.run({QStringLiteral("status")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("No installation path has been found!\nTry finding compiler installation "
                                              "path manually.\nOn the command line: tarvix-cli --path DIR")))
        << text(r);
}

// Every command answers --json with one JSON object of its schema version: the command, ok, its exit
// status, the target, the outcome and the log; status --json names each library in force with its kind
// and SHA-256, as its file holds it.
TEST(Cli, EveryCommandSpeaksJson)
{
    CliWorld w;
    const QString project = makeProject(w, kProjectToml);
    ASSERT_EQ(w.run({QStringLiteral("apply"), QStringLiteral("--yes")}).code, 0);
    const QString delays = w.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas"));
    TestTree::writeFile(delays, TestTree::readFile(delays) + "// a local fix\n");
    const Result versions = w.run({QStringLiteral("versions"), QStringLiteral("P18"), QStringLiteral("__Lib_Math.mcl"),
                                   QStringLiteral("--json")});
    const QString hash = jsonOf(versions)
                             .value(QStringLiteral("versions"))
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("sha256"))
                             .toString();
    ASSERT_FALSE(hash.isEmpty()) << text(versions);
    const Result help = w.run({QStringLiteral("--help")});
    QStringList commands;
    for (const QString &line : help.out.section(QStringLiteral("Commands:\n"), 1)
                                   .section(QStringLiteral("\n\n"), 0, 0)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
    const QMap<QString, QStringList> args = {
        {"activate", {"P18", "delays", "--dry-run"}},
        {"restore", {"--dry-run"}},
        {"setup", {"--dry-run"}},
        {"remove", {"--dry-run"}},
        {"init", {"--dry-run"}},
        {"apply", {"--dry-run"}},
        {"versions", {"P18", "__Lib_Math.mcl"}},
        {"put-back", {"P18", "__Lib_Math.mcl", hash.left(8), "--dry-run"}},
    };
    const auto before = w.tree();
    for (const QString &command : std::as_const(commands)) {
        if (command == QLatin1String("completion"))
            continue;
        SCOPED_TRACE(command.toStdString());
        const Result r = w.run(QStringList{command, QStringLiteral("--json")} + args.value(command));
        const QJsonObject o = jsonOf(r);
        EXPECT_EQ(o.value(QStringLiteral("schema")).toInt(), 1) << text(r);
        EXPECT_EQ(o.value(QStringLiteral("command")).toString(), command);
        EXPECT_EQ(o.value(QStringLiteral("exit")).toInt(), r.code);
        EXPECT_EQ(o.value(QStringLiteral("ok")).toBool(), r.code == 0);
        EXPECT_TRUE(o.contains(QStringLiteral("log")) && o.contains(QStringLiteral("outcome"))) << text(r);
        if (command != QLatin1String("list"))
            EXPECT_EQ(o.value(QStringLiteral("target")).toObject().value(QStringLiteral("folder")).toString(),
                      TestTree::shown(w.inst))
                << text(r);
    }
    EXPECT_EQ(TestTree::snapshotDiff(before, w.tree()), QStringList());

    const Result status = w.run({QStringLiteral("status"), QStringLiteral("--json")});
    const QJsonObject byFamily = jsonOf(status).value(QStringLiteral("families")).toObject();
    QMap<QString, QString> kinds;
    for (Family f : families())
        for (const QJsonValue &v :
             byFamily.value(familyRow(f).name).toObject().value(QStringLiteral("libraries")).toArray()) {
            const QJsonObject lib = v.toObject();
            const QString name = lib.value(QStringLiteral("name")).toString();
            EXPECT_EQ(lib.value(QStringLiteral("sha256")).toString(), sha256Of(w.lib(f, name))) << name.toStdString();
            kinds.insert(familyRow(f).name + QLatin1Char('/') + name, lib.value(QStringLiteral("kind")).toString());
        }
    EXPECT_EQ(kinds.value(QStringLiteral("P18/__Lib_Math.mcl")), QStringLiteral("replacement"));
    EXPECT_EQ(kinds.value(QStringLiteral("P18/__Lib_Delays.mpas")), QStringLiteral("changed-by-someone-else"));
    EXPECT_EQ(kinds.value(QStringLiteral("P18/__Lib_EEPROM_18.mcl")), QStringLiteral("stock"));
    EXPECT_EQ(kinds.value(QStringLiteral("P16enh/__Lib_Math.mcl")), QStringLiteral("stock"));
    QFile::remove(Layout::join(project, QStringLiteral("tarvix.toml")));
}

// --quiet prints errors alone; the outcome and the log lines of a command that did what it was asked go
// to standard output, questions and errors to standard error; a counter of the work shows on standard
// error while it is a terminal (and the log lines do not show the work there), never in a pipe.
TEST(Cli, QuietOutputAndProgress)
{
    CliWorld w;
    Result r = w.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("-q")});
    EXPECT_EQ(r.code, 0) << text(r);
    EXPECT_EQ(r.out, QString()) << text(r);
    EXPECT_FALSE(r.err.contains(QStringLiteral("tarvix-cli: mikroPascal PRO for PIC in"))) << text(r);
    r = w.run({QStringLiteral("status"), QStringLiteral("--quiet")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, QString()) << text(r);
    r = w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays"), QStringLiteral("-q"),
               QStringLiteral("--path"), w.root.filePath(QStringLiteral("nowhere"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("tarvix-cli: no such folder: "))) << text(r);
    EXPECT_EQ(r.out, QString());
    EXPECT_FALSE(
        w.run({QStringLiteral("remove"), QStringLiteral("--dry-run")}).err.contains(QStringLiteral("working")));

    // On a terminal (script gives the program one for both streams): quiet, so the counter shows.
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the counter on a terminal: script(1) gives a program a Linux terminal; a Windows console "
                    "cannot be given to the program from here";
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    QProcess p;
    p.setProcessEnvironment(w.environment());
    p.setWorkingDirectory(w.cwd);
    p.start(QStringLiteral("script"), {QStringLiteral("-qec"),
                                       QLatin1Char('\'') + Layout::join(w.prog, QStringLiteral("tarvix-cli")) +
                                           QStringLiteral("' remove --yes -q"),
                                       QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString terminal = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("\rtarvix-cli: working... "))) << terminal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Layout::packageRoot(w.inst)));
}

// The lasting log: each command's first line names it, its arguments, the program and the compiler
// tree and gives it an id every later line of it carries; its outcome is its last line.
TEST(Cli, TheLastingLogHoldsEachCommandUnderItsId)
{
    CliWorld w;
    ASSERT_EQ(w.run({QStringLiteral("setup"), QStringLiteral("--yes")}).code, 0);
    ASSERT_EQ(
        w.run({QStringLiteral("activate"), QStringLiteral("P18"), QStringLiteral("delays"), QStringLiteral("--yes")})
            .code,
        0);
    const QStringList lines =
        QString::fromUtf8(TestTree::readFile(w.lastingLog())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression line(QStringLiteral("^\\S+ tarvix-cli (#[0-9a-f]{6}) (.*)$"));
    QStringList ids;
    QMap<QString, QStringList> byId;
    for (const QString &l : lines) {
        const auto m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        if (!ids.contains(m.captured(1)))
            ids << m.captured(1);
        byId[m.captured(1)] << m.captured(2);
    }
    ASSERT_EQ(ids.size(), 2);
    const QStringList activate = byId.value(ids.at(1));
    EXPECT_EQ(activate.first(),
              QStringLiteral("[") + w.inst + QStringLiteral("] tarvix-cli activate P18 delays --yes"));
    EXPECT_TRUE(activate.contains(QStringLiteral("target: mikroPascal PRO for PIC in ") + w.inst +
                                  QStringLiteral(", from ") + w.foundFrom));
    EXPECT_TRUE(activate.contains(QStringLiteral("  replacement lib __Lib_Delays.mpas has been copied")));
    EXPECT_TRUE(activate.last().startsWith(
        QStringLiteral("outcome: exit 0: Chosen replacement libs for P18 have been activated.")))
        << activate.last().toStdString();
    // The compiler folder is on the first line alone.
    for (const QString &l : activate.mid(1))
        EXPECT_FALSE(l.startsWith(QLatin1Char('['))) << l.toStdString();
}

// A compiler folder whose name goes beyond ASCII and beyond any one code page (Greek, Cyrillic, CJK):
// --path takes it as typed, and standard error, the JSON and the lasting log name it as it is.
TEST(Cli, AFolderBeyondASCIIIsTakenAndNamedAsItIs)
{
    CliWorld w;
    const QString tree = w.root.filePath(QString::fromUtf8("\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 "
                                                           "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80 "
                                                           "\xe4\xbe\x8b/mikroPascal"));
    Fixtures::makeCompilerTree(tree, 0);
    const QStringList setup{QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--path"), tree};
    Result r = w.run(setup);
    ASSERT_EQ(r.code, 0) << text(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("tarvix-cli: mikroPascal PRO for PIC in ") + TestTree::shown(tree) +
                               QStringLiteral(", from --path\n")))
        << text(r);
    EXPECT_TRUE(QFileInfo::exists(Layout::recordFile(tree)));
    r = w.run({QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--path"), tree});
    ASSERT_EQ(r.code, 0) << text(r);
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("folder")).toString(), TestTree::shown(tree)) << text(r);
    EXPECT_EQ(jsonOf(r).value(QStringLiteral("packageVersion")).toString(), QStringLiteral("1.11")) << text(r);
    const QString log = QString::fromUtf8(TestTree::readFile(w.lastingLog()));
    EXPECT_TRUE(log.contains(QStringLiteral(" [") + tree + QStringLiteral("] tarvix-cli ") +
                             setup.join(QLatin1Char(' ')) + QLatin1Char('\n')))
        << log.toStdString();
}
