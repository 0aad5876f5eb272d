// Removing the package through the window, on the distribution as shipped: from the pages, from the
// stock-libs panel when both families run replacement libs, and by the window's command. The tree
// afterwards is the tree before the set-up.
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
// (the set-up deletes them, the compiler rebuilds them).
QMap<QString, QString> comparable(QMap<QString, QString> tree)
{
    tree.remove(QStringLiteral("Uses/P18/__Lib_Delays.mcl"));
    tree.remove(QStringLiteral("Uses/P16_Enh/__Lib_Delays.mcl"));
    return tree;
}

} // namespace

TEST(Removal, ThroughTheWindowFromEachState)
{
    enum State { Stock, P18InForce, BothInForce };
    // The ways a user reaches the removal: the button beside the pages' tabs (every state the package
    // is installed in opens the pages), the stock-libs panel's button (both families on replacement
    // libs), the window's command (Ctrl+Shift+Del).
    enum Way { Pages, Panel, Command };
    const struct Row {
        State state;
        Way way;
    } table[] = {{Stock, Pages},       {P18InForce, Pages}, {BothInForce, Pages},
                 {BothInForce, Panel}, {Stock, Command},    {P18InForce, Command}};
    for (const Row &row : table) {
        const State state = row.state;
        SCOPED_TRACE(int(state) * 10 + int(row.way));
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
        switch (row.way) {
        case Pages:
            // Replacement Libs opens the pages; the button sits beside their tabs on either page and
            // closes them before the removal asks.
            t.f()->ReplLibs->trigger();
            ASSERT_TRUE(t.pagesShown());
            t.f()->PageControl1()->setCurrentWidget(state == P18InForce ? t.f()->PageControl1()->page(Family::P16enh)
                                                                        : t.f()->PageControl1()->page(Family::P18));
            EXPECT_TRUE(t.f()->PageControl1()->ConfigButtRemove->isVisible());
            t.click(t.f()->PageControl1()->ConfigButtRemove);
            EXPECT_FALSE(t.pagesShown());
            break;
        case Panel:
            // mE Libs opens the stock-libs panel; its small button removes the package.
            t.f()->mELibs->trigger();
            ASSERT_TRUE(t.f()->Panel_mELibs->isVisible());
            EXPECT_TRUE(t.f()->Panel_mELibs->mElibsButtRemove()->isVisible());
            t.click(t.f()->Panel_mELibs->mElibsButtRemove());
            EXPECT_FALSE(t.f()->Panel_mELibs->isVisible());
            break;
        case Command: t.f()->Panel_mELibs->RemovePackage->trigger(); break;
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
        EXPECT_TRUE(t.f()->engine().state().PackageInstalled);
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

// No to the question asked from the pages: the pages are closed as Cancel closes them, the package and
// the libraries in force stay, the tree is free and the commands are back.
TEST(Removal, FromThePagesAnsweredNoKeepsThePackage)
{
    Tree t(true);
    t.openWindow(0);
    setUp(t);
    activate(t, Family::P18, delaysAndMath());
    const auto before = TestTree::snapshot(t.inst);
    t.f()->ReplLibs->trigger();
    ASSERT_TRUE(t.pagesShown());
    t.dialogs().answerNext(MsgResult::No);
    t.click(t.f()->PageControl1()->ConfigButtRemove);
    EXPECT_TRUE(t.dialogs().boxes.back().request.text.startsWith(kRemovalQuestionStart + t.inst));
    EXPECT_FALSE(t.pagesShown());
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
    EXPECT_EQ(t.f()->logLines().last(), QStringLiteral("Operation canceled"));
    EXPECT_EQ(t.f()->statusText(), QStringLiteral("Action abandoned."));
    EXPECT_TRUE(t.f()->ReplLibs->isEnabled());
    EXPECT_TRUE(t.f()->mELibs->isEnabled());
    EXPECT_FALSE(t.f()->engine().holdsTreeLock());
    EXPECT_TRUE(t.f()->engine().state().PackageInstalled);
}
