// Start-up of the real window with the real installation check: where the path comes from (settings or
// registry), what the log holds afterwards and which library commands are available.
#include "gui/window/TMainForm.h"
#include "engine/model/Layout.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/WinePrefix.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <gtest/gtest.h>
#include "support/Texts.h"

namespace {

// The real registry reader of a test prefix, counting the keys the program asks for.
class CountingRegistry : public Registry {
public:
    explicit CountingRegistry(const QString &prefix) : wine_(prefix) {}
    std::optional<RegistryKey> readKey(const QString &keyPath) override
    {
        lookups << keyPath;
        return wine_.readKey(keyPath);
    }
    QString localPath(const QString &windowsPath) override { return wine_.localPath(windowsPath); }
    QStringList lookups;

private:
    WineRegistry wine_;
};

// A program folder, a Wine prefix whose registry holds mikroPascal 7.10 at kPascalWin, and the
// settings file when the test writes one.
struct Start {
    FormEnv fe;
    WinePrefix prefix{fe.path(QStringLiteral("wine"))};
    std::shared_ptr<CountingRegistry> registry;
    QString registryTree; // where the registry's path lies

    Start()
    {
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        prefix.write();
        registryTree = prefix.unixPath(kPascalWin);
        registry = std::make_shared<CountingRegistry>(prefix.root());
        fe.registry = registry;
    }
    void storeSettings(const QString &instDir, int compiler, const QString &ver = QStringLiteral("7.00"))
    {
        TestTree::writeFile(
            Layout::join(fe.programFolder, Layout::kSettingsFile),
            TestTree::crlf({QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=250"),
                            QStringLiteral("MainTop=150"), QString(), QStringLiteral("CfgDir=") + fe.programFolder,
                            QStringLiteral("InstDir=") + instDir, QStringLiteral("Compiler=%1").arg(compiler),
                            QStringLiteral("Ver=") + ver, QStringLiteral("RLver=")}));
    }
};

// A package tree as the installation check sees it, with its main configuration file of a version.
void packageTree(const QString &inst, uint8_t compiler, const char *version)
{
    QDir().mkpath(Layout::backupP18(inst));
    QDir().mkpath(Layout::replP18(inst));
    TestTree::writeFile(
        Layout::join(Layout::packageRoot(inst), cfgFileNameOf(2, compiler)),
        TestTree::crlf({QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("ReplLibsVer=") + QLatin1String(version)}));
}

// The main configuration file the program folder offers.
void offered(const Start &st, uint8_t compiler, const char *version)
{
    TestTree::writeFile(
        Layout::join(st.fe.programFolder, cfgFileNameOf(2, compiler)),
        TestTree::crlf({QStringLiteral("__Lib_Delays.mpas"), QStringLiteral("ReplLibsVer=") + QLatin1String(version)}));
}

TEST(StartupFlow, FirstStartWithoutSettingsSearchesTheRegistry)
{
    Start st;
    Fixtures::makeCompilerTree(st.registryTree, 0);
    auto f = st.fe.makeForm();
    EXPECT_EQ(f->pos(), QPoint(189, 107));
    EXPECT_EQ(f->engine().state().MainLeft, 189);
    EXPECT_EQ(f->engine().state().MainTop, 107);
    EXPECT_EQ(int(f->engine().state().Compiler), 0);
    EXPECT_EQ(s(f->CompilerCB->currentText()), "mikroPascal PRO");
    EXPECT_EQ(v(st.registry->lookups), v({QStringLiteral("SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC")}));
    EXPECT_EQ(s(f->engine().state().InstDir), s(st.registryTree));
    // The discovery's line went with the emptied log: only the installation check's line is there.
    EXPECT_EQ(v(f->logLines()), v({kToInstall}));
    EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                    st.registryTree + QStringLiteral(".\r") + kMultiple));
    EXPECT_TRUE(f->ReplLibs->isEnabled());
    EXPECT_FALSE(f->mELibs->isEnabled());
    EXPECT_TRUE(f->InstPath->isEnabled());
    EXPECT_TRUE(f->Help->isEnabled());
    EXPECT_FALSE(f->engine().state().PackageInstalled);
    EXPECT_TRUE(f->engine().list(Family::P18).isEmpty());
    EXPECT_TRUE(f->engine().list(Family::P16enh).isEmpty());
    EXPECT_TRUE(st.fe.dialogs->boxes.isEmpty());
}

// A path from the registry whose tree the installation check refuses: Replacement Libs stays enabled as
// the discovery left it, mE Libs is disabled, and the check logs nothing.
TEST(StartupFlow, RegistryPathThatFailsTheCheck)
{
    const struct {
        const char *name;
        bool makeFolder;
        bool withPackage; // a complete package tree without the library folder
    } cases[] = {
        {"no such folder", false, false},
        {"folder without Uses/P18", true, false},
        {"package tree but no Uses/P18", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Start st;
        if (c.makeFolder)
            QDir().mkpath(st.registryTree + QStringLiteral("/Uses/P16_Enh"));
        if (c.withPackage)
            packageTree(st.registryTree, 0, "1.11");
        auto f = st.fe.makeForm();
        EXPECT_EQ(s(f->engine().state().InstDir), s(st.registryTree));
        EXPECT_TRUE(f->logLines().isEmpty());
        EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                        st.registryTree + QStringLiteral(".\r") + kMultiple));
        EXPECT_TRUE(f->ReplLibs->isEnabled());
        EXPECT_FALSE(f->mELibs->isEnabled());
        EXPECT_FALSE(f->engine().state().PackageInstalled);
    }
}

// A stored path: the registry is never asked, the status line is formed from the settings, and the log
// holds exactly what the installation check wrote; the library commands follow its verdict.
TEST(StartupFlow, StoredPathRunsTheCheckWithoutTheRegistry)
{
    // clang-format off
    const struct {
        const char *name;
        uint8_t compiler;
        const char *installed;   // version of the package tree; nullptr = no package
        const char *offer;       // version in the program folder; nullptr = none
        QStringList log;         // %1 = the installation path
        bool replLibs, meLibs, upgrade;
    } cases[] = {
        {"mikroBasic without package", 1, nullptr, nullptr, {kToInstall}, true, false, false},
        {"mikroBasic, package installed, nothing offered", 1, "1.08", nullptr,
         {QStringLiteral("Replacement libs are installed - package version 1.08."), kToCheck}, true, true, false},
        {"mikroPascal, package installed, same version offered", 0, "1.11", "1.11",
         {QStringLiteral("Replacement libs are installed - package version 1.11."), kToCheck}, true, true, false},
        {"mikroPascal, upgrade on offer", 0, "1.08", "1.11",
         {QStringLiteral("Replacement libs are installed - package version 1.08."),
          QStringLiteral("To upgrade libraries to version 1.11 click on 'Replacement Libs'")},
         true, false, true},
        {"mikroC", 2, nullptr, nullptr,
         {QStringLiteral("---mC PRO for PIC installation path: %1"),
          QStringLiteral("Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(")},
         false, false, false},
        {"mikroC with a complete package tree", 2, "1.11", "1.11",
         {QStringLiteral("---mC PRO for PIC installation path: %1"),
          QStringLiteral("Unfortunately, replacement libs for mC PRO for PIC do not exist yet :(")},
         false, false, false},
    };
    // clang-format on
    const char *items[] = {"mikroPascal PRO", "mikroBasic PRO", "mikroC PRO"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Start st;
        const QString stored =
            st.fe.path(QStringLiteral("Compilers/") + compilerNameOf(c.compiler) + QStringLiteral(" PRO for PIC"));
        Fixtures::makeCompilerTree(stored, c.compiler);
        if (c.installed)
            packageTree(stored, c.compiler, c.installed);
        if (c.offer)
            offered(st, c.compiler, c.offer);
        st.storeSettings(stored, c.compiler);

        auto f = st.fe.makeForm();

        EXPECT_TRUE(st.registry->lookups.isEmpty());
        EXPECT_EQ(s(f->engine().state().InstDir), s(stored));
        EXPECT_EQ(int(f->engine().state().Compiler), int(c.compiler));
        EXPECT_EQ(s(f->CompilerCB->currentText()), items[c.compiler]);
        EXPECT_EQ(f->pos(), QPoint(250, 150));
        EXPECT_EQ(s(f->statusText()),
                  s(compilerNameOf(c.compiler) + QStringLiteral(" PRO for PIC (ver 7.00) installation path: ") +
                    TestTree::shown(stored) + QStringLiteral(".\r") + kMultiple));
        EXPECT_EQ(s(f->InstPath->toolTip()), "Find another installation path");
        QStringList log;
        for (const QString &l : c.log)
            log << (l.contains(QStringLiteral("%1")) ? l.arg(TestTree::shown(stored)) : l);
        EXPECT_EQ(v(f->logLines()), v(log));
        EXPECT_EQ(f->ReplLibs->isEnabled(), c.replLibs);
        EXPECT_EQ(f->mELibs->isEnabled(), c.meLibs);
        EXPECT_EQ(f->engine().state().PackageInstalled, c.installed != nullptr && c.compiler != 2);
        EXPECT_EQ(f->engine().state().UpgradeAvailable, c.upgrade);
        if (c.installed && c.compiler != 2) {
            EXPECT_EQ(s(f->engine().state().CfgDir), s(Layout::packageRoot(stored)));
            EXPECT_EQ(s(f->engine().state().RLver), c.installed);
        }
        // The check reads into a list of its own: the configuration lists start empty.
        EXPECT_TRUE(f->engine().list(Family::P18).isEmpty());
        EXPECT_TRUE(f->engine().list(Family::P16enh).isEmpty());
        EXPECT_TRUE(st.fe.dialogs->boxes.isEmpty());
    }
}

// A stored path that no longer holds a compiler: the status line still names it, the check refuses it,
// and neither library command is available.
TEST(StartupFlow, StoredPathWithoutACompiler)
{
    Start st;
    const QString stored = st.fe.path(QStringLiteral("Removed compiler"));
    st.storeSettings(stored, 0, QStringLiteral("7.10"));
    auto f = st.fe.makeForm();
    EXPECT_TRUE(st.registry->lookups.isEmpty());
    EXPECT_EQ(s(f->engine().state().InstDir), s(stored));
    EXPECT_EQ(s(f->statusText()), s(QStringLiteral("mikroPascal PRO for PIC (ver 7.10) installation path: ") +
                                    TestTree::shown(stored) + QStringLiteral(".\r") + kMultiple));
    EXPECT_TRUE(f->logLines().isEmpty());
    EXPECT_FALSE(f->ReplLibs->isEnabled());
    EXPECT_FALSE(f->mELibs->isEnabled());
    EXPECT_TRUE(f->InstPath->isEnabled());
}

} // namespace
