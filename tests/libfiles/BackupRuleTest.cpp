// The rule that decides what a stock backup may receive, without a window: a file whose bytes equal a
// replacement library never reaches the backup, whatever its name, time or folder.
#include "libfiles/StockLibs.h"
#include "support/TestTree.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using StockLibs::BackupVerdict;

struct RuleTree {
    QTemporaryDir dir;
    QString path(const QString &rel) const { return dir.path() + QLatin1Char('/') + rel; }
    StockLibs::ReplacementIndex index;
    RuleTree()
    {
        // Two versions of the package's replacement libs: one in the package tree, one beside the
        // program; a marker file that is not a library.
        TestTree::writeFile(path(QStringLiteral("pkg/__Lib_Math_exc.mcl")), "replacement Math exc 1.11");
        TestTree::writeFile(path(QStringLiteral("pkg/__Lib_Math_no_exc.mcl")), "replacement Math no exc 1.11");
        TestTree::writeFile(path(QStringLiteral("pkg/Active_Libs.pld")), "__Libs_Replaced\r\n");
        TestTree::writeFile(path(QStringLiteral("dist/__Lib_Math_exc.mcl")), "replacement Math exc 1.12");
        index.addFolder(path(QStringLiteral("pkg")));
        index.addFile(path(QStringLiteral("dist/__Lib_Math_exc.mcl")));
        index.addFile(path(QStringLiteral("dist/missing.mcl")));
    }
};

} // namespace

TEST(BackupRule, ReplacementLibsNeverReachTheBackup)
{
    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const struct {
        const char *what;
        QByteArray lib;
        std::optional<QByteArray> saved;   // the file of that name in the backup, if any
        BackupVerdict verdict;
    } rows[] = {
        {"a stock lib", "stock Math", std::nullopt, BackupVerdict::Copy},
        {"a changed stock lib over a saved one", "stock Math of a newer compiler", QByteArray("stock Math"), BackupVerdict::Copy},
        {"a stock lib of the size of a replacement lib", "stock Math, 25 bytes long", std::nullopt, BackupVerdict::Copy},
        {"installed replacement, nothing saved", "replacement Math no exc 1.11", std::nullopt, BackupVerdict::Refuse},
        {"installed replacement, stock lib saved", "replacement Math exc 1.11", QByteArray("stock Math"), BackupVerdict::KeepSaved},
        {"new version's replacement, stock lib saved", "replacement Math exc 1.12", QByteArray("stock Math"), BackupVerdict::KeepSaved},
        {"replacement over a backup that holds a replacement", "replacement Math exc 1.12",
         QByteArray("replacement Math exc 1.11"), BackupVerdict::Refuse},
        {"the marker is no library", "__Libs_Replaced\r\n", std::nullopt, BackupVerdict::Copy},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        RuleTree t;
        const QString lib = t.path(QStringLiteral("Uses/P18/__Lib_Math.mcl"));
        const QString saved = t.path(QStringLiteral("backup/__Lib_Math.mcl"));
        // Times never matter: the lib carries a time of its own, unlike any replacement's.
        TestTree::writeFile(lib, r.lib, old);
        if (r.saved)
            TestTree::writeFile(saved, *r.saved, old.addDays(1));
        EXPECT_EQ(int(StockLibs::backupVerdict(lib, saved, t.index)), int(r.verdict));
    }
}

TEST(BackupRule, MatchNamesTheReplacementAndLogLinesTellWhatHappened)
{
    RuleTree t;
    const QString lib = t.path(QStringLiteral("Uses/P18/__Lib_Math.mcl"));
    TestTree::writeFile(lib, "replacement Math exc 1.12");
    EXPECT_EQ(t.index.match(lib), t.path(QStringLiteral("dist/__Lib_Math_exc.mcl")));
    EXPECT_FALSE(t.index.match(t.path(QStringLiteral("Uses/P18/none.mcl"))));
    EXPECT_EQ(StockLibs::refusedLine(QStringLiteral("mE lib "), QStringLiteral("__Lib_Math.mcl"), BackupVerdict::Refuse),
              QStringLiteral("  mE lib __Lib_Math.mcl is a replacement lib, not saved!"));
    EXPECT_EQ(StockLibs::refusedLine(QStringLiteral("file "), QStringLiteral("x.mcl"), BackupVerdict::KeepSaved),
              QStringLiteral("  file x.mcl is a replacement lib, the saved one is kept"));
}
