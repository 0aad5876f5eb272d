// The engine alone, with no window and no QApplication: set-up, activation, restore and the
// changed-stock-libs question driven through the engine's calls, on real files, with a scripted face,
// on the distribution exactly as the build lays it out.
#include "engine/model/CfgFile.h"
#include "engine/state/Engine.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "support/Fixtures.h"
#include "support/TestTree.h"
#include "engine/EngineTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace EngineTests;

namespace {

Catalogue::PageChoice delaysAndMath()
{
    Catalogue::PageChoice c;
    c.delays = true;
    c.math = true;
    c.mathExceptions = false;
    return c;
}

} // namespace

TEST(Engine, SetUpActivateRestoreOnTheShippedDistribution)
{
    EngineTree t;
    t.setUp();
    EXPECT_TRUE(t->state().PackageInstalled);
    EXPECT_EQ(t->state().RLver, QStringLiteral("1.11"));
    EXPECT_EQ(t.face.statusLine.section(QLatin1Char('\r'), 0, 0),
              QStringLiteral("Replacement libs have been successfully installed."));
    // Every stock lib was saved whole.
    for (Family f : families())
        for (auto it = t.stock[int(f)].cbegin(); it != t.stock[int(f)].cend(); ++it)
            if (it.key() != QStringLiteral("__Lib_Delays.mcl"))
                EXPECT_EQ(TestTree::readFile(t.saved(f, it.key())), it.value()) << it.key().toStdString();

    // Nothing in force yet.
    Engine::InForce before = t->detect();
    EXPECT_TRUE(before.of(Family::P18).isEmpty());
    EXPECT_TRUE(before.of(Family::P16enh).isEmpty());
    EXPECT_TRUE(t->stockActive(Family::P18) && t->stockActive(Family::P16enh));

    // Accept on the P18 page with Delays and Math (no exceptions).
    ASSERT_TRUE(t->lockTree());
    ASSERT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go));
    EXPECT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
    t->unlockTree();
    EXPECT_EQ(t.face.statusLine, QStringLiteral("Chosen replacement libs for P18 have been activated.\r"
                                                "If compiler is running then click Refresh in Library Manager."));
    EXPECT_EQ(t.face.lines.first(), QStringLiteral("Copying chosen libs to \"Uses\\P18\" directory..."));
    EXPECT_EQ(t.face.lines.last(), QStringLiteral("Chosen files copied successfully."));
    // The math variant of the delays library stands under the plain name while Math is chosen.
    EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, QStringLiteral("__Lib_Delays.mpas"))),
              TestTree::readFile(t.distLib(QStringLiteral("__Lib_Delays_math.mpas"))));
    EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"))),
              TestTree::readFile(t.distLib(QStringLiteral("__Lib_Math_no_exc.mcl"))));
    EXPECT_FALSE(QFile::exists(t.lib(Family::P18, QStringLiteral("__Lib_Delays.mcl")))) << "the compiler rebuilds it";
    const Engine::InForce after = t->detect();
    EXPECT_TRUE(after.of(Family::P18).contains(QStringLiteral("__Lib_Delays_math.mpas")));
    EXPECT_TRUE(after.of(Family::P18).contains(QStringLiteral("__Lib_Math_no_exc.mcl")));
    EXPECT_FALSE(t->stockActive(Family::P18));
    EXPECT_TRUE(t->stockActive(Family::P16enh));
    EXPECT_TRUE(t->restoreRuleAllows());

    // mE Libs, as the command runs it: the check at its start, then the family that runs replacement libs.
    t.face.lines.clear();
    ASSERT_TRUE(t->lockTree());
    ASSERT_TRUE(t->checkDirs(Engine::LibCommand::MeLibs));
    EXPECT_TRUE(t->restoreStockLibs(Family::P18));
    t->unlockTree();
    EXPECT_EQ(t.face.statusLine, QStringLiteral("mE libs for P18 have been restored.\r"
                                                "If compiler is running then click Refresh in Library Manager."));
    EXPECT_EQ(t.face.lines.last(), QStringLiteral("All files copied successfully."));
    t.expectStockInForce(Family::P18);
    EXPECT_TRUE(t->stockActive(Family::P18));
    EXPECT_TRUE(t->detect().of(Family::P18).isEmpty());
    EXPECT_TRUE(t.face.asked.size() == 2) << "only the set-up asked";
}

// The set-up copies a family's libraries into its replacement folder held open. That folder renamed
// aside, removed, or replaced by another folder while a batch of copies waits to enter it, or while the
// batch enters it: the set-up stops with the failure line of a library and the system's reason, no
// library enters the folder now at the path, and each library said copied is whole where it went.
TEST(Engine, SetUpStopsWhenTheReplacementFolderGoesAwayUnderIt)
{
    enum class Change { RenamedAside, Removed, Replaced };
    QStringList names;
    QHash<QString, QString> entryOf;
    for (const QString &entry : Cfg::replacementEntries(Fixtures::distConfigLines(QStringLiteral("Morvane_mP.cfg")))) {
        names << Cfg::entryFileName(entry);
        entryOf.insert(names.last(), entry);
    }
    ASSERT_GE(names.size(), 3);
    const struct {
        Change change;
        bool whileEntering; // after the first library of the batch entered the folder
    } cases[] = {
        {Change::RenamedAside, false}, {Change::Removed, false}, {Change::Replaced, false},
        {Change::RenamedAside, true},  {Change::Removed, true},  {Change::Replaced, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.change) << (c.whileEntering ? " while entering" : " before"));
        EngineTree tree;
        const QString repl = Layout::replP18(tree.inst);
        const QString aside = repl + QStringLiteral("-aside");
        const QString trigger =
            c.whileEntering ? QStringLiteral("  replacement lib ") + names.first() + QStringLiteral(" has been copied")
                            : QStringLiteral("   P18 family");
        // The replacement libs' P18 heading (the stock libs' backup has one before it).
        const QString copying = QStringLiteral("Copying replacement libs files...");
        bool changed = false, copyingRepl = false, p18 = false;
        tree.face.onLine = [&](const QString &line) {
            copyingRepl = copyingRepl || line == copying;
            p18 = p18 || (copyingRepl && line == QStringLiteral("   P18 family"));
            if (changed || !p18 || line != trigger)
                return;
            changed = true;
            switch (c.change) {
            case Change::RenamedAside: ASSERT_TRUE(QDir().rename(repl, aside)); break;
            case Change::Removed: ASSERT_TRUE(QDir(repl).removeRecursively()); break;
            case Change::Replaced:
                ASSERT_TRUE(QDir().rename(repl, aside));
                ASSERT_TRUE(QDir().mkdir(repl));
                break;
            }
        };
        ASSERT_TRUE(tree->CheckInstall());
        ASSERT_TRUE(tree->lockTree());
        tree.face.expect(kInstallQuestion, MsgResult::Yes);
        EXPECT_FALSE(tree->checkDirs(Engine::LibCommand::ReplLibs));
        tree->unlockTree();
        ASSERT_TRUE(changed);

        // The lines after the change: the libraries that entered the folder before it was looked at
        // again, then the failure of one library with the system's reason.
        const QStringList lines = tree.face.lines;
        qsizetype i =
            lines.indexOf(trigger, lines.indexOf(QStringLiteral("   P18 family"), lines.indexOf(copying))) + 1;
        QStringList copied;
        if (c.whileEntering)
            copied << names.first();
        // (The P18 family's document is copied after its first library, into the help folder.)
        for (; i < lines.size() && lines.at(i).endsWith(QStringLiteral(" has been copied")); ++i)
            if (lines.at(i).startsWith(QStringLiteral("  replacement lib ")))
                copied << lines.at(i).mid(18, lines.at(i).size() - 18 - 16);
        ASSERT_LE(i + 3, lines.size()) << lines.join('\n').toStdString();
        const QString failed = lines.at(i).mid(33, lines.at(i).size() - 33 - 2);
        EXPECT_TRUE(names.contains(failed)) << lines.at(i).toStdString();
        EXPECT_EQ(lines.mid(i, 3),
                  (QStringList{QStringLiteral("  Could not copy replacement lib ") + failed + QStringLiteral(" !"),
                               QStringLiteral("  Cannot write ") + TestTree::shown(repl + QLatin1Char('/') + failed) +
                                   QStringLiteral(": No such file or directory"),
                               QStringLiteral("Failed to install replacement libs!")}));
        // The set-up takes away what it made; the folder moved aside is no folder of the package's and
        // stays, named.
        EXPECT_EQ(lines.last(), QStringLiteral("The set-up has been undone: what it had made in the compiler folder "
                                               "is removed again."));
        if (c.change != Change::Removed)
            EXPECT_TRUE(lines.contains(QStringLiteral("  left in place: ") + TestTree::shown(aside) +
                                       QStringLiteral(" (a folder the package did not make)")))
                << lines.join('\n').toStdString();
        if (!c.whileEntering)
            EXPECT_TRUE(copied.isEmpty());

        // Nothing entered the folder now at the path; what went into the folder moved aside is whole
        // (no temporary file, every library with the distribution's bytes), and nothing else is there.
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(repl).entryList(all), QStringList()) << repl.toStdString();
        if (c.change != Change::Removed) {
            QStringList expected = copied;
            expected.sort();
            EXPECT_EQ(QDir(aside).entryList(all, QDir::Name), expected);
            for (const QString &name : std::as_const(copied))
                EXPECT_EQ(
                    TestTree::readFile(Layout::join(aside, name)),
                    TestTree::readFile(Layout::join(*Cfg::entrySourceFolder(tree.prog, entryOf.value(name)), name)))
                    << name.toStdString();
        }
    }
}

// Both families in force, then one restore of Both.
TEST(Engine, RestoreOfBothFamilies)
{
    EngineTree t;
    t.setUp();
    ASSERT_TRUE(t->lockTree());
    for (Family f : families()) {
        ASSERT_EQ(int(t->beginAccept(f, delaysAndMath())), int(Engine::Accept::Go)) << int(f);
        ASSERT_TRUE(t->finishAccept(f, delaysAndMath())) << int(f);
    }
    const Engine::InForce found = t->detect();
    EXPECT_FALSE(found.of(Family::P16enh).isEmpty());
    EXPECT_FALSE(t->stockActive(Family::P18) || t->stockActive(Family::P16enh));
    EXPECT_TRUE(t->restoreStockLibs(FamilySet::all()));
    EXPECT_EQ(t.face.statusLine.section(QLatin1Char('\r'), 0, 0),
              QStringLiteral("mE libs for P18 and P16enh have been restored."));
    for (Family f : families())
        t.expectStockInForce(f);
    EXPECT_TRUE(t->stockActive(Family::P18) && t->stockActive(Family::P16enh));
}

// A stock lib of the compiler that changed since it was saved (a new compiler version): the question,
// and what each answer does to the saved copy.
TEST(Engine, ChangedStockLibsQuestion)
{
    const struct {
        MsgResult answer;
        Engine::Changed outcome;
        bool savedAnew;
    } cases[] = {
        {MsgResult::Yes, Engine::Changed::Saved, true},
        {MsgResult::No, Engine::Changed::No, false},
        {MsgResult::Cancel, Engine::Changed::Cancel, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        EngineTree t;
        t.setUp();
        const QString name = QStringLiteral("__Lib_Math.mcl");
        const QByteArray old = TestTree::readFile(t.saved(Family::P18, name));
        TestTree::writeFile(t.lib(Family::P18, name), "stock P18 __Lib_Math.mcl of a newer compiler\n",
                            QDateTime::currentDateTimeUtc().addSecs(-60));
        // Only the family asked about is looked at.
        EXPECT_EQ(int(t->offerChangedStockLibs(Family::P16enh)), int(Engine::Changed::None));
        EXPECT_TRUE(t.face.asked.size() == 2);

        t.face.expect(LibFiles::kChangedQuestion, c.answer);
        EXPECT_EQ(int(t->offerChangedStockLibs(FamilySet::all())), int(c.outcome));
        const Question &q = t.face.asked.last();
        EXPECT_EQ(int(q.buttons), int(MsgButtons::YesNoCancel));
        EXPECT_EQ(int(q.recommended), int(MsgResult::Yes));
        EXPECT_EQ(q.dx, 80);
        EXPECT_EQ(TestTree::readFile(t.saved(Family::P18, name)),
                  c.savedAnew ? QByteArray("stock P18 __Lib_Math.mcl of a newer compiler\n") : old);
        if (c.savedAnew)
            EXPECT_EQ(t.face.lines, (QStringList{QStringLiteral("Saving mE libs..."), QStringLiteral("   P18 family"),
                                                 QStringLiteral("  mE lib __Lib_Math.mcl has been copied"),
                                                 QStringLiteral("All files copied successfully.")}));
        else
            EXPECT_TRUE(t.face.lines.isEmpty());
    }
}

// The same question at Accept: anything but Yes ends the command and activates nothing.
TEST(Engine, ChangedStockLibAtAcceptStopsOnNo)
{
    EngineTree t;
    t.setUp();
    const QString name = QStringLiteral("__Lib_Delays.mpas");
    TestTree::writeFile(t.lib(Family::P18, name), "stock P18 delays of a newer compiler\n",
                        QDateTime::currentDateTimeUtc().addSecs(-60));
    t.face.expect(LibFiles::kChangedQuestion, MsgResult::No);
    EXPECT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Stopped));
    EXPECT_EQ(t.face.statusLine, LibFiles::kChangedCanceledStatus);
    EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), QByteArray("stock P18 delays of a newer compiler\n"));
    EXPECT_TRUE(t->detect().of(Family::P18).isEmpty());
}

namespace {

QString removalQuestion(const QString &folder)
{
    return QStringLiteral("Remove the replacement libs package from\r") + TestTree::shown(folder) +
           QStringLiteral(" ?\rThe mE libs of both families are restored first.");
}

// A newer distribution beside the program: the version lines say 1.12, and two replacement libs
// changed (new bytes, new times).
void offerUpgrade(const QString &prog)
{
    for (const QString &cfg : {QStringLiteral("Morvane_mP.cfg"), QStringLiteral("MorvaneP16e_mP.cfg")}) {
        const QString path = Layout::join(prog, cfg);
        QByteArray text = TestTree::readFile(path);
        text.replace("ReplLibsVer=1.11", "ReplLibsVer=1.12");
        TestTree::writeFile(path, text, QDateTime::currentDateTimeUtc().addSecs(-30));
    }
    for (const QString &lib :
         {QStringLiteral("Libs/mP/P18/__Lib_Math_no_exc.mcl"), QStringLiteral("Libs/mP/P18/__Lib_Delays_math.mpas")})
        TestTree::writeFile(Layout::join(prog, lib), "1.12 " + lib.toUtf8() + "\n",
                            QDateTime::currentDateTimeUtc().addSecs(-20));
}

} // namespace

// The removal from each state the package can be in: afterwards the compiler tree is the tree the
// set-up found, byte for byte and time for time, and the shortcut the set-up made is gone.
TEST(Engine, RemovalFromEachStateLeavesTheTreeAsBefore)
{
    enum State { Stock, P18InForce, BothInForce, AfterUpgrade };
    for (State state : {Stock, P18InForce, BothInForce, AfterUpgrade}) {
        SCOPED_TRACE(int(state));
        EngineTree t;
        const auto before = TestTree::snapshot(t.inst);
        const auto desktopBefore = TestTree::snapshot(t.desktop);
        t.setUp(true);
        ASSERT_TRUE(QFile::exists(Layout::join(t.desktop, QStringLiteral("Tarvix.desktop"))));
        ASSERT_TRUE(t->lockTree());
        if (state != Stock)
            for (Family f : families())
                if (f == Family::P18 || state == BothInForce) {
                    ASSERT_EQ(int(t->beginAccept(f, delaysAndMath())), int(Engine::Accept::Go));
                    ASSERT_TRUE(t->finishAccept(f, delaysAndMath()));
                }
        t->unlockTree();
        if (state == AfterUpgrade) {
            // The replacement lib in force, which the upgrade replaces in the package's folder.
            const QByteArray inForce = TestTree::readFile(t.lib(Family::P18, QStringLiteral("__Lib_Math.mcl")));
            offerUpgrade(t.prog);
            ASSERT_TRUE(t->CheckInstall());
            ASSERT_TRUE(t->state().UpgradeAvailable);
            ASSERT_TRUE(t->lockTree());
            t.face.expect(QStringLiteral("Replacement libs are about to be updated. Proceed?"), MsgResult::Yes);
            ASSERT_TRUE(t->checkDirs(Engine::LibCommand::ReplLibs));
            ASSERT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go));
            ASSERT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
            t->unlockTree();
            EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, QStringLiteral("__Lib_Math.mcl"))),
                      QByteArray("1.12 Libs/mP/P18/__Lib_Math_no_exc.mcl\n"));
            // The 1.11 library that stood in force is kept: no folder of the package holds it any more.
            const QString kept = Layout::join(
                Layout::storeDir(t.inst),
                QString::fromLatin1(QCryptographicHash::hash(inForce, QCryptographicHash::Sha256).toHex()));
            EXPECT_EQ(TestTree::readFile(kept), inForce);
        }
        t.face.lines.clear();
        t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
        EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
        EXPECT_TRUE(t.face.script.empty());
        EXPECT_EQ(int(t.face.asked.last().defaultButton), int(MsgResult::No)) << "Enter keeps the package";
        EXPECT_EQ(int(t.face.asked.last().recommended), int(MsgResult::Yes));
        EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
        EXPECT_EQ(TestTree::snapshotDiff(desktopBefore, TestTree::snapshot(t.desktop)), QStringList());
        EXPECT_EQ(t.face.lines.first(), QStringLiteral("Removing replacement libs package..."));
        EXPECT_EQ(t.face.lines.last(), QStringLiteral("Replacement libs package has been removed."));
        EXPECT_TRUE(t.face.statusLine.startsWith(QStringLiteral("Replacement libs package has been removed from ") +
                                                 TestTree::shown(t.inst) + QStringLiteral(".\r")));
        EXPECT_FALSE(t->state().PackageInstalled);
        EXPECT_FALSE(t->holdsTreeLock());
        // Nothing is left to remove, and a second removal says so without asking.
        EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::NothingThere));
    }
}

// A stock lib the user changed since it was saved: the changed-stock-libs question comes as with
// every restore, and the answer decides which bytes stay (the one difference from the tree before).
TEST(Engine, RemovalAsksAboutChangedStockLibs)
{
    const struct {
        MsgResult answer;
        Engine::Removal outcome;
        bool keptUsers;
    } cases[] = {
        {MsgResult::Yes, Engine::Removal::Removed, true},
        {MsgResult::No, Engine::Removal::Removed, false},
        {MsgResult::Cancel, Engine::Removal::Canceled, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        EngineTree t;
        t.setUp();
        const QString name = QStringLiteral("__Lib_Math.mcl");
        const QByteArray users("stock P18 __Lib_Math.mcl edited by the user\n");
        TestTree::writeFile(t.lib(Family::P18, name), users, QDateTime::currentDateTimeUtc().addSecs(-60));
        t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
        t.face.expect(LibFiles::kChangedQuestion, c.answer);
        EXPECT_EQ(int(t->removePackage()), int(c.outcome));
        EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), c.keptUsers ? users : t.stock[0].value(name));
        EXPECT_EQ(QFileInfo::exists(Layout::packageRoot(t.inst)), c.outcome != Engine::Removal::Removed);
    }
}

// A stock lib that cannot be brought back whole (a replacement lib in force, its saved copy damaged):
// the removal stops after the restore, the package and its saved copies stay, and the log names the
// file.
TEST(Engine, RemovalStopsWhenAStockLibIsNotWhole)
{
    EngineTree t;
    t.setUp();
    ASSERT_TRUE(t->lockTree());
    ASSERT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go));
    ASSERT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
    t->unlockTree();
    const QString name = QStringLiteral("__Lib_Math.mcl");
    TestTree::writeFile(t.saved(Family::P18, name), "damaged\n");
    const QByteArray inForce = TestTree::readFile(t.lib(Family::P18, name));
    t.face.lines.clear();
    t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
    EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Failed));
    EXPECT_TRUE(t.face.statusLine.startsWith(QStringLiteral("Fatal error - could not restore all mE libs!")));
    EXPECT_TRUE(t.face.statusLine.endsWith(QStringLiteral("\rThe package was not removed.")));
    EXPECT_EQ(TestTree::readFile(t.lib(Family::P18, name)), inForce) << "left as it was";
    EXPECT_TRUE(QFileInfo::exists(Layout::recordFile(t.inst)));
    EXPECT_FALSE(QFileInfo::exists(Layout::removalMark(t.inst)));
    EXPECT_TRUE(QFileInfo::exists(Layout::join(Layout::packagesDir(t.inst), QStringLiteral("packages.ini"))));
    EXPECT_TRUE(QFileInfo::exists(Layout::join(t.inst, QStringLiteral("Uses/P18/Active_Libs.pld"))));

    // The check against the record names each stock lib in force that is not what was saved.
    EngineTree v;
    v.setUp();
    TestTree::writeFile(v.lib(Family::P16enh, QStringLiteral("__Lib_String.mcl")), "not the saved bytes\n");
    v.face.lines.clear();
    EXPECT_FALSE(v->stockLibsWhole());
    EXPECT_EQ(v.face.lines, QStringList{QStringLiteral(
                                "  mE lib Uses\\P16_Enh\\__Lib_String.mcl does not hold the bytes that were saved!")});

    // Nothing asked and nothing done on No.
    EngineTree u;
    u.setUp();
    const auto before = TestTree::snapshot(u.inst);
    u.face.expect(removalQuestion(u.inst), MsgResult::No);
    EXPECT_EQ(int(u->removePackage()), int(Engine::Removal::Canceled));
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(u.inst)), QStringList());
}

// The package list as another program keeps it (UTF-16 or Windows-1250, LF line ends, no line end
// after the last line, another package after the package's entry): the removal takes the entry out,
// numbers the next one down, and keeps the encoding and the line ends.
TEST(Engine, RemovalKeepsTheEncodingAndLineEndsOfThePackageList)
{
    const struct {
        TextEncoding encoding;
        bool lfAlone;
    } cases[] = {{TextEncoding::Utf16LE, true}, {TextEncoding::Utf8, false}, {TextEncoding::Windows1250, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.encoding));
        EngineTree t;
        t.setUp();
        const QString list = Layout::packagesIni(t.inst);
        auto bytesOf = [&c](const QStringList &lines) {
            QByteArray bytes = encodeText(lines, c.encoding);
            const bool utf16 = c.encoding == TextEncoding::Utf16LE;
            if (c.lfAlone)
                bytes.replace(utf16 ? QByteArray("\r\0", 2) : QByteArray("\r"), QByteArray());
            bytes.chop(utf16 ? (c.lfAlone ? 2 : 4) : (c.lfAlone ? 1 : 2)); // no line end after the last line
            return bytes;
        };
        const QString other = QString::fromUtf8("Package2=Čtečka");
        TestTree::writeFile(list, bytesOf({"[PackageCount]", "Value=2", "[Packages]", "Package1=Morvane", other}));
        t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
        ASSERT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
        EXPECT_EQ(TestTree::readFile(list).toHex().toStdString(),
                  bytesOf({"[PackageCount]", "Value=1", "[Packages]", QString::fromUtf8("Package1=Čtečka")})
                      .toHex()
                      .toStdString());
    }
}

// A package list of another program's, through the set-up and the removal: the set-up enters the
// package with every other byte kept (LF stays LF, CR LF stays CR LF, no line end after the last line
// stays so, the BOM stays), and the removal gives the list back byte for byte with its time. A count
// the program cannot use: the set-up refuses, says why and reports its failure, and the list keeps its
// bytes and time through both.
TEST(Engine, ThePackageListKeepsItsBytesThroughSetUpAndRemoval)
{
    const struct {
        const char *what;
        QByteArray before;
        QByteArray setUp; // the list after the set-up; empty: as before (a refusal)
        const char *reason;
    } cases[] = {
        {"LF", "[PackageCount]\nValue=1\n[Packages]\nPackage1=Other\n",
         "[PackageCount]\nValue=2\n[Packages]\nPackage1=Other\nPackage2=Morvane\n", nullptr},
        {"CR LF", "[PackageCount]\r\nValue=0\r\n[Packages]\r\n",
         "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Morvane\r\n", nullptr},
        {"LF, no final line end", "[PackageCount]\nValue=1\n[Packages]\nPackage1=Other",
         "[PackageCount]\nValue=2\n[Packages]\nPackage1=Other\nPackage2=Morvane", nullptr},
        {"BOM, CR LF, another package after the entry's place",
         "\xEF\xBB\xBF[PackageCount]\r\nValue=1\r\n"
         "[Packages]\r\nPackage1=\xC4\x8Cte\xC4\x8Dka\r\n",
         "\xEF\xBB\xBF[PackageCount]\r\nValue=2\r\n[Packages]\r\nPackage1=\xC4\x8Cte\xC4\x8Dka\r\n"
         "Package2=Morvane\r\n",
         nullptr},
        {"count 2147483647",
         "[PackageCount]\nValue=2147483647\n[Packages]\n",
         {},
         "its package count \"2147483647\" is not a number the program can use (one more package does not fit in "
         "it)"},
        {"count -5",
         "[PackageCount]\nValue=-5\n[Packages]\n",
         {},
         "its package count \"-5\" is not a number the program can use (it is below 0)"},
        {"no count line",
         "[PackageCount]\n[Packages]\nPackage1=Other\n",
         {},
         "it has no package count (no line \"Value=\")"},
        {"count not a number",
         "[PackageCount]\r\nValue=two\r\n[Packages]",
         {},
         "its package count \"two\" is not a number the program can use"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EngineTree t;
        const QString list = Layout::packagesIni(t.inst);
        TestTree::mkdirs(Layout::packagesDir(t.inst));
        TestTree::writeFile(list, c.before);
        const qint64 old = 1'600'000'000'123'456'789;
        ASSERT_TRUE(FileOps::setLastWriteNs(list, old));
        const auto before = TestTree::snapshot(t.inst);

        ASSERT_TRUE(t->CheckInstall());
        ASSERT_TRUE(t->lockTree());
        t.face.expect(kInstallQuestion, MsgResult::Yes);
        if (!c.reason)
            t.face.expect(kShortcutQuestion, MsgResult::No);
        EXPECT_EQ(t->checkDirs(Engine::LibCommand::ReplLibs), c.reason == nullptr);
        t->unlockTree();
        EXPECT_TRUE(t.face.script.empty());
        if (c.reason) {
            EXPECT_EQ(TestTree::readFile(list).toHex().toStdString(), c.before.toHex().toStdString());
            EXPECT_EQ(FileOps::fileStamp(list)->mtimeNs, old);
            const QString refusal = QStringLiteral("  Could not enter Morvane in ") + TestTree::shown(list) +
                                    QStringLiteral(": ") + QString::fromUtf8(c.reason) +
                                    QStringLiteral("; the list was left as it is.");
            const qsizetype at = t.face.lines.indexOf(refusal);
            ASSERT_GE(at, 0) << t.face.lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(t.face.lines.value(at + 1), QStringLiteral("Failed to install replacement libs!"));
            EXPECT_FALSE(t->state().PackageInstalled);
        } else {
            EXPECT_EQ(TestTree::readFile(list).toHex().toStdString(), c.setUp.toHex().toStdString());
        }

        t.face.lines.clear();
        // A set-up refused so undid itself: nothing of the package is left to remove.
        if (!c.reason)
            t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
        ASSERT_EQ(int(t->removePackage()), int(c.reason ? Engine::Removal::NothingThere : Engine::Removal::Removed))
            << t.face.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(TestTree::readFile(list).toHex().toStdString(), c.before.toHex().toStdString());
        EXPECT_EQ(FileOps::fileStamp(list)->mtimeNs, old);
        EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
    }
}

// The plans the window takes (the preview of Accept, the tooltips of a restore) run the commands with
// their writes off: not a line of them reaches the lasting log.
TEST(Engine, PlansWriteNothingToTheLastingLog)
{
    EngineTree t(true);
    t.setUp();
    ASSERT_TRUE(t->lockTree());
    ASSERT_EQ(int(t->beginAccept(Family::P18, delaysAndMath())), int(Engine::Accept::Go));
    ASSERT_TRUE(t->finishAccept(Family::P18, delaysAndMath()));
    t->unlockTree();
    t->flushLastingLog();
    const QString log = Layout::join(t.state, QStringLiteral("tarvix.log"));
    const QByteArray before = TestTree::readFile(log);
    ASSERT_TRUE(before.contains("] Chosen files copied successfully.\n"));
    t.face.lines.clear();
    const Plan accept = t->planAccept(Family::P16enh, delaysAndMath());
    const Plan restore = t->planRestore(FamilySet::all());
    t->flushLastingLog();
    EXPECT_FALSE(accept.details().isEmpty());
    EXPECT_FALSE(restore.details().isEmpty());
    EXPECT_EQ(TestTree::readFile(log), before);
    EXPECT_TRUE(t.face.lines.isEmpty()) << t.face.lines.join(QLatin1Char('\n')).toStdString();
    // The next line said is the next line of the log.
    t->typeLine(QStringLiteral("said after the plans"));
    t->flushLastingLog();
    EXPECT_EQ(TestTree::readFile(log).mid(before.size()).count('\n'), 1);
}

// A removal killed after it deleted the saved copies, the record and its mark, with folders of the
// package left: the next removal has nothing to restore from and needs nothing, and finishes.
TEST(Engine, RemovalFinishesWhatAKilledRemovalLeft)
{
    EngineTree t;
    const auto before = TestTree::snapshot(t.inst);
    t.setUp();
    // What the killed removal did: the stock libs back and checked, the list entry, the markers, the
    // package's files, the saved copies, the record and the mark gone.
    ASSERT_TRUE(t->lockTree());
    ASSERT_TRUE(t->checkDirs(Engine::LibCommand::MeLibs));
    ASSERT_TRUE(t->restoreStockLibs(FamilySet::all()));
    t->unlockTree();
    const QString root = Layout::packageRoot(t.inst);
    const QByteArray note = TestTree::readFile(Layout::createdNote(t.inst));
    ASSERT_TRUE(QDir(root).removeRecursively());
    TestTree::mkdirs(Layout::join(root, QStringLiteral("Uses/Enh")));
    TestTree::writeFile(Layout::createdNote(t.inst), note);
    QFile::remove(Layout::packagesIni(t.inst));
    for (Family f : families())
        QFile::remove(t.lib(f, Layout::kMarkerFile));
    t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
    EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
    // The package folder went with the store, which held the compiled counterparts of library sources
    // the set-up deleted: those alone cannot come back (a removal puts them back before it deletes).
    auto withoutCompiled = before;
    for (Family f : families())
        withoutCompiled.remove(QDir(t.inst).relativeFilePath(t.lib(f, QStringLiteral("__Lib_Delays.mcl"))));
    EXPECT_EQ(TestTree::snapshotDiff(withoutCompiled, TestTree::snapshot(t.inst)), QStringList());
}

// A removal stopped right after it renamed aside the Packages folder the set-up made (all that is left
// of the package is the note in it): the next removal takes it away; the tree is as before the set-up,
// with no empty Packages folder.
TEST(Engine, RemovalFinishesAfterThePackagesFolderWasRenamedAside)
{
    EngineTree t;
    ASSERT_FALSE(QFileInfo::exists(Layout::packagesDir(t.inst)));
    const auto before = TestTree::snapshot(t.inst);
    t.setUp();
    const QByteArray note = TestTree::readFile(Layout::createdNote(t.inst));
    ASSERT_TRUE(note.contains("Packages"));
    t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
    ASSERT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
    ASSERT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());

    const QString aside = Layout::removedPackagesDir(t.inst);
    TestTree::writeFile(Layout::join(aside, QStringLiteral("Morvane/Tarvix-created.txt")), note);
    t.face.lines.clear();
    t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
    EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
    EXPECT_TRUE(t.face.lines.contains(QStringLiteral("  folder ") + TestTree::shown(Layout::packagesDir(t.inst)) +
                                      QStringLiteral(" removed")))
        << t.face.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(int(t->removePackage()), int(Engine::Removal::NothingThere));
}

// A package list that was there before the set-up: when the removal leaves it with the bytes it had
// then, it also has its time back; a list another program changed meanwhile keeps that program's
// change and the time of the removal's edit.
TEST(Engine, RemovalGivesThePackageListItsTimeBack)
{
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile);
        EngineTree t;
        const QString list = Layout::packagesIni(t.inst);
        TestTree::mkdirs(Layout::packagesDir(t.inst));
        TestTree::writeFile(list, "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Other\r\n");
        const qint64 old = 1'600'000'000'123'456'789;
        ASSERT_TRUE(FileOps::setLastWriteNs(list, old));
        const auto before = TestTree::snapshot(t.inst);
        t.setUp();
        ASSERT_NE(FileOps::fileStamp(list)->mtimeNs, old);
        if (changedMeanwhile)
            TestTree::writeFile(list, TestTree::readFile(list) + "Package3=Third\r\n");
        t.face.expect(removalQuestion(t.inst), MsgResult::Yes);
        ASSERT_EQ(int(t->removePackage()), int(Engine::Removal::Removed));
        if (changedMeanwhile) {
            EXPECT_TRUE(TestTree::readFile(list).endsWith("Package1=Other\r\nPackage3=Third\r\n"));
            EXPECT_NE(FileOps::fileStamp(list)->mtimeNs, old);
        } else {
            EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(t.inst)), QStringList());
            EXPECT_EQ(FileOps::fileStamp(list)->mtimeNs, old);
        }
    }
}
