// The package installation on a real distribution and compiler tree: the copy phase in its order, the
// documents, examples and program file, and the registration (settings, markers, package list).
#include "LibFixture.h"
#include "support/EngineTesting.h"
#include "engine/model/Install.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace TestTree;

// ---------------------------------------------------------------- settings edit

TEST(InstallSettings, SetIniValue)
{
    // The base holds the awkward shapes on purpose: a heading without "=", a blank line, a key in
    // another letter case (cfgdir), the same key twice in two spellings (Ver, ver) and a bare word
    // at the end. The cases below run against this one list, so a change here shifts their
    // expected lists.
    const QStringList base{"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "Ver=1", "ver=2", "X"};
    // Keys match whatever their letter case, and the first matching line is replaced where it
    // stands, in the spelling of the caller: "VER" turns "Ver=1" into "VER=7.10" and leaves
    // "ver=2" alone. A key not found is appended. An empty value removes all lines of the key, so
    // "Ver" with "" drops both, and does nothing when the key is absent. A line without "=" is no
    // key, hence the heading used as a key is appended as "Tarvix parameters:=x".
    const struct {
        const char *key, *value;
        QStringList expected;
    } cases[] = {
        {"CfgDir", "/new", {"Tarvix parameters:", "", "MainLeft=189", "CfgDir=/new", "Ver=1", "ver=2", "X"}},
        {"VER", "7.10", {"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "VER=7.10", "ver=2", "X"}},
        {"RLver",
         "1.11",
         {"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "Ver=1", "ver=2", "X", "RLver=1.11"}},
        {"Ver", "", {"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "X"}},
        {"RLver", "", base},
        {"Tarvix parameters:",
         "x",
         {"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "Ver=1", "ver=2", "X", "Tarvix parameters:=x"}},
        {"InstDir",
         "a=b",
         {"Tarvix parameters:", "", "MainLeft=189", "cfgdir=old", "Ver=1", "ver=2", "X", "InstDir=a=b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Install::setIniValue(base, c.key, c.value), c.expected) << c.key << "=" << c.value;
}

// ---------------------------------------------------------------- package list edit

TEST(InstallPackageList, AddPackage)
{
    // An empty result means that there is nothing to write. It stands both for a package that is
    // already entered and for a count that cannot be used; addPackage does not tell the two apart,
    // and PackageListFiles below checks that the installation does.
    const std::optional<QStringList> same;
    // An entry counts if its number lies within the count. With Value=1 and Package2=Morvane the
    // package is not entered, so the count becomes 2 and a second Package2 line is appended. Entry
    // and count names match in any letter case, but the package's own name must match exactly,
    // blanks included: "morvane" and "Morvane " are other packages. "$2" is read as hexadecimal 2,
    // and blanks before the number are accepted while a blank after it is not.
    const struct {
        const char *what;
        QStringList in;
        std::optional<QStringList> out;
    } cases[] = {
        {"another package",
         {"[PackageCount]", "Value=1", "[Packages]", "Package1=Other"},
         QStringList{"[PackageCount]", "Value=2", "[Packages]", "Package1=Other", "Package2=Morvane"}},
        {"already entered", {"[PackageCount]", "Value=2", "[Packages]", "Package1=Other", "Package2=Morvane"}, same},
        {"entered beyond the count",
         {"[PackageCount]", "Value=1", "[Packages]", "Package1=Other", "Package2=Morvane"},
         QStringList{"[PackageCount]", "Value=2", "[Packages]", "Package1=Other", "Package2=Morvane",
                     "Package2=Morvane"}},
        {"count 0, file ends elsewhere",
         {"[PackageCount]", "Value=0", "[Packages]", "", "; end"},
         QStringList{"[PackageCount]", "Value=1", "[Packages]", "", "; end", "Package1=Morvane"}},
        {"value in other letter case",
         {"[PackageCount]", "Value=1", "[Packages]", "Package1=morvane"},
         QStringList{"[PackageCount]", "Value=2", "[Packages]", "Package1=morvane", "Package2=Morvane"}},
        {"count line spelled otherwise",
         {"[PackageCount]", "VALUE=1", "[Packages]", "package1=X"},
         QStringList{"[PackageCount]", "VALUE=2", "[Packages]", "package1=X", "Package2=Morvane"}},
        {"entry name in other letter case counts", {"VALUE=1", "PACKAGE1=Morvane"}, same},
        {"first line of a name wins",
         {"Value=2", "Package1=Other", "Package1=Morvane", "Package2=X"},
         QStringList{"Value=3", "Package1=Other", "Package1=Morvane", "Package2=X", "Package3=Morvane"}},
        {"first Value line wins",
         {"Value=1", "Value=7", "Package1=A"},
         QStringList{"Value=2", "Value=7", "Package1=A", "Package2=Morvane"}},
        {"leading zero is another name",
         {"Value=1", "Package01=Morvane"},
         QStringList{"Value=2", "Package01=Morvane", "Package2=Morvane"}},
        {"value with blank",
         {"Value=1", "Package1=Morvane "},
         QStringList{"Value=2", "Package1=Morvane ", "Package2=Morvane"}},
        {"hex count", {"Value=$2", "Package2=Morvane"}, same},
        {"count with blanks before",
         {"Value=  1", "Package1=A"},
         QStringList{"Value=2", "Package1=A", "Package2=Morvane"}},
        {"no Value line", {"[PackageCount]", "Count=1", "Package1=A"}, same},
        {"Value line without =", {"Value", "Package1=A"}, same},
        {"count not a number", {"Value=one", "Package1=A"}, same},
        {"count empty", {"Value=", "Package1=A"}, same},
        {"count with trailing text", {"Value=1 ", "Package1=A"}, same},
        {"count beyond 32 bits", {"Value=4294967297", "Package1=A"}, same},
        {"negative count", {"Value=-1", "Package1=A"}, same},
        {"largest count", {"Value=2147483647", "Package1=A"}, same},
        {"empty list", {}, same},
    };
    for (const auto &c : cases) {
        // The input list is passed as it is and the edited lines come back as a new list, so the
        // expected output holds the whole list and also proves that the other lines kept their
        // place and spelling.
        const auto r = Install::addPackage(c.in, QStringLiteral("Morvane"));
        EXPECT_EQ(r.has_value(), c.out.has_value()) << c.what;
        // A wrong presence has been reported by the line before. Dereferencing an empty optional
        // is undefined, so the lines are compared just when both sides have them.
        if (r && c.out)
            EXPECT_EQ(*r, *c.out) << c.what;
    }
}

// The check of "Package1" .. "PackageN" does not walk the count.
TEST(InstallPackageList, HugeCountIsQuick)
{
    // The count 2147483646 is the highest that can still grow by one in a signed 32-bit number.
    // The entry sits at that very number, so a search that counted up from Package1 would need
    // over two billion steps to find it.
    QStringList lines{"[PackageCount]", "Value=2147483646", "[Packages]", "Package2147483646=Morvane"};
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Install::addPackage(lines, "Morvane").has_value());
    // With the far entry replaced by another package, Morvane is no longer listed, which makes the
    // second call go through the whole decision and then add: 2147483646 + 1 = 2147483647, in the
    // count line as well as in the new entry's name.
    lines[3] = "Package1=Other";
    const auto r = Install::addPackage(lines, "Morvane");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->at(1), "Value=2147483647");
    EXPECT_EQ(r->last(), "Package2147483647=Morvane");
    // The timer has been running since before the first call, so the limit of one second covers
    // both the found and the not found path.
    EXPECT_LT(timer.elapsed(), 1000);
}

// The package taken out of a package list: its entry goes, the entries after it move up one number,
// the count follows, every other line stays where it is; a list without the entry stays as it is.
TEST(InstallPackageList, RemovePackage)
{
    // As with addPackage, an empty result means that the list needs no write. Here that also
    // covers a list without a usable count, even when it has a Package1=Morvane line.
    const std::optional<QStringList> same;
    // Removing Package1 of three turns Package2=A into Package1=A and Package3=B into Package2=B,
    // and the count goes from 3 to 2. Just the digits are rewritten, so pAcKaGe3 becomes pAcKaGe2.
    // A package entered twice loses both entries: Value=3 becomes Value=1 and the A between them
    // moves to number 1. Entries beyond the count, and later lines of a name already seen, are not
    // taken as the package.
    const struct {
        const char *what;
        QStringList in;
        std::optional<QStringList> out;
    } cases[] = {
        {"the only entry",
         {"[PackageCount]", "Value=1", "[Packages]", "Package1=Morvane"},
         QStringList{"[PackageCount]", "Value=0", "[Packages]"}},
        {"first of three, the rest move up",
         {"[PackageCount]", "Value=3", "[Packages]", "Package1=Morvane", "; note", "Package2=A", "Package3=B"},
         QStringList{"[PackageCount]", "Value=2", "[Packages]", "; note", "Package1=A", "Package2=B"}},
        {"last of two", {"Value=2", "Package1=A", "Package2=Morvane"}, QStringList{"Value=1", "Package1=A"}},
        {"spelling of names kept",
         {"VALUE=3", "package1=A", "PACKAGE2=Morvane", "pAcKaGe3=B"},
         QStringList{"VALUE=2", "package1=A", "pAcKaGe2=B"}},
        {"entered twice",
         {"Value=3", "Package1=Morvane", "Package2=A", "Package3=Morvane"},
         QStringList{"Value=1", "Package1=A"}},
        {"another letter case is another package", {"Value=1", "Package1=morvane"}, same},
        {"beyond the count", {"Value=1", "Package1=A", "Package2=Morvane"}, same},
        {"later line of a name", {"Value=1", "Package1=A", "Package1=Morvane"}, same},
        {"not entered", {"Value=1", "Package1=A"}, same},
        {"no count", {"Package1=Morvane"}, same},
        {"count not a number", {"Value=x", "Package1=Morvane"}, same},
        {"empty list", {}, same},
    };
    for (const auto &c : cases) {
        const auto r = Install::removePackage(c.in, QStringLiteral("Morvane"));
        EXPECT_EQ(r.has_value(), c.out.has_value()) << c.what;
        if (r && c.out)
            EXPECT_EQ(*r, *c.out) << c.what;
    }
    // A list is empty when the count is 0 and no entry line is left. The third check has a count
    // of 0 beside a Package1 line, and that must not pass for an empty list.
    EXPECT_TRUE(Install::listsNoPackage({"[PackageCount]", "Value=0", "[Packages]"}));
    EXPECT_FALSE(Install::listsNoPackage({"[PackageCount]", "Value=1", "[Packages]", "Package1=A"}));
    EXPECT_FALSE(Install::listsNoPackage({"Value=0", "Package1=A"}));
}

// ---------------------------------------------------------------- the whole installation

namespace {

// Dialogs that run a step of the test when a box is answered (the user acting meanwhile).
class ActingDialogs : public ScriptedDialogs {
public:
    // Runs while the engine is still waiting inside messageBox, so what it changes on disk is seen
    // by the engine's next try. Left unset, the class behaves like its base.
    std::function<void()> onBox;
    MsgResult messageBox(QWidget *parent, const MessageBoxRequest &request) override
    {
        // Calling an empty std::function throws std::bad_function_call, hence the test before the
        // call.
        if (onBox)
            onBox();
        // The step above is finished before the answer is handed back. The base class still deals
        // with the request, so answerNext() and boxes are used as with the plain scripted dialogs.
        return ScriptedDialogs::messageBox(parent, request);
    }
};

// A whole, even second in UTC. UpgradeWithDocuments depends on that: 10:20:30 and 10:20:31 fall
// into the same two-second step, which would not hold if this ended in an odd second.
const QDateTime kT = QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30), Qt::UTC);

} // namespace

// Sets up a distribution folder and an engine that is ready to install from it into the compiler
// tree inst. A test calls prepareInstall() first, then changes files or settings, then runs
// MorvaneInstall() and looks at the log, the tree and the registration files. prog and root are
// empty until prepareInstall() has run.
struct InstallTest : LibFixture {
    // The distribution folder, the source of the copies.
    QString prog;
    // The package's own folder inside the compiler tree, where the program, its settings, help and
    // documents arrive.
    QString root;

    // Takes 0 for the mP language and 1 for mB. Loops call it once per round: it throws away the
    // previous distribution and copies it afresh, so a file that one case removed or spoiled does
    // not leak into the next. Changes to the distribution or to the engine's lists must therefore
    // come after this call.
    void prepareInstall(uint8_t compiler = 0)
    {
        prepare(compiler);
        prog = fx.programFolder;
        QDir(prog).removeRecursively();
        Fixtures::copyDistribution(prog);
        if (!QFile::exists(prog + "/MorvaneHelp.rtf"))
            writeFile(prog + "/MorvaneHelp.rtf", "{\\rtf1 help}");
        // The distribution's files get distinct times, to be seen again on the copies.
        int n = 0;
        // The object expression is evaluated before the argument of addMSecs, so n is already
        // raised there: the first file gets kT + 1 ms, the second kT + 60 s + 2 ms, the third kT +
        // 120 s + 3 ms. A copy that took the current time or another file's time is thus noticed.
        for (const QString &f : listFiles(prog))
            setMTime(prog + "/" + f, kT.addSecs(60 * n++).addMSecs(n));
        root = Layout::packageRoot(inst);
        const QString lang = compiler == 1 ? QStringLiteral("_mB.cfg") : QStringLiteral("_mP.cfg");
        // The lists are put straight into the engine from the distribution's configuration files.
        // The engine then works from memory: a test may delete a .cfg file in prog and the
        // libraries to copy are still known, while the copy of the .cfg file itself fails.
        EngineTesting::list(form->engine(), Family::P18) = Fixtures::distConfigLines(QStringLiteral("Morvane") + lang);
        EngineTesting::list(form->engine(), Family::P16enh) =
            Fixtures::distConfigLines(QStringLiteral("MorvaneP16e") + lang);
        // CfgDir is where the installation reads from. The copied Tarvix.ini must name root
        // instead, so the two differing makes a settings file that was not edited show up. Ver and
        // RLver are the values expected in that file.
        EngineTesting::state(form->engine()).CfgDir = prog;
        EngineTesting::state(form->engine()).Ver = "7.10";
        EngineTesting::state(form->engine()).RLver = "1.11";
        // The log comparisons take the whole log or its end, so lines written while preparing must
        // not be in it.
        form->clearLog();
    }

    // Gives the bare file names in the order of the list. The order matters: freshLog() and the
    // record test expect the libraries to be copied in just this sequence.
    QStringList replacementNames(const QStringList &list) const
    {
        QStringList out;
        for (const QString &e : Cfg::replacementEntries(list))
            out << Cfg::entryFileName(e);
        return out;
    }

    // The log of an installation from the unchanged distribution into an empty package tree.
    QStringList freshLog(uint8_t compiler) const
    {
        // The P16enh part comes first with its libraries and then its configuration file; the P18
        // part follows, and after that the files that belong to no family. Since the test compares
        // all lines, a change in the order of the copy phase has to be made here too.
        const QString l = compiler == 1 ? "_mB" : "_mP";
        QStringList out{"   Enhanced family"};
        for (const QString &n : replacementNames(form->engine().list(Family::P16enh)))
            out << "  replacement lib " + n + " has been copied";
        out << "  configuration file MorvaneP16e" + l + ".cfg has been copied"
            << "   P18 family";
        // The PDF lies in the folder of the P18 libraries and is handled along with them, so its
        // line follows that of the first library. For the further libraries of the folder the
        // document is done and no line appears.
        bool first = true;
        for (const QString &n : replacementNames(form->engine().list(Family::P18))) {
            out << "  replacement lib " + n + " has been copied";
            if (first)
                out << (compiler == 1 ? "  document Morvane_Libs_mB.pdf has been copied"
                                      : "  document Morvane_Libs.pdf has been copied");
            first = false;
        }
        // The distribution has one example for mB and two for mP, logged in name order.
        if (compiler == 1)
            out << "  example Blink.mbas has been copied";
        else
            out << "  example Blink.mpas has been copied"
                << "  example FloatSine.mpas has been copied";
        // The program file precedes the settings file, which is why a held program leaves no
        // Tarvix.ini in the package folder. The .chm document comes last, from the Help folder,
        // and not with the libraries as the PDF does.
        out << "  configuration file Morvane" + l + ".cfg has been copied"
            << "  program " + Layout::kProgramFile + " has been copied"
            << "  initialization file Tarvix.ini has been copied"
            << "  help file MorvaneHelp.rtf has been copied"
            << (compiler == 1 ? "  document Morvane_Libs_mB.chm has been copied"
                              : "  document Morvane_Libs.chm has been copied");
        return out;
    }

    // True as long as none of the listed files exists: markers in four of the folders and the
    // package list. The installed Tarvix.ini is not looked at, because it is copied before the
    // registration; a case that stops at the help file already has one. Tests that need to know
    // about it check it on their own.
    bool nothingRegistered() const
    {
        for (const QString &p : {Layout::join(Layout::p18Dir(inst), "Active_Libs.pld"),
                                 Layout::join(Layout::p16Dir(inst), "Active_Libs.pld"),
                                 Layout::join(Layout::replP18(inst), "Active_Libs.pld"),
                                 Layout::join(Layout::backupP16(inst), "Active_Libs.pld"), Layout::packagesIni(inst)})
            if (QFile::exists(p))
                return false;
        return true;
    }
};

TEST_F(InstallTest, FreshInstallationPerLanguage)
{
    // One round for each language; the names with the _mB or _mP suffix, the examples and the
    // Compiler value change with it.
    for (uint8_t compiler : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(compiler));
        prepareInstall(compiler);
        ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
        EXPECT_EQ(form->logLines(), freshLog(compiler));
        // A program file that can be copied at the first try asks nothing of the user.
        EXPECT_TRUE(fx.dialogs->boxes.isEmpty());

        const QString lang = compiler == 1 ? "mB" : "mP";
        // Replacement libs under their bare names, with their times.
        for (const QString &e : Cfg::replacementEntries(form->engine().list(Family::P18))) {
            // An entry holds a folder part and a file name. The folder part is used just to find
            // the source; the target folder is flat, so only the bare name remains there.
            const QString src = *Cfg::entrySourceFolder(prog, e) + "/" + Cfg::entryFileName(e);
            const QString dst = Layout::join(Layout::replP18(inst), Cfg::entryFileName(e));
            EXPECT_EQ(readFile(dst), readFile(src)) << e.toStdString();
            EXPECT_EQ(mtime(dst), mtime(src)) << e.toStdString();
        }
        for (const QString &e : Cfg::replacementEntries(form->engine().list(Family::P16enh)))
            EXPECT_EQ(readFile(Layout::join(Layout::replP16(inst), Cfg::entryFileName(e))),
                      readFile(*Cfg::entrySourceFolder(prog, e) + "/" + Cfg::entryFileName(e)));
        // This library is taken from the top of the distribution instead of a library folder. It
        // has no line in freshLog(), so its arrival is checked here.
        EXPECT_EQ(readFile(Layout::join(Layout::replP18(inst), "__Lib_Button.mcl")),
                  readFile(prog + "/__Lib_Button.mcl"));
        EXPECT_EQ(readFile(root + "/" + Layout::kProgramFile), readFile(prog + "/" + Layout::kProgramFile));
        EXPECT_EQ(mtime(root + "/" + Layout::kProgramFile), mtime(prog + "/" + Layout::kProgramFile));
        EXPECT_EQ(listFiles(Layout::packageExamples(inst)), listFiles(prog + "/Examples/" + lang));

        // The installed copy's settings point at the package tree.
        const auto settings = readTextFile(root + "/Tarvix.ini");
        ASSERT_TRUE(settings.has_value());
        // The lines of the distribution's settings stay in front, and the five keys that were not
        // among them are appended in the order CfgDir, InstDir, Compiler, Ver, RLver.
        EXPECT_EQ(settings->lines,
                  (QStringList{"Tarvix parameters:", "", "MainLeft=189", "MainTop=107", "", "CfgDir=" + root,
                               "InstDir=" + inst, "Compiler=" + QString::number(compiler), "Ver=7.10", "RLver=1.11"}));
        // Ten lines and ten line ends: the last line is closed as well.
        EXPECT_EQ(readFile(root + "/Tarvix.ini").count("\r\n"), 10);

        // The six markers.
        const struct {
            // The folders with the compiler's own libraries and their backups are marked as
            // original, the two replacement folders as replaced. After the installation the
            // replacement libraries are thus ready but not active.
            QString folder;
            const char *bytes;
        } markers[] = {
            {Layout::backupP18(inst), "__Libs_Original\r\n"}, {Layout::p18Dir(inst), "__Libs_Original\r\n"},
            {Layout::backupP16(inst), "__Libs_Original\r\n"}, {Layout::p16Dir(inst), "__Libs_Original\r\n"},
            {Layout::replP18(inst), "__Libs_Replaced\r\n"},   {Layout::replP16(inst), "__Libs_Replaced\r\n"}};
        for (const auto &m : markers)
            EXPECT_EQ(readFile(m.folder + "/Active_Libs.pld"), QByteArray(m.bytes)) << m.folder.toStdString();

        // The tree had no package list, so the installation creates one with both section headings
        // and the package as number 1.
        EXPECT_EQ(readFile(Layout::packagesIni(inst)),
                  QByteArray("[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Morvane\r\n"));
        EXPECT_TRUE(noTempFiles());
    }
}

// An upgrade replaces every required file; documents follow their own rules.
TEST_F(InstallTest, UpgradeWithDocuments)
{
    const QString pdf = "Morvane_Libs.pdf";
    const QString chm = "Morvane_Libs.chm";
    // The two documents follow different rules. The PDF is copied when its time differs from the
    // source in either direction, the .chm when the installed one is older. With a shift of 2
    // seconds the installed files are newer: the PDF is replaced and the .chm stays. Times are
    // compared in steps of two seconds, so a shift of 1 from the even kT counts as equal.
    const struct {
        const char *what;
        int pdfShift, chmShift;
        bool pdfCopied, chmCopied;
    } cases[] = {
        {"same times", 0, 0, false, false},
        {"within the same two seconds", 1, 1, false, false}, // kT is an even second
        {"installed older", -2, -2, true, true},
        {"installed newer", 2, 2, true, false},
        {"installed much newer", 3600, 3600, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepareInstall(0);
        const QString srcPdf = prog + "/Libs/mP/P18/" + pdf;
        const QString srcChm = prog + "/Help/" + chm;
        // prepareInstall() gave the two sources different times. Both are set to kT so that the
        // shifts in the table mean the same for each document.
        setMTime(srcPdf, kT);
        setMTime(srcChm, kT);
        // The first run builds a complete package tree; the files written after it then stand for
        // what an older version left behind.
        ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
        // What an older installation left: documents with other bytes and times, required files too.
        writeFile(root + "/help/" + pdf, "installed pdf", kT.addSecs(c.pdfShift));
        writeFile(root + "/help/" + chm, "installed chm", kT.addSecs(c.chmShift));
        // Thirty days newer than the source: if the settings or a library followed a rule by time,
        // as the documents do, these old bytes would survive.
        writeFile(root + "/Tarvix.ini", "old settings", kT.addDays(30));
        writeFile(Layout::join(Layout::replP18(inst), "__Lib_String.mcl"), "old", kT.addDays(30));
        // The second run's lines are the ones that count. The first run logged both documents as
        // copied.
        form->clearLog();

        ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
        const QStringList lines = form->logLines();
        EXPECT_EQ(lines.contains("  document " + pdf + " has been copied"), c.pdfCopied);
        EXPECT_EQ(lines.contains("  document " + chm + " has been copied"), c.chmCopied);
        // The bytes are compared besides the log, so a line without a copy, or a copy without a
        // line, fails the case.
        EXPECT_EQ(readFile(root + "/help/" + pdf) == "installed pdf", !c.pdfCopied);
        EXPECT_EQ(readFile(root + "/help/" + chm) == "installed chm", !c.chmCopied);
        EXPECT_EQ(readFile(Layout::join(Layout::replP18(inst), "__Lib_String.mcl")),
                  readFile(prog + "/Libs/mP/P18/__Lib_String.mcl"));
        // The old settings had no CfgDir line. Finding one shows that the file was copied anew and
        // then edited again.
        EXPECT_TRUE(readTextFile(root + "/Tarvix.ini")->lines.contains("CfgDir=" + root));
        // The package stays entered once.
        EXPECT_EQ(readFile(Layout::packagesIni(inst)),
                  QByteArray("[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Morvane\r\n"));
    }
}

TEST_F(InstallTest, DocumentSearchPrefersTheLanguageSuffix)
{
    prepareInstall(1);
    // A plain ".pdf" sorts before the suffixed one; the suffixed one is still chosen.
    writeFile(prog + "/Libs/mB/P18/A_first.pdf", "plain");
    ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_TRUE(QFile::exists(root + "/help/Morvane_Libs_mB.pdf"));
    // One PDF is taken from the folder, not all of them.
    EXPECT_FALSE(QFile::exists(root + "/help/A_first.pdf"));

    // Without a suffixed one, the first ".pdf" is taken.
    prepareInstall(1);
    QFile::remove(prog + "/Libs/mB/P18/Morvane_Libs_mB.pdf");
    // B_second is written before A_first, so the expected choice follows from the names and not
    // from the order in which the files were made.
    writeFile(prog + "/Libs/mB/P18/B_second.pdf", "second");
    writeFile(prog + "/Libs/mB/P18/A_first.pdf", "first");
    ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_EQ(readFile(root + "/help/A_first.pdf"), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(root + "/help/B_second.pdf"));
}

TEST_F(InstallTest, ExamplesAreOrdinaryFilesOnly)
{
    prepareInstall(0);
    const QString ex = prog + "/Examples/mP";
    // Four odd neighbours of the real examples: a hidden file, a file in a subfolder, a file
    // without an extension and a link whose target does not exist. Of these just NoDot is an
    // ordinary file directly in the folder and is copied; the dangling link must be passed over
    // without making the installation fail.
    writeFile(ex + "/.hidden.mpas", "hidden");
    writeFile(ex + "/Sub/Inner.mpas", "inner");
    writeFile(ex + "/NoDot", "no extension");
    ASSERT_TRUE(QFile::link(ex + "/gone", ex + "/Dangling.mpas"));
    ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_EQ(listFiles(Layout::packageExamples(inst)), (QStringList{"Blink.mpas", "FloatSine.mpas", "NoDot"}));

    // No examples folder at all is no failure.
    prepareInstall(0);
    // The folder is taken away whole, which differs from an empty one: listing it fails.
    QDir(prog + "/Examples/mP").removeRecursively();
    EXPECT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_TRUE(listFiles(Layout::packageExamples(inst)).isEmpty());
}

TEST_F(InstallTest, OptionalFilesMissingDoNotStopIt)
{
    prepareInstall(0);
    // The button library, the whole Help folder with the .chm, and the PDF are the copies the
    // installation can do without.
    QFile::remove(prog + "/__Lib_Button.mcl");
    QDir(prog + "/Help").removeRecursively();
    QFile::remove(prog + "/Libs/mP/P18/Morvane_Libs.pdf");
    EXPECT_TRUE(form->engine().libFiles().MorvaneInstall());
    // A missing optional file is passed over in silence: neither a "copied" nor a "not found" line
    // may mention it.
    EXPECT_FALSE(form->logText().contains("document"));
    EXPECT_FALSE(form->logText().contains("__Lib_Button"));
}

// A required copy that fails ends the installation at once; nothing is registered.
TEST_F(InstallTest, RequiredCopiesStopIt)
{
    // The cases follow the order of the copy phase, from the first family's libraries to the help
    // file, so that each kind of required copy ends the run once. The path in remove is relative
    // to the distribution folder.
    const struct {
        const char *remove;
        const char *lastLine;
    } cases[] = {
        {"Libs/mP/P16e/__Lib_String.mcl", "  replacement lib __Lib_String.mcl not found!"},
        {"MorvaneP16e_mP.cfg", "  configuration file MorvaneP16e_mP.cfg not found!"},
        {"Libs/mP/P18/__Lib_Delays.mpas", "  replacement lib __Lib_Delays.mpas not found!"},
        {"Morvane_mP.cfg", "  configuration file Morvane_mP.cfg not found!"},
        {"Tarvix.ini", "  initialization file Tarvix.ini not found!"},
        {"MorvaneHelp.rtf", "  help file MorvaneHelp.rtf not found!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remove);
        prepareInstall(0);
        // The removal is asserted because a wrong path in the table would leave the file in place
        // and the case would not test a missing file.
        ASSERT_TRUE(QFile::remove(prog + "/" + c.remove));
        EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
        EXPECT_EQ(form->logLines().last(), c.lastLine);
        EXPECT_TRUE(nothingRegistered());
        EXPECT_TRUE(fx.dialogs->boxes.isEmpty());
    }
    // The P16enh configuration file missing: the P16enh replacement libs are already in place.
    prepareInstall(0);
    // Within a family the libraries come before the configuration file. Stopping at the latter
    // does not take back what was copied: the P16enh libraries stay, and the P18 part, whose
    // heading would be in the log, is never begun.
    QFile::remove(prog + "/MorvaneP16e_mP.cfg");
    EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
    for (const QString &n : replacementNames(form->engine().list(Family::P16enh)))
        EXPECT_TRUE(QFile::exists(Layout::join(Layout::replP16(inst), n))) << n.toStdString();
    EXPECT_FALSE(form->logText().contains("P18 family"));
}

// The program file held by another instance: one box, one more try.
TEST_F(InstallTest, ProgramFileRetry)
{
    // The fixture and the test share one object: the engine asks through fx.dialogs while the test
    // sets onBox and reads boxes through acting.
    auto acting = std::make_shared<ActingDialogs>();
    fx.dialogs = acting;
    const QString program = Layout::kProgramFile;
    const struct {
        const char *what;
        bool freed;
        bool result;
    } cases[] = {
        {"user closes the other instance", true, true},
        {"other instance still running", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The dialogs live on over both rounds, so the boxes of the first must go before the
        // second counts its own.
        acting->boxes.clear();
        prepareInstall(0);
        // The box is placed relative to the main window: 300 + 160 = 460 across and 50 + 100 = 150
        // down, the position checked below.
        EngineTesting::state(form->engine()).MainLeft = 300;
        EngineTesting::state(form->engine()).MainTop = 50;
        const QString held = root + "/" + program;
        writeFile(held, "running copy", kT);
        // Taking away the owner's write permission plays the part of a program that is in use: the
        // file can still be read and compared, but not replaced.
        QFile::setPermissions(held, QFile::ReadOwner | QFile::ExeOwner);
        // Set anew in each round, as it refers to that round's held path and case. It runs between
        // the first and the second try, the one moment when the state after the first failure can
        // be seen.
        acting->onBox = [&] {
            // The box is up: the first try has failed and left the running copy as it was.
            EXPECT_EQ(readFile(held), QByteArray("running copy"));
            // The failure line, and the system's reason after it.
            EXPECT_EQ(form->logLines().mid(form->logLines().size() - 2),
                      (QStringList{"  Could not copy program " + program + " !",
                                   "  Cannot write " + TestTree::shown(held) + ": " + TestTree::accessDenied()}));
            // In the first case the file becomes writable while the box is still up, so the second
            // try succeeds. In the other it stays locked and the second try fails like the first.
            if (c.freed)
                QFile::setPermissions(held, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        acting->answerNext(MsgResult::Ok);
        EXPECT_EQ(form->engine().libFiles().MorvaneInstall(), c.result);

        // Exactly one box, also when the second try fails: the user is not asked again.
        ASSERT_EQ(acting->boxes.size(), 1);
        const MessageBoxRequest &box = acting->boxes.first().request;
        EXPECT_EQ(box.text, "Close any other instances of Tarvix and press OK");
        EXPECT_EQ(box.kind, MsgKind::Error);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_EQ(box.position, QPoint(460, 150));
        const QStringList lines = form->logLines();
        // indexOf finds the first failure. Its reason is at failed + 1, so the outcome of the
        // second try starts at failed + 2.
        const int failed = lines.indexOf("  Could not copy program " + program + " !");
        ASSERT_GE(failed, 0);
        EXPECT_EQ(lines.at(failed + 1), "  Cannot write " + TestTree::shown(held) + ": " + TestTree::accessDenied());
        if (c.result) {
            EXPECT_EQ(lines.at(failed + 2), "  program " + program + " has been copied");
            EXPECT_EQ(lines.at(failed + 3), "  initialization file Tarvix.ini has been copied");
            EXPECT_EQ(readFile(held), readFile(prog + "/" + program));
            // The installation went on to its end after the retry, registration included.
            EXPECT_FALSE(nothingRegistered());
        } else {
            // The rest of the log is the same pair of lines once more and nothing else, which
            // shows that the installation ended there without a third try.
            EXPECT_EQ(lines.mid(failed + 2),
                      (QStringList{"  Could not copy program " + program + " !",
                                   "  Cannot write " + TestTree::shown(held) + ": " + TestTree::accessDenied()}));
            EXPECT_EQ(readFile(held), QByteArray("running copy"));
            EXPECT_TRUE(nothingRegistered());
            EXPECT_FALSE(QFile::exists(root + "/Tarvix.ini"));
        }
        EXPECT_TRUE(noTempFiles());
    }
}

TEST_F(InstallTest, ProgramFileUnderAnotherName)
{
    prepareInstall(0);
    // The source is missing this time, not the target locked. No retry can help, yet the path is
    // the same: first try, box, second try.
    QFile::rename(prog + "/" + Layout::kProgramFile, prog + "/Tarvix-renamed");
    fx.dialogs->answerNext(MsgResult::Ok);
    EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
    const QString missing = "  program " + Layout::kProgramFile + " not found!";
    // Two equal lines, one for each try. There is no line with the system's reason, since no write
    // was attempted.
    EXPECT_EQ(form->logLines().mid(form->logLines().size() - 2), (QStringList{missing, missing}));
    EXPECT_EQ(fx.dialogs->boxes.size(), 1);
    EXPECT_FALSE(QFile::exists(root + "/Tarvix.ini"));
    EXPECT_TRUE(nothingRegistered());
}

// Configuration entries must never reach outside the distribution or form a path from a non-plain name.
TEST_F(InstallTest, HostileReplacementEntries)
{
    // The last backslash parts the folder from the file name, and a slash does not. So
    // "Libs\mP/P18/__Lib_String.mcl" has the folder "Libs" and the name "mP/P18/__Lib_String.mcl",
    // and "../outside/evil.mcl" is all name. A name that is empty, is ".." or holds a slash is
    // refused, as is a folder part that leads out of the distribution. The log shows the name as
    // it was parted.
    const struct {
        const char *entry;
        const char *line;
    } cases[] = {
        {"..\\outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"Libs\\..\\..\\outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"C:\\outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"\\outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"/outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"Libs\\mP/../../../outside\\evil.mcl", "  replacement lib evil.mcl not found!"},
        {"Libs\\mP\\P18\\..", "  replacement lib .. not found!"},
        {"Libs\\mP\\P18\\", "  replacement lib  not found!"},
        {"Libs\\mP/P18/__Lib_String.mcl", "  replacement lib mP/P18/__Lib_String.mcl not found!"},
        {"../outside/evil.mcl", "  replacement lib ../outside/evil.mcl not found!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        prepareInstall(0);
        // A file is put where the entry would lead if it were followed, and another where it would
        // lead if the ".." or the root were merely dropped. "Not found" therefore comes from
        // refusing the entry and not from there being no such file.
        writeFile(fx.path("outside/evil.mcl"), "evil");
        writeFile(fx.path("program/outside/evil.mcl"), "inside, but not where the entry points");
        // Appended at the end, so the regular P16enh libraries are copied before the entry is
        // reached.
        EngineTesting::list(form->engine(), Family::P16enh).append(QString::fromUtf8(c.entry));
        EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
        EXPECT_EQ(form->logLines().last(), c.line);
        // The names are read again from the distribution, because the engine's list now holds the
        // hostile entry too. They are sorted to match the order of listFiles().
        QStringList distNames = replacementNames(Fixtures::distConfigLines("MorvaneP16e_mP.cfg"));
        distNames.sort();
        // The folder holds the regular libraries and nothing more: no evil.mcl under whatever
        // name.
        EXPECT_EQ(listFiles(Layout::replP16(inst)), distNames);
        EXPECT_TRUE(nothingRegistered());
    }
    // A replacement entry without a folder part is read from the distribution folder itself.
    prepareInstall(0);
    // The counterpart of the refusals: a plain name without a backslash is valid, with the
    // distribution folder as its source.
    writeFile(prog + "/Extra.mcl", "extra");
    EngineTesting::list(form->engine(), Family::P16enh).append("Extra.mcl");
    EXPECT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_EQ(readFile(Layout::join(Layout::replP16(inst), "Extra.mcl")), QByteArray("extra"));
}

// The package list as the compiler (or another program) left it: the entry goes in with every other
// byte kept (encoding, BOM, each line's end, a line end after the last line or none). A count the
// program cannot use is a refusal: the log names the list and the reason, the list keeps its bytes and
// its time, and the installation answers false.
TEST_F(InstallTest, PackageListFiles)
{
    // Puts the byte order mark FF FE in front and a zero byte after each character, so "V" becomes
    // 56 00. That is right for ASCII text, which is all the cases pass. The bytes are added one at
    // a time with an explicit length, as a zero in a C string would end it.
    const auto utf16le = [](const char *text) {
        QByteArray out("\xFF\xFE");
        for (const char *p = text; *p; ++p)
            out += QByteArray(1, *p) + QByteArray(1, '\0');
        return out;
    };
    const QString unusable = QStringLiteral(" is not a number the program can use");
    // Without a line end after the last line, the old last line gets one and the new last line
    // goes without. In the mixed case two lines end in CR LF and three in LF, so the added line
    // ends in LF. Where before and after are equal, either the package was already entered (no
    // refusal) or the count was refused.
    const struct {
        const char *what;
        QByteArray before;
        QByteArray after;
        QString refusal; // the reason the log gives; empty: the installation goes through
    } cases[] = {
        {"LF",
         "[PackageCount]\nValue=1\n[Packages]\nPackage1=Other\n",
         "[PackageCount]\nValue=2\n[Packages]\nPackage1=Other\nPackage2=Morvane\n",
         {}},
        {"LF, no last line end",
         "[PackageCount]\nValue=1\n[Packages]\nPackage1=Other",
         "[PackageCount]\nValue=2\n[Packages]\nPackage1=Other\nPackage2=Morvane",
         {}},
        {"CR LF",
         "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Other\r\n",
         "[PackageCount]\r\nValue=2\r\n[Packages]\r\nPackage1=Other\r\nPackage2=Morvane\r\n",
         {}},
        {"CR LF, no last line end",
         "[PackageCount]\r\nValue=0\r\n[Packages]",
         "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Morvane",
         {}},
        {"mixed line ends, each line keeps its own, the new one the most common",
         "[PackageCount]\r\nValue=1\n[Packages]\nPackage1=Other\r\n; end\n",
         "[PackageCount]\r\nValue=2\n[Packages]\nPackage1=Other\r\n; end\nPackage2=Morvane\n",
         {}},
        {"Windows-1250 stays",
         "[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=\x8A\xE8\r\n",
         "[PackageCount]\r\nValue=2\r\n[Packages]\r\nPackage1=\x8A\xE8\r\nPackage2=Morvane\r\n",
         {}},
        {"UTF-8 with BOM stays",
         "\xEF\xBB\xBFValue=1\r\nPackage1=\xC5\xA0\r\n",
         "\xEF\xBB\xBFValue=2\r\nPackage1=\xC5\xA0\r\nPackage2=Morvane\r\n",
         {}},
        {"UTF-8 with BOM, LF",
         "\xEF\xBB\xBFValue=1\nPackage1=\xC5\xA0\n",
         "\xEF\xBB\xBFValue=2\nPackage1=\xC5\xA0\nPackage2=Morvane\n",
         {}},
        {"UTF-16 stays", utf16le("Value=0\r\n"), utf16le("Value=1\r\nPackage1=Morvane\r\n"), {}},
        {"UTF-16 with LF", utf16le("Value=0\n"), utf16le("Value=1\nPackage1=Morvane\n"), {}},
        {"entered: untouched", "Value=1\nPackage1=Morvane", "Value=1\nPackage1=Morvane", {}},
        {"no count line", "[PackageCount]\n[Packages]\nPackage1=A\n", "[PackageCount]\n[Packages]\nPackage1=A\n",
         QStringLiteral("it has no package count (no line \"Value=\")")},
        {"count not a number", "Value=x\nPackage1=A", "Value=x\nPackage1=A",
         QStringLiteral("its package count \"x\"") + unusable},
        {"largest count", "Value=2147483647\n", "Value=2147483647\n",
         QStringLiteral("its package count \"2147483647\"") + unusable +
             QStringLiteral(" (one more package does not fit in it)")},
        {"negative count", "Value=-5\r\nPackage1=A\r\n", "Value=-5\r\nPackage1=A\r\n",
         QStringLiteral("its package count \"-5\"") + unusable + QStringLiteral(" (it is below 0)")},
        {"count beyond 32 bits", "Value=4294967297\n", "Value=4294967297\n",
         QStringLiteral("its package count \"4294967297\"") + unusable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepareInstall(0);
        const QString list = Layout::packagesIni(inst);
        // The old time kT lets the check below tell a list that was left alone from one that was
        // rewritten with the same bytes.
        writeFile(list, c.before, kT);
        QElapsedTimer timer;
        timer.start();
        // A package that is already entered is a success, although the list is not written; a
        // refused count makes the whole installation answer false.
        EXPECT_EQ(form->engine().libFiles().MorvaneInstall(), c.refusal.isEmpty());
        // Some counts are huge. The bound covers the whole installation and would be missed if the
        // count were walked entry by entry.
        EXPECT_LT(timer.elapsed(), 5000);
        // Compared as hex so that a failure can be read: the lists hold zero bytes, byte order
        // marks and characters that are not valid UTF-8.
        EXPECT_EQ(readFile(list).toHex().toStdString(), c.after.toHex().toStdString());
        if (c.before == c.after)
            EXPECT_EQ(mtime(list), kT);
        const QStringList lines = form->logLines();
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(form->logText().contains(QStringLiteral("Could not enter"))) << form->logText().toStdString();
            continue;
        }
        // The refusal is the installation's last line; the markers and the settings were written.
        EXPECT_EQ(lines.last(), QStringLiteral("  Could not enter Morvane in ") + TestTree::shown(list) +
                                    QStringLiteral(": ") + c.refusal + QStringLiteral("; the list was left as it is."));
        EXPECT_EQ(readFile(Layout::join(Layout::p18Dir(inst), "Active_Libs.pld")), QByteArray("__Libs_Original\r\n"));
        EXPECT_TRUE(noTempFiles());
    }
}

TEST_F(InstallTest, SettingsOfTheInstalledCopy)
{
    // Existing keys are changed in place and take the program's spelling, missing ones are
    // appended. For Ver the first line is replaced and a later "ver=older" stays, but an empty
    // version removes both. The file is written with CR LF even if the source used LF, and bytes
    // outside ASCII keep their encoding. <root> and <inst> stand for paths known at run time.
    const struct {
        const char *what;
        QByteArray ini;
        const char *ver;
        QByteArray after;
    } cases[] = {
        {"keys in other case, one missing, extra lines kept",
         "Tarvix parameters:\r\ncfgdir=x\r\nINSTDIR=y\r\nMainLeft=5\r\nVer=old\r\nver=older\r\nRLVER=0.9\r\n", "7.10",
         "Tarvix parameters:\r\nCfgDir=<root>\r\nInstDir=<inst>\r\nMainLeft=5\r\nVer=7.10\r\nver=older\r\n"
         "RLver=1.11\r\nCompiler=0\r\n"},
        {"empty version removes every Ver line", "Ver=old\nCompiler=2\nver=older\n", "",
         "Compiler=0\r\nCfgDir=<root>\r\nInstDir=<inst>\r\nRLver=1.11\r\n"},
        {"Windows-1250 stays", "Note=\xB9\r\nCompiler=1\r\n", "7.10",
         "Note=\xB9\r\nCompiler=0\r\nCfgDir=<root>\r\nInstDir=<inst>\r\nVer=7.10\r\nRLver=1.11\r\n"},
        {"empty file", "", "7.10", "CfgDir=<root>\r\nInstDir=<inst>\r\nCompiler=0\r\nVer=7.10\r\nRLver=1.11\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepareInstall(0);
        writeFile(prog + "/Tarvix.ini", c.ini);
        EngineTesting::state(form->engine()).Ver = QString::fromUtf8(c.ver);
        ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
        // A copy, since the table is const; the placeholders are then replaced in place.
        QByteArray expected = c.after;
        expected.replace("<root>", root.toUtf8()).replace("<inst>", inst.toUtf8());
        EXPECT_EQ(readFile(root + "/Tarvix.ini"), expected);
        // The distribution's own settings file is not touched.
        EXPECT_EQ(readFile(prog + "/Tarvix.ini"), c.ini);
    }
}

// Registration files that cannot be written: each is reported, the others are still written whole,
// the installation answers false, and nothing is left half-written.
TEST_F(InstallTest, RegistrationWritesThatFail)
{
    // Names the registration file that a round makes unwritable or unreadable.
    enum What { Marker, PackageList, PackageListFolder, Settings };
    const struct {
        What what;
        const char *name;
    } cases[] = {{Marker, "read-only marker"},
                 {PackageList, "read-only package list"},
                 {PackageListFolder, "package list is a folder"},
                 {Settings, "read-only installed settings"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prepareInstall(0);
        const QString marker = Layout::join(Layout::p18Dir(inst), "Active_Libs.pld");
        const QString list = Layout::packagesIni(inst);
        // The path that the failure line in the log must name.
        QString locked;
        switch (c.what) {
        case Marker:
            locked = marker;
            // The text is the opposite of what the installation writes here, so the later
            // comparison shows whether the locked marker was changed.
            writeFile(locked, "__Libs_Replaced\r\n", kT);
            QFile::setPermissions(locked, QFile::ReadOwner);
            break;
        case PackageList:
            locked = list;
            writeFile(locked, "Value=1\r\nPackage1=Other\r\n", kT);
            QFile::setPermissions(locked, QFile::ReadOwner);
            break;
        case PackageListFolder:
            locked = list;
            // A folder at the list's own path: it can neither be read as a list nor be replaced by
            // a file.
            mkdirs(list);
            break;
        case Settings:
            // The copy itself succeeds onto a writable file; the test locks it before the edit by
            // making the distribution's file read-only (the copy keeps owner-write, so lock afterwards).
            break;
        }
        if (c.what == Settings) {
            // Simulate through the marker-free path: a settings copy that cannot be read back.
            writeFile(prog + "/Tarvix.ini", QByteArray(65 * 1024 * 1024, 'x'));
            locked = root + "/Tarvix.ini";
        }
        // Empty when there is no file at the path, as for the folder and for the settings copy
        // that does not exist yet. The two cases that compare it have a real file.
        const QByteArray before = QFileInfo(locked).isFile() ? readFile(locked) : QByteArray();
        EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
        // The failure line, and after it the system's reason where the system refused the write.
        const QStringList lines = form->logLines();
        // A missing line gives -1, which the assertion stops before the index is used.
        const qsizetype failedAt = lines.lastIndexOf("  Could not write " + TestTree::shown(locked) + " !");
        ASSERT_GE(failedAt, 0);
        // A list that is a folder, or a settings copy that cannot be read, is found out before any
        // write: there is no reason of the system to give.
        const QString reason =
            (c.what == Settings || c.what == PackageListFolder) ? QString() : TestTree::accessDenied();
        // With a reason, exactly one line follows the failure line; without one, the failure line
        // is the last. Either way the registration files written after the failed one add nothing
        // to the log.
        if (!reason.isEmpty())
            EXPECT_EQ(lines.mid(failedAt + 1),
                      QStringList{"  Cannot write " + TestTree::shown(locked) + ": " + reason});
        else
            EXPECT_EQ(failedAt, lines.size() - 1);
        if (c.what == Marker || c.what == PackageList)
            EXPECT_EQ(readFile(locked), before);
        // The other registration files are complete.
        if (c.what != Marker)
            EXPECT_EQ(readFile(marker), QByteArray("__Libs_Original\r\n"));
        // No case locks this marker, so it must be whole in all four, including the one where
        // another marker failed.
        EXPECT_EQ(readFile(Layout::join(Layout::replP16(inst), "Active_Libs.pld")), QByteArray("__Libs_Replaced\r\n"));
        if (c.what != PackageList && c.what != PackageListFolder)
            EXPECT_EQ(readFile(list), QByteArray("[PackageCount]\r\nValue=1\r\n[Packages]\r\nPackage1=Morvane\r\n"));
        EXPECT_TRUE(noTempFiles());
    }
}

// A folder's document is checked once it is current or copied; one that cannot be copied is tried
// again, and said again, with each library of its folder.
TEST_F(InstallTest, DocumentThatCannotBeCopiedIsSaidWithEachLibrary)
{
    // The old document is in place before the first installation and has no write permission, so
    // the P18 libraries can be copied while their document cannot.
    prepareInstall(0);
    const QString help = Layout::packageHelp(inst);
    QDir().mkpath(help);
    writeFile(help + "/Morvane_Libs.pdf", "an older document");
    ::chmod(QFile::encodeName(help + "/Morvane_Libs.pdf").constData(), 0444);
    // The answer is not checked: this part is about how often the document is tried and what is
    // logged.
    form->engine().libFiles().MorvaneInstall();
    const int libs = int(replacementNames(form->engine().list(Family::P18)).size());
    // With a single library, once per folder and once per library would give the same count.
    ASSERT_GT(libs, 1);
    EXPECT_EQ(form->logLines().count("  Could not copy document Morvane_Libs.pdf !"), libs);
    EXPECT_EQ(readFile(help + "/Morvane_Libs.pdf"), QByteArray("an older document"));

    // Once it can be copied, it is copied once.
    ::chmod(QFile::encodeName(help + "/Morvane_Libs.pdf").constData(), 0644);
    // Now the document succeeds with the first library and is current for the others, so one line
    // is left where there was one for each library before.
    form->clearLog();
    ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
    EXPECT_EQ(form->logLines().count("  document Morvane_Libs.pdf has been copied"), 1);
    EXPECT_EQ(readFile(help + "/Morvane_Libs.pdf"), readFile(prog + "/Libs/mP/P18/Morvane_Libs.pdf"));
}

// Every replacement lib is recorded, with the hash of the bytes that entered the folder, before it
// enters. A library whose copy fails in the middle of the list keeps its old file whole and gets no
// record line; the ones before it are in place and recorded, the ones after it neither.
TEST_F(InstallTest, RecordHoldsExactlyTheLibrariesThatEntered)
{
    prepareInstall(0);
    const QStringList names = replacementNames(form->engine().list(Family::P18));
    ASSERT_GE(names.size(), 3);
    // The middle one, index 1 of 3 at the least, leaves a library before it and one after it. Both
    // sides are needed below.
    const QString stuck = names.at(names.size() / 2);
    const QString repl = Layout::replP18(inst);
    // The installation has not run yet, so the folder is made here to hold the locked old file.
    QDir().mkpath(repl);
    writeFile(repl + "/" + stuck, "the old library");
    ::chmod(QFile::encodeName(repl + "/" + stuck).constData(), 0444);

    EXPECT_FALSE(form->engine().libFiles().MorvaneInstall());
    const QStringList lines = form->logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"  Could not copy replacement lib " + stuck + " !",
                           "  Cannot write " + TestTree::shown(repl + "/" + stuck) + ": " + TestTree::accessDenied()}));
    // The libraries ahead of the locked one were finished and logged before the run stopped.
    for (qsizetype i = 0; i < names.indexOf(stuck); ++i)
        EXPECT_TRUE(lines.contains("  replacement lib " + names.at(i) + " has been copied"))
            << names.at(i).toStdString();
    EXPECT_EQ(readFile(repl + "/" + stuck), QByteArray("the old library"));
    EXPECT_TRUE(noTempFiles());

    // The record and the replacement folders agree, line for line and hash for bytes.
    auto recordedAgainstFolders = [&] {
        Record::LibRecord record;
        EXPECT_EQ(record.load(Layout::recordFile(inst)), Record::LibRecord::Load::Read);
        QStringList recorded;
        for (const Record::ReplacementLib &r : record.replacementLibs()) {
            const QString path = Layout::join(Layout::familyReplDir(inst, r.family), r.name);
            recorded << Record::familyText(r.family) + "/" + r.name;
            EXPECT_EQ(r.sha256, QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256))
                << path.toStdString();
            EXPECT_EQ(r.size, QFileInfo(path).size()) << path.toStdString();
            // The version recorded is RLver, 1.11, not the program's Ver, 7.10.
            EXPECT_EQ(r.version, "1.11");
        }
        return recorded;
    };
    // P16enh comes first because it is copied first, and it is complete since the failure lies in
    // P18. The locked library and those after it are left out, so a record line made for a copy
    // that failed would break the comparison.
    QStringList expected;
    for (const QString &n : replacementNames(form->engine().list(Family::P16enh)))
        expected << "P16enh/" + n;
    for (qsizetype i = 0; i < names.indexOf(stuck); ++i)
        expected << "P18/" + names.at(i);
    EXPECT_EQ(recordedAgainstFolders(), expected);

    // Once the file can be replaced, the installation ends with every library in place and recorded.
    ::chmod(QFile::encodeName(repl + "/" + stuck).constData(), 0644);
    form->clearLog();
    ASSERT_TRUE(form->engine().libFiles().MorvaneInstall());
    // Starts at the locked library itself. The entries from the first run keep their place and
    // appear once, although the second run installs those libraries too.
    for (qsizetype i = names.indexOf(stuck); i < names.size(); ++i)
        expected << "P18/" + names.at(i);
    EXPECT_EQ(recordedAgainstFolders(), expected);
    EXPECT_TRUE(noTempFiles());
}
