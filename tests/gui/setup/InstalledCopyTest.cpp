// The copy of the program installed in the package tree, started on its own tree: its program folder
// and its configuration folder are one folder under one name, however the compiler folder was reached
// (the registry's path through the prefix's drive link, or a settings file holding that path).
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/WineRegistry.h"
#include "support/Fixtures.h"
#include "support/FormFixture.h"
#include "support/TestTree.h"
#include "support/Texts.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

namespace {

TEST(InstalledCopy, ProgramFolderAndCfgDirCompareEqual)
{
    for (bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "path from the settings file" : "path from the registry");
        FormEnv fe;
        WinePrefix prefix(fe.path(QStringLiteral("wine")));
        prefix.addCompilerKey(QStringLiteral("mikroPascal"), kPascalWin, QStringLiteral("710"));
        prefix.write();
        const QString tree = prefix.unixPath(kPascalWin);
        // The same folder through the drive link, as Wine names it.
        const QString viaLink =
            prefix.root() +
            QStringLiteral("/dosdevices/c:/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC");
        Fixtures::makeCompilerTree(tree, 0);
        for (const QString &d : {Layout::backupP18(tree), Layout::replP18(tree)})
            TestTree::mkdirs(d);
        const QString pkg = Layout::packageRoot(tree);
        Fixtures::copyDistribution(pkg);
        fe.programFolder = pkg;
        fe.registry = std::make_shared<WineRegistry>(prefix.root());
        if (fromSettings)
            writeTextFile(Layout::join(pkg, QStringLiteral("Tarvix.ini")),
                          {QStringLiteral("Tarvix parameters:"), QString(), QStringLiteral("MainLeft=300"),
                           QStringLiteral("MainTop=200"), QString(),
                           QStringLiteral("CfgDir=") + Layout::packageRoot(viaLink),
                           QStringLiteral("InstDir=") + viaLink, QStringLiteral("Compiler=0"),
                           QStringLiteral("Ver=7.10"), QStringLiteral("RLver=1.11")});
        else
            TestTree::writeFile(Layout::join(pkg, QStringLiteral("Tarvix.ini")), QByteArray());
        auto f = fe.makeForm();
        EXPECT_EQ(s(f->engine().state().InstDir), s(tree));
        EXPECT_TRUE(f->engine().state().PackageInstalled);
        EXPECT_EQ(s(f->engine().state().CfgDir), s(f->engine().state().SciezkaExe));
        EXPECT_FALSE(f->engine().state().UpgradeAvailable);
        EXPECT_EQ(f->logLines().constLast(), kToCheck);
    }
}

} // namespace
