// A package of many thousands of libraries of one group: a look (detection, the change checks) decides
// from sizes and times against the record and reads no file, the rule that verify applies reads each file
// once however often it is asked about it, and the look grows with the libraries, not with their square.
#include "engine/EngineTree.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

using namespace EngineTests;

namespace {

// Adds n libraries of Floating Point Math to P18: stock entries of the compiler (files in its P18
// folder) and replacement entries of the distribution, each file with its own time to the millisecond
// and the replacement a few bytes longer than the stock lib.
QStringList addLibraries(EngineTree &t, int n)
{
    const QString cfg = Layout::join(t.prog, QStringLiteral("Morvane_mP.cfg"));
    QStringList lines = decodeText(TestTree::readFile(cfg)).lines;
    const int v = Cfg::versionLineIndex(lines);
    QStringList names, entries;
    const qint64 base = 1'600'000'000'000;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("__Lib_Trigon%1.mcl").arg(i);
        names << name;
        entries << QStringLiteral("Libs\\mP\\P18\\") + name;
        const QByteArray body = "library " + QByteArray::number(i);
        const QString stock = t.lib(Family::P18, name), repl = t.distLib(name);
        TestTree::writeFile(stock, "stock " + body);
        TestTree::writeFile(repl, "replacement " + body);
        // Never a whole second: such a time decides nothing (a coarse file system gives every file one).
        EXPECT_TRUE(FileOps::setLastWriteNs(stock, (base + i * 1000 + 1 + i % 998) * 1000000));
        EXPECT_TRUE(FileOps::setLastWriteNs(repl, (base + 7 + i * 1000 + 500 + i % 400) * 1000000));
    }
    QStringList out = lines.mid(0, v);
    out << names << lines.at(v);
    for (const QString &l : lines.mid(v + 1))
        if (!l.isEmpty())
            out << l;
    out << entries;
    TestTree::writeFile(cfg, encodeText(out, TextEncoding::Utf8));
    return names;
}

struct Figures {
    int lookReads = 0;   // files read to be hashed by the look after the set-up
    int strictReads = 0; // files read by the rule as verify applies it
    qint64 lookMs = 0;   // the look's wall time
};

Figures measure(int n)
{
    EngineTree t;
    const QStringList names = addLibraries(t, n);
    t.setUp();
    Record::HashCache &hashes = t->libFiles().hashes();
    // Each figure starts from nothing known: a command of its own.
    hashes.clear();
    Figures out;
    const int before = hashes.reads();
    QElapsedTimer timer;
    timer.start();
    const Engine::InForce found = t->detect();
    const QList<LibFiles::StockLibRef> changed = t->libFiles().changedStockLibs();
    out.lookMs = timer.elapsed();
    out.lookReads = hashes.reads() - before;
    EXPECT_TRUE(found.of(Family::P18).isEmpty()) << "the stock libs are in force after the set-up";
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(t->stockActive(Family::P18));

    hashes.clear();
    const int strictBefore = hashes.reads();
    const Record::OwnRule rule = t->libFiles().strictRule();
    for (const QString &name : names) {
        const QString lib = t.lib(Family::P18, name), saved = t.saved(Family::P18, name);
        EXPECT_TRUE(rule.wholeSavedCopy(saved, Family::P18, name));
        EXPECT_EQ(int(rule.kindOf(lib, Family::P18, name)), int(Record::OwnRule::Kind::SavedStock));
        EXPECT_TRUE(rule.compilersOwn(lib, Family::P18, name));
        EXPECT_TRUE(rule.equalsSavedStock(lib, Family::P18, name));
        EXPECT_FALSE(rule.replacementIn(lib, Family::P18));
    }
    out.strictReads = hashes.reads() - strictBefore;
    return out;
}

} // namespace

TEST(Scale, ALookReadsNothingTheRecordVouchesForAndGrowsLinearly)
{
    constexpr int kSmall = 2500, kLarge = 20000;
    const Figures small = measure(kSmall);
    const Figures large = measure(kLarge);
    // The record knows every added file by its size and time: the look reads none of them, only the
    // same few files of the demo tree at both sizes (those whose times are whole seconds).
    EXPECT_EQ(large.lookReads, small.lookReads);
    EXPECT_LE(small.lookReads, 4);
    // Verify's rule reads each saved copy and each lib once, however often it is asked about them.
    EXPECT_EQ(small.strictReads, 2 * kSmall);
    EXPECT_EQ(large.strictReads, 2 * kLarge);
    // Eight times the libraries: a linear look takes about eight times as long, one with a loop over
    // the names inside a loop over the names sixty-four times. The bound leaves room for a loaded
    // machine and for the fixed part of the small look.
    EXPECT_LT(large.lookMs, 24 * std::max<qint64>(small.lookMs, 20))
        << "look of " << kSmall << " libraries: " << small.lookMs << " ms, of " << kLarge << ": " << large.lookMs
        << " ms";
}

// The record's times, read and written on a path of their own, are Qt's ISO form to the millisecond;
// placed lines keep the time the file got, and a placed line without one (an older record) still reads.
// A placement repeated by switching a family back and forth is written once at the next whole write.
TEST(Scale, RecordTimesPlacedLinesAndRepeatedPlacements)
{
    const QByteArray sha(32, '\x5a');
    const qint64 samples[] = {0,
                              1,
                              999,
                              1000,
                              86'399'999,
                              951'782'400'000 /* 2000-02-29 */,
                              1'709'164'800'123,
                              4'107'542'399'999 /* 2100-02-28 */,
                              253'402'300'799'999 /* 9999-12-31 */,
                              -1,
                              -86'400'001};
    for (const qint64 ms : samples) {
        SCOPED_TRACE(ms);
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        Record::LibRecord r;
        r.setStock(Record::StockLib{Family::P18, QStringLiteral("a.mcl"), 5, time, sha});
        r.addPlaced(
            Record::Placed{Family::P18, QStringLiteral("a.mcl"), Record::Placed::Kind::Stock, QString(), 5, sha, time});
        const QByteArray text = r.text();
        const QByteArray qt = time.toString(Qt::ISODateWithMs).toLatin1();
        EXPECT_EQ(text.count(qt), 2) << text.toStdString();
        Record::LibRecord again;
        ASSERT_TRUE(again.parse(text));
        ASSERT_TRUE(again.stock(Family::P18, QStringLiteral("a.mcl")));
        EXPECT_EQ(again.stock(Family::P18, QStringLiteral("a.mcl"))->time, time);
        ASSERT_TRUE(again.lastPlaced(Family::P18, QStringLiteral("a.mcl")));
        EXPECT_EQ(again.lastPlaced(Family::P18, QStringLiteral("a.mcl"))->time, time);
        EXPECT_EQ(again.text(), text);
    }

    // An older placed line, without a time; and dates that are none.
    const QByteArray hex = sha.toHex();
    Record::LibRecord old;
    EXPECT_TRUE(old.parse(Record::kVersionLine + "\r\nplaced\tP18\ta.mcl\tstock\t\t5\t" + hex + "\r\n"));
    ASSERT_TRUE(old.lastPlaced(Family::P18, QStringLiteral("a.mcl")));
    EXPECT_FALSE(old.lastPlaced(Family::P18, QStringLiteral("a.mcl"))->time.isValid());
    for (const char *bad : {"2023-02-29T00:00:00.000Z", "2024-13-01T00:00:00.000Z", "2024-01-01T24:00:00.000Z",
                            "2024-01-01T00:00:60.000Z", "2024-01-01 00:00:00.000Z"}) {
        SCOPED_TRACE(bad);
        Record::LibRecord r;
        const QByteArray line = QByteArray("stock\tP18\ta.mcl\t5\t") + bad + '\t' + hex + "\r\n";
        EXPECT_EQ(r.parse(Record::kVersionLine + "\r\n" + line),
                  QDateTime::fromString(QString::fromLatin1(bad), Qt::ISODateWithMs).isValid());
    }

    // Switched back and forth: in memory the last placement is last; the whole text holds each once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.txt"));
    Record::LibRecord r;
    const QByteArray other(32, '\x11');
    const QDateTime t1 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const QDateTime t2 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'456, Qt::UTC);
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("lib%1.mcl").arg(i);
        r.addPlaced(Record::Placed{Family::P18, name, Record::Placed::Kind::Stock, QString(), 5, sha, t1});
    }
    ASSERT_TRUE(r.save(path));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("lib%1.mcl").arg(i);
            r.addPlaced(Record::Placed{Family::P18, name, Record::Placed::Kind::Replacement, QStringLiteral("1.11"), 6,
                                       other, t2});
            r.addPlaced(Record::Placed{Family::P18, name, Record::Placed::Kind::Stock, QString(), 5, sha, t1});
            ASSERT_TRUE(r.save(path));
        }
    Record::LibRecord loaded;
    ASSERT_EQ(int(loaded.load(path)), int(Record::LibRecord::Load::Read));
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("lib%1.mcl").arg(i);
        ASSERT_TRUE(loaded.lastPlaced(Family::P18, name));
        EXPECT_EQ(loaded.lastPlaced(Family::P18, name)->sha256, sha) << "the stock lib was put there last";
        EXPECT_TRUE(loaded.placedWith(Family::P18, name, other)) << "the replacement lib was put there too";
        EXPECT_EQ(loaded.placedUnder(Family::P18, name).size(), 2);
    }
    // 400 placements; the file holds at most as many repeated lines again as it holds placements.
    EXPECT_LE(TestTree::readFile(path).count("\nplaced\t"), 2 * 400 + 1);
}

namespace {

Catalogue::PageChoice floatingPointMath()
{
    Catalogue::PageChoice c;
    c.fpmath = true;
    return c;
}

// Floating Point Math put in force in P18 as Accept does it.
void activateFpMath(EngineTree &t)
{
    ASSERT_TRUE(t->lockTree());
    ASSERT_TRUE(t->checkDirs(Engine::LibCommand::ReplLibs));
    ASSERT_EQ(int(t->beginAccept(Family::P18, floatingPointMath())), int(Engine::Accept::Go));
    ASSERT_TRUE(t->finishAccept(Family::P18, floatingPointMath()));
    t->unlockTree();
}

void restoreP18(EngineTree &t)
{
    ASSERT_TRUE(t->lockTree());
    ASSERT_TRUE(t->checkDirs(Engine::LibCommand::MeLibs));
    ASSERT_TRUE(t->restoreStockLibs(Family::P18));
    t->unlockTree();
}

// Files read to be hashed by the second activation and the restore after it (a command of their own
// each: nothing known beforehand), and whether each library ended where it should.
struct Switches {
    int activationReads = 0, restoreReads = 0;
};

Switches switchBackAndForth(int n)
{
    EngineTree t;
    const QStringList names = addLibraries(t, n);
    t.setUp();
    activateFpMath(t);
    restoreP18(t);
    Switches out;
    Record::HashCache &hashes = t->libFiles().hashes();
    hashes.clear();
    int before = hashes.reads();
    activateFpMath(t);
    out.activationReads = hashes.reads() - before;
    for (const QString &name : names)
        EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), TestTree::readFile(t.distLib(name)))
            << name.toStdString();
    hashes.clear();
    before = hashes.reads();
    restoreP18(t);
    out.restoreReads = hashes.reads() - before;
    for (const QString &name : names)
        EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), TestTree::readFile(t.saved(Family::P18, name)))
            << name.toStdString();
    return out;
}

} // namespace

// Switched back and forth, the activation and the restore copy every library, but read none of the files
// they replace or copy from to be hashed where the record knows them by their sizes and times (the
// stock lib and its saved copy, the replacement lib in force and the one in the replacement folder): the
// files read are the same few of the demo tree at both sizes.
TEST(Scale, SwitchingReadsNoLibraryTheRecordKnowsByItsSizeAndTime)
{
    const Switches small = switchBackAndForth(100);
    const Switches large = switchBackAndForth(800);
    EXPECT_EQ(large.activationReads, small.activationReads);
    EXPECT_EQ(large.restoreReads, small.restoreReads);
    EXPECT_LE(small.activationReads, 12);
    EXPECT_LE(small.restoreReads, 12);
}

// A replacement lib changed in the replacement folder with its size and time kept (by hand, or by a tool
// that keeps times): the activation does not take it for the one the record knows by its size and time.
// The bytes it copies are recorded as a replacement lib before they enter the family folder, and the
// rule takes them for one.
TEST(Scale, BytesTheRecordDoesNotKnowAreRecordedBeforeTheyEnter)
{
    EngineTree t;
    const QStringList names = addLibraries(t, 3);
    t.setUp();
    activateFpMath(t);
    restoreP18(t);
    const QString name = names.at(1);
    const QString packaged = Layout::join(Layout::familyReplDir(t.inst, Family::P18), name);
    const QByteArray before = TestTree::readFile(packaged);
    const auto stamp = FileOps::fileStamp(packaged);
    ASSERT_TRUE(stamp);
    QByteArray changed = before;
    changed[changed.size() - 1] = char(changed.at(changed.size() - 1) ^ 0x20);
    TestTree::writeFile(packaged, changed);
    ASSERT_TRUE(FileOps::setLastWriteNs(packaged, stamp->mtimeNs));
    ASSERT_EQ(FileOps::fileStamp(packaged)->size, stamp->size);

    activateFpMath(t);
    EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), changed);
    t->libFiles().forgetRecord();
    const QByteArray sha = QCryptographicHash::hash(changed, QCryptographicHash::Sha256);
    EXPECT_TRUE(t->libFiles().record().hasReplacement(Family::P18, name, changed.size(), sha))
        << "the record written holds the bytes that entered";
    EXPECT_EQ(int(t->libFiles().strictRule().kindOf(t.lib(Family::P18, name), Family::P18, name)),
              int(Record::OwnRule::Kind::Replacement));
    EXPECT_FALSE(t->libFiles().strictRule().compilersOwn(t.lib(Family::P18, name), Family::P18, name));
}
