// The program killed at any moment while it writes into a compiler tree: a child process runs the
// package installation (backup of the stock libs, then the installation from one of two distributions,
// in turn) or the activation (every group chosen, then none, on both families, in turn) without end,
// and the test kills it with SIGKILL at random moments. After every kill each file of the compiler
// tree must be one of the versions the commands write, whole, and anything else there must be a
// temporary file named ".tarvix-tmp-<hex>", which the compiler never takes for a library. The next
// child goes on from what the killed one left.
//
// Number of kills per command: TARVIX_CRASH_ROUNDS (default 3); size of each library file in KB:
// TARVIX_CRASH_KB (default 192). scripts/crash-test runs many rounds with larger files.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "gui/pages/ConfigFixture.h"
#include "support/ScriptedDialogs.h"
#include "engine/model/Record.h"
#include "engine/model/Layout.h"
#include <QCryptographicHash>

#include <QCoreApplication>
#include <functional>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

namespace {

using ConfigTest::ConfigFixture;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// The bytes repeated up to the size: files of the same origin stay equal, and a file cut short is never
// equal to another whole one of the same size.
QByteArray padTo(const QByteArray &bytes, qint64 size)
{
    if (bytes.isEmpty())
        return bytes;
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += bytes;
    out.truncate(size);
    return out;
}

// Rewrites every file below a folder padded to the size, keeping its time. Markers stay as they are.
void padFiles(const QString &folder, qint64 size, const QByteArray &tag = QByteArray())
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name == Layout::kMarkerFile || name.endsWith(QStringLiteral(".cfg")) || name == Layout::kSettingsFile)
            continue;
        const QDateTime t = TestTree::mtime(path);
        TestTree::writeFile(path, padTo(tag + TestTree::readFile(path), size), t);
    }
}

// Every file below root (hidden ones included) with its bytes.
QMap<QString, QByteArray> contentsOf(const QString &root)
{
    QMap<QString, QByteArray> out;
    for (const QString &rel : TestTree::listFiles(root))
        out.insert(rel, TestTree::readFile(root + QLatin1Char('/') + rel));
    return out;
}

bool isTempName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^\\.tarvix-tmp-[0-9a-f]+$"));
    return re.match(name).hasMatch();
}

// The versions each file of the tree may have.
struct Versions {
    QMap<QString, QSet<QByteArray>> of;
    QSet<QString> mayBeMissing;

    void add(const QMap<QString, QByteArray> &snapshot)
    {
        for (auto it = of.cbegin(); it != of.cend(); ++it)
            if (!snapshot.contains(it.key()))
                mayBeMissing.insert(it.key());
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            if (!of.contains(it.key()) && !of.isEmpty())
                mayBeMissing.insert(it.key());
            of[it.key()].insert(it.value());
        }
    }
    // Any whole file of a folder may stand under the name (a library placed under its stock name).
    void allowAnyOf(const QString &prefix, const QMap<QString, QByteArray> &files)
    {
        for (auto it = of.begin(); it != of.end(); ++it)
            if (it.key().startsWith(prefix))
                for (const QByteArray &b : files)
                    it.value().insert(b);
    }
};

// The tree after a kill: failures, and the temporary files found (removed only when asked).
struct TreeCheck {
    QStringList failures;
    QStringList temps;
};

TreeCheck checkTree(const QString &root, const Versions &versions)
{
    TreeCheck out;
    const QMap<QString, QByteArray> now = contentsOf(root);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString name = it.key().section(QLatin1Char('/'), -1);
        if (isTempName(name)) {
            out.temps << it.key();
            continue;
        }
        // The record only ever grows by whole lines, and the store holds each version under its hash:
        // both are whole when they read as what they are.
        if (name == Layout::kRecordFile) {
            Record::LibRecord record;
            if (!record.parse(it.value()))
                out.failures << it.key() + QStringLiteral(": %1 bytes, not a whole record").arg(it.value().size());
            continue;
        }
        // The note of what the set-up created grows a whole line at a time; the removal's mark has one.
        if (name == QStringLiteral("Tarvix-created.txt")) {
            if (!it.value().isEmpty() && !it.value().endsWith("\r\n"))
                out.failures << it.key() + QStringLiteral(": %1 bytes, not whole lines").arg(it.value().size());
            continue;
        }
        if (name == QStringLiteral("Tarvix-removing.txt")) {
            if (it.value() != "Tarvix removal\r\n")
                out.failures << it.key() + QStringLiteral(": not the removal's mark");
            continue;
        }
        if (it.key().startsWith(QStringLiteral("Packages/Morvane/Uses/Store/"))) {
            if (QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex()) != name)
                out.failures << it.key() + QStringLiteral(": a stored version that does not hold its bytes");
            continue;
        }
        if (!versions.of.contains(it.key()))
            out.failures << it.key() + QStringLiteral(": a file no command writes");
        else if (!versions.of.value(it.key()).contains(it.value()))
            out.failures << it.key() + QStringLiteral(": %1 bytes, no version whole").arg(it.value().size());
    }
    for (auto it = versions.of.cbegin(); it != versions.of.cend(); ++it)
        if (!now.contains(it.key()) && !versions.mayBeMissing.contains(it.key()))
            out.failures << it.key() + QStringLiteral(": missing");
    return out;
}

// Every box answered with its default button (Yes, OK): the set-up goes ahead and makes the shortcut.
class YesDialogs : public Dialogs {
public:
    MsgResult messageBox(QWidget *, const MessageBoxRequest &request) override
    {
        return msgDefaultButton(request.buttons);
    }
    QString openFile(QWidget *, const OpenFileRequest &) override { return QString(); }
    QString chosenFolder(TShellTreeView *) override { return QString(); }
};

// Yes to every question that has it, the removal's too (whose default keeps the package).
class RemovingDialogs : public YesDialogs {
public:
    MsgResult messageBox(QWidget *w, const MessageBoxRequest &request) override
    {
        return request.buttons == MsgButtons::YesNo ? MsgResult::Yes : YesDialogs::messageBox(w, request);
    }
};

// A window whose program folder is a distribution.
std::unique_ptr<TMainForm> formOn(const QString &programFolder, const QString &desktop, bool removing = false)
{
    Environment env;
    env.programFolder = programFolder;
    env.virtualDesktop = QRect(0, 0, 1920, 1080);
    if (removing)
        env.dialogs = std::make_shared<RemovingDialogs>();
    else
        env.dialogs = std::make_shared<YesDialogs>();
    env.desktopFolder = desktop;
    return std::make_unique<TMainForm>(env);
}

// One step of the installation loop: the package set up anew from the window's distribution, as the
// Replacement Libs command does it (folders, stock-lib backup, installation, registration, shortcut).
bool installFrom(TMainForm &f, const QString &inst)
{
    EngineTesting::state(f.engine()).InstDir = inst;
    EngineTesting::state(f.engine()).Compiler = 0;
    EngineTesting::state(f.engine()).Ver = QStringLiteral("7.10");
    EngineTesting::state(f.engine()).PackageInstalled = false;
    EngineTesting::state(f.engine()).UpgradeAvailable = false;
    return f.replLibsCommand->CheckDirs(f.ReplLibs);
}

// One step of the activation loop: both families with every group chosen, or with none.
bool activate(TMainForm &f, bool all)
{
    ConfigTest::run(f.PageControl1()->page(Family::P18), all ? "+D +E +Y +L +S +M +F n" : "-D -E -Y -L -S -M -F");
    ConfigTest::run(f.PageControl1()->page(Family::P16enh), all ? "+D +E +Y +S +M +F x" : "-D -E -Y -S -M -F");
    return f.PageControl1()->MorvaneCopy(f.PageControl1()->page(Family::P18)->acceptButton) &&
           f.PageControl1()->MorvaneCopy(f.PageControl1()->page(Family::P16enh)->acceptButton);
}

class CrashTest : public ConfigFixture {
protected:
    // Starts the child on the mode, kills it after a random delay within two cycles, checks the tree.
    // after: a check of the tree after each kill besides the versions of its files.
    void killRounds(const char *mode, const QString &distA, const QString &distB, const Versions &versions,
                    qint64 cycle, const std::function<QStringList()> &after = {})
    {
        const int rounds = envInt("TARVIX_CRASH_ROUNDS", 3);
        QSet<QString> temps;
        int completed = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString started = fe.path(QStringLiteral("started-%1-%2").arg(QLatin1String(mode)).arg(round));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TARVIX_CRASH_MODE", mode);
            env.insert("TARVIX_CRASH_INST", inst);
            env.insert("TARVIX_CRASH_DIST_A", distA);
            env.insert("TARVIX_CRASH_DIST_B", distB);
            env.insert("TARVIX_CRASH_DESKTOP", fe.desktopFolder);
            env.insert("TARVIX_CRASH_STARTED", started);
            env.insert("QT_QPA_PLATFORM", "offscreen");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setStandardOutputFile(QProcess::nullDevice());
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_also_run_disabled_tests", "--gtest_filter=CrashChild.DISABLED_Loop"});
            ASSERT_TRUE(child.waitForStarted(10000));
            QElapsedTimer wait;
            wait.start();
            while (!QFileInfo::exists(started) && wait.elapsed() < 30000 && child.state() == QProcess::Running)
                QThread::msleep(2);
            ASSERT_TRUE(QFileInfo::exists(started)) << "the child did not start";
            const qint64 delay = QRandomGenerator::global()->bounded(2 * cycle + 1);
            QThread::msleep(quint64(delay));
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
                << mode << " round " << round << ": the child stopped by itself (a command failed)";
            const qint64 loops = TestTree::readFile(started).toLongLong();
            completed += int(loops);

            const TreeCheck c = checkTree(inst, versions);
            for (const QString &failure : c.failures)
                ADD_FAILURE() << mode << " round " << round << " (killed after " << delay
                              << " ms): " << failure.toStdString();
            for (const QString &t : c.temps)
                temps.insert(t);
            if (after)
                for (const QString &failure : after())
                    ADD_FAILURE() << mode << " round " << round << " (killed after " << delay
                                  << " ms): " << failure.toStdString();
        }
        std::printf("      %s: %d kills within %lld ms cycles, %d commands completed in between, %d temporary "
                    "files left by killed writes\n",
                    mode, rounds, static_cast<long long>(cycle), completed, int(temps.size()));
        RecordProperty(std::string(mode) + "_kills", rounds);
        RecordProperty(std::string(mode) + "_leftover_temp_files", int(temps.size()));
    }
};

} // namespace

// Run only in the child process: the mode's loop until killed. Writes the number of loops done into
// the started file after each loop; a failing command ends the child normally, which the parent sees.
TEST(CrashChild, DISABLED_Loop)
{
    const QByteArray mode = qgetenv("TARVIX_CRASH_MODE");
    const QString inst = qEnvironmentVariable("TARVIX_CRASH_INST");
    const QString distA = qEnvironmentVariable("TARVIX_CRASH_DIST_A");
    const QString distB = qEnvironmentVariable("TARVIX_CRASH_DIST_B");
    const QString started = qEnvironmentVariable("TARVIX_CRASH_STARTED");
    ASSERT_FALSE(inst.isEmpty() || distA.isEmpty() || started.isEmpty());
    auto form = formOn(distA, qEnvironmentVariable("TARVIX_CRASH_DESKTOP"), mode == "remove");
    std::unique_ptr<TMainForm> formB;
    if (mode == "install")
        formB = formOn(distB, qEnvironmentVariable("TARVIX_CRASH_DESKTOP"));
    if (mode == "activate") {
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).Compiler = 0;
        EngineTesting::list(form->engine(), Family::P18) = Fixtures::distConfigLines(QStringLiteral("Morvane_mP.cfg"));
        EngineTesting::list(form->engine(), Family::P16enh) =
            Fixtures::distConfigLines(QStringLiteral("MorvaneP16e_mP.cfg"));
    }
    ASSERT_TRUE(FileOps::writeFileAtomically(started, "0"));
    for (qint64 loop = 1;; ++loop) {
        TMainForm &f = mode == "install" && loop % 2 == 0 ? *formB : *form;
        bool ok = false;
        if (mode == "remove") {
            // A removal (which finishes one a kill stopped), then a set-up again.
            if (loop % 2 == 1) {
                EngineTesting::state(f.engine()).InstDir = inst;
                const Engine::Removal r = f.engine().removePackage();
                ok = r == Engine::Removal::Removed || r == Engine::Removal::NothingThere;
            } else {
                ok = installFrom(f, inst);
            }
        } else {
            ok = mode == "install" ? installFrom(f, inst) : activate(f, loop % 2 == 1);
        }
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(f.logLines().join(QLatin1Char('\n'))));
            std::_Exit(3);
        }
        f.clearLog();
        FileOps::writeFileAtomically(started, QByteArray::number(loop));
    }
}

TEST_F(CrashTest, KilledActivationLeavesEveryLibraryWhole)
{
    prepare();
    const qint64 size = qint64(envInt("TARVIX_CRASH_KB", 192)) * 1024;
    for (Family f : {Family::P18, Family::P16enh}) {
        padFiles(Layout::familyLibDir(inst, f), size);
        padFiles(Layout::familyBackupDir(inst, f), size);
        padFiles(Layout::familyReplDir(inst, f), size + 1);
    }
    recordAnew();

    // The versions: the tree as it is, after every group chosen, after none; any library of the
    // family's replacement or backup folder under any name of its library folder.
    Versions versions;
    versions.add(contentsOf(inst));
    QElapsedTimer timer;
    timer.start();
    for (bool all : {true, false, true}) {
        ASSERT_TRUE(activate(*form, all)) << form->logLines().join('\n').toStdString();
        versions.add(contentsOf(inst));
    }
    const qint64 cycle = qMax<qint64>(timer.elapsed() / 3, 5);
    for (Family f : {Family::P18, Family::P16enh}) {
        QMap<QString, QByteArray> libs = contentsOf(Layout::familyReplDir(inst, f));
        const QMap<QString, QByteArray> stock = contentsOf(Layout::familyBackupDir(inst, f));
        for (auto it = stock.cbegin(); it != stock.cend(); ++it)
            libs.insert(QStringLiteral("stock/") + it.key(), it.value());
        const QString prefix = QDir(inst).relativeFilePath(Layout::familyLibDir(inst, f)) + QLatin1Char('/');
        versions.allowAnyOf(prefix, libs);
    }
    killRounds("activate", fe.programFolder, QString(), versions, cycle);
}

// The removal killed at random moments, and the set-up after it: every file whole, and every stock lib
// of the compiler's still has its bytes somewhere below the compiler folder (in force, saved or kept).
TEST_F(CrashTest, KilledRemovalLosesNoStockLib)
{
    inst = fe.path(QStringLiteral("compiler"));
    Fixtures::makeCompilerTree(inst, 0);
    const qint64 size = qint64(envInt("TARVIX_CRASH_KB", 192)) * 1024;
    padFiles(Layout::usesDir(inst), size);
    const QString dist = fe.path(QStringLiteral("dist"));
    Fixtures::copyDistribution(dist);
    if (!QFileInfo::exists(Layout::join(dist, Layout::kHelpFile)))
        TestTree::writeFile(Layout::join(dist, Layout::kHelpFile), "{\\rtf1 Morvane help}");
    QSet<QByteArray> stock;
    for (Family f : {Family::P18, Family::P16enh})
        for (const QByteArray &bytes : contentsOf(Layout::familyLibDir(inst, f)))
            stock.insert(bytes);

    Versions versions;
    versions.add(contentsOf(inst));
    auto form = formOn(dist, fe.desktopFolder, true);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(installFrom(*form, inst)) << form->logLines().join('\n').toStdString();
        versions.add(contentsOf(inst));
        ASSERT_EQ(int(form->engine().removePackage()), int(Engine::Removal::Removed))
            << form->logLines().join('\n').toStdString();
        versions.add(contentsOf(inst));
    }
    ASSERT_TRUE(installFrom(*form, inst));
    const qint64 cycle = qMax<qint64>(timer.elapsed() / 4, 5);
    // The settings of the installed copy are copied first and edited after.
    const QString settings =
        QDir(inst).relativeFilePath(Layout::join(Layout::packageRoot(inst), Layout::kSettingsFile));
    versions.of[settings].insert(TestTree::readFile(Layout::join(dist, Layout::kSettingsFile)));
    // Between the removal's steps any file of the package may be gone.
    for (auto it = versions.of.cbegin(); it != versions.of.cend(); ++it)
        versions.mayBeMissing.insert(it.key());
    killRounds("remove", dist, QString(), versions, cycle, [&] {
        QSet<QByteArray> now;
        for (const QByteArray &bytes : contentsOf(inst))
            now.insert(bytes);
        QStringList lost;
        for (const QByteArray &bytes : std::as_const(stock))
            if (!now.contains(bytes))
                lost << QStringLiteral("a stock lib lost: ") + QString::fromUtf8(bytes.left(40));
        return lost;
    });
}

TEST_F(CrashTest, KilledInstallationLeavesEveryFileWhole)
{
    inst = fe.path(QStringLiteral("compiler"));
    Fixtures::makeCompilerTree(inst, 0);
    const qint64 size = qint64(envInt("TARVIX_CRASH_KB", 192)) * 1024;
    padFiles(Layout::usesDir(inst), size);
    // Two distributions whose files differ in every byte and in length.
    const QString distA = fe.path(QStringLiteral("distA")), distB = fe.path(QStringLiteral("distB"));
    for (const QString &d : {distA, distB}) {
        Fixtures::copyDistribution(d);
        if (!QFileInfo::exists(Layout::join(d, Layout::kHelpFile)))
            TestTree::writeFile(Layout::join(d, Layout::kHelpFile), "{\\rtf1 Morvane help}");
    }
    padFiles(distA, size, "A:");
    padFiles(distB, size + 4096, "B:");

    // The windows live to the end of the test: a window that goes writes its program folder's settings.
    auto formA = formOn(distA, fe.desktopFolder), formB = formOn(distB, fe.desktopFolder);
    Versions versions;
    versions.add(contentsOf(inst));
    QElapsedTimer timer;
    timer.start();
    for (TMainForm *f : {formA.get(), formB.get(), formA.get()}) {
        ASSERT_TRUE(installFrom(*f, inst)) << f->logLines().join('\n').toStdString();
        versions.add(contentsOf(inst));
    }
    const qint64 cycle = qMax<qint64>(timer.elapsed() / 3, 5);
    // The settings of the installed copy are copied first and edited after: the distribution's own
    // file is a whole version of it too.
    const QString settings =
        QDir(inst).relativeFilePath(Layout::join(Layout::packageRoot(inst), Layout::kSettingsFile));
    versions.of[settings].insert(TestTree::readFile(Layout::join(distA, Layout::kSettingsFile)));
    versions.of[settings].insert(TestTree::readFile(Layout::join(distB, Layout::kSettingsFile)));
    killRounds("install", distA, distB, versions, cycle);
}
