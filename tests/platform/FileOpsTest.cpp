// The file-system seam: existence, times, the safe copy and write, removal, folder listing.
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestTree;

namespace {

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct timespec mtimeNs(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

struct FileOpsTest : ::testing::Test {
    QTemporaryDir dir;
    QString d;
    void SetUp() override { d = dir.path(); }
};

} // namespace

TEST_F(FileOpsTest, Existence)
{
    writeFile(d + "/f", "x");
    mkdirs(d + "/sub");
    QFile::link(d + "/f", d + "/link");
    QFile::link(d + "/none", d + "/dangling");
    QFile::link(d + "/sub", d + "/dirlink");
    const struct {
        const char *name;
        bool file, folder, any;
    } cases[] = {{"f", true, false, true},          {"sub", false, true, true},     {"link", true, false, true},
                 {"dangling", false, false, false}, {"dirlink", false, true, true}, {"none", false, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(FileOps::fileExists(d + "/" + c.name), c.file) << c.name;
        EXPECT_EQ(FileOps::dirExists(d + "/" + c.name), c.folder) << c.name;
        EXPECT_EQ(FileOps::exists(d + "/" + c.name), c.any) << c.name;
        // The time of a regular file only, the same time lastWriteTime gives.
        const auto t = FileOps::fileLastWriteTime(d + "/" + c.name);
        EXPECT_EQ(t.has_value(), c.file) << c.name;
        if (t)
            EXPECT_EQ(*t, FileOps::lastWriteTime(d + "/" + c.name).value_or(QDateTime())) << c.name;
    }
    EXPECT_FALSE(FileOps::fileLastWriteTime(QString()).has_value());
    EXPECT_FALSE(FileOps::fileExists(QString()));
    EXPECT_FALSE(FileOps::exists(QString()));
}

TEST_F(FileOpsTest, SameMillisecond)
{
    const QDateTime base(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
    const struct {
        QDateTime a, b;
        bool same;
    } cases[] = {
        {base, base, true},
        {base, base.addMSecs(1), false}, // crosses midnight: day and ms both differ
        {base, base.addMSecs(-1), false},
        {base, base.addDays(1), false},           // same ms of the day, another day
        {base, base.toOffsetFromUtc(3600), true}, // the same instant in another zone
        {base, base.toLocalTime(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::sameMillisecond(c.a, c.b), c.same)
            << c.a.toString(Qt::ISODateWithMs).toStdString() << " / " << c.b.toString(Qt::ISODateWithMs).toStdString();
}

// The packed stamp of the FAT file system: date in the high word, time to two seconds in the low one,
// both in local time; stamps order like the times.
TEST_F(FileOpsTest, PackedStamp)
{
    const struct {
        QDate date;
        QTime time;
        uint32_t stamp;
    } cases[] = {
        {QDate(1980, 1, 1), QTime(0, 0, 0), (1u << 5 | 1u) << 16},
        {QDate(2024, 5, 6), QTime(10, 20, 30), ((44u << 9 | 5u << 5 | 6u) << 16) | (10u << 11 | 20u << 5 | 15u)},
        {QDate(2024, 5, 6), QTime(10, 20, 31), ((44u << 9 | 5u << 5 | 6u) << 16) | (10u << 11 | 20u << 5 | 15u)},
        {QDate(2107, 12, 31), QTime(23, 59, 59), ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::packedStamp(QDateTime(c.date, c.time, Qt::LocalTime)), c.stamp)
            << c.date.toString().toStdString();
    const QDateTime t(QDate(2024, 5, 6), QTime(10, 20, 30), Qt::LocalTime);
    EXPECT_LT(FileOps::packedStamp(t), FileOps::packedStamp(t.addSecs(2)));
    EXPECT_LT(FileOps::packedStamp(t), FileOps::packedStamp(t.addDays(1).addSecs(-3600)));
    writeFile(d + "/f", "x", t.addMSecs(1500));
    EXPECT_EQ(FileOps::packedLastWriteTime(d + "/f"), FileOps::packedStamp(t));
    EXPECT_FALSE(FileOps::packedLastWriteTime(d + "/none").has_value());
    EXPECT_FALSE(FileOps::lastWriteTime(d + "/none").has_value());
}

TEST_F(FileOpsTest, CopyKeepsBytesNanosecondsAndMode)
{
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += char(i * 7);
    writeFile(d + "/src", bytes);
    struct timespec t[2] = {{1234567890, 123456789}, {1234567891, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(d + "/src").constData(), t, 0), 0);
    ::chmod(QFile::encodeName(d + "/src").constData(), 0444);
    writeFile(d + "/dst", "older and longer content than nothing");
    ASSERT_TRUE(FileOps::copyFile(d + "/src", d + "/dst"));
    EXPECT_EQ(readFile(d + "/dst"), bytes);
    EXPECT_EQ(mtimeNs(d + "/dst").tv_sec, 1234567891);
    EXPECT_EQ(mtimeNs(d + "/dst").tv_nsec, 987654321);
    // The copy of a read-only file stays replaceable: owner-write is added.
    EXPECT_EQ(modeOf(d + "/dst"), mode_t(0644));
    EXPECT_EQ(entriesOf(d), (QStringList{"dst", "src"}));
    // A file copied onto itself stays whole.
    ASSERT_TRUE(FileOps::copyFile(d + "/dst", d + "/dst"));
    EXPECT_EQ(readFile(d + "/dst"), bytes);
}

// Every refused copy leaves the target as it was and no temporary file behind, and a refused write
// names the system's reason (a source that cannot be copied names none: it is no write).
TEST_F(FileOpsTest, RefusedCopies)
{
    writeFile(d + "/src", "new");
    mkdirs(d + "/out");
    writeFile(d + "/out/ro", "read-only");
    ::chmod(QFile::encodeName(d + "/out/ro").constData(), 0444);
    writeFile(d + "/out/ro-group-writable", "owner may not write");
    ::chmod(QFile::encodeName(d + "/out/ro-group-writable").constData(), 0474);
    mkdirs(d + "/out/folder");
    writeFile(d + "/out/folder/inside", "kept");
    QFile::link(d + "/out/ro", d + "/out/link-to-ro");
    QFile::link(d + "/out/folder", d + "/out/link-to-folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0644), 0);
    mkdirs(d + "/srcdir");
    const struct {
        const char *source, *target;
        int error;
    } cases[] = {
        {"src", "out/ro", EACCES}, // owner-write cleared: refused, also for root
        {"src", "out/ro-group-writable", EACCES},
        {"src", "out/link-to-ro", EACCES},     // through a link to a read-only file
        {"src", "out/folder", EISDIR},         // a folder is no file
        {"src", "out/link-to-folder", EISDIR}, // nor is a link to one
        {"src", "missing/dst", ENOENT},        // destination folder missing
        {"src", "missing/folder/dst", ENOENT},
        {"src", "src/dst", ENOENT}, // the destination "folder" is a file
        {"none", "out/new", 0},     // source missing
        {"fifo", "out/new", 0},     // no regular file; must not block
        {"srcdir", "out/new", 0},
        {"src", "", 0},
        {"", "out/new", 0},
    };
    for (const auto &c : cases) {
        const QString s = *c.source ? d + "/" + c.source : QString();
        const QString t = *c.target ? d + "/" + c.target : QString();
        EXPECT_FALSE(FileOps::copyFile(s, t)) << c.source << " -> " << c.target;
        const auto failure = FileOps::lastWriteFailure();
        if (c.error == 0) {
            EXPECT_FALSE(failure) << c.source << " -> " << c.target;
            continue;
        }
        ASSERT_TRUE(failure) << c.source << " -> " << c.target;
        EXPECT_EQ(failure->path, t);
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(c.error))) << c.target;
    }
    EXPECT_EQ(readFile(d + "/out/ro"), QByteArray("read-only"));
    EXPECT_EQ(readFile(d + "/out/ro-group-writable"), QByteArray("owner may not write"));
    EXPECT_EQ(readFile(d + "/out/folder/inside"), QByteArray("kept"));
    EXPECT_EQ(entriesOf(d + "/out"),
              (QStringList{"folder", "link-to-folder", "link-to-ro", "ro", "ro-group-writable"}));
    EXPECT_EQ(entriesOf(d), (QStringList{"fifo", "out", "src", "srcdir"}));
    // A link that leads nowhere is replaced by the file, as a missing target is made.
    QFile::link(d + "/out/nothing", d + "/out/dangling");
    EXPECT_TRUE(FileOps::copyFile(d + "/src", d + "/out/dangling"));
    EXPECT_EQ(readFile(d + "/out/dangling"), QByteArray("new"));
}

// The hash the copy takes of the bytes it writes and the hash of a file agree with Qt's own SHA-256,
// for an empty file, the standard "abc" and files around the read buffer's size.
TEST_F(FileOpsTest, HashesAgreeWithQt)
{
    EXPECT_EQ(FileOps::sha256(d + "/none"), std::nullopt);
    writeFile(d + "/abc", "abc");
    EXPECT_EQ(FileOps::sha256(d + "/abc")->toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    for (const int size : {0, 1, 65535, 65536, 65537, 300001}) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char(i * 31 + i / 251);
        writeFile(d + "/f", bytes);
        const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        EXPECT_EQ(FileOps::sha256(d + "/f"), expected) << size;
        QByteArray copied;
        ASSERT_TRUE(FileOps::copyFile(d + "/f", d + "/g", &copied)) << size;
        EXPECT_EQ(copied, expected) << size;
        EXPECT_EQ(readFile(d + "/g"), bytes) << size;
    }
}

// A staged copy leaves the target as it was until it is committed; the temporary file beside it holds
// the source's bytes, time and mode, and the hash taken on the way is the hash of those bytes. A
// discarded one leaves nothing behind.
TEST_F(FileOpsTest, StagedCopyReplacesTheTargetOnlyWhenCommitted)
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += char(i * 7 + i / 509);
    writeFile(d + "/src", bytes);
    ::chmod(QFile::encodeName(d + "/src").constData(), 0640);
    mkdirs(d + "/out");
    writeFile(d + "/out/lib", "old bytes");
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        FileOps::StagedCopy staged;
        ASSERT_EQ(FileOps::stageCopy(d + "/src", d + "/out/lib", true, staged), FileOps::StageResult::Staged);
        EXPECT_EQ(readFile(d + "/out/lib"), QByteArray("old bytes"));
        EXPECT_TRUE(QFileInfo(staged.temp).fileName().startsWith(FileOps::kTempPrefix));
        EXPECT_EQ(QFileInfo(staged.temp).absolutePath(), d + "/out");
        EXPECT_EQ(readFile(staged.temp), bytes);
        EXPECT_EQ(staged.size, bytes.size());
        EXPECT_EQ(staged.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        if (commit) {
            ASSERT_TRUE(FileOps::commitStaged(staged));
            EXPECT_EQ(readFile(d + "/out/lib"), bytes);
            EXPECT_EQ(mtimeNs(d + "/out/lib").tv_nsec, mtimeNs(d + "/src").tv_nsec);
            EXPECT_EQ(mtimeNs(d + "/out/lib").tv_sec, mtimeNs(d + "/src").tv_sec);
            EXPECT_EQ(modeOf(d + "/out/lib"), mode_t(0640 | S_IWUSR));
            EXPECT_EQ(entriesOf(d + "/out"), QStringList{"lib"});
        } else {
            FileOps::discardStaged(staged);
            EXPECT_EQ(readFile(d + "/out/lib"), QByteArray("old bytes"));
            EXPECT_EQ(entriesOf(d + "/out"), QStringList{"lib"});
        }
    }

    // What the stage tells apart: no source to copy, and a copy that could not be made.
    mkdirs(d + "/srcdir");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0644), 0);
    QFile::link(d + "/nothing", d + "/dangling");
    writeFile(d + "/out/ro", "read-only");
    ::chmod(QFile::encodeName(d + "/out/ro").constData(), 0444);
    const struct {
        const char *source, *target;
        FileOps::StageResult result;
    } cases[] = {
        {"none", "out/new", FileOps::StageResult::NoSource},
        {"srcdir", "out/new", FileOps::StageResult::NoSource},
        {"fifo", "out/new", FileOps::StageResult::NoSource},
        {"dangling", "out/new", FileOps::StageResult::NoSource},
        {"src/inside", "out/new", FileOps::StageResult::NoSource},
        {"src", "out/ro", FileOps::StageResult::Failed},
        {"src", "missing/new", FileOps::StageResult::Failed},
    };
    for (const auto &c : cases) {
        FileOps::StagedCopy staged;
        EXPECT_EQ(FileOps::stageCopy(d + "/" + c.source, d + "/" + c.target, true, staged), c.result)
            << c.source << " -> " << c.target;
        EXPECT_EQ(FileOps::lastWriteFailure().has_value(), c.result == FileOps::StageResult::Failed) << c.source;
    }
    EXPECT_EQ(entriesOf(d + "/out"), (QStringList{"lib", "ro"}));
    if (::geteuid() != 0) {
        // A source that is there but cannot be read is no missing file.
        ::chmod(QFile::encodeName(d + "/src").constData(), 0);
        FileOps::StagedCopy staged;
        EXPECT_EQ(FileOps::stageCopy(d + "/src", d + "/out/new", true, staged), FileOps::StageResult::Failed);
        EXPECT_FALSE(FileOps::lastWriteFailure());
    }
}

// Copies between held folders: the copy takes the target's place whole when committed, whether or not
// it stood there before, and a name that turned up after the folder's names were read is met at the
// commit: a file there is replaced whole, a folder there stays and the copy fails, nothing is left
// behind. A held folder renamed away is no longer at its path.
TEST_F(FileOpsTest, CopiesBetweenHeldFoldersTakeTheTargetsPlaceWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += char(i * 13 + i / 251);
    mkdirs(d + "/from");
    mkdirs(d + "/to");
    writeFile(d + "/from/lib", bytes);
    ::chmod(QFile::encodeName(d + "/from/lib").constData(), 0640);
    writeFile(d + "/to/old", "old bytes");
    FileOps::HeldFolder from(d + "/from"), to(d + "/to");
    to.readNames();
    EXPECT_TRUE(to.wasFree("new"));
    EXPECT_FALSE(to.wasFree("old"));
    ASSERT_TRUE(FileOps::fileFacts(from, "lib"));
    EXPECT_EQ(FileOps::fileFacts(from, "lib")->size, bytes.size());
    EXPECT_FALSE(FileOps::fileFacts(from, "none"));

    const struct {
        const char *target;
        const char *turnsUp; // made under the target's name between the stage and the commit
        bool committed;
    } cases[] = {
        {"new", nullptr, true},   {"old", nullptr, true},          {"appeared", "file", true},
        {"dir", "folder", false}, {"gone", "dangling link", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const QString target = d + "/to/" + c.target;
        FileOps::StagedCopy staged;
        ASSERT_EQ(FileOps::stageCopy(from, "lib", to, c.target, true, staged), FileOps::StageResult::Staged);
        EXPECT_EQ(staged.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        const QString turnsUp = c.turnsUp ? c.turnsUp : "";
        if (turnsUp == "file")
            writeFile(target, "came meanwhile");
        else if (turnsUp == "folder")
            mkdirs(target + "/inside");
        else if (turnsUp == "dangling link")
            QFile::link(d + "/nothing", target);
        EXPECT_EQ(FileOps::commitStaged(staged), c.committed);
        if (c.committed) {
            EXPECT_FALSE(FileOps::lastWriteFailure());
            EXPECT_EQ(readFile(target), bytes);
            EXPECT_EQ(mtimeNs(target).tv_sec, mtimeNs(d + "/from/lib").tv_sec);
            EXPECT_EQ(mtimeNs(target).tv_nsec, mtimeNs(d + "/from/lib").tv_nsec);
            EXPECT_EQ(modeOf(target), mode_t(0640 | S_IWUSR));
            EXPECT_FALSE(QFileInfo(target).isSymLink());
        } else {
            ASSERT_TRUE(FileOps::lastWriteFailure());
            EXPECT_EQ(FileOps::lastWriteFailure()->path, target);
            EXPECT_EQ(FileOps::lastWriteFailure()->reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
            EXPECT_EQ(entriesOf(target), QStringList{"inside"});
        }
    }
    EXPECT_EQ(entriesOf(d + "/to"), (QStringList{"appeared", "dir", "gone", "new", "old"}));

    // A discarded copy leaves nothing; a folder renamed away is no longer at its path, and a copy into
    // it staged before then fails to take a name once the folder is removed.
    FileOps::StagedCopy discarded;
    ASSERT_EQ(FileOps::stageCopy(from, "lib", to, "discarded", false, discarded), FileOps::StageResult::Staged);
    FileOps::discardStaged(discarded);
    EXPECT_EQ(entriesOf(d + "/to"), (QStringList{"appeared", "dir", "gone", "new", "old"}));
    EXPECT_TRUE(to.stillAtItsPath());
    FileOps::StagedCopy late;
    ASSERT_EQ(FileOps::stageCopy(from, "lib", to, "late", false, late), FileOps::StageResult::Staged);
    ASSERT_TRUE(QDir().rename(d + "/to", d + "/aside"));
    EXPECT_FALSE(to.stillAtItsPath());
    ASSERT_TRUE(QDir(d + "/aside").removeRecursively());
    EXPECT_FALSE(FileOps::commitStaged(late));
    ASSERT_TRUE(FileOps::lastWriteFailure());
    EXPECT_EQ(FileOps::lastWriteFailure()->path, d + "/to/late");
    EXPECT_FALSE(QFileInfo::exists(d + "/to"));
    EXPECT_FALSE(QFileInfo::exists(d + "/aside"));
}

// What a stage tells of a copy besides its bytes: the file that stood under the target's name as the
// stage saw it, and the source's time. A hash the caller took of the source is used only while the
// source is still as it was when it was taken; a source written since is hashed as it is copied.
TEST_F(FileOpsTest, AStagedCopyTellsWhatItReplacesAndTakesAKnownHashOnlyOfTheSameSource)
{
    writeFile(d + "/src", "library bytes\n");
    writeFile(d + "/out/lib", "old");
    const QByteArray real = QCryptographicHash::hash("library bytes\n", QCryptographicHash::Sha256);
    const QByteArray said(32, '\x42'); // what the caller says it hashed, to tell whose hash the copy has
    const auto stamp = FileOps::fileStamp(d + "/src");
    ASSERT_TRUE(stamp);
    const auto replaced = FileOps::fileStamp(d + "/out/lib");
    ASSERT_TRUE(replaced);

    FileOps::StagedCopy staged;
    const FileOps::KnownBytes known{*stamp, said};
    ASSERT_EQ(FileOps::stageCopy(d + "/src", d + "/out/lib", true, staged, true, &known), FileOps::StageResult::Staged);
    EXPECT_EQ(staged.sha256, said) << "the source is as it was when the caller hashed it";
    ASSERT_TRUE(staged.replaced);
    EXPECT_EQ(*staged.replaced, *replaced);
    ASSERT_TRUE(staged.sourceMtimeNs);
    EXPECT_EQ(*staged.sourceMtimeNs, stamp->mtimeNs);
    ASSERT_TRUE(FileOps::commitStaged(staged));
    EXPECT_EQ(readFile(d + "/out/lib"), QByteArray("library bytes\n"));

    // The source written since (same size, same time): another stamp, its bytes hashed.
    writeFile(d + "/src", "LIBRARY BYTES\n");
    ASSERT_TRUE(FileOps::setLastWriteNs(d + "/src", stamp->mtimeNs));
    FileOps::StagedCopy again;
    ASSERT_EQ(FileOps::stageCopy(d + "/src", d + "/out/new", true, again, true, &known), FileOps::StageResult::Staged);
    EXPECT_EQ(again.sha256, QCryptographicHash::hash("LIBRARY BYTES\n", QCryptographicHash::Sha256));
    EXPECT_NE(again.sha256, real);
    EXPECT_FALSE(again.replaced) << "nothing stood under the new name";
    ASSERT_TRUE(FileOps::commitStaged(again));
}

// While many files are replaced and deleted (beginReleases to settleReleases), each is let go of away
// from the call that replaced or deleted it: the names hold the new files or are gone at once, and once
// settled nothing the replaced and deleted files held stays open.
TEST_F(FileOpsTest, FilesLetGoOfAwayFromTheirReplacementLeaveNothingOpen)
{
    auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    };
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        writeFile(d + "/lib/" + QString::number(i), "old " + QByteArray::number(i));
        writeFile(d + "/gone/" + QString::number(i), "doomed");
        writeFile(d + "/src/" + QString::number(i), "new " + QByteArray::number(i));
    }
    const FileOps::FolderBelow gone(d + "/gone");
    const qsizetype before = openDescriptors();
    FileOps::beginReleases();
    FileOps::beginReleases(); // they nest
    for (int i = 0; i < kFiles; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(FileOps::copyFile(d + "/src/" + n, d + "/lib/" + n));
        EXPECT_EQ(readFile(d + "/lib/" + n), "new " + QByteArray::number(i));
        ASSERT_TRUE(i % 2 ? FileOps::removeFile(d + "/gone/" + n) : gone.removeFile(n));
        EXPECT_FALSE(QFileInfo::exists(d + "/gone/" + n));
    }
    FileOps::settleReleases();
    FileOps::settleReleases();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(entriesOf(d + "/gone").isEmpty());
    EXPECT_EQ(entriesOf(d + "/lib").size(), kFiles);
}

// A file system that runs full in the middle of the copy: the target keeps its old bytes.
TEST_F(FileOpsTest, FullFileSystemLeavesTargetWhole)
{
    const QString mnt = d + "/tiny";
    mkdirs(mnt);
    if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(mnt)};

    writeFile(mnt + "/lib.mcl", QByteArray(20 * 1024, 'o'));
    const QDateTime oldTime = mtime(mnt + "/lib.mcl");
    writeFile(d + "/big.mcl", QByteArray(200 * 1024, 'n'));
    EXPECT_FALSE(FileOps::copyFile(d + "/big.mcl", mnt + "/lib.mcl"));
    EXPECT_EQ(readFile(mnt + "/lib.mcl"), QByteArray(20 * 1024, 'o'));
    EXPECT_EQ(mtime(mnt + "/lib.mcl"), oldTime);
    EXPECT_FALSE(FileOps::writeFileAtomically(mnt + "/lib.mcl", QByteArray(100 * 1024, 'w')));
    EXPECT_EQ(readFile(mnt + "/lib.mcl"), QByteArray(20 * 1024, 'o'));
    EXPECT_EQ(entriesOf(mnt), QStringList{"lib.mcl"});
    // The same for a copy between held folders under a new name (a file without a name there, until
    // it is committed): the failure names the target and the reason, and nothing is left.
    FileOps::HeldFolder from(d), tiny(mnt);
    tiny.readNames();
    EXPECT_TRUE(tiny.takesFilesWithoutName());
    FileOps::StagedCopy staged;
    EXPECT_EQ(FileOps::stageCopy(from, "big.mcl", tiny, "new.mcl", true, staged), FileOps::StageResult::Failed);
    ASSERT_TRUE(FileOps::lastWriteFailure());
    EXPECT_EQ(FileOps::lastWriteFailure()->path, mnt + "/new.mcl");
    EXPECT_EQ(FileOps::lastWriteFailure()->reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(entriesOf(mnt), QStringList{"lib.mcl"});
    EXPECT_EQ(readFile(mnt + "/lib.mcl"), QByteArray(20 * 1024, 'o'));
    // A copy that fits still goes through.
    writeFile(d + "/small.mcl", QByteArray(4 * 1024, 's'));
    EXPECT_TRUE(FileOps::copyFile(d + "/small.mcl", mnt + "/lib.mcl"));
    EXPECT_EQ(readFile(mnt + "/lib.mcl"), QByteArray(4 * 1024, 's'));
}

TEST_F(FileOpsTest, WriteKeepsModeAndRefusesReadOnly)
{
    writeFile(d + "/f", "old");
    ::chmod(QFile::encodeName(d + "/f").constData(), 0640);
    ASSERT_TRUE(FileOps::writeFileAtomically(d + "/f", "new"));
    EXPECT_EQ(readFile(d + "/f"), QByteArray("new"));
    EXPECT_EQ(modeOf(d + "/f"), mode_t(0640));
    ::chmod(QFile::encodeName(d + "/f").constData(), 0440);
    EXPECT_FALSE(FileOps::writeFileAtomically(d + "/f", "newer"));
    EXPECT_EQ(readFile(d + "/f"), QByteArray("new"));
    ASSERT_TRUE(FileOps::writeFileAtomically(d + "/fresh", QByteArray()));
    EXPECT_EQ(readFile(d + "/fresh"), QByteArray());
    EXPECT_EQ(entriesOf(d), (QStringList{"f", "fresh"}));
}

TEST_F(FileOpsTest, RemoveAndMakeDir)
{
    writeFile(d + "/f", "x");
    mkdirs(d + "/sub");
    EXPECT_TRUE(FileOps::removeFile(d + "/f"));
    EXPECT_TRUE(FileOps::removeFile(d + "/f"));    // already gone
    EXPECT_FALSE(FileOps::removeFile(d + "/sub")); // folders are not removed
    EXPECT_TRUE(QDir(d + "/sub").exists());
    EXPECT_TRUE(FileOps::makeDir(d + "/new"));
    EXPECT_FALSE(FileOps::makeDir(d + "/new")); // exists
    EXPECT_FALSE(FileOps::makeDir(d + "/a/b")); // one level only
    EXPECT_FALSE(QDir(d + "/a").exists());
}

TEST_F(FileOpsTest, ListEntries)
{
    writeFile(d + "/b_mB.pdf", "");
    writeFile(d + "/A.PDF", "");
    writeFile(d + "/c.pdf.txt", "");
    writeFile(d + "/.hidden.pdf", "");
    mkdirs(d + "/dir.pdf");
    writeFile(d + "/noext", "");
    const struct {
        const char *pattern;
        bool ordinary;
        QStringList found;
    } cases[] = {
        {"*.pdf", false, {".hidden.pdf", "A.PDF", "b_mB.pdf", "dir.pdf"}},
        {"*.pdf", true, {"A.PDF", "b_mB.pdf"}},
        {"*_mB.pdf", false, {"b_mB.pdf"}},
        {"*", true, {"A.PDF", "b_mB.pdf", "c.pdf.txt", "noext"}},
        {"*.chm", false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOps::listEntries(d, c.pattern, c.ordinary), c.found) << c.pattern << " " << c.ordinary;
    EXPECT_TRUE(FileOps::listEntries(d + "/missing", "*", false).isEmpty());
}
