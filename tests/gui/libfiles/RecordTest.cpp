// The package's record and the one rule, without a window: the record's text survives any name and
// tells a damaged record; the rule decides what is the compiler's own from the record alone, whatever
// times and folders say; files are hashed in chunks, at most once while they stay as they are.
#include "engine/model/Record.h"
#include "platform/FileOps.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using namespace Record;

namespace {

QByteArray sha(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

ReplacementLib replacement(Family f, const QString &name, const QString &version, const QByteArray &bytes)
{
    return ReplacementLib{f, name, version, bytes.size(), sha(bytes)};
}

StockLib stock(Family f, const QString &name, const QByteArray &bytes)
{
    return StockLib{f, name, bytes.size(), QDateTime(QDate(2024, 5, 2), QTime(10, 11, 12, 345), Qt::UTC), sha(bytes)};
}

} // namespace

TEST(Record, TextSurvivesEveryNameAndReadsBackTheSame)
{
    LibRecord r;
    r.setStock(stock(Family::P18, QStringLiteral("__Lib_Math.mcl"), "stock Math"));
    // Names that would break a line or a field, and a backslash that would break the escapes.
    r.setStock(stock(Family::P16enh, QStringLiteral("tab\there"), "x"));
    r.addReplacement(replacement(Family::P16enh, QStringLiteral("line\nbreak\r.mcl"), QStringLiteral("1.1\\1"), "y"));
    r.addReplacement(replacement(Family::P18, QStringLiteral("ünïcode.mcl"), QStringLiteral("1.11"), "z"));
    const QByteArray text = r.text();
    EXPECT_TRUE(text.startsWith("Tarvix record 1\r\n"));
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            EXPECT_TRUE(line.endsWith('\r')) << "every line ends in CR LF";
    EXPECT_EQ(text.count('\n'), 4 + 4 + 1) << "one line per file: a name never adds one";
    EXPECT_TRUE(text.contains("stock\tP18\t__Lib_Math.mcl\t10\t2024-05-02T10:11:12.345Z\t" + sha("stock Math").toHex() +
                              "\r\n"));
    EXPECT_TRUE(text.contains("replacement\tP16enh\tline\\nbreak\\r.mcl\t1.1\\\\1\t1\t"));

    LibRecord back;
    ASSERT_TRUE(back.parse(text));
    EXPECT_EQ(back.stockLibs(), r.stockLibs());
    EXPECT_EQ(back.replacementLibs(), r.replacementLibs());
    // LF alone is read as well.
    LibRecord lf;
    EXPECT_TRUE(lf.parse(QByteArray(text).replace("\r\n", "\n")));
    EXPECT_EQ(lf.replacementLibs(), r.replacementLibs());
}

TEST(Record, LatestStockPerNameAndEachReplacementOnce)
{
    LibRecord r;
    EXPECT_TRUE(r.setStock(stock(Family::P18, QStringLiteral("a.mcl"), "old")));
    EXPECT_FALSE(r.setStock(stock(Family::P18, QStringLiteral("a.mcl"), "old")));
    EXPECT_TRUE(r.setStock(stock(Family::P18, QStringLiteral("a.mcl"), "new")));
    EXPECT_TRUE(r.setStock(stock(Family::P16enh, QStringLiteral("a.mcl"), "other family")));
    ASSERT_EQ(r.stockLibs().size(), 2);
    EXPECT_EQ(r.stock(Family::P18, QStringLiteral("a.mcl"))->sha256, sha("new"));

    EXPECT_TRUE(r.addReplacement(replacement(Family::P18, QStringLiteral("m.mcl"), QStringLiteral("1.10"), "r")));
    EXPECT_FALSE(r.addReplacement(replacement(Family::P18, QStringLiteral("m.mcl"), QStringLiteral("1.10"), "r")));
    // Unchanged in a later version: known already, with the version it first came with.
    EXPECT_FALSE(r.addReplacement(replacement(Family::P18, QStringLiteral("m.mcl"), QStringLiteral("1.11"), "r")));
    // An upgrade adds its version beside the old one; nothing is forgotten.
    EXPECT_TRUE(r.addReplacement(replacement(Family::P18, QStringLiteral("m.mcl"), QStringLiteral("1.11"), "r2")));
    EXPECT_EQ(r.replacementLibs().size(), 2);
    EXPECT_EQ(r.replacementsWith(sha("r")).size(), 1);
    EXPECT_TRUE(r.hasReplacementOfSize(2));
    EXPECT_FALSE(r.hasReplacementOfSize(3));
}

TEST(Record, DamagedRecordsKeepTheLinesThatRead)
{
    const QByteArray good = "replacement\tP18\tm.mcl\t1.11\t1\t" + sha("r").toHex();
    const struct {
        const char *what;
        QByteArray text;
        bool whole;
        int kept; // replacement lines kept
    } rows[] = {
        {"whole", "Tarvix record 1\r\n# comment\r\n\r\n" + good + "\r\n", true, 1},
        {"no version line", good + "\n", false, 1},
        {"another program's file", "[Settings]\nx=1\n", false, 0},
        {"short hash", "Tarvix record 1\n" + good.left(good.size() - 2) + "\n", false, 0},
        {"upper-case hash", "Tarvix record 1\n" + good.left(good.size() - 64) + sha("r").toHex().toUpper() + "\n",
         false, 0},
        {"unknown family", "Tarvix record 1\n" + QByteArray(good).replace("\tP18\t", "\tP17\t") + "\n" + good + "\n",
         false, 1},
        {"negative size", "Tarvix record 1\n" + QByteArray(good).replace("\t1\t", "\t-1\t") + "\n", false, 0},
        {"bad escape", "Tarvix record 1\n" + QByteArray(good).replace("m.mcl", "m\\q.mcl") + "\n", false, 0},
        {"cut in the middle", "Tarvix record 1\n" + good + "\nreplacement\tP18\tn.mc", false, 1},
        {"bad time", "Tarvix record 1\nstock\tP18\ta.mcl\t1\tyesterday\t" + sha("s").toHex() + "\n", false, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        LibRecord rec;
        EXPECT_EQ(rec.parse(r.text), r.whole);
        EXPECT_EQ(rec.replacementLibs().size(), r.kept);
    }

    QTemporaryDir dir;
    LibRecord rec;
    EXPECT_EQ(rec.load(dir.path() + QStringLiteral("/none")), LibRecord::Load::Missing);
    TestTree::writeFile(dir.path() + QStringLiteral("/bad"), "garbage\n");
    EXPECT_EQ(rec.load(dir.path() + QStringLiteral("/bad")), LibRecord::Load::Damaged);
    TestTree::mkdirs(dir.path() + QStringLiteral("/folder"));
    EXPECT_EQ(rec.load(dir.path() + QStringLiteral("/folder")), LibRecord::Load::Unreadable);
    rec.addReplacement(replacement(Family::P18, QStringLiteral("m.mcl"), QStringLiteral("1.11"), "r"));
    ASSERT_TRUE(rec.save(dir.path() + QStringLiteral("/rec.txt")));
    LibRecord again;
    EXPECT_EQ(again.load(dir.path() + QStringLiteral("/rec.txt")), LibRecord::Load::Read);
    EXPECT_EQ(again.replacementLibs(), rec.replacementLibs());
}

// A record written again holds exactly its text, whether the lines added since its last write were
// appended to the file or the file was written whole; the file read back is the record. Only a file
// still as the record left it gets the lines appended: one changed, cut, removed or made read-only in
// between is written whole (or refused, as ever), never added to.
TEST(Record, WrittenAgainTheFileHoldsTheRecordExactly)
{
    const struct {
        const char *what;
        std::function<void(const QString &path, LibRecord &rec)> between;
        bool appended; // the same file was added to, not replaced
        bool saved;
    } rows[] = {
        {"replacement libs added", [](const QString &, LibRecord &) {}, true, true},
        {"a stock lib saved since",
         [](const QString &, LibRecord &rec) { rec.setStock(stock(Family::P18, QStringLiteral("s.mcl"), "stock")); },
         false, true},
        {"the file rewritten by another",
         [](const QString &p, LibRecord &) { TestTree::writeFile(p, "Tarvix record 1\r\n"); }, false, true},
        {"the file cut in a line (a write torn off)",
         [](const QString &p, LibRecord &) { QFile(p).resize(QFile(p).size() - 7); }, false, true},
        {"the file removed", [](const QString &p, LibRecord &) { QFile::remove(p); }, false, true},
        {"the file made read-only",
         [](const QString &p, LibRecord &) {
             QFile(p).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/record.txt");
        LibRecord rec;
        rec.setStock(stock(Family::P16enh, QStringLiteral("a.mcl"), "stock a"));
        rec.addReplacement(replacement(Family::P18, QStringLiteral("r1.mcl"), QStringLiteral("1.11"), "r1"));
        ASSERT_TRUE(rec.save(path));
        ASSERT_EQ(TestTree::readFile(path), rec.text());
        // A second write of nothing new leaves the file as it is.
        ASSERT_TRUE(rec.save(path));
        ASSERT_EQ(TestTree::readFile(path), rec.text());
        r.between(path, rec);
        const auto before = FileOps::fileStamp(path);
        const QByteArray bytesBefore = QFile::exists(path) ? TestTree::readFile(path) : QByteArray();
        for (int i = 2; i < 5; ++i)
            rec.addReplacement(replacement(Family::P18, QStringLiteral("r%1.mcl").arg(i), QStringLiteral("1.11"),
                                           QByteArray("r") + QByteArray::number(i)));
        EXPECT_EQ(rec.save(path), r.saved);
        if (!r.saved) {
            EXPECT_EQ(TestTree::readFile(path), bytesBefore) << "a refused write changes nothing";
            continue;
        }
        EXPECT_EQ(TestTree::readFile(path), rec.text());
        const auto after = FileOps::fileStamp(path);
        ASSERT_TRUE(after);
        EXPECT_EQ(before && before->inode == after->inode, r.appended);
        LibRecord back;
        EXPECT_EQ(back.load(path), LibRecord::Load::Read);
        EXPECT_EQ(back.stockLibs(), rec.stockLibs());
        EXPECT_EQ(back.replacementLibs(), rec.replacementLibs());
        // Once more, after the whole write too: the next lines are added to the file just written.
        rec.addReplacement(replacement(Family::P16enh, QStringLiteral("e.mcl"), QStringLiteral("1.11"), "e"));
        ASSERT_TRUE(rec.save(path));
        EXPECT_EQ(TestTree::readFile(path), rec.text());
        EXPECT_EQ(FileOps::fileStamp(path)->inode, after->inode);
    }
}

// A record read whole from its file, stock lines and all, takes the lines added after it at the file's
// end, the file staying the same file: the first write of a command appends, as every later one does.
// Reading the file again while it is as it was read gives the same record; a file another program wrote
// since is read anew.
TEST(Record, AFileReadWholeTakesTheNextLinesAtItsEnd)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/record.txt");
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        LibRecord first;
        first.setStock(stock(Family::P18, QStringLiteral("a.mcl"), "stock a"));
        first.setStock(stock(Family::P16enh, QStringLiteral("b.mcl"), "stock b"));
        first.addReplacement(replacement(Family::P18, QStringLiteral("a.mcl"), QStringLiteral("1.11"), "repl a"));
        first.addPlaced(Placed{Family::P18, QStringLiteral("a.mcl"), Placed::Kind::Replacement, QStringLiteral("1.11"),
                               6, sha("repl a"), time});
        ASSERT_TRUE(first.save(path));
    }
    const QByteArray written = TestTree::readFile(path);
    const auto stampBefore = FileOps::fileStamp(path);
    ASSERT_TRUE(stampBefore);

    LibRecord rec;
    ASSERT_EQ(rec.load(path), LibRecord::Load::Read);
    EXPECT_EQ(rec.text(), written) << "the record read is the file";
    const struct {
        const char *what;
        std::function<bool(LibRecord &)> add;
    } rows[] = {
        {"a replacement lib",
         [](LibRecord &r) {
             return r.addReplacement(
                 replacement(Family::P16enh, QStringLiteral("b.mcl"), QStringLiteral("1.12"), "repl b"));
         }},
        {"a placement",
         [&time](LibRecord &r) {
             return r.addPlaced(Placed{Family::P18, QStringLiteral("a.mcl"), Placed::Kind::Stock, QString(), 7,
                                       sha("stock a"), time.addMSecs(7)});
         }},
        {"the first placement again",
         [&time](LibRecord &r) {
             return r.addPlaced(Placed{Family::P18, QStringLiteral("a.mcl"), Placed::Kind::Replacement,
                                       QStringLiteral("1.11"), 6, sha("repl a"), time});
         }},
    };
    QByteArray expected = written;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.add(rec));
        ASSERT_TRUE(rec.save(path));
        const QByteArray now = TestTree::readFile(path);
        EXPECT_TRUE(now.startsWith(expected)) << "the lines are added at the end";
        EXPECT_GT(now.size(), expected.size());
        EXPECT_EQ(now, rec.text());
        EXPECT_EQ(FileOps::fileStamp(path)->inode, stampBefore->inode);
        expected = now;
    }
    LibRecord back;
    ASSERT_EQ(back.load(path), LibRecord::Load::Read);
    EXPECT_EQ(back.stockLibs(), rec.stockLibs());
    EXPECT_EQ(back.replacementLibs(), rec.replacementLibs());
    ASSERT_TRUE(back.lastPlaced(Family::P18, QStringLiteral("a.mcl")));
    EXPECT_EQ(back.lastPlaced(Family::P18, QStringLiteral("a.mcl"))->kind, Placed::Kind::Replacement)
        << "the last line under the name says what was put there last";
    EXPECT_EQ(back.placedUnder(Family::P18, QStringLiteral("a.mcl")).size(), 2);

    // Read again: the same record; after another program wrote the file, what it holds now.
    ASSERT_EQ(back.load(path), LibRecord::Load::Read);
    EXPECT_EQ(back.replacementLibs().size(), 2);
    TestTree::writeFile(path, kVersionLine + "\r\nreplacement\tP18\tz.mcl\t2.0\t3\t" + sha("zzz").toHex() + "\r\n");
    ASSERT_EQ(back.load(path), LibRecord::Load::Read);
    ASSERT_EQ(back.replacementLibs().size(), 1);
    EXPECT_EQ(back.replacementLibs().first().name, QStringLiteral("z.mcl"));
    EXPECT_TRUE(back.stockLibs().isEmpty());
}

#ifndef Q_OS_WIN // a bound on file sizes (setrlimit)
// A write of the added lines that fails part-way (here the file-size limit, as a full disk would) is
// reported and cut back: the file holds the record as it was, and reads back whole.
TEST(Record, AFailedWriteOfAddedLinesLeavesTheRecordAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/record.txt");
    LibRecord rec;
    rec.addReplacement(replacement(Family::P18, QStringLiteral("r1.mcl"), QStringLiteral("1.11"), "r1"));
    ASSERT_TRUE(rec.save(path));
    const QByteArray written = TestTree::readFile(path);
    rec.addReplacement(replacement(Family::P18, QStringLiteral("r2.mcl"), QStringLiteral("1.11"), "r2"));
    {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = rlim_t(written.size() + 20); // room for a piece of the next line only
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved1 = rec.save(path);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved1);
    }
    const auto failure = FileOps::lastWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, path);
    EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(TestTree::readFile(path), written);
    LibRecord back;
    EXPECT_EQ(back.load(path), LibRecord::Load::Read);
    EXPECT_EQ(back.replacementLibs().size(), 1);
    // The next write puts the whole record down.
    ASSERT_TRUE(rec.save(path));
    EXPECT_EQ(TestTree::readFile(path), rec.text());
}
#endif

// The rule: a file is the compiler's own only when its bytes are in no record of replacement libs, and
// always when its bytes are the saved stock lib of its own family and name. Names, times and folders
// play no part.
TEST(Record, TheOneRule)
{
    QTemporaryDir dir;
    LibRecord rec;
    rec.addReplacement(
        replacement(Family::P18, QStringLiteral("__Lib_Math_exc.mcl"), QStringLiteral("1.10"), "Math exc 1.10"));
    rec.addReplacement(
        replacement(Family::P16enh, QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("1.08"), "Delays 1.08"));
    // The package ships this library unchanged: its stock lib was saved first, with the same bytes.
    rec.addReplacement(
        replacement(Family::P18, QStringLiteral("__Lib_String.mcl"), QStringLiteral("1.11"), "String as shipped"));
    rec.setStock(stock(Family::P18, QStringLiteral("__Lib_String.mcl"), "String as shipped"));
    HashCache hashes;
    const OwnRule rule(rec, hashes);
    const QDateTime someTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const struct {
        const char *what;
        Family family;
        const char *name;
        QByteArray bytes;
        bool own;
    } rows[] = {
        {"a stock lib", Family::P18, "__Lib_Math.mcl", "stock Math", true},
        {"a stock lib of a replacement's size", Family::P18, "__Lib_Math.mcl", "Math exc 1.99", true},
        {"a recorded replacement under the stock name", Family::P18, "__Lib_Math.mcl", "Math exc 1.10", false},
        {"an old version's replacement, long gone from the package", Family::P16enh, "__Lib_Delays.mpas", "Delays 1.08",
         false},
        {"another family's replacement", Family::P18, "__Lib_Delays.mpas", "Delays 1.08", false},
        {"the saved stock lib, equal to a replacement", Family::P18, "__Lib_String.mcl", "String as shipped", true},
        {"those bytes under another name", Family::P18, "__Lib_Conversions.mcl", "String as shipped", false},
        {"those bytes in the other family", Family::P16enh, "__Lib_String.mcl", "String as shipped", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const QString path =
            dir.path() + QStringLiteral("/") + QString::fromLatin1(r.what).left(8) + QStringLiteral(".mcl");
        TestTree::writeFile(path, r.bytes, someTime);
        EXPECT_EQ(rule.compilersOwn(path, r.family, QString::fromLatin1(r.name)), r.own);
        const auto found = rule.replacementIn(path, r.family);
        EXPECT_EQ(found.has_value(), r.bytes != "stock Math" && r.bytes != "Math exc 1.99");
    }
    EXPECT_FALSE(
        rule.compilersOwn(dir.path() + QStringLiteral("/missing.mcl"), Family::P18, QStringLiteral("missing.mcl")));
    // The replacement named is the family's own where several hold the bytes.
    rec.addReplacement(
        replacement(Family::P16enh, QStringLiteral("__Lib_Math_exc.mcl"), QStringLiteral("1.10"), "Math exc 1.10"));
    TestTree::writeFile(dir.path() + QStringLiteral("/m.mcl"), "Math exc 1.10");
    EXPECT_EQ(rule.replacementIn(dir.path() + QStringLiteral("/m.mcl"), Family::P16enh)->family, Family::P16enh);
    EXPECT_EQ(rule.replacementIn(dir.path() + QStringLiteral("/m.mcl"), Family::P18)->family, Family::P18);
}

TEST(Record, WholeSavedCopyByTheRecordsHash)
{
    QTemporaryDir dir;
    LibRecord rec;
    rec.setStock(stock(Family::P18, QStringLiteral("__Lib_Math.mcl"), "stock Math"));
    HashCache hashes;
    const OwnRule rule(rec, hashes);
    const QString saved = dir.path() + QStringLiteral("/__Lib_Math.mcl");
    EXPECT_FALSE(rule.wholeSavedCopy(saved, Family::P18, QStringLiteral("__Lib_Math.mcl"))) << "deleted";
    TestTree::writeFile(saved, "stock Math");
    EXPECT_TRUE(rule.wholeSavedCopy(saved, Family::P18, QStringLiteral("__Lib_Math.mcl")));
    EXPECT_FALSE(rule.wholeSavedCopy(saved, Family::P16enh, QStringLiteral("__Lib_Math.mcl"))) << "another family's";
    TestTree::writeFile(saved, "stock Mat");
    EXPECT_FALSE(rule.wholeSavedCopy(saved, Family::P18, QStringLiteral("__Lib_Math.mcl"))) << "cut short";
    TestTree::writeFile(saved, "stock Mbth");
    EXPECT_FALSE(rule.wholeSavedCopy(saved, Family::P18, QStringLiteral("__Lib_Math.mcl"))) << "one byte changed";
}

// Each file is read at most once while it stays as it is; a file rewritten (even with its old size and
// time) is read again; a file of no recorded size is never read.
TEST(Record, FilesAreHashedOnceWhileUnchanged)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/a.mcl");
    const QDateTime t(QDate(2021, 3, 4), QTime(5, 6, 7, 8), Qt::UTC);
    TestTree::writeFile(p, "aaaa", t);
    HashCache hashes;
    EXPECT_EQ(hashes.sha256(p), sha("aaaa"));
    EXPECT_EQ(hashes.sha256(p), sha("aaaa"));
    EXPECT_EQ(hashes.reads(), 1);
    TestTree::writeFile(p, "bbbb", t); // same size, same time, other bytes
    EXPECT_EQ(hashes.sha256(p), sha("bbbb"));
    EXPECT_EQ(hashes.reads(), 2);

    LibRecord rec;
    rec.addReplacement(replacement(Family::P18, QStringLiteral("r.mcl"), QStringLiteral("1.11"), "12345"));
    const OwnRule rule(rec, hashes);
    TestTree::writeFile(dir.path() + QStringLiteral("/other.mcl"), "123456");
    EXPECT_TRUE(rule.compilersOwn(dir.path() + QStringLiteral("/other.mcl"), Family::P18, QStringLiteral("other.mcl")));
    EXPECT_EQ(hashes.reads(), 2) << "a file of no replacement's size is not read";
}

#ifndef Q_OS_WIN // the peak memory of the process (getrusage)
// Large libraries: two 64 MB stock libs against four 64 MB replacement libs of the same size (they
// differ in their last byte) are told apart with memory that does not grow with the files.
TEST(Record, LargeLibrariesKeepMemoryFlat)
{
    QTemporaryDir dir;
    constexpr qint64 kSize = 64 * 1024 * 1024;
    auto make = [&](const QString &name, char last) {
        const QString p = dir.path() + QLatin1Char('/') + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(kSize - 1)); // a sparse file: no disk, all zeros
        f.seek(kSize - 1);
        f.write(&last, 1);
        return p;
    };
    struct rusage before;
    getrusage(RUSAGE_SELF, &before);
    LibRecord rec;
    HashCache hashes;
    for (char c : {'1', '2', '3', '4'})
        rec.learnReplacementFile(hashes, Family::P18, make(QStringLiteral("r%1.mcl").arg(c), c),
                                 QStringLiteral("1.11"));
    ASSERT_EQ(rec.replacementLibs().size(), 4);
    const QString stockA = make(QStringLiteral("a.mcl"), 'a'), stockB = make(QStringLiteral("b.mcl"), '3');
    const OwnRule rule(rec, hashes);
    EXPECT_TRUE(rule.compilersOwn(stockA, Family::P18, QStringLiteral("a.mcl")));
    EXPECT_FALSE(rule.compilersOwn(stockB, Family::P18, QStringLiteral("b.mcl")));
    struct rusage after;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes more at the peak";
}
#endif
