// Removing the package through the window, on the distribution as shipped: from the stock-libs panel
// when both families run replacement libs, and by the window's command from any other state. The
// tree afterwards is the tree before the set-up.
#include "LifeFixture.h"

using namespace Life;

namespace {

const QString kRemovalQuestionStart = QStringLiteral("Remove the replacement libs package from\r");

Catalogue::PageChoice delaysAndMath()
{
    Catalogue::PageChoice c;
    c.delays = true;
    c.math = true;
    return c;
}

// The compiler tree as the set-up found it: the compiled counterparts of library sources left out
// (the set-up deletes them, the compiler rebuilds them), and the package list by its bytes alone (it
// is the compiler's, and another package may come and go in it: its time is that of the last edit).
QMap<QString, QString> comparable(QMap<QString, QString> tree)
{
    tree.remove(QStringLiteral("Uses/P18/__Lib_Delays.mcl"));
    tree.remove(QStringLiteral("Uses/P16_Enh/__Lib_Delays.mcl"));
    const QString list = QStringLiteral("Packages/packages.ini");
    if (tree.contains(list))
        tree.insert(list, tree.value(list).section(QLatin1Char(' '), 0, 1));
    return tree;
}

} // namespace

TEST(Removal, ThroughTheWindowFromEachState)
{
    enum State { Stock, P18InForce, BothInForce };
    for (State state : {Stock, P18InForce, BothInForce}) {
        SCOPED_TRACE(int(state));
        Tree t(true);
        t.openWindow(0);
        const auto before = TestTree::snapshot(t.inst);
        setUp(t);
        if (state != Stock)
            activate(t, Family::P18, delaysAndMath());
        if (state == BothInForce)
            activate(t, Family::P16enh, delaysAndMath());
        const qsizetype mark = t.f()->logLines().size();
        t.dialogs().answerNext(MsgResult::Yes);
        if (state == BothInForce) {
            // mE Libs opens the stock-libs panel; its small button removes the package.
            t.f()->mELibs->trigger();
            ASSERT_TRUE(t.f()->Panel_mELibs->isVisible());
            EXPECT_TRUE(t.f()->Panel_mELibs->mElibsButtRemove->isVisible());
            t.click(t.f()->Panel_mELibs->mElibsButtRemove);
            EXPECT_FALSE(t.f()->Panel_mELibs->isVisible());
        } else {
            t.f()->Panel_mELibs->RemovePackage->trigger();
        }
        const RecordedBox &box = t.dialogs().boxes.back();
        EXPECT_TRUE(box.request.text.startsWith(kRemovalQuestionStart + t.inst)) << box.request.text.toStdString();
        EXPECT_EQ(int(box.request.defaultButton.value_or(MsgResult::Yes)), int(MsgResult::No));
        EXPECT_EQ(TestTree::snapshotDiff(comparable(before), comparable(TestTree::snapshot(t.inst))), QStringList());
        const QStringList log = logSince(t, mark);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.first(), QStringLiteral("Removing replacement libs package..."));
        EXPECT_EQ(log.last(), QStringLiteral("Replacement libs package has been removed."));
        EXPECT_TRUE(
            t.f()->statusText().contains(QStringLiteral("To install the package again click on 'Replacement Libs'.")));
        // The commands after it: Replacement Libs sets the package up again; mE Libs has nothing to do.
        EXPECT_TRUE(t.f()->ReplLibs->isEnabled());
        EXPECT_FALSE(t.f()->mELibs->isEnabled());
        EXPECT_TRUE(t.f()->InstPath->isEnabled());
        EXPECT_FALSE(t.f()->engine().holdsTreeLock());
        // And it does.
        setUp(t);
        EXPECT_TRUE(t.f()->engine().PackageInstalled);
    }
}

// The window's command waits while the pages are open: nothing is asked, nothing removed.
TEST(Removal, WindowCommandWaitsWhileThePagesAreOpen)
{
    Tree t(true);
    t.openWindow(0);
    setUp(t);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    const qsizetype boxes = t.dialogs().boxes.size();
    t.f()->Panel_mELibs->RemovePackage->trigger();
    EXPECT_EQ(t.dialogs().boxes.size(), boxes);
    EXPECT_TRUE(QFileInfo::exists(Layout::packageRoot(t.inst)));
    t.cancelPages();
}
