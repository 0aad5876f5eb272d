// Damaged and hostile files given to the readers of outside input, and what the user gets from each:
// the settings file, the compiler's version file, the package list, the registry file and the help
// text. (The help file's own cases are the help view's and the RTF reader's tests.) One file content per row, the
// answer of every reader in it. Cases the subsystem tests already hold (names with "..", "/" and "\", package-list
// counts, registry value types, read-only targets, a full file system below FileOps) are not repeated here.
#include "gui/panels/InstDirPanel.h"
#include "support/EngineTesting.h"
#include "engine/model/Install.h"
#include "gui/libfiles/LibFixture.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextEdit>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC");
constexpr qint64 k100MB = 100LL * 1024 * 1024;

// Control characters, NUL and surrogates written out, so that an answer can be compared and shown.
std::string visible(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.isSurrogate())
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toStdString();
}

// A file of one line of the given length, made sparse (a hole reads as NUL bytes), after an optional
// head and before an optional tail.
void writeSparse(const QString &path, const QByteArray &head, qint64 lineBytes, const QByteArray &tail)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.constData(), size_t(head.size())), head.size());
    ASSERT_EQ(::lseek(fd, head.size() + lineBytes, SEEK_SET), head.size() + lineBytes);
    if (!tail.isEmpty())
        ASSERT_EQ(::write(fd, tail.constData(), size_t(tail.size())), tail.size());
    else
        ASSERT_EQ(::ftruncate(fd, head.size() + lineBytes), 0);
    ::close(fd);
}

// One text every line-based reader finds its keys in.
QStringList universalLines(const QString &instDir, const QString &version)
{
    return {QStringLiteral("MainLeft=300"),
            QStringLiteral("MainTop=200"),
            QStringLiteral("Compiler=1"),
            QStringLiteral("InstDir=") + instDir,
            QStringLiteral("version=") + version,
            QStringLiteral("ReplLibsVer=1.11"),
            QStringLiteral("Value=1"),
            QStringLiteral("Package1=Other")};
}

QByteArray junk(int size)
{
    QRandomGenerator gen(20240506);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen.bounded(256));
    return out;
}

// The answers of the line-based readers to one file.
struct Answers {
    std::string settings;    // readIni: result, position, compiler, InstDir
    std::string versionFile; // UpdateVer from "7.10": the version afterwards
    std::string packageList; // the package list after an installation edits it
};

Answers readAll(const QString &file)
{
    Answers a;
    {
        FormEnv fe;
        auto f = fe.makeForm();
        QFile::remove(Layout::join(fe.programFolder, Layout::kSettingsFile));
        QFile::copy(file, Layout::join(fe.programFolder, Layout::kSettingsFile));
        EngineTesting::state(f->engine()).MainLeft = 189;
        EngineTesting::state(f->engine()).MainTop = 107;
        EngineTesting::state(f->engine()).Compiler = 0;
        EngineTesting::state(f->engine()).InstDir.clear();
        const bool ok = f->readIni();
        a.settings = (ok ? "true " : "false ") + std::to_string(f->engine().state().MainLeft) + "," +
                     std::to_string(f->engine().state().MainTop) + " c" + std::to_string(f->engine().state().Compiler) +
                     " InstDir=" + visible(f->engine().state().InstDir);
        // Leave no settings file for the window to write when it goes.
        QFile::remove(Layout::join(fe.programFolder, Layout::kSettingsFile));

        const QString tree = fe.path(QStringLiteral("compiler"));
        TestTree::mkdirs(tree);
        QFile::copy(file, Layout::updateVersionIni(tree));
        EngineTesting::state(f->engine()).InstDir = tree;
        EngineTesting::state(f->engine()).Ver = QStringLiteral("7.10");
        f->InstDirPanel->UpdateVer();
        a.versionFile = visible(f->engine().state().Ver);
    }
    if (const auto content = readTextFile(file)) {
        const auto edited = Install::addPackage(content->lines, QStringLiteral("Morvane"));
        a.packageList = edited ? "Value=" + visible(edited->at(findKeyLine(*edited, QStringLiteral("Value"))).mid(6))
                               : std::string("untouched");
    } else {
        a.packageList = "unreadable";
    }
    return a;
}

} // namespace

// The table of damaged files. Package list "unreadable": the installation logs "  Could not write
// <path> !" and answers false (PackageListThatCannotBeReadFailsTheInstallation). The configuration
// files' reader has the same table of its own (ReadCfg.DamagedMainFiles).
TEST(HostileFiles, LineReaders)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/input");
    const QByteArray universal = TestTree::crlf(universalLines(QStringLiteral("/opt/x"), QStringLiteral("7.4.0")));
    QByteArray withNul = universal;
    withNul.replace("/opt/x", QByteArray("/opt\0/x", 7)).replace("7.4.0", QByteArray("7.4\0.0", 6));
    QByteArray badUtf8 = universal;
    badUtf8.replace("/opt/x", "/\xC5\x81\xC3\x28\xA3\xF3"); // a valid pair, then broken bytes: Windows-1250
    // UTF-16 with a lone high surrogate in the path, a lone low one in the version, and an odd last byte.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : QString::fromUtf8(universal)) {
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    utf16.replace(QByteArray("/\0o\0p\0t\0/\0x\0", 12), QByteArray("/\0o\0p\0t\0/\0\x00\xD8x\0", 14));
    utf16.replace(QByteArray("7\0.\0\x34\0.\0\x30\0", 10), QByteArray("7\0.\0\x34\0.\0\x00\xDC\x30\0", 12));
    utf16.append('\x41');

    const std::string untouchedSettings = "false 189,107 c0 InstDir=";
    const struct {
        const char *name;
        QByteArray bytes; // empty with sparse: the 100 MB line
        bool sparse;
        Answers expected;
    } cases[] = {
        {"empty file", QByteArray(), false, {untouchedSettings, "7.10", "untouched"}},
        {"binary junk", junk(4096), false, {untouchedSettings, "7.10", "untouched"}},
        {"NUL bytes only", QByteArray(4096, '\0'), false, {untouchedSettings, "7.10", "untouched"}},
        {"a good file", universal, false, {"true 300,200 c1 InstDir=/opt/x", "7.40", "Value=2"}},
        // NUL inside values: kept as a character of the text. A path with one names no file (see
        // PathsWithNulNameNothing); the version file's rule takes it into the version text like any character.
        {"NUL inside values", withNul, false, {"true 300,200 c1 InstDir=/opt\\u0000/x", "7.4\\u0000", "Value=2"}},
        // Broken UTF-8 reads as Windows-1250 as a whole, the valid pair included.
        {"invalid UTF-8",
         badUtf8,
         false,
         {"true 300,200 c1 InstDir=/" + QString::fromUtf8("Ĺ\xC2\x81Ă(Łó").toStdString(), "7.40", "Value=2"}},
        // Unpaired surrogates stay as they are, but the settings take no value holding one (it would
        // name another path and not be written back: FuzzFindings.SettingsValuesThatWouldNotReadBackAreNotTaken);
        // an odd last byte disturbs no line before it.
        {"invalid UTF-16", utf16, false, {"true 300,200 c1 InstDir=", "7.4\\udc00", "Value=2"}},
        {"one 100 MB line", QByteArray(), true, {untouchedSettings, "7.10", "unreadable"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sparse)
            writeSparse(file, QByteArray(), k100MB, QByteArray());
        else
            TestTree::writeFile(file, c.bytes);
        QElapsedTimer timer;
        timer.start();
        const Answers a = readAll(file);
        EXPECT_EQ(a.settings, c.expected.settings);
        EXPECT_EQ(a.versionFile, c.expected.versionFile);
        EXPECT_EQ(a.packageList, c.expected.packageList);
        EXPECT_LT(timer.elapsed(), 5000) << "readers took too long";
        QFile::remove(file);
    }
}

// A package list the installation cannot read (larger than any list, here one 100 MB line) is left as
// it is; the installation reports it and answers false, so that set-up reports the failure.
TEST_F(LibFixture, PackageListThatCannotBeReadFailsTheInstallation)
{
    prepare();
    Fixtures::copyDistribution(fx.programFolder);
    TestTree::writeFile(fx.programFolder + QStringLiteral("/MorvaneHelp.rtf"), "{\\rtf1 help}");
    EngineTesting::state(form->engine()).CfgDir = fx.programFolder;
    EngineTesting::state(form->engine()).Ver = QStringLiteral("7.10");
    EngineTesting::state(form->engine()).RLver = QStringLiteral("1.11");
    const QString list = Layout::packagesIni(inst);
    writeSparse(list, "[PackageCount]\r\nValue=", k100MB, "1\r\n");
    EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
    EXPECT_EQ(form->logLines().last(), QStringLiteral("  Could not write ") + list + QStringLiteral(" !"));
    EXPECT_EQ(QFileInfo(list).size(), 22 + k100MB + 3);
    EXPECT_TRUE(noTempFiles());
}

// The registry file: a 100 MB line before the compiler's key is skipped and the key still read; a file
// that is one 100 MB line, binary junk or NUL bytes holds no key.
TEST(HostileFiles, RegistryFile)
{
    QTemporaryDir dir;
    const QString reg = dir.path() + QStringLiteral("/system.reg");
    const QByteArray head = "WINE REGISTRY Version 2\n#arch=win32\n\"x\"=\"";
    const QByteArray tail = "\"\n[Software\\\\mikroElektronika\\\\mikroPascal PRO for PIC] 1\n@=\"C:\\\\mP\"\n";
    const struct {
        const char *name;
        QByteArray head;
        bool sparse;
        QByteArray tail;
        const char *defaultValue; // nullptr: no key
    } cases[] = {
        {"100 MB line before the key", head, true, tail, "C:\\mP"},
        {"one 100 MB line", QByteArray(), true, QByteArray(), nullptr},
        {"binary junk", junk(1 << 16), false, QByteArray(), nullptr},
        {"NUL bytes", QByteArray(1 << 16, '\0'), false, QByteArray(), nullptr},
        {"junk after a good header", "WINE REGISTRY Version 2\n" + junk(1 << 16), false, tail, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sparse)
            writeSparse(reg, c.head, k100MB, c.tail);
        else
            TestTree::writeFile(reg, c.head + c.tail);
        QElapsedTimer timer;
        timer.start();
        const auto key = WineReg::readKeyFromFile(reg, kKey);
        EXPECT_LT(timer.elapsed(), 10000);
        if (!c.defaultValue) {
            // Junk after a good header may by chance form lines; the key's value never comes from it.
            EXPECT_TRUE(!key || !key->defaultValue || *key->defaultValue == QStringLiteral("C:\\mP"));
            if (QByteArray(c.name) != "junk after a good header")
                EXPECT_FALSE(key.has_value());
        } else {
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(key->defaultValue.value_or(QString()), QString::fromLatin1(c.defaultValue));
            EXPECT_EQ(key->valueCount, 1);
        }
    }
}

// A path holding a NUL character names no file: the system would read it only up to the NUL, which
// is another file. Every file operation answers as for a missing file and touches nothing.
TEST(HostileFiles, PathsWithNulNameNothing)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    TestTree::writeFile(d + QStringLiteral("/lib.mcl"), "stock");
    TestTree::mkdirs(d + QStringLiteral("/Uses"));
    const QString nul(QChar(0));
    const QString file = d + QStringLiteral("/lib.mcl") + nul + QStringLiteral("/x");
    const QString folder = d + QStringLiteral("/Uses") + nul + QStringLiteral("junk");
    EXPECT_FALSE(FileOps::exists(file));
    EXPECT_FALSE(FileOps::fileExists(file));
    EXPECT_FALSE(FileOps::dirExists(folder));
    EXPECT_FALSE(FileOps::lastWriteTime(file).has_value());
    EXPECT_FALSE(FileOps::copyFile(file, d + QStringLiteral("/copy")));
    EXPECT_FALSE(FileOps::copyFile(d + QStringLiteral("/lib.mcl"), folder + QStringLiteral("/lib.mcl")));
    EXPECT_FALSE(FileOps::writeFileAtomically(d + QStringLiteral("/lib.mcl") + nul, "new"));
    EXPECT_FALSE(FileOps::makeDir(d + QStringLiteral("/Uses") + nul + QStringLiteral("/P18")));
    FileOps::removeFile(d + QStringLiteral("/lib.mcl") + nul + QStringLiteral("x"));
    EXPECT_FALSE(readTextFile(file).has_value());
    EXPECT_EQ(TestTree::readFile(d + QStringLiteral("/lib.mcl")), QByteArray("stock"));
    EXPECT_EQ(TestTree::listFiles(d), QStringList{QStringLiteral("lib.mcl")});
}
