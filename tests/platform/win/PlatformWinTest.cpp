// The Windows side of the platform, on real files of a Wine (or Windows) system: copies that keep the
// last-write time and replace their target whole, the read-only attribute, reparse points counting as
// links, the tree's guard (LockFileEx, released when its holder dies), the appended log file, the
// registry in the view of 32-bit programs, the shell link, the known folders and where the settings go.
#include "engine/state/SettingsPlace.h"
#include "platform/Environment.h"
#include "platform/FileOps.h"
#include "platform/Links.h"
#include "platform/Registry.h"
#include "platform/SharedFile.h"
#include "platform/Shortcut.h"
#include "support/TestTree.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <winioctl.h>

namespace {

std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

DWORD attributesOf(const QString &path) { return GetFileAttributesW(wide(path).c_str()); }

void setReadOnly(const QString &path, bool readOnly)
{
    const DWORD a = attributesOf(path);
    SetFileAttributesW(wide(path).c_str(), readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY));
}

QStringList tempFilesIn(const QString &folder)
{
    return QDir(folder).entryList({FileOps::kTempPrefix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// A junction (a mount point reparse point) at link to the folder target, as `mklink /J` makes it.
bool makeJunction(const QString &link, const QString &target)
{
    if (!CreateDirectoryW(wide(link).c_str(), nullptr))
        return false;
    HANDLE h = CreateFileW(wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + wide(target);
    const std::wstring print = wide(target);
    const USHORT subBytes = USHORT(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = USHORT(print.size() * sizeof(wchar_t));
    QByteArray buffer(int(8 + 8 + subBytes + 2 + printBytes + 2), '\0');
    auto *data = reinterpret_cast<unsigned char *>(buffer.data());
    auto put16 = [data](int at, USHORT v) { memcpy(data + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(data, &tag, 4);
    put16(4, USHORT(buffer.size() - 8)); // ReparseDataLength
    put16(8, 0);                         // SubstituteNameOffset
    put16(10, subBytes);                 // SubstituteNameLength
    put16(12, USHORT(subBytes + 2));     // PrintNameOffset
    put16(14, printBytes);               // PrintNameLength
    memcpy(data + 16, substitute.c_str(), subBytes);
    memcpy(data + 16 + subBytes + 2, print.c_str(), printBytes);
    DWORD returned = 0;
    const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                                    &returned, nullptr) != 0;
    CloseHandle(h);
    if (!ok)
        RemoveDirectoryW(wide(link).c_str());
    return ok;
}

} // namespace

// A copy gives the target the source's bytes and last-write time to the millisecond, replaces a
// writable target whole, and leaves no temporary file; the SHA-256 it reports is the bytes'.
TEST(PlatformWin, CopyKeepsTimeAndReplacesWhole)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // clang-format off
    const struct { const char *time; QByteArray bytes; bool targetThere; } cases[] = {
        {"2024-03-05T10:20:30.123Z", "first library", false},
        {"2001-12-31T23:59:58.999Z", QByteArray(200000, 'x'), true},  // larger than one buffer
        {"2019-07-01T00:00:02.000Z", QByteArray(), true},              // empty, on a two-second step
    };
    // clang-format on
    for (const auto &c : cases) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(c.time), Qt::ISODateWithMs);
        const QString src = d + "/src.mcl", target = d + "/out.mcl";
        ASSERT_TRUE(writeBytes(src, c.bytes));
        TestTree::setMTime(src, t);
        QFile::remove(target);
        if (c.targetThere)
            ASSERT_TRUE(writeBytes(target, "the old version of the target"));
        QByteArray sha;
        ASSERT_TRUE(FileOps::copyFile(src, target, &sha)) << c.time;
        EXPECT_EQ(TestTree::readFile(target), c.bytes) << c.time;
        EXPECT_EQ(sha, QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256)) << c.time;
        ASSERT_TRUE(FileOps::lastWriteTime(target)) << c.time;
        EXPECT_TRUE(FileOps::sameMillisecond(*FileOps::lastWriteTime(target), t)) << c.time;
        EXPECT_EQ(*FileOps::packedLastWriteTime(target), FileOps::packedStamp(t)) << c.time;
        EXPECT_EQ(FileOps::fileFacts(target)->size, c.bytes.size()) << c.time;
        EXPECT_TRUE(tempFilesIn(d).isEmpty()) << c.time;
    }
}

// The two-second stamp is the FAT stamp of the local time: the date in the high half, the time in
// two-second steps in the low half.
TEST(PlatformWin, PackedStampIsTheLocalFatStamp)
{
    for (const char *text : {"2024-03-05T10:20:31Z", "1999-01-01T00:00:00Z", "2030-06-30T12:34:56Z"}) {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        const QDateTime local = t.toLocalTime();
        const uint32_t packed = FileOps::packedStamp(t);
        EXPECT_EQ(int(packed >> 25) + 1980, local.date().year()) << text;
        EXPECT_EQ(int((packed >> 21) & 0xf), local.date().month()) << text;
        EXPECT_EQ(int((packed >> 16) & 0x1f), local.date().day()) << text;
        EXPECT_EQ(int((packed >> 11) & 0x1f), local.time().hour()) << text;
        EXPECT_EQ(int((packed >> 5) & 0x3f), local.time().minute()) << text;
        EXPECT_EQ(int(packed & 0x1f) * 2, local.time().second() / 2 * 2) << text;
    }
}

// A target with the read-only attribute, a folder in the target's place and a missing destination
// folder are refused, with the target as it was, no temporary file, and the failure recorded; a
// read-only source gives a copy that can be replaced later.
TEST(PlatformWin, CopyRefusals)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ASSERT_TRUE(writeBytes(d + "/src", "new bytes"));
    QDir().mkpath(d + "/out/folder");
    ASSERT_TRUE(writeBytes(d + "/out/ro", "kept bytes"));
    setReadOnly(d + "/out/ro", true);
    for (const QString &target : {d + "/out/ro", d + "/out/folder", d + "/missing/lib"}) {
        EXPECT_FALSE(FileOps::copyFile(d + "/src", target)) << target.toStdString();
        const auto failure = FileOps::lastWriteFailure();
        ASSERT_TRUE(failure) << target.toStdString();
        EXPECT_EQ(failure->path, target);
        EXPECT_FALSE(failure->reason.isEmpty());
        EXPECT_FALSE(FileOps::writeFileAtomically(target, "other")) << target.toStdString();
    }
    EXPECT_EQ(TestTree::readFile(d + "/out/ro"), "kept bytes");
    EXPECT_TRUE(tempFilesIn(d + "/out").isEmpty());
    EXPECT_EQ(FileOps::copyFile(d + "/nothing", d + "/out/x"), false);
    EXPECT_FALSE(FileOps::lastWriteFailure()) << "a missing source is no failure of the system";

    setReadOnly(d + "/src", true);
    ASSERT_TRUE(FileOps::copyFile(d + "/src", d + "/out/copy"));
    EXPECT_EQ(attributesOf(d + "/out/copy") & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_TRUE(FileOps::copyFile(d + "/out/ro", d + "/out/copy"));
    EXPECT_EQ(TestTree::readFile(d + "/out/copy"), "kept bytes");
    setReadOnly(d + "/src", false);
    setReadOnly(d + "/out/ro", false);
}

// Staged copies: the target is untouched until the commit; a discarded one leaves nothing; a
// temporary file a killed program left is removed by the next command, a link carrying the name is not.
TEST(PlatformWin, StagedCopiesAndLeftovers)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ASSERT_TRUE(writeBytes(d + "/src", "staged bytes"));
    ASSERT_TRUE(writeBytes(d + "/lib", "old"));
    FileOps::StagedCopy staged;
    ASSERT_EQ(FileOps::stageCopy(d + "/src", d + "/lib", true, staged), FileOps::StageResult::Staged);
    EXPECT_EQ(TestTree::readFile(d + "/lib"), "old");
    EXPECT_EQ(tempFilesIn(d).size(), 1);
    ASSERT_TRUE(FileOps::commitStaged(staged));
    EXPECT_EQ(TestTree::readFile(d + "/lib"), "staged bytes");
    EXPECT_TRUE(tempFilesIn(d).isEmpty());

    ASSERT_EQ(FileOps::stageCopy(d + "/src", d + "/other", false, staged), FileOps::StageResult::Staged);
    FileOps::discardStaged(staged);
    EXPECT_FALSE(QFile::exists(d + "/other"));
    EXPECT_TRUE(tempFilesIn(d).isEmpty());

    ASSERT_TRUE(writeBytes(d + "/" + FileOps::kTempPrefix + "left-by-a-killed-copy", "half"));
    EXPECT_EQ(FileOps::removeTempFiles(d), 1);
    EXPECT_TRUE(tempFilesIn(d).isEmpty());
}

// A file that is appended to only while it is the file of the stamp its writer knows; one rewritten
// meanwhile is Changed, and nothing is appended to it.
TEST(PlatformWin, AppendOnlyToTheFileOfItsStamp)
{
    QTemporaryDir dir;
    const QString f = dir.path() + "/record.txt";
    ASSERT_TRUE(FileOps::writeFileAtomically(f, "line 1\r\n"));
    auto stamp = FileOps::fileStamp(f);
    ASSERT_TRUE(stamp);
    FileOps::FileStamp after;
    ASSERT_EQ(FileOps::appendToFile(f, "line 2\r\n", *stamp, after), FileOps::AppendResult::Appended);
    EXPECT_EQ(TestTree::readFile(f), "line 1\r\nline 2\r\n");
    EXPECT_EQ(after, *FileOps::fileStamp(f));
    ASSERT_TRUE(FileOps::writeFileAtomically(f, "LINE 1\r\nline 2\r\n")); // another file, same size
    EXPECT_EQ(FileOps::appendToFile(f, "line 3\r\n", after, after), FileOps::AppendResult::Changed);
    EXPECT_EQ(TestTree::readFile(f), "LINE 1\r\nline 2\r\n");
}

// A held folder knows when its path names another folder.
TEST(PlatformWin, HeldFolderNoticesARename)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/a");
    FileOps::HeldFolder held(dir.path() + "/a");
    EXPECT_TRUE(held.stillAtItsPath());
    ASSERT_TRUE(QDir().rename(dir.path() + "/a", dir.path() + "/b"));
    QDir().mkpath(dir.path() + "/a");
    EXPECT_FALSE(held.stillAtItsPath());
}

// Symbolic links and junctions are links where the program follows none: a removal deletes the link
// and never what it leads to. A shell link (.lnk) is a file.
TEST(PlatformWin, ReparsePointsAreLinks)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + "/target");
    ASSERT_TRUE(writeBytes(d + "/target/keep.mcl", "the user's file"));
    ASSERT_TRUE(writeBytes(d + "/plain.lnk", "a shell link is a file"));
    EXPECT_FALSE(Links::isLink(d + "/plain.lnk"));
    EXPECT_FALSE(Links::isLink(d + "/target"));

    int made = 0;
    if (makeJunction(d + "/junction", d + "/target")) {
        ++made;
        EXPECT_TRUE(Links::isLink(d + "/junction"));
        EXPECT_TRUE(FileOps::removeFile(d + "/junction"));
        EXPECT_FALSE(Links::nameTaken(d + "/junction"));
    } else {
        std::printf("      junction not made here (FSCTL_SET_REPARSE_POINT: error %lu): not tested\n", GetLastError());
    }
    if (CreateSymbolicLinkW(wide(d + "/dirlink").c_str(), wide(d + "/target").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) {
        const DWORD attributes = attributesOf(d + "/dirlink");
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            ++made;
            EXPECT_TRUE(Links::isLink(d + "/dirlink"));
            EXPECT_TRUE(FileOps::removeFile(d + "/dirlink"));
        } else {
            std::printf("      the symbolic link made here shows no FILE_ATTRIBUTE_REPARSE_POINT (attributes %lx: "
                        "Wine makes a Unix symbolic link): not tested\n",
                        attributes);
        }
    } else {
        std::printf("      symbolic link not made here (CreateSymbolicLinkW: error %lu): not tested\n", GetLastError());
    }
    EXPECT_EQ(TestTree::readFile(d + "/target/keep.mcl"), "the user's file");
    if (made == 0)
        GTEST_SKIP() << "this system makes neither junctions nor symbolic links";
}

// Run only in a child process (see below): takes the tree's lock, says so, and waits to be killed.
TEST(PlatformWin, DISABLED_LockHolderChild)
{
    std::unique_ptr<FolderLock> lock;
    ASSERT_EQ(FolderLock::take(qEnvironmentVariable("TARVIX_LOCK_TREE"), lock), FolderLock::Result::Held);
    ASSERT_TRUE(writeBytes(qEnvironmentVariable("TARVIX_LOCK_STARTED"), "held"));
    QThread::sleep(60);
}

// The tree's guard: one holder at a time, also two in one process; released when the holder lets go
// and when its process dies.
TEST(PlatformWin, TreeLockOneHolderReleasedWhenItDies)
{
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    QDir().mkpath(tree);
    std::unique_ptr<FolderLock> first, second;
    QString reason;
    EXPECT_EQ(FolderLock::take(tree, first, &reason), FolderLock::Result::Failed) << "an empty folder";
    EXPECT_FALSE(reason.isEmpty());
    ASSERT_TRUE(writeBytes(tree + "/mikroPascal PRO for PIC.exe", "the compiler"));
    ASSERT_EQ(FolderLock::take(tree, first), FolderLock::Result::Held);
    EXPECT_EQ(FolderLock::take(tree, second), FolderLock::Result::Busy);
    first.reset();
    ASSERT_EQ(FolderLock::take(tree, second), FolderLock::Result::Held);
    second.reset();
    EXPECT_EQ(FolderLock::take(dir.path() + "/none", first), FolderLock::Result::Missing);

    const QString started = dir.path() + "/started";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVIX_LOCK_TREE", tree);
    env.insert("TARVIX_LOCK_STARTED", started);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=PlatformWin.DISABLED_LockHolderChild"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(started) && wait.elapsed() < 30000)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(started)) << "the child did not take the lock";
    EXPECT_EQ(FolderLock::take(tree, first), FolderLock::Result::Busy);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(FolderLock::take(tree, first), FolderLock::Result::Held) << "the lock outlived its holder";
}

// The lasting log's file: appends from two writers keep every line; the rotation's lock sees the file
// renamed under it.
TEST(PlatformWin, AppendFileSharedAndRotated)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Local/Tarvix";
    ASSERT_TRUE(SharedFile::makePrivateFolders(folder, nullptr));
    const QString path = folder + "/tarvix.log";
    AppendFile a, b;
    QString reason;
    ASSERT_TRUE(a.open(path, &reason)) << reason.toStdString();
    ASSERT_TRUE(b.open(path, &reason)) << reason.toStdString();
    ASSERT_TRUE(a.append("one\n", 4, &reason));
    ASSERT_TRUE(b.append("two\n", 4, &reason));
    ASSERT_TRUE(a.append("three\n", 6, &reason));
    EXPECT_EQ(TestTree::readFile(path), "one\ntwo\nthree\n");
    EXPECT_EQ(a.size(), 14);
    EXPECT_TRUE(a.lockIfFull(path, 10));
    ASSERT_TRUE(SharedFile::renameOver(path, path + ".1")) << "an open log is renamed";
    a.unlock();
    EXPECT_FALSE(b.lockIfFull(path, 0)) << "the path names another file now";
    b.unlock();
    EXPECT_EQ(TestTree::readFile(path + ".1"), "one\ntwo\nthree\n");
}

// The registry as a 32-bit program sees HKEY_LOCAL_MACHINE\SOFTWARE: the default value and "Version"
// as the Wine file reader gives them, the values of other types counted, a missing key nothing.
TEST(PlatformWin, RegistryInThe32BitView)
{
    const QString keyPath =
        QStringLiteral("SOFTWARE\\TarvixTest\\mikroPascal PRO for PIC %1").arg(GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.toStdWString().c_str(), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring folder = L"C:\\Program Files (x86)\\Mikroelektronika\\mikroPascal PRO for PIC\\";
    const std::wstring version = L"710";
    const DWORD number = 7;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version.c_str()),
                   DWORD((version.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), sizeof number);
    RegCloseKey(key);

    const auto registry = makeSystemRegistry();
    const auto read = registry->readKey(keyPath);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->valueCount, 3);
    EXPECT_EQ(read->defaultValue, QString::fromStdWString(folder));
    EXPECT_EQ(read->value("version"), QStringLiteral("710"));
    EXPECT_FALSE(read->value("Count")) << "a number is no text value";
    EXPECT_EQ(registry->localPath(QString::fromStdWString(folder)),
              QStringLiteral("C:/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC"));
    EXPECT_FALSE(registry->readKey(keyPath + QStringLiteral(" missing")));
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath.toStdWString().c_str(), KEY_WOW64_32KEY, 0);
}

// The desktop shortcut is a shell link with its target, description, start-in folder and icon, made
// whole; createNew takes no name that is taken.
TEST(PlatformWin, ShortcutIsAShellLink)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + "/Desktop");
    ASSERT_TRUE(writeBytes(d + "/Tarvix.exe", "MZ"));
    ShortcutSpec spec;
    spec.folder = d + "/Desktop";
    spec.name = "Tarvix";
    spec.description = "Install and switch replacement libraries";
    spec.target = d + "/Tarvix.exe";
    spec.startIn = d;
    QString problem;
    ASSERT_TRUE(Shortcut::create(spec, &problem)) << problem.toStdString();
    const QString lnk = Shortcut::shortcutPath(spec);
    EXPECT_TRUE(lnk.endsWith("/Desktop/Tarvix.lnk"));
    EXPECT_TRUE(tempFilesIn(spec.folder).isEmpty());

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW *link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void **>(&link))));
    IPersistFile *file = nullptr;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Load(wide(lnk).c_str(), STGM_READ)));
    wchar_t text[MAX_PATH * 2] = {};
    int icon = -1;
    ASSERT_TRUE(SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH)));
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromWCharArray(text)).toLower(), spec.target.toLower());
    ASSERT_TRUE(SUCCEEDED(link->GetDescription(text, MAX_PATH * 2)));
    EXPECT_EQ(QString::fromWCharArray(text), spec.description);
    ASSERT_TRUE(SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2)));
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromWCharArray(text)).toLower(), spec.startIn.toLower());
    ASSERT_TRUE(SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &icon)));
    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromWCharArray(text)).toLower(), spec.target.toLower());
    EXPECT_EQ(icon, 0);
    file->Release();
    link->Release();
    CoUninitialize();

    EXPECT_EQ(Shortcut::createNew(spec, &problem), Shortcut::Made::Taken);
    EXPECT_TRUE(Shortcut::madeFor(lnk, QString(), QString(), {lnk}));
    EXPECT_FALSE(Shortcut::madeFor(lnk, QString(), QString(), {}));
}

// The user's folders as the shell names them: the desktop, the settings of an installed program in
// %APPDATA%\Tarvix, the lasting log in %LOCALAPPDATA%\Tarvix.
TEST(PlatformWin, KnownFoldersAndSettingsPlace)
{
    const Environment env = makeCoreEnvironment();
    EXPECT_TRUE(QFileInfo(env.desktopFolder).isDir()) << env.desktopFolder.toStdString();
    const QString appData = QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")));
    const QString localAppData = QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")));
    EXPECT_EQ(env.configFolder.toLower(), appData.toLower());
    EXPECT_EQ(env.stateFolder.toLower(), (localAppData + "/Tarvix").toLower());
    EXPECT_FALSE(env.installed);

    QTemporaryDir dir;
    const QString program = dir.path() + "/Tarvix-1.00";
    QDir().mkpath(program);
    // Run from its own unpacked folder: beside the program.
    const SettingsPlace own = Settings::place(program, env.configFolder, false);
    EXPECT_EQ(own.writePath, program + "/Tarvix.ini");
    EXPECT_TRUE(own.problem.isEmpty()) << own.problem.toStdString();
    // Installed: the user's own file in %APPDATA%\Tarvix.
    const SettingsPlace installed = Settings::place(program, env.configFolder, true);
    EXPECT_EQ(installed.writePath, env.configFolder + "/Tarvix/Tarvix.ini");
    EXPECT_EQ(SharedFile::canWriteIn(program, nullptr), SharedFile::FolderWrite::Writable);
    EXPECT_TRUE(tempFilesIn(program).isEmpty()) << "the write probe is gone";
}
