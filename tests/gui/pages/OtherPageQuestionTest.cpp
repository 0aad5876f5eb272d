// Accept on one page asks about the other page only where that page holds a choice of the user's: one
// changed since the pages were shown, or the set carried over an upgrade. The marks a page is shown
// with, detection's or, where the family is below its detection gate (P16enh before 1.11), the form's
// own, are never asked about and never applied. Through the real window on distributions 1.10 and 1.11.
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "life/LifeFixture.h"

using namespace Life;

namespace {

const QString kAboutP16enh =
    QStringLiteral("The P16enh page holds a choice that differs from what is in force in P16enh.\rApply the P16enh "
                   "page too? Yes applies both pages, No applies the P18 page alone, Cancel goes back to the pages.");

Catalogue::PageChoice delaysMath()
{
    Catalogue::PageChoice c;
    c.delays = c.math = true;
    return c;
}
Catalogue::PageChoice eepromMath()
{
    Catalogue::PageChoice c;
    c.eeprom = c.math = true;
    return c;
}

QStringList boxesSince(Tree &t, qsizetype mark)
{
    QStringList out;
    for (qsizetype i = mark; i < t.dialogs().boxes.size(); ++i)
        out << t.dialogs().boxes.at(i).request.text;
    return out;
}

// Exactly the set of a choice stands in a family library folder: Accept of it would change nothing,
// and some replacement lib of the package is there (whether detection shows the family or not).
void expectInForce(Tree &t, Family f, const Catalogue::PageChoice &c)
{
    Engine &e = t.f()->engine();
    EXPECT_TRUE(e.planAccept(f, c).changesNothing()) << e.planAccept(f, c).details().join('\n').toStdString();
    EXPECT_FALSE(e.replacementsInForce(f, false).isEmpty());
}

} // namespace

TEST(OtherPageQuestion, AskedOnlyForTheUsersChoice)
{
    enum Other { Untouched, Changed, ChangedBack, CarriedOver };
    // clang-format off
    const struct {
        const char *name;
        int minor;          // the package version 1.<minor> the pages are shown on
        Other other;        // what became of the P16enh page before Accept on the P18 page
        bool asked;         // the question about the P16enh page
        MsgResult answer;   // its answer
        bool p16Applied;    // EEPROM and Math in force in P16enh afterwards; else its stock libs
    } rows[] = {
        {"1.10, P16enh page untouched (the form's marks)",   10, Untouched,   false, MsgResult::Yes, false},
        {"1.10, P16enh page changed, Yes",                   10, Changed,     true,  MsgResult::Yes, true},
        {"1.10, P16enh page changed, No",                    10, Changed,     true,  MsgResult::No,  false},
        {"1.10, P16enh page changed back to what it showed", 10, ChangedBack, false, MsgResult::Yes, false},
        {"1.10, P16enh set carried over from 1.09",          10, CarriedOver, true,  MsgResult::Yes, true},
        {"1.11, P16enh page untouched (detection's marks)",  11, Untouched,   false, MsgResult::Yes, false},
        {"1.11, P16enh page changed, Yes",                   11, Changed,     true,  MsgResult::Yes, true},
        {"1.11, P16enh page changed, No",                    11, Changed,     true,  MsgResult::No,  false},
        {"1.11, P16enh page changed back to what it showed", 11, ChangedBack, false, MsgResult::Yes, false},
        {"1.11, P16enh set carried over from 1.10",          11, CarriedOver, true,  MsgResult::Yes, true},
    };
    // clang-format on
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Tree t;
        t.setDistribution(r.other == CarriedOver ? r.minor - 1 : r.minor);
        t.openWindow(0);
        setUp(t);
        if (r.other == CarriedOver) {
            activate(t, Family::P16enh, eepromMath());
            t.setDistribution(r.minor);
            t.restart();
            t.dialogs().answerNext(MsgResult::Yes); // the upgrade
        }
        t.f()->ReplLibs->trigger();
        ASSERT_TRUE(t.pagesShown()) << t.f()->logText().toStdString();
        ASSERT_EQ(t.f()->engine().state().RLver, QStringLiteral("1.%1").arg(r.minor));
        const TConfigPage *p16 = t.page(Family::P16enh);
        // Below the gate the page keeps the form's marks: every box; at it, what detection found.
        if (r.other == CarriedOver)
            t.expectPages("", "EM/no");
        else
            t.expectPages("", r.minor < 11 ? "DEYSMF/no" : "");

        t.showTab(Family::P16enh);
        if (r.other == Changed)
            t.setChoice(Family::P16enh, eepromMath());
        if (r.other == ChangedBack) {
            const bool had = p16->delays->isChecked();
            t.click(t.f()->PageControl1()->page(Family::P16enh)->clearAllButton);
            if (had)
                t.click(t.f()->PageControl1()->page(Family::P16enh)->selectAllButton);
            QTest::mouseClick(p16->delays, Qt::LeftButton, {}, QPoint(7, p16->delays->height() / 2));
            QTest::mouseClick(p16->delays, Qt::LeftButton, {}, QPoint(7, p16->delays->height() / 2));
            ASSERT_EQ(p16->delays->isChecked(), had);
        }

        t.showTab(Family::P18);
        t.setChoice(Family::P18, delaysMath());
        const qsizetype boxes = t.dialogs().boxes.size();
        if (r.asked)
            t.dialogs().answerNext(r.answer);
        t.click(t.f()->PageControl1()->page(Family::P18)->acceptButton);
        EXPECT_EQ(boxesSince(t, boxes), r.asked ? QStringList{kAboutP16enh} : QStringList{});
        if (r.asked)
            EXPECT_EQ(t.dialogs().boxes.last().request.buttons, MsgButtons::YesNoCancel);
        EXPECT_FALSE(t.pagesShown());
        EXPECT_TRUE(t.dialogs().allAnswersUsed());

        expectInForce(t, Family::P18, delaysMath());
        if (r.p16Applied)
            expectInForce(t, Family::P16enh, eepromMath());
        else
            expectStock(t, Family::P16enh);
        EXPECT_SOUND(t);
        if (testing::Test::HasFatalFailure())
            return;
    }
}
