// A compiler tree that resists: library folders whose write permission is cleared, and a file system
// that fills up in the middle of an activation. What the user gets is the command's own failure
// report; every library file stays whole and no temporary file is left behind.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "gui/pages/ConfigFixture.h"
#include "support/Texts.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ConfigTest::ConfigFixture;

bool noTempFiles(const QString &root)
{
    for (const QString &f : TestTree::listFiles(root))
        if (f.contains(FileOps::kTempPrefix))
            return false;
    return true;
}

// Runs a function with the effective user and group of "nobody", as an ordinary user would.
template <typename F> void asNobody(F f)
{
    ASSERT_EQ(::setegid(65534), 0);
    ASSERT_EQ(::seteuid(65534), 0);
    f();
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
}

} // namespace

// The family library folders with their write permission cleared (mode 0555). A file's cleared
// owner-write bit counts as read-only also for root, as the Windows attribute does; a folder's does not:
// Windows ignores the read-only attribute of folders, and an administrator writes into a protected
// folder. So for root the activation succeeds. An ordinary user cannot create a file there: the first
// copy fails with the program's failure line, "Failure!" and the family's fatal-error status, and the
// folder keeps its files as they were.
TEST_F(ConfigFixture, ReadOnlyLibraryFolders)
{
    for (bool root : {true, false}) {
        SCOPED_TRACE(root ? "as root" : "as an ordinary user");
        if (!root && ::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        prepare();
        const QString p18 = Layout::p18Dir(inst);
        ConfigTest::run(form->PageControl1()->page(Family::P18), "+D +E +Y -L +S +M +F n");
        // The P16enh page as detection shows a family on its stock libs: Accept has nothing to ask of it.
        form->PageControl1()->page(Family::P16enh)->clearAll(false);
        if (!root) {
            // The test's folder is open to others (below it everything is); the library folder belongs
            // to the user, without write permission.
            ASSERT_EQ(::chmod(QFile::encodeName(fe.root.path()).constData(), 0755), 0);
            ASSERT_EQ(::chown(QFile::encodeName(p18).constData(), 65534, 65534), 0);
        }
        ::chmod(QFile::encodeName(p18).constData(), 0555);
        const QStringList before = snapshot();
        bool ok = false;
        if (root)
            ok = form->PageControl1()->MorvaneCopy(form->PageControl1()->page(Family::P18)->acceptButton);
        else
            asNobody(
                [&] { ok = form->PageControl1()->MorvaneCopy(form->PageControl1()->page(Family::P18)->acceptButton); });
        ::chmod(QFile::encodeName(p18).constData(), 0755);
        EXPECT_EQ(ok, root);
        if (root) {
            EXPECT_EQ(TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))),
                      TestTree::readFile(repl(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))));
        } else {
            const QStringList log = form->logLines();
            ASSERT_EQ(log.size(), 5) << log.join(QLatin1Char('\n')).toStdString();
            // The compiled counterpart is not deleted: its bytes cannot be kept first (the package folder
            // is not the user's either), and the system's reason follows.
            EXPECT_EQ(log.at(1), QStringLiteral("  Could not keep a copy of ") +
                                     Layout::join(p18, QStringLiteral("__Lib_Delays.mcl")) + QStringLiteral(" in ") +
                                     Layout::storeDir(inst) + QStringLiteral(" !"));
            EXPECT_EQ(log.at(2), QStringLiteral("  Cannot create folder ") + Layout::storeDir(inst) +
                                     QStringLiteral(": Permission denied"));
            EXPECT_EQ(log.at(3), QStringLiteral("  Could not copy replacement lib __Lib_Delays_math.mpas !"));
            // The system's reason follows, naming the file it refused.
            EXPECT_EQ(log.at(4), QStringLiteral("  Cannot write ") +
                                     Layout::join(p18, QStringLiteral("__Lib_Delays.mpas")) +
                                     QStringLiteral(": Permission denied"));
            EXPECT_EQ(snapshot(), before);
        }
        EXPECT_TRUE(noTempFiles(inst));
    }
}

// The file system of the P18 library folder fills up in the middle of an activation (a 64 KB tmpfs,
// and a replacement library larger than what is left). The walk stops at that file with the failure
// line; the user gets "Failure!" and "Fatal error - could not copy all chosen libs for P18!"; the
// libraries placed before it stay placed, the one that did not fit is still the stock one, whole, and
// no temporary file is left.
TEST_F(ConfigFixture, FullFileSystemDuringActivation)
{
    prepare();
    const QString p18 = Layout::p18Dir(inst);
    const QString saved = fe.path(QStringLiteral("saved-P18"));
    ASSERT_TRUE(QDir().rename(p18, saved));
    TestTree::mkdirs(p18);
    if (::mount("tmpfs", QFile::encodeName(p18).constData(), "tmpfs", 0, "size=64k") != 0) {
        QDir(p18).removeRecursively();
        QDir().rename(saved, p18);
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(p18)};
    for (const QString &name : QDir(saved).entryList(QDir::Files))
        ASSERT_TRUE(FileOps::copyFile(Layout::join(saved, name), Layout::join(p18, name)));
    // The String library does not fit: larger than the whole file system.
    const QString big = repl(Family::P18, QStringLiteral("__Lib_String.mcl"));
    TestTree::writeFile(big, QByteArray(96 * 1024, 'S'), TestTree::mtime(big));
    const QByteArray stockString = TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_String.mcl")));

    ConfigTest::run(form->PageControl1()->page(Family::P18), "+D +E +Y -L +S +M +F n");
    // The P16enh page as detection shows a family on its stock libs: Accept has nothing to ask of it.
    form->PageControl1()->page(Family::P16enh)->clearAll(false);
    ConfigTest::disableCommands(*form);
    EngineTesting::stockActive(form->engine(), Family::P18) = true;
    form->PageControl1()->ConfigButtAcceptClick(form->PageControl1()->page(Family::P18)->acceptButton);

    const QStringList log = form->logLines();
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.at(log.size() - 3), QStringLiteral("  Could not copy replacement lib __Lib_String.mcl !"));
    EXPECT_EQ(log.at(log.size() - 2), QStringLiteral("  Cannot write ") +
                                          lib(Family::P18, QStringLiteral("__Lib_String.mcl")) +
                                          QStringLiteral(": No space left on device"));
    EXPECT_EQ(log.last(), QStringLiteral("Failure!"));
    EXPECT_EQ(form->statusText(),
              QStringLiteral("Fatal error - could not copy all chosen libs for P18!") + kWriteAdvice);
    EXPECT_TRUE(log.contains(QStringLiteral("  replacement lib __Lib_EEPROM_18.mcl has been copied")));
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))),
              TestTree::readFile(repl(Family::P18, QStringLiteral("__Lib_EEPROM_18.mcl"))));
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, QStringLiteral("__Lib_String.mcl"))), stockString);
    EXPECT_TRUE(form->engine().stockActive(Family::P18)); // the flag of a stopped walk stays as it was
    EXPECT_TRUE(noTempFiles(inst));
}
