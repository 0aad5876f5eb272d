// The observer the walk and the exhaustive check hold the program to, on files laid out by hand: it
// finds a byte string overwritten with no copy left, wherever below the compiler folder a copy is kept,
// through a backup folder behind a link, and forgets what the user destroyed.
#include "Invariant.h"

#include "engine/model/Layout.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Life::Invariant;

namespace {

QString shaName(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(Invariant, FindsWhatIsGoneAndNothingThatIsKept)
{
    // Where the overwritten bytes are kept, if anywhere: nowhere, in the store, in another folder of the
    // tree, outside the compiler folder.
    enum Kept { Nowhere, InTheStore, ElsewhereInTheTree, OutsideTheTree };
    for (Kept kept : {Nowhere, InTheStore, ElsewhereInTheTree, OutsideTheTree}) {
        SCOPED_TRACE(int(kept));
        QTemporaryDir root;
        const QString inst = root.filePath(QStringLiteral("compiler"));
        const QString lib = Layout::join(Layout::p18Dir(inst), QStringLiteral("__Lib_Delays.mpas"));
        const QByteArray stock("stock P18 __Lib_Delays.mpas\n");
        TestTree::writeFile(lib, stock);
        TestTree::mkdirs(Layout::p16Dir(inst));
        Invariant inv(inst);
        inv.observe(QStringLiteral("at the start"));
        EXPECT_TRUE(inv.check().isEmpty());

        switch (kept) {
        case Nowhere: break;
        case InTheStore: TestTree::writeFile(Layout::join(Layout::storeDir(inst), shaName(stock)), stock); break;
        case ElsewhereInTheTree: TestTree::writeFile(Layout::join(inst, QStringLiteral("Other/copy")), stock); break;
        case OutsideTheTree: TestTree::writeFile(root.filePath(QStringLiteral("outside/copy")), stock); break;
        }
        TestTree::writeFile(lib, "replacement lib\n");
        const QList<Invariant::Lost> lost = inv.check();
        if (kept == InTheStore || kept == ElsewhereInTheTree) {
            EXPECT_TRUE(lost.isEmpty()) << Invariant::describe(lost).join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(lost.size(), 1);
        EXPECT_EQ(lost.first().where, QStringLiteral("Uses/P18/__Lib_Delays.mpas"));
        EXPECT_EQ(lost.first().step, QStringLiteral("at the start"));
        EXPECT_EQ(lost.first().start, stock);
        // Reported once: forgotten, it is not reported again; the bytes standing now are observed.
        inv.forget(lost);
        inv.observe(QStringLiteral("after step 1"));
        EXPECT_TRUE(inv.check().isEmpty());
    }
}

TEST(Invariant, ABackupBehindALinkAndWhatTheUserDestroyed)
{
    QTemporaryDir root;
    const QString inst = root.filePath(QStringLiteral("compiler"));
    const QByteArray saved("saved stock P16enh __Lib_Math.mcl\n"), edited("the user's edit\n");
    const QString backup = Layout::backupP16(inst);
    TestTree::writeFile(Layout::join(backup, QStringLiteral("__Lib_Math.mcl")), saved);
    TestTree::mkdirs(Layout::p18Dir(inst));
    TestTree::mkdirs(Layout::p16Dir(inst));
    // The backup folder moved out of the compiler folder, a link in its place: its files are observed
    // through the link and count as kept.
    const QString moved = root.filePath(QStringLiteral("moved/mELibs"));
    TestTree::mkdirs(root.filePath(QStringLiteral("moved")));
    ASSERT_TRUE(QDir().rename(backup, moved));
    ASSERT_TRUE(QFile::link(moved, backup));
    Invariant inv(inst);
    inv.observe(QStringLiteral("at the start"));
    EXPECT_EQ(inv.size(), 1);
    EXPECT_TRUE(inv.check().isEmpty());
    // Overwritten through the link with nothing kept: lost.
    TestTree::writeFile(Layout::join(moved, QStringLiteral("__Lib_Math.mcl")), "other bytes\n");
    ASSERT_EQ(inv.check().size(), 1);
    EXPECT_EQ(inv.check().first().where, QStringLiteral("Packages/Morvane/Uses/Enh/mELibs/__Lib_Math.mcl"));

    // What the user wrote is observed by the user's step; what the user overwrote is forgotten there.
    inv.reset();
    const QString lib = Layout::join(Layout::p16Dir(inst), QStringLiteral("__Lib_Math.mcl"));
    TestTree::writeFile(lib, edited);
    inv.userStep(QStringLiteral("the user's edit"));
    TestTree::writeFile(lib, "the user's second edit\n");
    inv.userStep(QStringLiteral("the user's second edit"));
    EXPECT_TRUE(inv.check().isEmpty());
    EXPECT_EQ(inv.size(), 2); // the file behind the link and the second edit
    // Then the program overwrites the second edit with no copy left: lost.
    TestTree::writeFile(lib, "replacement lib\n");
    const QList<Invariant::Lost> lost = inv.check();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.first().step, QStringLiteral("the user's second edit"));
}
