// A family table of three rows, the program's two and a family of the test's own (P16, in Uses\P16,
// with folders and a configuration file of its own), given to the engine for the test: set-up,
// activation, restore and removal treat the third family as they treat the others, on real files.
#include "engine/model/CfgFile.h"
#include "engine/model/Family.h"
#include "engine/model/Layout.h"
#include "engine/state/Engine.h"
#include "support/Fixtures.h"
#include "support/TestTree.h"
#include "engine/EngineTree.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace EngineTests;

namespace {

constexpr Family kP16 = Family(2);

Catalogue::PageChoice delaysAndMath()
{
    Catalogue::PageChoice c;
    c.delays = true;
    c.math = true;
    c.mathExceptions = false;
    return c;
}

const QString kRefresh = QStringLiteral("If compiler is running then click Refresh in Library Manager.");

QString removalQuestion(const QString &folder)
{
    return QStringLiteral("Remove the replacement libs package from\r") + TestTree::shown(folder) +
           QStringLiteral(" ?\rThe mE libs of both families are restored first.");
}

// The engine on a tree and a distribution with the third family beside the two of the program.
struct ThreeFamilies {
    ScopedFamilyTable table{Fixtures::threeFamilyRows()};
    EngineTree t;
    ThreeFamilies()
    {
        Fixtures::addFamily(t.prog, t.inst, kP16, Family::P16enh);
        t.noteStock(kP16);
    }
    // A replacement lib of the third family in the distribution.
    QString distLib(const QString &name) const { return Layout::join(t.prog, QStringLiteral("Libs/mP/P16/") + name); }
    void accept(Family f)
    {
        ASSERT_TRUE(t->lockTree());
        ASSERT_EQ(int(t->beginAccept(f, delaysAndMath())), int(Engine::Accept::Go)) << int(f);
        EXPECT_TRUE(t->finishAccept(f, delaysAndMath())) << int(f);
        t->unlockTree();
    }
    void restore(FamilySet which)
    {
        t.face.lines.clear();
        ASSERT_TRUE(t->lockTree());
        ASSERT_TRUE(t->checkDirs(Engine::LibCommand::MeLibs));
        EXPECT_TRUE(t->restoreStockLibs(which));
        t->unlockTree();
    }
};

} // namespace

TEST(ThirdFamily, TheTableHoldsItsRowForTheScopeAlone)
{
    {
        ScopedFamilyTable table(Fixtures::threeFamilyRows());
        EXPECT_EQ(families(), (QList<Family>{Family::P18, Family::P16enh, kP16}));
        EXPECT_EQ(familyRow(kP16).libFolder, QStringLiteral("Uses/P16"));
        EXPECT_EQ(cfgFileNameOf(kP16, 0), QStringLiteral("MorvaneP16_mP.cfg"));
        EXPECT_EQ(familiesText(FamilySet::all()), QStringLiteral("P18, P16enh and P16"));
        // Its folders are among the package's, each after the folder it lies in.
        const QStringList folders = Layout::packageFolders(QStringLiteral("/c"));
        const qsizetype p16 = folders.indexOf(QStringLiteral("/c/Packages/Morvane/Uses/P16"));
        ASSERT_GE(p16, 0) << folders.join(QLatin1Char(' ')).toStdString();
        EXPECT_GT(folders.indexOf(QStringLiteral("/c/Packages/Morvane/Uses/P16/mELibs")), p16);
        EXPECT_GT(folders.indexOf(QStringLiteral("/c/Packages/Morvane/Uses/P16/Morvane")), p16);
    }
    EXPECT_EQ(families(), (QList<Family>{Family::P18, Family::P16enh}));
    EXPECT_EQ(Layout::packageFolders(QStringLiteral("/c")).size(), 10);
}

// Set-up saves the third family's stock libs and installs its replacement libs; Accept puts them in
// force in Uses\P16 alone; mE Libs brings the stock libs back; the removal leaves the tree as the set-up
// found it.
TEST(ThirdFamily, SetUpActivationRestoreAndRemoval)
{
    ThreeFamilies x;
    EngineTree &t = x.t;
    ASSERT_FALSE(t.stock[int(kP16)].isEmpty());
    const auto before = TestTree::snapshot(t.inst);
    t.setUp();
    EXPECT_TRUE(t->state().PackageInstalled);
    EXPECT_EQ(t->list(kP16), Fixtures::distConfigLines(QStringLiteral("MorvaneP16e_mP.cfg"))
                                 .replaceInStrings(QStringLiteral("\\P16e\\"), QStringLiteral("\\P16\\")));
    // Every stock lib of the family was saved whole, and every replacement lib of it installed.
    const QStringList stock = Fixtures::stockEntriesIn(t.prog, cfgFileNameOf(kP16, 0));
    ASSERT_FALSE(stock.isEmpty());
    for (const QString &name : stock)
        EXPECT_EQ(TestTree::readFile(t.saved(kP16, name)), t.stock[int(kP16)].value(name)) << name.toStdString();
    for (const QString &entry : Cfg::replacementEntries(t->list(kP16))) {
        const QString name = Cfg::entryFileName(entry);
        EXPECT_EQ(TestTree::readFile(Layout::join(Layout::familyReplDir(t.inst, kP16), name)),
                  TestTree::readFile(x.distLib(name)))
            << name.toStdString();
    }
    // Nothing in force yet.
    const Engine::InForce found = t->detect();
    for (Family f : families()) {
        EXPECT_TRUE(found.of(f).isEmpty()) << int(f);
        EXPECT_TRUE(t->stockActive(f)) << int(f);
    }

    // Accept on the P16 page: its replacement libs in force in its folder, nothing changed in the others.
    const Plan plan = t->planAccept(kP16, delaysAndMath());
    ASSERT_EQ(plan.families.size(), 1);
    EXPECT_EQ(plan.families.first().family, kP16);
    t.face.lines.clear();
    x.accept(kP16);
    EXPECT_EQ(t.face.statusLine, QStringLiteral("Chosen replacement libs for P16 have been activated.\r") + kRefresh);
    EXPECT_EQ(t.face.lines.first(), QStringLiteral("Copying chosen libs to \"Uses\\P16\" directory..."));
    EXPECT_EQ(t.face.lines.last(), QStringLiteral("Chosen files copied successfully."));
    EXPECT_EQ(TestTree::readFile(t.lib(kP16, QStringLiteral("__Lib_Delays.mpas"))),
              QByteArray("Morvane P16 __Lib_Delays_math.mpas\n"));
    EXPECT_EQ(TestTree::readFile(t.lib(kP16, QStringLiteral("__Lib_Math.mcl"))),
              QByteArray("Morvane P16 __Lib_Math_no_exc.mcl\n"));
    EXPECT_FALSE(QFile::exists(t.lib(kP16, QStringLiteral("__Lib_Delays.mcl")))) << "the compiler rebuilds it";
    EXPECT_EQ(TestTree::readFile(t.lib(kP16, QStringLiteral("__Lib_EEPROM.mcl"))),
              t.stock[int(kP16)].value(QStringLiteral("__Lib_EEPROM.mcl")));
    const Engine::InForce inForce = t->detect();
    EXPECT_TRUE(inForce.of(kP16).contains(QStringLiteral("__Lib_Delays_math.mpas")));
    EXPECT_TRUE(inForce.of(kP16).contains(QStringLiteral("__Lib_Math_no_exc.mcl")));
    EXPECT_TRUE(inForce.of(Family::P18).isEmpty() && inForce.of(Family::P16enh).isEmpty());
    EXPECT_FALSE(t->stockActive(kP16));
    EXPECT_TRUE(t->stockActive(Family::P18) && t->stockActive(Family::P16enh));
    t.expectStockInForce(Family::P18);
    t.expectStockInForce(Family::P16enh);
    EXPECT_TRUE(t->restoreRuleAllows());

    // mE Libs for the family.
    x.restore(kP16);
    EXPECT_EQ(t.face.statusLine, QStringLiteral("mE libs for P16 have been restored.\r") + kRefresh);
    EXPECT_EQ(t.face.lines.last(), QStringLiteral("All files copied successfully."));
    t.expectStockInForce(kP16);
    EXPECT_TRUE(t->stockActive(kP16));
    EXPECT_TRUE(t->detect().of(kP16).isEmpty());
    EXPECT_FALSE(t->restoreRuleAllows());

    // Every family in force, then one restore of them all.
    for (Family f : families())
        x.accept(f);
    for (Family f : families())
        EXPECT_FALSE(t->stockActive(f)) << int(f);
    x.restore(FamilySet::all());
    EXPECT_EQ(t.face.statusLine, QStringLiteral("mE libs for P18, P16enh and P16 have been restored.\r") + kRefresh);
    for (Family f : families()) {
        t.expectStockInForce(f);
        EXPECT_TRUE(t->stockActive(f)) << int(f);
    }

    // The removal, with the family's replacement libs in force, restores them and takes the package away.
    x.accept(kP16);
    t.face.lines.clear();
    t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
    EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
    EXPECT_TRUE(t.face.script.empty());
    EXPECT_EQ(t.face.lines.last(), QStringLiteral("Replacement libs package has been removed."));
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
    EXPECT_FALSE(t->state().PackageInstalled);
}
