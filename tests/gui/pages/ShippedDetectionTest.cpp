// Detection on the distribution exactly as the build lays it out (build/dist, with the times the build
// gives its files), not on a fixture whose files have kind times: for every pair of variants of one
// library, in both families and both languages, a choice is activated through the real window and the
// pages opened again must show exactly that choice.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPages.h"
#include "gui/pages/ConfigPage.h"
#include "ConfigFixture.h"

#include <QTabWidget>

using namespace ConfigTest;

namespace {

struct VariantCase {
    const char *name;
    bool p18Only;
    const char *ops;   // page operations after Clear All (see ConfigTest::run)
    const char *shown; // checked boxes and variant the pages must show, as stateOf writes them
};

// Rows name the whole P18 page as stateOf writes it: Clear All leaves mE-like checked but disabled until
// System is checked. The P16enh page has no mE-like box.
const VariantCase kCases[] = {
    {"System", true, "cY -L", "Y L:on rb:off no"},
    {"System_mElike", true, "cY +L", "YL L:on rb:off no"},
    {"System (P16enh)", false, "cY", "Y L:on rb:off no"},
    {"Math_exc", false, "cM x", "LM L:off rb:on exc"},
    {"Math_no_exc", false, "cM n", "LM L:off rb:on no"},
    {"MathDouble_exc", false, "cF x", "LSMF L:off rb:on exc"},
    {"MathDouble_no_exc", false, "cF n", "LSMF L:off rb:on no"},
    {"Delays", false, "cD", "DL L:off rb:off no"},
    {"Delays_math", false, "cD cM x", "DLM L:off rb:on exc"},
};

// The row as the P16enh page shows it: no mE-like letter, no mE-like state.
std::string withoutMeLike(std::string state)
{
    const auto at = state.find(" L:");
    if (at != std::string::npos)
        state.erase(at, state.find(' ', at + 1) - at);
    const auto letter = state.find('L');
    if (letter != std::string::npos && letter < state.find(' '))
        state.erase(letter, 1);
    return state;
}

} // namespace

TEST(ShippedDistribution, PagesShowTheVariantThatWasActivated)
{
    for (uint8_t compiler : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(compiler == 0 ? "mikroPascal" : "mikroBasic");
        FormEnv fe;
        Fixtures::copyBuiltDistribution(fe.programFolder);
        const QString inst = fe.path(QStringLiteral("compiler"));
        Fixtures::makeCompilerTree(inst, compiler, QStringLiteral("7.1.0"));
        TestTree::writeFile(Layout::packagesIni(inst),
                            TestTree::crlf({QStringLiteral("[PackageCount]"), QStringLiteral("Value=0"),
                                            QStringLiteral("[Packages]")}));
        auto form = fe.makeForm();
        EngineTesting::state(form->engine()).Compiler = compiler;
        form->selectCompilerItem(compiler);
        EngineTesting::state(form->engine()).InstDir = inst;
        ASSERT_TRUE(form->engine().CheckInstall());
        form->ReplLibs->setEnabled(true); // as start-up leaves it after a successful check
        form->show();

        // The first set-up, then the pages open with nothing in force.
        fe.dialogs->answerNext(MsgResult::Yes); // "Replacement libs are to be installed. Proceed?"
        fe.dialogs->answerNext(MsgResult::No);  // no desktop shortcut
        form->ReplLibs->trigger();
        ASSERT_TRUE(form->PageControl1()->isVisible()) << form->logText().toStdString();
        ASSERT_TRUE(fe.dialogs->allAnswersUsed());

        for (Family family : {Family::P18, Family::P16enh}) {
            TConfigPage *page = form->PageControl1()->page(family);
            for (const VariantCase &c : kCases) {
                if (c.p18Only && family != Family::P18)
                    continue;
                if (family == Family::P18 && std::string(c.name) == "System (P16enh)")
                    continue;
                SCOPED_TRACE(std::string(family == Family::P18 ? "P18 " : "P16enh ") + c.name);
                ASSERT_TRUE(form->PageControl1()->isVisible());
                form->PageControl1()->setCurrentWidget(form->PageControl1()->page(family));
                run(page, std::string("C ") + c.ops);
                const std::string chosen = stateOf(page);
                QTest::mouseClick(page->acceptButton, Qt::LeftButton);
                ASSERT_FALSE(form->PageControl1()->isVisible()) << form->statusText().toStdString();

                form->ReplLibs->trigger();
                ASSERT_TRUE(form->PageControl1()->isVisible()) << form->logText().toStdString();
                const std::string expected = family == Family::P18 ? c.shown : withoutMeLike(c.shown);
                EXPECT_EQ(chosen, expected) << "the row names the page as the user left it";
                EXPECT_EQ(stateOf(page), expected);
            }
        }
        EXPECT_TRUE(fe.dialogs->allAnswersUsed());
        form->PageControl1()->hide();
        form->hide();
    }
}
