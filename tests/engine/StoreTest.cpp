// Every version kept: what a library command overwrites or deletes in a family library folder or a stock
// backup folder goes into the package's store first, files somebody else changed over a replacement lib
// are asked about on their own, and a wrong answer can be undone by putting a kept version back.
#include "engine/EngineTree.h"

#include <QCryptographicHash>

using namespace EngineTests;

namespace {

Catalogue::PageChoice delaysAndMath()
{
    Catalogue::PageChoice c;
    c.delays = true;
    c.math = true;
    return c;
}

QByteArray sha(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

QString stored(EngineTree &t, const QByteArray &bytes)
{
    return Layout::join(Layout::storeDir(t.inst), QString::fromLatin1(sha(bytes).toHex()));
}

const QString kDelays = QStringLiteral("__Lib_Delays.mpas");

void activateDelaysAndMath(EngineTree &t)
{
    ASSERT_TRUE(t->lockTree());
    ASSERT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go));
    ASSERT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
    t->unlockTree();
    t.face.lines.clear();
}

// mE Libs of P18 as the command runs it; false when its check stopped it.
bool restoreP18(EngineTree &t)
{
    if (!t->lockTree())
        return false;
    const bool go = t->checkDirs(Engine::LibCommand::MeLibs) &&
                    t->offerChangedStockLibs(Family::P18) != Engine::Changed::Cancel &&
                    t->restoreStockLibs(Family::P18);
    t->unlockTree();
    return go;
}

} // namespace

// A replacement lib in force edited by hand (a local fix in the delays library). The restore no longer
// takes it for a changed stock lib: the question of its own names the file, its default is No, and
// whatever the answer the edited bytes and the stock lib both stay in the tree. After Yes the edit is the
// saved mE lib and the stock one is kept; putting that one back undoes the answer.
TEST(Store, AReplacementLibEditedInForceIsAskedAboutOnItsOwn)
{
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
        EngineTree t;
        t.setUp();
        activateDelaysAndMath(t);
        const QByteArray stock = t.stock[int(Family::P18)].value(kDelays);
        ASSERT_EQ(TestTree::readFile(t.saved(Family::P18, kDelays)), stock);
        const QByteArray edited = TestTree::readFile(t.lib(Family::P18, kDelays)) + "// a local fix\n";
        TestTree::writeFile(t.lib(Family::P18, kDelays), edited);

        EXPECT_EQ(int(t->libFiles().rule().kindOf(t.lib(Family::P18, kDelays), Family::P18, kDelays)),
                  int(Record::OwnRule::Kind::ChangedOther));
        EXPECT_TRUE(t->libFiles().changedStockLibs().isEmpty()) << "an edited replacement lib is no changed mE lib";

        t.face.expect(LibFiles::changedOverReplacementQuestion({QStringLiteral("Uses\\P18\\__Lib_Delays.mpas")}),
                      answer);
        ASSERT_TRUE(restoreP18(t));
        ASSERT_EQ(t.face.asked.size(), 3);
        EXPECT_EQ(t.face.asked.last().buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(t.face.asked.last().defaultButton, MsgResult::No);
        EXPECT_TRUE(t.face.lines.contains(
            QStringLiteral("  Uses\\P18\\__Lib_Delays.mpas is neither the saved mE lib nor the replacement lib put "
                           "there: kept in ") +
            TestTree::shown(Layout::storeDir(t.inst))));

        // The edit is kept whatever the answer.
        EXPECT_EQ(TestTree::readFile(stored(t, edited)), edited);
        const QByteArray savedNow = TestTree::readFile(t.saved(Family::P18, kDelays));
        EXPECT_EQ(savedNow, answer == MsgResult::Yes ? edited : stock);
        EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, kDelays)), savedNow) << "the restore brings the saved one";
        if (answer == MsgResult::No)
            continue;

        // The stock lib the answer replaced is kept, listed, and put back as the saved mE lib.
        EXPECT_EQ(TestTree::readFile(stored(t, stock)), stock);
        const QList<LibFiles::Version> versions = t->libFiles().versions(Family::P18, kDelays);
        ASSERT_EQ(versions.size(), 2);
        EXPECT_TRUE(versions.at(0).current);
        EXPECT_EQ(versions.at(0).sha256, sha(edited));
        EXPECT_EQ(versions.at(1).sha256, sha(stock));
        EXPECT_FALSE(versions.at(1).current);
        EXPECT_EQ(versions.at(1).what, QStringLiteral("saved")) << "it was the saved mE lib when it was kept";
        const QDateTime stockTime = versions.at(1).time;
        ASSERT_TRUE(t->putBackVersion(Family::P18, kDelays, sha(stock)));
        EXPECT_EQ(TestTree::readFile(t.saved(Family::P18, kDelays)), stock);
        EXPECT_EQ(TestTree::mtime(t.saved(Family::P18, kDelays)), stockTime) << "with the time it had";
        EXPECT_EQ(TestTree::readFile(stored(t, edited)), edited) << "the edit is kept in turn";
        t.face.lines.clear();
        ASSERT_TRUE(t->lockTree());
        ASSERT_TRUE(t->checkDirs(Engine::LibCommand::MeLibs));
        // The edit in force is the compiler's own now (it was saved so), changed since: the
        // question of changed mE libs, answered No, and the restore brings the stock lib.
        t.face.expect(LibFiles::kChangedQuestion, MsgResult::No);
        EXPECT_EQ(int(t->offerChangedStockLibs(Family::P18)), int(Engine::Changed::No));
        EXPECT_TRUE(t->restoreStockLibs(Family::P18));
        t->unlockTree();
        EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, kDelays)), stock);
    }
}

// The compiler updates a stock lib, and a record line (written by hand or by another program) claims
// the new bytes are a replacement lib: the activation that overwrites it keeps them in the store first.
TEST(Store, ARecordLineNeverMakesAFileLessProtected)
{
    EngineTree t;
    t.setUp();
    const QString math = QStringLiteral("__Lib_Math.mcl");
    const QByteArray update = "stock P18 math of compiler 7.30\n";
    TestTree::writeFile(t.lib(Family::P18, math), update);
    QFile record(Layout::recordFile(t.inst));
    ASSERT_TRUE(record.open(QIODevice::Append));
    record.write("replacement\tP18\t" + math.toUtf8() + "\t1.11\t" + QByteArray::number(update.size()) + "\t" +
                 sha(update).toHex() + "\r\n");
    record.close();
    t->libFiles().forgetRecord();

    ASSERT_TRUE(t->lockTree());
    ASSERT_TRUE(t->checkDirs(Engine::LibCommand::ReplLibs));
    EXPECT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go))
        << "the record says the file is a replacement lib: no question";
    EXPECT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
    t->unlockTree();
    EXPECT_NE(TestTree::readFile(t.lib(Family::P18, math)), update);
    EXPECT_EQ(TestTree::readFile(stored(t, update)), update) << "the compiler's update is kept";
}

// Every version the store holds is named by the hash of its bytes, and a keep of bytes the tree holds
// already (the saved mE lib, the replacement folder) writes nothing.
TEST(Store, KeepsOnlyWhatTheTreeDoesNotHold)
{
    EngineTree t;
    t.setUp();
    const QStringList afterSetUp = QDir(Layout::storeDir(t.inst)).entryList(QDir::Files);
    activateDelaysAndMath(t);
    ASSERT_TRUE(restoreP18(t));
    activateDelaysAndMath(t);
    EXPECT_EQ(QDir(Layout::storeDir(t.inst)).entryList(QDir::Files), afterSetUp)
        << "stock libs and replacement libs switched back and forth have their copies in the package";
    for (const QString &name : afterSetUp) {
        const QByteArray bytes = TestTree::readFile(Layout::join(Layout::storeDir(t.inst), name));
        EXPECT_EQ(QString::fromLatin1(sha(bytes).toHex()), name);
    }
    // What the set-up deleted: the compiled counterpart of the delays source, of each family.
    for (Family f : families())
        EXPECT_TRUE(afterSetUp.contains(
            QString::fromLatin1(sha(t.stock[int(f)].value(QStringLiteral("__Lib_Delays.mcl"))).toHex())));
}

// A removal after somebody edited a replacement lib in force (and the restore answered No): the tree is
// as the set-up found it, compiled counterparts included, and the edit is left to the user beside the
// package, named in the log.
TEST(Store, TheRemovalLeavesTheVersionsSomebodyElseMade)
{
    EngineTree t;
    const auto before = TestTree::snapshot(t.inst);
    t.setUp();
    activateDelaysAndMath(t);
    const QByteArray edited = TestTree::readFile(t.lib(Family::P18, kDelays)) + "// a local fix\n";
    TestTree::writeFile(t.lib(Family::P18, kDelays), edited);
    t.face.expect(QStringLiteral("Remove the replacement libs package from\r") + TestTree::shown(t.inst) +
                      QStringLiteral(" ?\rThe mE libs of both families are restored first."),
                  MsgResult::Yes);
    t.face.expect(LibFiles::changedOverReplacementQuestion({QStringLiteral("Uses\\P18\\__Lib_Delays.mpas")}),
                  MsgResult::No);
    ASSERT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
    const QString kept = Layout::join(Layout::keptDir(t.inst), QStringLiteral("P18/") + kDelays);
    EXPECT_EQ(TestTree::readFile(kept), edited);
    EXPECT_TRUE(t.face.lines.contains(QStringLiteral("  versions of libraries that somebody else changed, left in ") +
                                      TestTree::shown(Layout::keptDir(t.inst)) + QStringLiteral(": 1")));
    // Beside the versions left, the Packages folder they are in.
    auto after = TestTree::snapshot(t.inst);
    after.removeIf([](const auto &it) { return it.key().startsWith(QStringLiteral("Packages")); });
    EXPECT_EQ(TestTree::snapshotDiff(before, after), QStringList());
}
