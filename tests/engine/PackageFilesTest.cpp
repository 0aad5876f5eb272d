// What the removal and a failed set-up delete: only what the package provably made. Trees with links
// into the user's folders, the user's own files in the package folder, a package folder that was there
// before the set-up, a package of an older set-up, the store; and set-ups that fail half way. Through
// the engine, on real files, with a scripted face.
#include "engine/state/Engine.h"
#include "support/EngineTesting.h"
#include "engine/model/Install.h"
#include "engine/model/Layout.h"
#include "engine/state/PackageFiles.h"
#include "platform/FileOps.h"
#include "support/Fixtures.h"
#include "support/TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

#include "engine/EngineTree.h"

using namespace EngineTests;

namespace {

const QString kUndoneLine =
    QStringLiteral("The set-up has been undone: what it had made in the compiler folder is removed again.");
const QString kLinkWhy = QStringLiteral(" (a symbolic link: it and what it leads to are left as they are)");
const QString kFileWhy = QStringLiteral(" (not made by the package)");
const QString kFolderWhy = QStringLiteral(" (a folder the package did not make)");

// A compiler tree with a package list of another package, the distribution as the build lays it out,
// and a folder of the user's outside the tree.
struct World {
    QTemporaryDir dir;
    QString prog = dir.filePath(QStringLiteral("program"));
    QString inst = dir.filePath(QStringLiteral("wine/drive_c/mikroPascal PRO for PIC"));
    QString outside = dir.filePath(QStringLiteral("users-folder"));
    QString desktop = dir.filePath(QStringLiteral("Desktop"));
    ScriptedFace face;
    std::unique_ptr<Engine> engine;

    explicit World(bool packageList = true)
    {
        Fixtures::copyBuiltDistribution(prog);
        Fixtures::makeCompilerTree(inst, 0);
        if (packageList) {
            TestTree::writeFile(Layout::packagesIni(inst),
                                "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Other\r\n");
            FileOps::setLastWriteNs(Layout::packagesIni(inst), 1'650'000'000'123'456'789);
        }
        TestTree::mkdirs(desktop);
        TestTree::writeFile(Layout::join(outside, QStringLiteral("mine.txt")), "the user's own file\n");
        Environment env;
        env.programFolder = prog;
        env.configFolder = dir.filePath(QStringLiteral("config"));
        env.desktopFolder = desktop;
        engine = std::make_unique<Engine>(face, env);
        EngineTesting::state(*engine).SciezkaExe = prog;
        EngineTesting::state(*engine).CfgDir = prog;
        EngineTesting::state(*engine).InstDir = inst;
        EngineTesting::state(*engine).Compiler = 0;
    }
    Engine *operator->() { return engine.get(); }
    QString root() const { return Layout::packageRoot(inst); }
    QString at(const QString &rel) const { return inst + QLatin1Char('/') + rel; }

    // The set-up as Replacement Libs runs it (Yes to it, No to the shortcut, as far as they are asked);
    // answers what checkDirs answered.
    bool setUp()
    {
        EXPECT_TRUE(engine->CheckInstall());
        face.lines.clear();
        EXPECT_TRUE(engine->lockTree());
        face.expect(kInstallQuestion, MsgResult::Yes);
        face.expect(kShortcutQuestion, MsgResult::No);
        const bool ok = engine->checkDirs(Engine::LibCommand::ReplLibs);
        engine->unlockTree();
        face.script.clear();
        return ok;
    }
    Engine::Removal remove()
    {
        face.lines.clear();
        face.expect(QStringLiteral("Remove the replacement libs package from\r") + engine->compilerFolderText(inst) +
                        QStringLiteral(" ?\rThe mE libs of both families are restored first."),
                    MsgResult::Yes);
        const Engine::Removal r = engine->removePackage();
        face.script.clear();
        return r;
    }
    QString log() const { return face.lines.join(QLatin1Char('\n')); }
};

// The tree as the set-up found it, but for the compiled counterparts of library sources (the set-up
// deletes them so that the compiler rebuilds them).
QMap<QString, QString> withoutCounterparts(QMap<QString, QString> tree)
{
    for (const QString &key : tree.keys())
        if (key.endsWith(QStringLiteral("/__Lib_Delays.mcl")))
            tree.remove(key);
    return tree;
}

// Only the entries below Packages.
QMap<QString, QString> packagesPart(const QMap<QString, QString> &tree)
{
    QMap<QString, QString> out;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        if (it.key().startsWith(QStringLiteral("Packages/")))
            out.insert(it.key(), it.value());
    return out;
}

// Lines as a failure shows them.
std::string text(const QStringList &lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

void makeLink(const QString &target, const QString &link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

} // namespace

// A table of trees the removal meets: each time the removal finishes, the user's files and what the
// links lead to are as before byte for byte, the log names each thing left, nothing of the package's
// stays, and a second removal finds nothing to do and changes nothing.
TEST(PackageFiles, RemovalLeavesWhatThePackageDidNotMake)
{
    struct Row {
        const char *name;
        std::function<void(World &)> before; // before the set-up
        std::function<void(World &)> after;  // after it
        QStringList left;                    // below the compiler folder: each named "left in place", with why
        QStringList why;
        QStringList stays;         // below the compiler folder: what stays of Packages (users' files, links)
        bool againRefused = false; // a link stays where a package folder belongs: no set-up through it
    };
    // clang-format off
    const Row table[] = {
        {"the saved stock libs moved elsewhere behind a link, a user's file beside them",
         {},
         [](World &w) {
             const QString backup = Layout::backupP18(w.inst);
             ASSERT_TRUE(QDir().rename(backup, Layout::join(w.outside, QStringLiteral("mELibs"))));
             makeLink(Layout::join(w.outside, QStringLiteral("mELibs")), backup);
             TestTree::writeFile(Layout::join(w.outside, QStringLiteral("mELibs/users-notes.txt")), "keep me\n");
         },
         {"Packages/Morvane/Uses/mELibs"}, {kLinkWhy},
         {"Packages/Morvane/Uses/mELibs"}, true},
        {"a link in examples to a user's folder",
         {},
         [](World &w) { makeLink(w.outside, Layout::join(Layout::packageExamples(w.inst), QStringLiteral("mine"))); },
         {"Packages/Morvane/examples/mine"}, {kLinkWhy},
         {"Packages/Morvane/examples/mine"}},
        {"a user's file in the package folder and in its help folder",
         {},
         [](World &w) {
             TestTree::writeFile(Layout::join(w.root(), QStringLiteral("notes.txt")), "my notes\n");
             TestTree::writeFile(Layout::join(Layout::packageHelp(w.inst), QStringLiteral("datasheet.pdf")), "%PDF mine\n");
         },
         {"Packages/Morvane/help/datasheet.pdf", "Packages/Morvane/notes.txt"}, {kFileWhy, kFileWhy},
         {"Packages/Morvane/help/datasheet.pdf", "Packages/Morvane/notes.txt"}},
        {"a package folder the user had before the set-up, with files and a folder of theirs",
         [](World &w) {
             TestTree::writeFile(Layout::join(w.root(), QStringLiteral("readme.txt")), "mine, from before\n");
             TestTree::writeFile(Layout::join(w.root(), QStringLiteral("examples/own.mpas")), "program own;\n");
             TestTree::writeFile(Layout::join(w.root(), QStringLiteral("drafts/a.txt")), "draft\n");
         },
         {},
         {"Packages/Morvane/drafts", "Packages/Morvane/examples", "Packages/Morvane/examples/own.mpas",
          "Packages/Morvane/readme.txt"},
         {kFolderWhy, kFolderWhy, kFileWhy, kFileWhy},
         {"Packages/Morvane/drafts/a.txt", "Packages/Morvane/examples/own.mpas", "Packages/Morvane/readme.txt"}},
    };
    // clang-format on
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        World w;
        const auto untouched = TestTree::snapshot(w.inst);
        if (row.before)
            row.before(w);
        const auto beforeSetUp = TestTree::snapshot(w.inst);
        ASSERT_TRUE(w.setUp()) << w.log().toStdString();
        const bool foreign = bool(row.before);
        EXPECT_EQ(w.face.lines.contains(QStringLiteral("The folder ") + w.root() +
                                        QStringLiteral(" was there before the set-up: what it holds is left as it "
                                                       "is, also when the package is removed.")),
                  foreign);
        if (row.after)
            row.after(w);
        const auto outside = TestTree::snapshot(w.outside);
        QMap<QString, QByteArray> users;
        for (const QString &rel : row.stays)
            if (QFileInfo(w.at(rel)).isFile() && !QFileInfo(w.at(rel)).isSymLink())
                users.insert(rel, TestTree::readFile(w.at(rel)));

        ASSERT_EQ(int(w.remove()), int(Engine::Removal::Removed)) << w.log().toStdString();
        for (qsizetype i = 0; i < row.left.size(); ++i)
            EXPECT_TRUE(w.face.lines.contains(QStringLiteral("  left in place: ") +
                                              TestTree::shown(w.at(row.left.at(i))) + row.why.at(i)))
                << row.left.at(i).toStdString() << "\n"
                << w.log().toStdString();
        EXPECT_EQ(w.face.lines.filter(QStringLiteral("  left in place: ")).size(), row.left.size())
            << w.log().toStdString();
        EXPECT_TRUE(w.face.lines.contains(QStringLiteral("  package folder ") + w.root() +
                                          (foreign ? QStringLiteral(" left in place: the package did not make it")
                                                   : QStringLiteral(" left in place: it holds what the package did "
                                                                    "not make"))))
            << w.log().toStdString();
        EXPECT_EQ(w.face.lines.last(), QStringLiteral("Replacement libs package has been removed."));
        EXPECT_TRUE(w.face.statusLine.startsWith(QStringLiteral("Replacement libs package has been removed from ")));
        EXPECT_TRUE(w.face.statusLine.endsWith(
            QStringLiteral("\rLeft in place, not made by the package: ") + QString::number(row.left.size()) +
            (row.left.size() == 1 ? QStringLiteral(" thing") : QStringLiteral(" things")) +
            QStringLiteral(" (the log names each one).")))
            << w.face.statusLine.toStdString();

        // What the links lead to and the user's files, byte for byte and time for time.
        EXPECT_EQ(TestTree::snapshotDiff(outside, TestTree::snapshot(w.outside)), QStringList());
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            EXPECT_EQ(TestTree::readFile(w.at(it.key())), it.value()) << it.key().toStdString();
        // The tree is as before the set-up, but for what stays below Packages: the users' things and
        // the folders they lie in.
        const auto after = TestTree::snapshot(w.inst);
        QMap<QString, QString> expected = withoutCounterparts(foreign ? beforeSetUp : untouched);
        QMap<QString, QString> got = withoutCounterparts(after);
        for (const QString &rel : row.stays) {
            EXPECT_TRUE(after.contains(rel)) << rel.toStdString();
            expected.insert(rel, after.value(rel));
            for (QString folder = rel.section(QLatin1Char('/'), 0, -2); !folder.isEmpty();
                 folder = folder.section(QLatin1Char('/'), 0, -2))
                expected.insert(folder, QStringLiteral("dir"));
        }
        EXPECT_EQ(TestTree::snapshotDiff(expected, got), QStringList());

        // A second removal: nothing of the package is there, nothing changes.
        EXPECT_EQ(int(w.remove()), int(Engine::Removal::NothingThere)) << w.log().toStdString();
        EXPECT_EQ(TestTree::snapshotDiff(after, TestTree::snapshot(w.inst)), QStringList());
        EXPECT_EQ(TestTree::snapshotDiff(outside, TestTree::snapshot(w.outside)), QStringList());
        // A set-up again takes what stayed for the user's (or writes nothing through the link).
        w.face.lines.clear();
        EXPECT_EQ(w.setUp(), !row.againRefused) << w.log().toStdString();
        EXPECT_EQ(w.face.lines.contains(QStringLiteral("The folder ") + w.root() +
                                        QStringLiteral(" was there before the set-up: what it holds is left as it "
                                                       "is, also when the package is removed.")),
                  !row.againRefused);
    }
}

// A link where the package folder or a folder of it belongs: the set-up writes nothing through it and
// says so; the tree and what the link leads to stay as they were, and there is nothing to remove.
TEST(PackageFiles, SetUpRefusesALinkAtAPackageFolder)
{
    for (const QString &rel : {QStringLiteral("Packages/Morvane"), QStringLiteral("Packages"),
                               QStringLiteral("Packages/Morvane/Uses/mELibs")}) {
        SCOPED_TRACE(rel.toStdString());
        World w(rel != QStringLiteral("Packages"));
        TestTree::mkdirs(w.at(rel).section(QLatin1Char('/'), 0, -2));
        makeLink(w.outside, w.at(rel));
        const auto tree = TestTree::snapshot(w.dir.path());
        EXPECT_FALSE(w.setUp());
        EXPECT_EQ(text(w.face.lines), text({w.at(rel) + QStringLiteral(" is a symbolic link: the package is not set "
                                                                       "up through it.")}));
        EXPECT_TRUE(w.face.statusLine.startsWith(
            QStringLiteral(
                "WARNING: program assumes that original mE libs are located in ..\\Uses\\P18 and P16_Enh directories! "
                "Restore original libs if altered.\rThe package was not set up: ") +
            w.at(rel) + QStringLiteral(" is a symbolic link.")))
            << w.face.statusLine.toStdString();
        EXPECT_FALSE(w->state().PackageInstalled);
        EXPECT_EQ(TestTree::snapshotDiff(tree, TestTree::snapshot(w.dir.path())), QStringList());
        EXPECT_EQ(int(w.remove()), int(Engine::Removal::NothingThere));
        EXPECT_EQ(TestTree::snapshotDiff(tree, TestTree::snapshot(w.dir.path())), QStringList());
    }
}

// A package set up by an older version, whose note names only the Packages folder: what that set-up
// wrote is known by the package's layout (its folders, the files the distribution names in the
// package folder, help and examples); a file of the user's there stays, and so does a file named like
// the package's in a folder that is no folder of the package's.
TEST(PackageFiles, RemovalOfAPackageOfAnOlderSetUp)
{
    World w(false);
    const auto untouched = TestTree::snapshot(w.inst);
    ASSERT_TRUE(w.setUp());
    ASSERT_TRUE(TestTree::readFile(Layout::createdNote(w.inst)).startsWith(PackageFiles::kCreatedHeading.toUtf8()));
    // The note as an older set-up wrote it.
    TestTree::writeFile(Layout::createdNote(w.inst), "Packages\r\nPackages/packages.ini\r\n");
    const QString mine = Layout::join(Layout::packageHelp(w.inst), QStringLiteral("my-schematic.pdf"));
    TestTree::writeFile(mine, "%PDF the user's\n");
    const QString elsewhere = Layout::join(w.root(), QStringLiteral("old/MorvaneHelp.rtf"));
    TestTree::writeFile(elsewhere, "{\\rtf1 the user's copy}");
    ASSERT_EQ(int(w.remove()), int(Engine::Removal::Removed)) << w.log().toStdString();
    EXPECT_EQ(TestTree::readFile(mine), QByteArray("%PDF the user's\n"));
    EXPECT_EQ(TestTree::readFile(elsewhere), QByteArray("{\\rtf1 the user's copy}"));
    EXPECT_EQ(text(w.face.lines.filter(QStringLiteral("  left in place: "))),
              text({QStringLiteral("  left in place: ") + TestTree::shown(mine) + kFileWhy,
                    QStringLiteral("  left in place: ") +
                        TestTree::shown(Layout::join(w.root(), QStringLiteral("old"))) + kFolderWhy}));
    QMap<QString, QString> expected = withoutCounterparts(untouched);
    const auto after = TestTree::snapshot(w.inst);
    for (const QString &rel : {QStringLiteral("Packages"), QStringLiteral("Packages/Morvane"),
                               QStringLiteral("Packages/Morvane/help"), QStringLiteral("Packages/Morvane/old")})
        expected.insert(rel, QStringLiteral("dir"));
    for (const QString &rel : {QStringLiteral("Packages/Morvane/help/my-schematic.pdf"),
                               QStringLiteral("Packages/Morvane/old/MorvaneHelp.rtf")})
        expected.insert(rel, after.value(rel));
    EXPECT_EQ(TestTree::snapshotDiff(expected, withoutCounterparts(after)), QStringList());
}

// The store: a file named by the SHA-256 of its bytes is the package's; one whose bytes do not hash to
// its name, or whose name is no hash, is not, and stays.
TEST(PackageFiles, RemovalTakesTheStoresOwnFilesOnly)
{
    World w;
    ASSERT_TRUE(w.setUp());
    const QString store = Layout::storeDir(w.inst);
    const QByteArray kept("a version Tarvix kept\n");
    const QString good =
        Layout::join(store, QString::fromLatin1(QCryptographicHash::hash(kept, QCryptographicHash::Sha256).toHex()));
    TestTree::writeFile(good, kept);
    const QString wrong = Layout::join(store, QString(64, QLatin1Char('a')));
    TestTree::writeFile(wrong, "bytes that hash to something else\n");
    const QString upper = Layout::join(store, good.section(QLatin1Char('/'), -1).toUpper());
    TestTree::writeFile(upper, kept);
    ASSERT_EQ(int(w.remove()), int(Engine::Removal::Removed)) << w.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(good));
    EXPECT_EQ(text(w.face.lines.filter(QStringLiteral("  left in place: "))),
              text({QStringLiteral("  left in place: ") + TestTree::shown(upper) + kFileWhy,
                    QStringLiteral("  left in place: ") + TestTree::shown(wrong) + kFileWhy}));
    EXPECT_EQ(TestTree::readFile(upper), kept);
}

// A first set-up that fails half way takes away what it wrote: the tree is as before, every path, size,
// byte and time, the package list included; the log and the status say so after the failure.
TEST(PackageFiles, AFailedSetUpUndoesItself)
{
    const QString replStatus =
        QStringLiteral("\rThe set-up failed: not every file of the package could be installed (the "
                       "log names it).\rIt has been undone: the compiler folder is as it was before.");
    struct Row {
        const char *name;
        bool packageList;                  // a package list of another package was there
        bool foreign;                      // a package folder of the user's was there
        std::function<void(World &)> make; // what makes the set-up fail
        QString failure;                   // the line of the failure
        QString status;                    // the status after the quoted warning
    };
    const Row table[] = {
        {"a replacement lib missing from the distribution", true, false,
         [](World &w) {
             ASSERT_TRUE(QFile::remove(Layout::join(w.prog, QStringLiteral("Libs/mP/P18/__Lib_Math_exc.mcl"))));
         },
         QStringLiteral("  replacement lib __Lib_Math_exc.mcl not found!"), replStatus},
        {"the same in a tree without a package list", false, false,
         [](World &w) {
             ASSERT_TRUE(QFile::remove(Layout::join(w.prog, QStringLiteral("Libs/mP/P18/__Lib_Math_exc.mcl"))));
         },
         QStringLiteral("  replacement lib __Lib_Math_exc.mcl not found!"), replStatus},
        {"the settings file missing from the distribution", true, false,
         [](World &w) { ASSERT_TRUE(QFile::remove(Layout::join(w.prog, Layout::kSettingsFile))); },
         QStringLiteral("  initialization file Tarvix.ini not found!"), replStatus},
        {"a package folder of the user's, a replacement lib missing", true, true,
         [](World &w) {
             ASSERT_TRUE(QFile::remove(Layout::join(w.prog, QStringLiteral("Libs/mP/P16e/__Lib_EEPROM.mcl"))));
         },
         QStringLiteral("  replacement lib __Lib_EEPROM.mcl not found!"), replStatus},
        {"a marker that cannot be written, after the package list took the entry", true, false,
         [](World &w) { TestTree::mkdirs(Layout::join(Layout::p16Dir(w.inst), Layout::kMarkerFile)); },
         TestTree::shown(QStringLiteral("/Uses/P16_Enh/Active_Libs.pld !")), replStatus},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        World w(row.packageList);
        if (row.foreign)
            TestTree::writeFile(Layout::join(w.root(), QStringLiteral("help/mine.txt")), "the user's\n");
        row.make(w);
        const auto before = TestTree::snapshot(w.inst);
        EXPECT_FALSE(w.setUp()) << w.log().toStdString();
        EXPECT_FALSE(w.face.lines.filter(row.failure).isEmpty()) << w.log().toStdString();
        EXPECT_EQ(w.face.lines.last(), kUndoneLine) << w.log().toStdString();
        EXPECT_TRUE(w.face.statusLine.endsWith(row.status)) << w.face.statusLine.toStdString();
        EXPECT_EQ(TestTree::snapshotDiff(before, TestTree::snapshot(w.inst)), QStringList()) << w.log().toStdString();
        EXPECT_FALSE(w->state().PackageInstalled);
        // Nothing is left to remove.
        EXPECT_EQ(int(w.remove()), int(Engine::Removal::NothingThere)) << w.log().toStdString();
    }
}

// A set-up that fails over a package that has a record (a replacement folder deleted by hand) is no
// first set-up: what it made again stays, as before.
TEST(PackageFiles, AFailedSetUpOverARecordedPackageIsNotUndone)
{
    World w;
    ASSERT_TRUE(w.setUp());
    ASSERT_TRUE(QDir(Layout::replP18(w.inst)).removeRecursively());
    ASSERT_TRUE(QFile::remove(Layout::join(w.prog, Layout::kSettingsFile)));
    w.face.lines.clear();
    EXPECT_FALSE(w.setUp());
    EXPECT_TRUE(w.face.lines.contains(QStringLiteral("Failed to install replacement libs!"))) << w.log().toStdString();
    EXPECT_FALSE(w.face.lines.contains(kUndoneLine));
    EXPECT_TRUE(QFileInfo(Layout::replP18(w.inst)).isDir());
    EXPECT_TRUE(QFileInfo::exists(Layout::recordFile(w.inst)));
}

// The note of a first set-up names, before they are made, every folder and file it makes below the
// compiler folder but the replacement libs (the record has them); what was there is not named.
TEST(PackageFiles, TheSetUpNotesWhatItCreatesBeforeItIsMade)
{
    World w;
    TestTree::writeFile(Layout::join(w.root(), QStringLiteral("help/mine.txt")), "the user's\n");
    const QString help = QStringLiteral("Packages/Morvane/help/");
    const QString root = QStringLiteral("Packages/Morvane/");
    // Each copy's line comes once its file is there: the note names the file by then.
    const QList<std::pair<QString, QStringList>> labels = {
        {QStringLiteral("  example "), {root + QStringLiteral("examples/")}},
        {QStringLiteral("  program "), {root}},
        {QStringLiteral("  initialization file "), {root}},
        {QStringLiteral("  help file "), {root}},
        {QStringLiteral("  configuration file "), {root}},
        {QStringLiteral("  document "), {help}},
        {QStringLiteral("  mE lib "),
         {root + QStringLiteral("Uses/mELibs/"), root + QStringLiteral("Uses/Enh/mELibs/")}},
    };
    int looked = 0;
    w.face.onLine = [&](const QString &line) {
        if (!line.endsWith(QStringLiteral(" has been copied")))
            return;
        const QStringList note =
            QString::fromUtf8(TestTree::readFile(Layout::createdNote(w.inst))).split(QStringLiteral("\r\n"));
        for (const auto &[label, folders] : labels) {
            if (!line.startsWith(label))
                continue;
            const QString name = line.mid(label.size(), line.size() - label.size() - 16);
            ++looked;
            EXPECT_TRUE(std::any_of(folders.cbegin(), folders.cend(), [&](const QString &folder) {
                return note.contains(folder + name);
            })) << line.toStdString();
        }
    };
    ASSERT_TRUE(w.setUp()) << w.log().toStdString();
    w.face.onLine = {};
    EXPECT_GT(looked, 20);
    const QStringList note = QString::fromUtf8(TestTree::readFile(Layout::createdNote(w.inst)))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(note.first(), PackageFiles::kCreatedHeading);
    for (const QString &rel :
         {QStringLiteral("Packages/Morvane/Uses/Enh/Morvane"), QStringLiteral("Packages/Morvane/examples"),
          QStringLiteral("Uses/P18/Active_Libs.pld"), QStringLiteral("Uses/P16_Enh/Active_Libs.pld"),
          QStringLiteral("Packages/Morvane/Uses/Morvane/Active_Libs.pld")})
        EXPECT_TRUE(note.contains(rel)) << rel.toStdString();
    // There before: the Packages folder with its list, the package folder, its help folder with the
    // user's file in it.
    for (const QString &rel :
         {QStringLiteral("Packages"), QStringLiteral("Packages/Morvane"), QStringLiteral("Packages/Morvane/help"),
          QStringLiteral("Packages/Morvane/help/mine.txt"), QStringLiteral("Packages/packages.ini")})
        EXPECT_FALSE(note.contains(rel)) << rel.toStdString();
    // The replacement libs are in the record, not in the note.
    EXPECT_TRUE(note.filter(QStringLiteral("/Uses/Morvane/__Lib_")).filter(QStringLiteral("Math")).isEmpty());
}

// The clean-up of temporary files at the start of a command reaches folders without following a link:
// a file of that name in a folder a link leads to stays.
TEST(PackageFiles, TemporaryFilesAreRemovedOnlyInTheTreeItself)
{
    World w;
    ASSERT_TRUE(w.setUp());
    const QString inTree = Layout::join(Layout::replP18(w.inst), FileOps::kTempPrefix + QStringLiteral("1a2b"));
    TestTree::writeFile(inTree, "left by a killed write\n");
    const QString backup = Layout::backupP16(w.inst);
    ASSERT_TRUE(QDir().rename(backup, Layout::join(w.outside, QStringLiteral("saved"))));
    makeLink(Layout::join(w.outside, QStringLiteral("saved")), backup);
    const QString outside =
        Layout::join(w.outside, QStringLiteral("saved/") + FileOps::kTempPrefix + QStringLiteral("3c4d"));
    TestTree::writeFile(outside, "the user's, whatever its name\n");
    ASSERT_TRUE(w->lockTree());
    ASSERT_TRUE(w->startCommand());
    w->unlockTree();
    EXPECT_FALSE(QFileInfo::exists(inTree));
    EXPECT_TRUE(QFileInfo::exists(outside));
}
