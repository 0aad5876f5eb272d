// tarvix-cli as a user runs it: the built program in a program folder of its own with the distribution
// as the build lays it out, a Wine prefix with a real system.reg and a compiler tree, no display and
// no QT_QPA_PLATFORM in its environment, standard input a pipe (no terminal). On Windows the program
// (tarvix-cli.exe with the libraries it needs beside it) finds the compiler in the system's registry,
// where the world writes the compiler's key, and the world's own folders stand in for the user's
// desktop and local application data (the user's shell folders, set back when the world ends).
#include "engine/Layout.h"
#include "engine/TreeLock.h"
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
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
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
    // The compiler folder in its Windows form, as status names it beside the folder.
    QString windowsForm = kPascalWin;
#ifdef Q_OS_WIN
    RegistryValue compilerKey{HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC"),
                              QString(), KEY_WOW64_32KEY};
    RegistryValue compilerVersion{HKEY_LOCAL_MACHINE,
                                  QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC"),
                                  QStringLiteral("Version"), KEY_WOW64_32KEY};
    RegistryValue desktopFolder{HKEY_CURRENT_USER, kShellFolders, QStringLiteral("Desktop")};
    RegistryValue localAppData{HKEY_CURRENT_USER, kShellFolders, QStringLiteral("Local AppData")};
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
        inst =
            FileOps::canonicalPath(wine) + QStringLiteral("/drive_c") + QDir::fromNativeSeparators(kPascalWin.mid(2));
        windowsForm = QDir::toNativeSeparators(inst);
        compilerKey.set(windowsForm + QLatin1Char('\\'));
        compilerVersion.set(QStringLiteral("710"));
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
    QString lastingLog() const
    {
#ifdef Q_OS_WIN
        return Layout::join(state, QStringLiteral("Tarvix/tarvix.log")); // %LOCALAPPDATA%\Tarvix
#else
        return Layout::join(state, QStringLiteral("tarvix/tarvix.log")); // $XDG_STATE_HOME/tarvix
#endif
    }

    // On Windows the desktop and the local application data of this world (its state folder as it is
    // now), as the shell names them to a program started next.
    void useFolders()
    {
#ifdef Q_OS_WIN
        desktopFolder.set(QDir::toNativeSeparators(Layout::join(home, QStringLiteral("Desktop"))), REG_EXPAND_SZ);
        localAppData.set(QDir::toNativeSeparators(state), REG_EXPAND_SZ);
#endif
    }

    QProcessEnvironment environment() const
    {
#ifdef Q_OS_WIN
        // The system's own; the user's folders come from the shell folders (set in run()).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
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
        return env;
#endif
    }

    // Runs the program; with killAfterLines, kills it once that many lines came on standard output.
    Result run(const QStringList &args, int killAfterLines = 0)
    {
        useFolders();
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(root.path());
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
         "Chosen files copied successfully.",
         "Chosen replacement libs for P18 have been activated.",
         Something,
         [&] { EXPECT_EQ(TestTree::readFile(mathLib), noExc); }},
        {{"status"}, 0, "P18:       delays math --no-exceptions", "", Nothing, {}},
        {{"verify"}, 0, "libraries are whole.", "", Nothing, {}},
        {{"restore", "P18", "--dry-run"}, 0, "  P18: stock lib __Lib_Math.mcl brought back\n", "", Nothing, {}},
        {{"restore"},
         0,
         "All files copied successfully.",
         "mE libs for P18 have been restored.",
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
        {{"setup", "--json"}, 2, "", "--json is for status, verify and versions", Nothing, {}},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'", Nothing, {}},
        {{"remove", "--yes"},
         0,
         "Replacement libs package has been removed.",
         "Replacement libs package has been removed from " + TestTree::shown(w.inst),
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
    // Every engine line also went to the lasting log, with the face and the tree.
    const QString log = QString::fromUtf8(TestTree::readFile(w.lastingLog()));
    EXPECT_TRUE(log.contains(QStringLiteral(" tarvix-cli [") + w.inst +
                             QStringLiteral("] Replacement libs package has been removed.\n")))
        << log.right(600).toStdString();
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
        const QByteArray log = TestTree::readFile(w.lastingLog());
        const Result again = w.run(args);
        EXPECT_EQ(again.code, 0) << text(again);
        EXPECT_EQ(TestTree::readFile(w.lastingLog()), log);
    };
    dryRun({"setup", "--dry-run"},
           QStringLiteral("would enter the package in ") + TestTree::shown(Layout::packagesIni(w.inst)));
    ASSERT_FALSE(QFileInfo::exists(kept));
    ASSERT_EQ(w.run({"setup", "--yes"}).code, 0);
    ASSERT_EQ(w.run({"activate", "P18", "delays", "math"}).code, 0);
    ASSERT_TRUE(QFileInfo::exists(w.lastingLog()));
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
    for (const QString &line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01T00:00:00.000Z"))) << log.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" tarvix-cli [") + escaped + QStringLiteral("] ")))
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
    for (Family f : kFamilies)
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

// The program's help lists the commands of its table; the bash completion offers exactly those
// commands, and for each the options its usage line names; the manual page has an entry for each.
TEST(Cli, HelpCompletionAndManualPageNameTheSameCommands)
{
    CliWorld w;
    const Result help = w.run({QStringLiteral("--help")});
    ASSERT_EQ(help.code, 0);
    const QString list = help.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList names;
    for (const QString &line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(names.size(), 6) << help.out.toStdString();

    const QString source = QFileInfo(Fixtures::distSource()).absolutePath();
    const QString completion =
        QString::fromUtf8(TestTree::readFile(Layout::join(source, QStringLiteral("resources/completion/tarvix-cli"))));
    const QString manual =
        QString::fromUtf8(TestTree::readFile(Layout::join(source, QStringLiteral("docs/tarvix-cli.1"))));
    const auto offered = QRegularExpression(QStringLiteral("local commands=\"([^\"]*)\"")).match(completion);
    ASSERT_TRUE(offered.hasMatch());
    EXPECT_EQ(offered.captured(1).split(QLatin1Char(' ')), names + QStringList{QStringLiteral("help")});

    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        // The options of the usage line, and those the completion offers after the command.
        const Result usage = w.run({name, QStringLiteral("--help")});
        QStringList options;
        for (const auto &m :
             QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(usage.out.section(QLatin1Char('\n'), 0, 0)))
            options << m.captured(0);
        options << QStringLiteral("--help");
        QStringList completed;
        for (const auto &m :
             QRegularExpression(QStringLiteral("\\n\\s*([a-z| -]+)\\) options=\"([^\"]*)\"")).globalMatch(completion))
            for (const QString &c : m.captured(1).split(QLatin1Char('|')))
                if (c.trimmed() == name)
                    completed = m.captured(2).split(QLatin1Char(' '));
        options.sort();
        completed.sort();
        EXPECT_EQ(completed, options);
        EXPECT_TRUE(manual.contains(QStringLiteral("\n.B ") + name + QLatin1Char('\n')) ||
                    manual.contains(QStringLiteral("\n.BI \"") + name + QLatin1Char(' ')) ||
                    manual.contains(QStringLiteral("\n.BR ") +
                                    QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-")) +
                                    QLatin1Char(' ')) ||
                    manual.contains(QStringLiteral("\n.BR ") + name + QLatin1Char(' ')))
            << "an entry of the manual page";
    }
}

// A mikroBasic tree reached with --path and no --compiler: the set-up looks for the mikroPascal
// distribution's stock libs, cannot save them all, and undoes itself. The tree is exactly as it was
// (every path, size, byte and time, the compiled counterparts included), the log and the status say
// why and that it was undone, and there is nothing to remove afterwards.
TEST(Cli, ASetUpOnAnotherCompilersTreeUndoesItself)
{
    CliWorld w;
    const QString basic = w.root.filePath(QStringLiteral("wine/drive_c/mikroBasic PRO for PIC"));
    Fixtures::makeCompilerTree(basic, 1);
    const auto before = TestTree::snapshot(basic);
    const Result r = w.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--path"), basic});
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
    // With the right compiler the same tree takes the package.
    const Result right = w.run({QStringLiteral("setup"), QStringLiteral("--yes"), QStringLiteral("--compiler"),
                                QStringLiteral("mikroBasic"), QStringLiteral("--path"), basic});
    EXPECT_EQ(right.code, 0) << text(right);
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
    CliWorld w;
    const Result r = w.run({QStringLiteral("status"), QStringLiteral("--shortcut")});
    EXPECT_EQ(r.code, 2) << text(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--shortcut is for setup"))) << text(r);
}
