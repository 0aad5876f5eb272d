// The additional string library, which the package offers for both families and the stock set may
// lack, on the stock libs' backup and restore: a restore leaves the family folder with the backup's
// copy or with none, so that detection sees the family on its stock libs again.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/window/TMainForm.h"
#include "engine/model/Layout.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kAddl = QStringLiteral("pic_additional_string_library.mcl");
const QString kLine = QStringLiteral("  file pic_additional_string_library.mcl has been copied");

struct Tree {
    FormEnv fe;
    std::unique_ptr<TMainForm> form = fe.makeForm();
    QString inst = fe.path(QStringLiteral("compiler"));

    Tree()
    {
        Fixtures::makeCompilerTree(inst, 0);
        for (const QString &folder : Layout::packageFolders(inst))
            TestTree::mkdirs(folder);
        EngineTesting::state(form->engine()).InstDir = inst;
        EngineTesting::state(form->engine()).Compiler = 0;
        EngineTesting::state(form->engine()).RLver = QStringLiteral("1.11");
        EngineTesting::list(form->engine(), Family::P18) = Fixtures::distConfigLines(QStringLiteral("Morvane_mP.cfg"));
        EngineTesting::list(form->engine(), Family::P16enh) =
            Fixtures::distConfigLines(QStringLiteral("MorvaneP16e_mP.cfg"));
        // The stock libs saved, as the set-up leaves them.
        EXPECT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
        form->clearLog();
    }
    QString lib(Family f) const { return Layout::join(Layout::familyLibDir(inst, f), kAddl); }
    QString backup(Family f) const { return Layout::join(Layout::familyBackupDir(inst, f), kAddl); }
    QString repl(Family f) const { return Layout::join(Layout::familyReplDir(inst, f), kAddl); }
};

} // namespace

TEST(AdditionalStringLib, RestoreOfEachFamilyTakesTheBackupsCopyOrNone)
{
    const QDateTime replTime(QDate(2024, 6, 1), QTime(9, 30, 0, 125), Qt::UTC);
    const QDateTime stockTime(QDate(2023, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    const struct {
        Family family;
        bool backupHasIt;
    } cases[] = {{Family::P18, false}, {Family::P18, true}, {Family::P16enh, false}, {Family::P16enh, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.family == Family::P18 ? "P18" : "P16enh") << " backup " << c.backupHasIt);
        Tree t;
        // A stock set with the library: the set-up saved it.
        if (c.backupHasIt) {
            TestTree::writeFile(t.lib(c.family), "stock additional", stockTime);
            ASSERT_TRUE(t.form->engine().libFiles().mELibscopy(false, FamilySet::all()));
            t.form->clearLog();
        }
        // The replacement copy in force, as an installation and an activation with String and
        // Conversions leave it (the package's record knows it).
        TestTree::writeFile(t.repl(c.family), "replacement additional", replTime);
        ASSERT_TRUE(
            t.form->engine().libFiles().recordReplacements(c.family, {t.repl(c.family)}, QStringLiteral("1.11")));
        TestTree::writeFile(t.lib(c.family), "replacement additional", replTime);
        ASSERT_TRUE(t.form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), t.form->ReplLibs));
        ASSERT_FALSE(c.family == Family::P18 ? t.form->engine().stockActive(Family::P18)
                                             : t.form->engine().stockActive(Family::P16enh));

        EXPECT_TRUE(t.form->engine().libFiles().mELibscopy(true, c.family));
        EXPECT_EQ(t.form->logLines().contains(kLine), c.backupHasIt);
        if (c.backupHasIt) {
            EXPECT_EQ(TestTree::readFile(t.lib(c.family)), QByteArray("stock additional"));
            EXPECT_EQ(TestTree::mtime(t.lib(c.family)), stockTime);
        } else {
            EXPECT_FALSE(QFile::exists(t.lib(c.family)));
        }
        // Both families are on their stock libs again.
        EXPECT_FALSE(t.form->PageControl1()->ReplLibsActive(QStringLiteral(".mpas"), t.form->ReplLibs));
        EXPECT_TRUE(t.form->engine().stockActive(Family::P18));
        EXPECT_TRUE(t.form->engine().stockActive(Family::P16enh));
    }
}

TEST(AdditionalStringLib, BackupSavesTheStockCopyOfEachFamily)
{
    Tree t;
    const QDateTime p16Time(QDate(2023, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    TestTree::writeFile(t.lib(Family::P16enh), "stock P16enh additional", p16Time);
    EXPECT_TRUE(t.form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    // Only the P16enh family has one: one line, under its heading.
    const QStringList log = t.form->logLines();
    EXPECT_EQ(log.count(kLine), 1);
    EXPECT_GT(log.indexOf(kLine), log.indexOf(QStringLiteral("   Enhanced family")));
    EXPECT_FALSE(QFile::exists(t.backup(Family::P18)));
    EXPECT_EQ(TestTree::readFile(t.backup(Family::P16enh)), QByteArray("stock P16enh additional"));
    EXPECT_EQ(TestTree::mtime(t.backup(Family::P16enh)), p16Time);
}
