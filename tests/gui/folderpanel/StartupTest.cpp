// Start-up and close through the real window: settings, registry discovery, the settings file
// written at the end and read by the next start.
#include "engine/model/Layout.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>
#include "support/Texts.h"

namespace {

// Two starts share one FormEnv and so one program folder. The first finds the compiler through the
// registry and leaves a settings file when it closes; the second gets an empty registry and must
// manage with that file.
TEST(Startup, FirstStartFindsTheCompilerAndTheNextStartRemembersIt)
{
    FormEnv fe;
    WinePrefix prefix(fe.path(QStringLiteral("wine")));
    // The key stores the version as 710; the engine shows it as 7.10.
    prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
    prefix.write();
    const QString tree = prefix.unixPath(kPascalWin);
    Fixtures::makeCompilerTree(tree, 0);
    // Set before makeForm, because the discovery runs while the form is being made.
    fe.registry = std::make_shared<WineRegistry>(prefix.root());
    const QString ini = Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini"));

    auto f = fe.makeForm();
    EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                    prefix.shown(tree) + QStringLiteral(".") + QStringLiteral("\r") + kMultiple));
    EXPECT_EQ(s(f->engine().state().InstDir), s(tree));
    EXPECT_EQ(s(f->engine().state().Ver), "7.10");
    EXPECT_EQ(f->CompilerCB->currentIndex(), 0);
    // With no settings file the window opens at the default position 189, 107.
    EXPECT_EQ(f->x(), 189);
    EXPECT_EQ(f->y(), 107);
    // The library action and the word "another" in the tool tip both depend on a known
    // installation path; the test without a compiler expects the opposite.
    EXPECT_TRUE(f->ReplLibs->isEnabled());
    EXPECT_EQ(s(f->InstPath->toolTip()), "Find another installation path");
    // The discovery's own line does not stay in the log.
    for (const QString &line : f->logLines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("--- Found"))) << s(line);
    EXPECT_FALSE(QFileInfo::exists(ini)); // a first run leaves no file until the window closes

    // The form has to be closed and destroyed before the file is looked at, since only then are
    // the settings written.
    f->close();
    f.reset();
    const auto written = readTextFile(ini);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->lines,
              (QStringList{QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=189"),
                           QStringLiteral("MainTop=107"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                           QStringLiteral("InstDir=") + tree, QStringLiteral("Compiler=0"), QStringLiteral("Ver=7.10"),
                           QStringLiteral("RLver=")}));

    // The next start takes the path from the settings file: a registry without the key changes nothing.
    WinePrefix empty(fe.path(QStringLiteral("empty-wine")));
    empty.write();
    fe.registry = std::make_shared<WineRegistry>(empty.root());
    // Added only now, so that the first start reported the registry's 7.10. The entry 7.3.0
    // becomes 7.30: the first dot stays and the second is dropped. It wins over the 7.10 stored in
    // the settings file.
    TestTree::writeFile(Layout::updateVersionIni(tree), TestTree::crlf({QStringLiteral("version=7.3.0")}));
    auto g = fe.makeForm();
    EXPECT_EQ(s(g->engine().state().InstDir), s(tree));
    EXPECT_EQ(s(g->engine().state().Ver), "7.30"); // refined from the compiler's version file
    // The path now appears as the plain tree path, not in the form that prefix.shown gave for the
    // first start.
    EXPECT_EQ(s(g->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.30) installation path: ") + tree +
                                    QStringLiteral(".\r") + kMultiple));
    EXPECT_EQ(s(g->InstPath->toolTip()), "Find another installation path");
    for (const QString &line : g->logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("installation path"))) << s(line);
}

// The prefix is written without a compiler key and there is no settings file, so neither source
// gives a path. Start-up must still succeed, with default position and compiler.
TEST(Startup, FirstStartWithoutAnyCompiler)
{
    FormEnv fe;
    WinePrefix prefix(fe.path(QStringLiteral("wine")));
    prefix.write();
    fe.registry = std::make_shared<WineRegistry>(prefix.root());
    auto f = fe.makeForm();
    EXPECT_EQ(f->x(), 189);
    EXPECT_EQ(f->y(), 107);
    EXPECT_EQ(f->CompilerCB->currentIndex(), 0);
    EXPECT_TRUE(f->engine().state().InstDir.isEmpty());
    EXPECT_EQ(s(f->statusText()),
              "No installation path has been found!\rTry finding compiler installation path manually.");
    EXPECT_TRUE(f->logLines().isEmpty()); // the not-found line goes with the emptied log
    // Actions that need an installation stay disabled, while InstPath remains enabled because it
    // is the way to choose the folder by hand.
    EXPECT_FALSE(f->ReplLibs->isEnabled());
    EXPECT_FALSE(f->mELibs->isEnabled());
    EXPECT_TRUE(f->InstPath->isEnabled());
    EXPECT_EQ(s(f->InstPath->toolTip()), "Find installation path");
}

TEST(Startup, StoredPathOfMikroBasicSkipsTheRegistry)
{
    FormEnv fe;
    WinePrefix prefix(fe.path(QStringLiteral("wine")));
    prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
    // Both keys are decoys with other paths and versions. If the discovery ran in spite of the
    // stored path, InstDir or Ver would differ from the file.
    prefix.addCompilerKey(QStringLiteral("mikroBasic"), QStringLiteral("C:\\Other\\mikroBasic"), QStringLiteral("720"));
    prefix.write();
    fe.registry = std::make_shared<WineRegistry>(prefix.root());
    const QString stored = fe.path(QStringLiteral("Compilers/mikroBasic PRO for PIC"));
    Fixtures::makeCompilerTree(stored, 1);
    // Written before makeForm, unlike in the settings tests, because here the read done by
    // start-up itself is under test.
    writeTextFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")),
                  {QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=300"),
                   QStringLiteral("MainTop=200"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                   QStringLiteral("InstDir=") + stored, QStringLiteral("Compiler=1"), QStringLiteral("Ver=7.00"),
                   QStringLiteral("RLver=")});
    auto f = fe.makeForm();
    EXPECT_EQ(s(f->engine().state().InstDir), s(stored));
    // The stored version is kept, neither 7.10 nor 7.20 from the registry.
    EXPECT_EQ(s(f->engine().state().Ver), "7.00");
    EXPECT_EQ(f->CompilerCB->currentIndex(), 1);
    EXPECT_EQ(f->x(), 300);
    EXPECT_EQ(f->y(), 200);
    EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroBasic PRO for PIC (ver 7.00) installation path: ") +
                                    TestTree::shown(stored) + QStringLiteral(".\r") + kMultiple));
}

TEST(Startup, UnusableSettingsFallBackToTheRegistry)
{
    // MainTop of letters: the stored path is read but the discovery runs and replaces it.
    for (bool withKey : {true, false}) {
        FormEnv fe;
        WinePrefix prefix(fe.path(QStringLiteral("wine")));
        if (withKey)
            prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        prefix.write();
        fe.registry = std::make_shared<WineRegistry>(prefix.root());
        // MainLeft, Compiler, InstDir and Ver are usable on their own; the letters in MainTop
        // alone make the read fail and send start-up to the registry.
        writeTextFile(Layout::join(fe.programFolder, QStringLiteral("Tarvix.ini")),
                      {QStringLiteral("MainLeft=300"), QStringLiteral("MainTop=abc"), QStringLiteral("Compiler=1"),
                       QStringLiteral("InstDir=/stored/path"), QStringLiteral("Ver=6.00")});
        auto f = fe.makeForm();
        EXPECT_EQ(f->x(), 189) << withKey;
        EXPECT_EQ(f->y(), 107) << withKey;
        // Compiler=1 is not taken over when a coordinate cannot be read, so the default 0 stays,
        // as does the default position.
        EXPECT_EQ(int(f->engine().state().Compiler), 0) << withKey;
        if (withKey) {
            EXPECT_EQ(s(f->engine().state().InstDir), s(prefix.unixPath(kPascalWin)));
            EXPECT_EQ(s(f->engine().state().Ver), "7.10");
        } else {
            // The discovery clears the stored path even when it finds nothing, but it leaves the
            // version that was read: Ver is still 6.00.
            EXPECT_TRUE(f->engine().state().InstDir.isEmpty());
            EXPECT_EQ(s(f->engine().state().Ver), "6.00");
        }
    }
}

} // namespace
