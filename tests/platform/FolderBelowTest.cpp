// Folders reached by name without following a link, as the package's deletions reach them; and the copy
// by paths that takes its target's place at once.
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace TestTree;
using Kind = FileOps::FolderBelow::Kind;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The cases with links and a FIFO are POSIX's (QFile::link makes a shell link on Windows, which has no
// FIFOs): platform/win/FolderBelowWinTest.cpp holds the same cases with reparse points.
#ifndef Q_OS_WIN

// Each kind of entry: what it counts as, whether it is looked into, and what each deletion does to it
// and to what a link leads to.
TEST(FolderBelow, EachKindOfEntry)
{
    QTemporaryDir dir;
    const QString d = dir.path(), in = d + QStringLiteral("/in"), away = d + QStringLiteral("/away");
    writeFile(away + QStringLiteral("/target.txt"), "the user's\n");
    writeFile(in + QStringLiteral("/file"), "a file\n");
    mkdirs(in + QStringLiteral("/empty"));
    writeFile(in + QStringLiteral("/full/x"), "x\n");
    ASSERT_TRUE(QFile::link(away + QStringLiteral("/target.txt"), in + QStringLiteral("/filelink")));
    ASSERT_TRUE(QFile::link(away, in + QStringLiteral("/folderlink")));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/none"), in + QStringLiteral("/dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + QStringLiteral("/fifo")).constData(), 0600), 0);
    const auto awayBefore = snapshot(away);

    const FileOps::FolderBelow folder(in);
    ASSERT_TRUE(folder.isOpen());
    QStringList names;
    for (const auto &e : folder.entries())
        names << e.name;
    EXPECT_EQ(names, entriesOf(in));
    const struct {
        const char *name;
        Kind kind;
        bool removedAsFile, removedAsFolder;
    } table[] = {
        {"file", Kind::File, true, false},        {"empty", Kind::Folder, false, true},
        {"full", Kind::Folder, false, false},     {"filelink", Kind::Link, false, false},
        {"folderlink", Kind::Link, false, false}, {"dangling", Kind::Link, false, false},
        {"fifo", Kind::Other, false, false},      {"missing", Kind::Missing, true, true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(int(folder.kindOf(name)), int(row.kind));
        EXPECT_EQ(folder.sub(name).isOpen(), row.kind == Kind::Folder);
        EXPECT_EQ(folder.sha256(name).has_value(), row.kind == Kind::File);
    }
    // Deletions: a file as a file, an empty folder as a folder, nothing else either way.
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        if (row.kind == Kind::Missing)
            continue;
        if (row.kind != Kind::File) {
            EXPECT_FALSE(folder.removeFile(name));
            EXPECT_TRUE(FileOps::lastWriteFailure().has_value());
        }
        if (row.kind != Kind::Folder) {
            bool notEmpty = true;
            EXPECT_EQ(folder.removeFolder(name, &notEmpty), false);
            EXPECT_FALSE(notEmpty);
        }
    }
    bool notEmpty = false;
    EXPECT_FALSE(folder.removeFolder(QStringLiteral("full"), &notEmpty));
    EXPECT_TRUE(notEmpty);
    EXPECT_FALSE(FileOps::lastWriteFailure().has_value()) << "a folder with content is no failure";
    EXPECT_TRUE(folder.removeFile(QStringLiteral("file")));
    EXPECT_TRUE(folder.removeFolder(QStringLiteral("empty")));
    EXPECT_TRUE(folder.removeFile(QStringLiteral("missing")));
    EXPECT_EQ(entriesOf(in),
              (QStringList{QStringLiteral("dangling"), QStringLiteral("fifo"), QStringLiteral("filelink"),
                           QStringLiteral("folderlink"), QStringLiteral("full")}));
    EXPECT_EQ(snapshotDiff(awayBefore, snapshot(away)), QStringList());
    // Names that are no plain names name nothing.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("full/x")}) {
        EXPECT_EQ(int(folder.kindOf(name)), int(Kind::Missing)) << name.toStdString();
        EXPECT_FALSE(folder.sub(name).isOpen()) << name.toStdString();
    }
}

// A walk starts at a path whose links are followed (how the tree is reached) and goes down by names
// whose links are not; a rename in a folder renames the entry itself.
TEST(FolderBelow, TheStartFollowsLinksTheStepsDoNot)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + QStringLiteral("/real/tree/sub/f"), "f\n");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/real"), d + QStringLiteral("/prefix")));
    const FileOps::FolderBelow start(d + QStringLiteral("/prefix/tree"));
    ASSERT_TRUE(start.isOpen());
    EXPECT_TRUE(start.sub(QStringLiteral("sub")).isOpen());
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/real/tree/sub"), d + QStringLiteral("/real/tree/linked")));
    EXPECT_FALSE(start.sub(QStringLiteral("linked")).isOpen());
    EXPECT_TRUE(start.rename(QStringLiteral("linked"), QStringLiteral("moved")));
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("/real/tree/moved")).isSymLink());
    EXPECT_FALSE(start.rename(QStringLiteral("moved"), QStringLiteral("sub"))) << "the new name is taken";
    EXPECT_EQ(readFile(d + QStringLiteral("/real/tree/sub/f")), QByteArray("f\n"));
}

// What the folder's listing says each entry is, is what a look at it says; and a listing of the names
// with a prefix holds those alone, in order.
TEST(FolderBelow, TheListingTellsEachKindAsALookDoes)
{
    QTemporaryDir dir;
    const QString d = dir.path(), in = d + QStringLiteral("/in");
    writeFile(in + QStringLiteral("/b-file"), "a file\n");
    writeFile(in + QStringLiteral("/a-file"), "a file\n");
    mkdirs(in + QStringLiteral("/b-folder"));
    writeFile(d + QStringLiteral("/away"), "the user's\n");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/away"), in + QStringLiteral("/b-link")));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/none"), in + QStringLiteral("/c-dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + QStringLiteral("/b-fifo")).constData(), 0600), 0);
    const FileOps::FolderBelow folder(in);
    const auto all = folder.entries();
    ASSERT_EQ(all.size(), 6);
    for (const auto &e : all)
        EXPECT_EQ(int(e.kind), int(folder.kindOf(e.name))) << e.name.toStdString();
    QStringList withB;
    for (const auto &e : folder.entries(QStringLiteral("b-")))
        withB << e.name;
    EXPECT_EQ(withB, (QStringList{QStringLiteral("b-fifo"), QStringLiteral("b-file"), QStringLiteral("b-folder"),
                                  QStringLiteral("b-link")}));
    EXPECT_TRUE(folder.entries(QStringLiteral("z")).isEmpty());
}

// Temporary files of ours go; a folder or a link that carries such a name, and what the link leads to,
// stay.
TEST(FolderBelow, RemovesOnlyTemporaryFilesOfOurs)
{
    QTemporaryDir dir;
    const QString d = dir.path(), tmp = FileOps::kTempPrefix;
    writeFile(d + QStringLiteral("/in/") + tmp + QStringLiteral("1f"), "left by a killed write\n");
    writeFile(d + QStringLiteral("/in/lib.mcl"), "a library\n");
    mkdirs(d + QStringLiteral("/in/") + tmp + QStringLiteral("2e"));
    writeFile(d + QStringLiteral("/away"), "the user's\n");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/away"), d + QStringLiteral("/in/") + tmp + QStringLiteral("3d")));
    EXPECT_EQ(FileOps::FolderBelow(d + QStringLiteral("/in")).removeTempFiles(), 1);
    EXPECT_EQ(entriesOf(d + QStringLiteral("/in")),
              (QStringList{tmp + QStringLiteral("2e"), tmp + QStringLiteral("3d"), QStringLiteral("lib.mcl")}));
    EXPECT_EQ(readFile(d + QStringLiteral("/away")), QByteArray("the user's\n"));
}

#endif

// The copy that takes its place at once: the source's bytes, hash and time, over a file or into a free
// name, nothing else left in the folder; a read-only target is refused and stays.
TEST(FolderBelow, CopyWholeTakesTheTargetsPlace)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += char(i * 13 + i / 257);
    writeFile(d + QStringLiteral("/src"), bytes, QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8, 9), Qt::UTC));
    mkdirs(d + QStringLiteral("/out"));
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over);
        if (over)
            writeFile(d + QStringLiteral("/out/lib"), "old bytes");
        FileOps::StagedCopy copied;
        ASSERT_EQ(FileOps::copyWhole(d + QStringLiteral("/src"), d + QStringLiteral("/out/lib"), true, copied),
                  FileOps::StageResult::Staged);
        EXPECT_EQ(readFile(d + QStringLiteral("/out/lib")), bytes);
        EXPECT_EQ(copied.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        EXPECT_EQ(copied.size, bytes.size());
        EXPECT_EQ(mtime(d + QStringLiteral("/out/lib")), mtime(d + QStringLiteral("/src")));
        EXPECT_EQ(entriesOf(d + QStringLiteral("/out")), QStringList{QStringLiteral("lib")});
    }
    ::chmod(QFile::encodeName(d + QStringLiteral("/out/lib")).constData(), 0444);
    writeFile(d + QStringLiteral("/other"), "other bytes");
    FileOps::StagedCopy copied;
    EXPECT_EQ(FileOps::copyWhole(d + QStringLiteral("/other"), d + QStringLiteral("/out/lib"), false, copied),
              FileOps::StageResult::Failed);
    EXPECT_EQ(readFile(d + QStringLiteral("/out/lib")), bytes);
    EXPECT_EQ(entriesOf(d + QStringLiteral("/out")), QStringList{QStringLiteral("lib")});
    EXPECT_EQ(FileOps::copyWhole(d + QStringLiteral("/none"), d + QStringLiteral("/out/new"), false, copied),
              FileOps::StageResult::NoSource);
    EXPECT_EQ(entriesOf(d + QStringLiteral("/out")), QStringList{QStringLiteral("lib")});
}
