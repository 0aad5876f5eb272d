// Folders reached by name without following a reparse point, as the package's deletions reach them on
// Windows: each kind of entry, the walk that follows the links on its first folder's path and none
// below it, a folder that is no longer the one reached, the temporary files of ours; and the copies by
// paths, which Windows always stages under a temporary name.
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <windows.h>
#include <winioctl.h>

using namespace TestTree;
using Kind = FileOps::FolderBelow::Kind;

namespace {

std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

DWORD attributesOf(const QString &path) { return GetFileAttributesW(wide(path).c_str()); }

void setReadOnly(const QString &path, bool readOnly)
{
    const DWORD a = attributesOf(path);
    SetFileAttributesW(wide(path).c_str(), readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A junction (a mount point reparse point) at link to the folder target, as `mklink /J` makes it.
bool makeJunction(const QString &link, const QString &target)
{
    if (!CreateDirectoryW(wide(link).c_str(), nullptr))
        return false;
    HANDLE h = CreateFileW(wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(wide(link).c_str());
        return false;
    }
    const std::wstring substitute = L"\\??\\" + wide(target);
    const std::wstring print = wide(target);
    const USHORT subBytes = USHORT(substitute.size() * sizeof(wchar_t));
    const USHORT printBytes = USHORT(print.size() * sizeof(wchar_t));
    QByteArray buffer(int(8 + 8 + subBytes + 2 + printBytes + 2), '\0');
    auto *data = reinterpret_cast<unsigned char *>(buffer.data());
    auto put16 = [data](int at, USHORT v) { std::memcpy(data + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data, &tag, 4);
    put16(4, USHORT(buffer.size() - 8)); // ReparseDataLength
    put16(8, 0);                         // SubstituteNameOffset
    put16(10, subBytes);                 // SubstituteNameLength
    put16(12, USHORT(subBytes + 2));     // PrintNameOffset
    put16(14, printBytes);               // PrintNameLength
    std::memcpy(data + 16, substitute.c_str(), subBytes);
    std::memcpy(data + 16 + subBytes + 2, print.c_str(), printBytes);
    DWORD returned = 0;
    const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                                    &returned, nullptr) != 0;
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (!ok) {
        RemoveDirectoryW(wide(link).c_str());
        SetLastError(error);
    }
    return ok;
}

// A symbolic link the system shows as a reparse point (Wine makes a Unix symbolic link, which it does
// not show as one: no link then).
bool makeSymbolicLink(const QString &link, const QString &target, bool folder)
{
    if (!CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0))
        return false;
    const DWORD a = attributesOf(link);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    if (folder)
        RemoveDirectoryW(wide(link).c_str());
    else
        DeleteFileW(wide(link).c_str());
    return false;
}

// Under Wine: runs a Unix program by its path on drive Z: with the option and the Unix paths of the
// given paths as its arguments, and waits for it. False on Windows.
bool runUnix(const wchar_t *program, const QString &option, const QStringList &paths)
{
    using UnixName = char *(CDECL *)(LPCWSTR);
    const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return false;
    QString command = QString::fromWCharArray(program) + QLatin1Char(' ') + option;
    for (const QString &path : paths) {
        char *name = unixName(wide(path).c_str());
        if (!name)
            return false;
        command += QStringLiteral(" \"") + QString::fromUtf8(name) + QLatin1Char('"');
        HeapFree(GetProcessHeap(), 0, name);
    }
    std::wstring line = command.toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Under Wine: a Unix symbolic link at link to target, made by the system's ln. False on Windows, or where
// it is not made.
bool makeUnixLink(const QString &link, const QString &target)
{
    if (!runUnix(L"Z:\\bin\\ln", QStringLiteral("-s"), {target, link}))
        return false;
    // Wine may report the Unix program done before it is: the link is waited for.
    for (int i = 0; i < 100; ++i) {
        if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
            return true;
        Sleep(50);
    }
    return false;
}

// Under Wine: deletes the Unix symbolic link itself with the system's rm, and waits until it is gone.
bool removeUnixLink(const QString &link)
{
    if (!runUnix(L"Z:\\bin\\rm", QStringLiteral("-f"), {link}))
        return false;
    for (int i = 0; i < 100; ++i) {
        if (!QFileInfo(link).isSymLink() && !QFileInfo::exists(link))
            return true;
        Sleep(50);
    }
    return false;
}

// A link to the folder target that this system shows as a reparse point: a junction, else a symbolic
// link, else under Wine a Unix symbolic link. Says which, or prints why none was made.
QString makeFolderLink(const QString &link, const QString &target)
{
    if (makeJunction(link, target))
        return QStringLiteral("junction");
    const DWORD junctionError = GetLastError();
    if (makeSymbolicLink(link, target, true))
        return QStringLiteral("symbolic link");
    if (makeUnixLink(link, target) && (attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT) &&
        attributesOf(link) != INVALID_FILE_ATTRIBUTES)
        return QStringLiteral("Unix symbolic link");
    std::printf("      no link to a folder made here (FSCTL_SET_REPARSE_POINT: error %lu): not tested\n",
                junctionError);
    return QString();
}

// The links this system makes at name in folder, leading to target: a junction and symbolic links,
// each only where it is made as a reparse point. Names what it could not make.
QStringList makeLinks(const QString &folder, const QString &targetFolder, const QString &targetFile)
{
    QStringList made;
    if (makeJunction(folder + QStringLiteral("/junction"), targetFolder))
        made << QStringLiteral("junction");
    else
        std::printf("      junction not made here (FSCTL_SET_REPARSE_POINT: error %lu): not tested\n", GetLastError());
    if (makeSymbolicLink(folder + QStringLiteral("/folderlink"), targetFolder, true))
        made << QStringLiteral("folderlink");
    else if (makeUnixLink(folder + QStringLiteral("/folderlink"), targetFolder) &&
             (attributesOf(folder + QStringLiteral("/folderlink")) & FILE_ATTRIBUTE_REPARSE_POINT) &&
             attributesOf(folder + QStringLiteral("/folderlink")) != INVALID_FILE_ATTRIBUTES)
        made << QStringLiteral("folderlink");
    else
        std::printf("      no symbolic link to a folder shown as a reparse point here: not tested\n");
    if (makeSymbolicLink(folder + QStringLiteral("/filelink"), targetFile, false) ||
        makeUnixLink(folder + QStringLiteral("/filelink"), targetFile))
        made << QStringLiteral("filelink");
    if (makeSymbolicLink(folder + QStringLiteral("/dangling"), folder + QStringLiteral("/none"), false))
        made << QStringLiteral("dangling");
    return made;
}

} // namespace

// Each kind of entry: what it counts as, whether it is looked into, and what each deletion does to it
// and to what a link leads to. A read-only file is refused, as every write of the program refuses one.
TEST(FolderBelowWin, EachKindOfEntry)
{
    QTemporaryDir dir;
    const QString d = dir.path(), in = d + QStringLiteral("/in"), away = d + QStringLiteral("/away");
    writeFile(away + QStringLiteral("/target.txt"), "the user's\n");
    writeFile(in + QStringLiteral("/file"), "a file\n");
    writeFile(in + QStringLiteral("/readonly"), "read-only\n");
    setReadOnly(in + QStringLiteral("/readonly"), true);
    writeFile(in + QStringLiteral("/plain.lnk"), "a shell link is a file\n");
    mkdirs(in + QStringLiteral("/empty"));
    writeFile(in + QStringLiteral("/full/x"), "x\n");
    const QStringList links = makeLinks(in, away, away + QStringLiteral("/target.txt"));
    const auto awayBefore = snapshot(away);

    const FileOps::FolderBelow folder(in);
    ASSERT_TRUE(folder.isOpen());
    QStringList names;
    for (const auto &e : folder.entries()) {
        names << e.name;
        EXPECT_EQ(int(e.kind), int(folder.kindOf(e.name))) << e.name.toStdString();
    }
    EXPECT_EQ(names, entriesOf(in));

    struct Row {
        QString name;
        Kind kind;
    };
    QList<Row> table = {
        {QStringLiteral("file"), Kind::File},      {QStringLiteral("readonly"), Kind::File},
        {QStringLiteral("plain.lnk"), Kind::File}, {QStringLiteral("empty"), Kind::Folder},
        {QStringLiteral("full"), Kind::Folder},    {QStringLiteral("missing"), Kind::Missing},
    };
    for (const QString &link : links)
        table.append({link, Kind::Link});
    for (const auto &row : table) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(int(folder.kindOf(row.name)), int(row.kind));
        EXPECT_EQ(folder.sub(row.name).isOpen(), row.kind == Kind::Folder);
        EXPECT_EQ(folder.sha256(row.name).has_value(), row.kind == Kind::File);
    }
    EXPECT_EQ(folder.sha256(QStringLiteral("file")), QCryptographicHash::hash("a file\n", QCryptographicHash::Sha256));

    // Deletions: a file as a file, an empty folder as a folder, nothing else either way.
    for (const auto &row : table) {
        SCOPED_TRACE(row.name.toStdString());
        if (row.kind == Kind::Missing)
            continue;
        if (row.kind != Kind::File) {
            EXPECT_FALSE(folder.removeFile(row.name));
            EXPECT_TRUE(FileOps::lastWriteFailure().has_value());
        }
        if (row.kind != Kind::Folder) {
            bool notEmpty = true;
            EXPECT_FALSE(folder.removeFolder(row.name, &notEmpty));
            EXPECT_FALSE(notEmpty);
            EXPECT_TRUE(FileOps::lastWriteFailure().has_value());
        }
    }
    bool notEmpty = false;
    EXPECT_FALSE(folder.removeFolder(QStringLiteral("full"), &notEmpty));
    EXPECT_TRUE(notEmpty);
    EXPECT_FALSE(FileOps::lastWriteFailure().has_value()) << "a folder with content is no failure";
    EXPECT_FALSE(folder.removeFile(QStringLiteral("readonly")));
    ASSERT_TRUE(FileOps::lastWriteFailure().has_value());
    EXPECT_EQ(FileOps::lastWriteFailure()->path, in + QStringLiteral("/readonly"));
    EXPECT_TRUE(folder.removeFile(QStringLiteral("file")));
    EXPECT_TRUE(folder.removeFile(QStringLiteral("plain.lnk")));
    EXPECT_TRUE(folder.removeFolder(QStringLiteral("empty")));
    EXPECT_TRUE(folder.removeFile(QStringLiteral("missing")));
    QStringList left = QStringList{QStringLiteral("full"), QStringLiteral("readonly")} + links;
    left.sort();
    EXPECT_EQ(entriesOf(in), left);
    EXPECT_EQ(readFile(in + QStringLiteral("/readonly")), QByteArray("read-only\n"));
    EXPECT_EQ(snapshotDiff(awayBefore, snapshot(away)), QStringList());

    // Names that are no plain names, or that Win32 would take as another name, name nothing.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("full/x"),
                                QStringLiteral("full\\x"), QStringLiteral("readonly:stream"),
                                QStringLiteral("readonly."), QStringLiteral("readonly "), QStringLiteral("*")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(int(folder.kindOf(name)), int(Kind::Missing));
        EXPECT_FALSE(folder.sub(name).isOpen());
        EXPECT_FALSE(folder.sha256(name).has_value());
    }
    setReadOnly(in + QStringLiteral("/readonly"), false);
}

// A walk starts at a path whose links are followed (how the tree is reached) and goes down by names
// whose links are not; a rename in a folder renames the entry itself and refuses a name taken.
TEST(FolderBelowWin, TheStartFollowsLinksTheStepsDoNot)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/real/tree/sub/f"), "f\n");
    const FileOps::FolderBelow tree(d + QStringLiteral("/real/tree"));
    ASSERT_TRUE(tree.isOpen());
    EXPECT_TRUE(tree.sub(QStringLiteral("sub")).isOpen());
    EXPECT_FALSE(tree.rename(QStringLiteral("sub"), QStringLiteral("sub"))) << "the new name is taken";
    EXPECT_TRUE(tree.rename(QStringLiteral("sub"), QStringLiteral("moved")));
    EXPECT_EQ(int(tree.kindOf(QStringLiteral("moved"))), int(Kind::Folder));
    EXPECT_EQ(int(tree.kindOf(QStringLiteral("sub"))), int(Kind::Missing));
    ASSERT_TRUE(tree.rename(QStringLiteral("moved"), QStringLiteral("sub")));

    const QString how = makeFolderLink(d + QStringLiteral("/prefix"), d + QStringLiteral("/real"));
    if (how.isEmpty())
        GTEST_SKIP() << "no link to a folder made here";
    SCOPED_TRACE(how.toStdString());
    const FileOps::FolderBelow start(d + QStringLiteral("/prefix/tree"));
    ASSERT_TRUE(start.isOpen());
    EXPECT_TRUE(start.sub(QStringLiteral("sub")).isOpen());
    EXPECT_EQ(int(start.sub(QStringLiteral("sub")).kindOf(QStringLiteral("f"))), int(Kind::File));
    ASSERT_FALSE(
        makeFolderLink(d + QStringLiteral("/real/tree/linked"), d + QStringLiteral("/real/tree/sub")).isEmpty());
    EXPECT_FALSE(start.sub(QStringLiteral("linked")).isOpen());
    // A reparse point is renamed itself; Wine would rename what a Unix symbolic link leads to, and such
    // a link is refused.
    if (start.rename(QStringLiteral("linked"), QStringLiteral("moved"))) {
        EXPECT_TRUE(attributesOf(d + QStringLiteral("/real/tree/moved")) & FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_FALSE(start.rename(QStringLiteral("moved"), QStringLiteral("sub"))) << "the new name is taken";
    } else {
        EXPECT_TRUE(FileOps::lastWriteFailure().has_value());
        EXPECT_EQ(int(start.kindOf(QStringLiteral("linked"))), int(Kind::Link));
    }
    EXPECT_EQ(int(start.kindOf(QStringLiteral("sub"))), int(Kind::Folder));
    EXPECT_EQ(readFile(d + QStringLiteral("/real/tree/sub/f")), QByteArray("f\n"));
}

// A folder reached is the folder it was: once its path names another folder (it was moved and another
// took its name, or a step above it became a junction), nothing under that path is looked at or
// deleted, and a deletion says why it failed.
TEST(FolderBelowWin, AFolderNoLongerReachedTouchesNothing)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/tree/a/b/lib.mcl"), "ours\n");
    const FileOps::FolderBelow tree(d + QStringLiteral("/tree"));
    const FileOps::FolderBelow b = tree.sub(QStringLiteral("a")).sub(QStringLiteral("b"));
    ASSERT_TRUE(b.isOpen());
    ASSERT_EQ(int(b.kindOf(QStringLiteral("lib.mcl"))), int(Kind::File));

    struct Row {
        const char *what;
        bool junction; // a link to a folder takes the step's name, else a folder of the same name
    };
    const Row table[] = {{"another folder under the name", false}, {"a link under the name", true}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir().rename(d + QStringLiteral("/tree/a"), d + QStringLiteral("/aside")));
        writeFile(d + QStringLiteral("/other/b/lib.mcl"), "the user's\n");
        if (row.junction) {
            if (makeFolderLink(d + QStringLiteral("/tree/a"), d + QStringLiteral("/other")).isEmpty()) {
                ASSERT_TRUE(QDir(d + QStringLiteral("/other")).removeRecursively());
                ASSERT_TRUE(QDir().rename(d + QStringLiteral("/aside"), d + QStringLiteral("/tree/a")));
                continue;
            }
        } else {
            ASSERT_TRUE(QDir().rename(d + QStringLiteral("/other"), d + QStringLiteral("/tree/a")));
        }
        EXPECT_EQ(int(b.kindOf(QStringLiteral("lib.mcl"))), int(Kind::Missing));
        EXPECT_TRUE(b.entries().isEmpty());
        EXPECT_FALSE(b.sha256(QStringLiteral("lib.mcl")).has_value());
        EXPECT_FALSE(b.removeFile(QStringLiteral("lib.mcl")));
        ASSERT_TRUE(FileOps::lastWriteFailure().has_value());
        EXPECT_EQ(FileOps::lastWriteFailure()->path, b.pathOf(QStringLiteral("lib.mcl")));
        EXPECT_FALSE(b.removeFolder(QStringLiteral("c")));
        EXPECT_FALSE(b.rename(QStringLiteral("lib.mcl"), QStringLiteral("x")));
        EXPECT_EQ(b.removeTempFiles(), 0);
        EXPECT_EQ(readFile(d + QStringLiteral("/tree/a/b/lib.mcl")), QByteArray("the user's\n"));
        // Put back as it was: the folder reached is reached again.
        if (row.junction) {
            ASSERT_TRUE(RemoveDirectoryW(wide(d + QStringLiteral("/tree/a")).c_str()) ||
                        removeUnixLink(d + QStringLiteral("/tree/a")));
            ASSERT_TRUE(QDir(d + QStringLiteral("/other")).removeRecursively());
        } else {
            ASSERT_TRUE(QDir(d + QStringLiteral("/tree/a")).removeRecursively());
        }
        ASSERT_TRUE(QDir().rename(d + QStringLiteral("/aside"), d + QStringLiteral("/tree/a")));
        EXPECT_EQ(int(b.kindOf(QStringLiteral("lib.mcl"))), int(Kind::File));
    }
    EXPECT_TRUE(b.removeFile(QStringLiteral("lib.mcl")));
    EXPECT_EQ(entriesOf(d + QStringLiteral("/tree/a/b")), QStringList());
}

// Temporary files of ours go; a folder, a read-only file or a link that carries such a name, and what
// the link leads to, stay.
TEST(FolderBelowWin, RemovesOnlyTemporaryFilesOfOurs)
{
    QTemporaryDir dir;
    const QString d = dir.path(), tmp = FileOps::kTempPrefix;
    writeFile(d + QStringLiteral("/in/") + tmp + QStringLiteral("1f"), "left by a killed write\n");
    writeFile(d + QStringLiteral("/in/") + tmp + QStringLiteral("4c"), "left too\n");
    writeFile(d + QStringLiteral("/in/lib.mcl"), "a library\n");
    mkdirs(d + QStringLiteral("/in/") + tmp + QStringLiteral("2e"));
    mkdirs(d + QStringLiteral("/away"));
    writeFile(d + QStringLiteral("/away/keep"), "the user's\n");
    QStringList expected{tmp + QStringLiteral("2e"), QStringLiteral("lib.mcl")};
    if (!makeFolderLink(d + QStringLiteral("/in/") + tmp + QStringLiteral("3d"), d + QStringLiteral("/away")).isEmpty())
        expected << tmp + QStringLiteral("3d");
    expected.sort();
    EXPECT_EQ(FileOps::FolderBelow(d + QStringLiteral("/in")).removeTempFiles(), 2);
    EXPECT_EQ(entriesOf(d + QStringLiteral("/in")), expected);
    EXPECT_EQ(readFile(d + QStringLiteral("/away/keep")), QByteArray("the user's\n"));
}

// A copy staged by paths is a named temporary file beside the target on Windows, asked for one without
// a name or not: it is there until the commit, which leaves the target alone and no temporary file.
TEST(FolderBelowWin, StagedCopiesAreNamedTemporaryFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/src"), "new bytes", QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7, 890), Qt::UTC));
    writeFile(d + QStringLiteral("/out/lib"), "old bytes");
    for (const bool withoutName : {false, true}) {
        SCOPED_TRACE(withoutName);
        FileOps::StagedCopy staged;
        ASSERT_EQ(
            FileOps::stageCopy(d + QStringLiteral("/src"), d + QStringLiteral("/out/lib"), true, staged, withoutName),
            FileOps::StageResult::Staged);
        EXPECT_FALSE(staged.temp.isEmpty());
        EXPECT_TRUE(staged.replaces);
        EXPECT_EQ(readFile(d + QStringLiteral("/out/lib")), QByteArray("old bytes"));
        EXPECT_EQ(entriesOf(d + QStringLiteral("/out")).size(), 2);
        EXPECT_EQ(staged.sha256, QCryptographicHash::hash("new bytes", QCryptographicHash::Sha256));
        if (withoutName) {
            ASSERT_TRUE(FileOps::commitStaged(staged));
            EXPECT_EQ(readFile(d + QStringLiteral("/out/lib")), QByteArray("new bytes"));
            EXPECT_EQ(mtime(d + QStringLiteral("/out/lib")), mtime(d + QStringLiteral("/src")));
        } else {
            FileOps::discardStaged(staged);
            EXPECT_EQ(readFile(d + QStringLiteral("/out/lib")), QByteArray("old bytes"));
        }
        EXPECT_EQ(entriesOf(d + QStringLiteral("/out")), QStringList{QStringLiteral("lib")});
    }
    // The copy that takes its place at once, into a folder that is missing: nothing anywhere.
    FileOps::StagedCopy copied;
    EXPECT_EQ(FileOps::copyWhole(d + QStringLiteral("/src"), d + QStringLiteral("/none/lib"), false, copied),
              FileOps::StageResult::Failed);
    ASSERT_TRUE(FileOps::lastWriteFailure().has_value());
    EXPECT_EQ(FileOps::lastWriteFailure()->path, d + QStringLiteral("/none/lib"));
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/none")));
}

// A deletion by path deletes a link itself or refuses it (Wine would delete what a Unix symbolic link
// leads to), and never deletes what it leads to.
TEST(FolderBelowWin, RemovingAPathNeverDeletesWhatALinkLeadsTo)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/away/keep.mcl"), "the user's\n");
    mkdirs(d + QStringLiteral("/away/empty"));
    mkdirs(d + QStringLiteral("/in"));
    const QStringList links =
        makeLinks(d + QStringLiteral("/in"), d + QStringLiteral("/away/empty"), d + QStringLiteral("/away/keep.mcl"));
    if (links.isEmpty())
        GTEST_SKIP() << "no link made here";
    const auto awayBefore = snapshot(d + QStringLiteral("/away"));
    for (const QString &link : links) {
        SCOPED_TRACE(link.toStdString());
        const QString path = d + QStringLiteral("/in/") + link;
        if (FileOps::removeFile(path))
            EXPECT_EQ(attributesOf(path), INVALID_FILE_ATTRIBUTES) << "the link itself is gone";
        else
            EXPECT_TRUE(FileOps::lastWriteFailure().has_value());
        EXPECT_EQ(snapshotDiff(awayBefore, snapshot(d + QStringLiteral("/away"))), QStringList());
    }
}
