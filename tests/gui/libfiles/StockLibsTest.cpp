// Backup and restore of the stock libs, and the detection of changed stock libs, on real trees.
#include "gui/pages/ConfigPages.h"
#include "support/EngineTesting.h"
#include "gui/pages/ConfigPage.h"
#include "gui/panels/MeLibsPanel.h"
#include "LibFixture.h"
#include "engine/model/StockLibs.h"
#include "platform/FileOps.h"

#include <QAction>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

using namespace TestTree;

namespace {

// The backup logs this file with "  file " where the stock entries get "  mE lib ", and the file
// may be absent without failing the run. In these tests it belongs to P18 only.
const QString kAddl = QStringLiteral("pic_additional_string_library.mcl");
// Its content tells which libs stand in the folder: "__Libs_Original" or "__Libs_Replaced". Backup
// and restore are both expected to leave the first text in the library folder of each family they
// handle.
const QString kMarker = QStringLiteral("Active_Libs.pld");

// Builds one expected log line per name, in the order given, since the tests compare whole logs.
// The order of the stock list therefore matters, and an empty list adds nothing.
QStringList copiedLines(const QStringList &names, const QString &label = QStringLiteral("mE lib "))
{
    QStringList out;
    for (const QString &n : names)
        out << QStringLiteral("  ") + label + n + QStringLiteral(" has been copied");
    return out;
}

// Sets a file time to the nanosecond, which the QDateTime helpers cannot do because QDateTime
// stops at milliseconds. A failed ASSERT here leaves only this function; the calling test goes on.
void setNs(const QString &path, time_t sec, long nsec)
{
#ifdef Q_OS_WIN
    // Windows keeps times in 100-nanosecond steps.
    ASSERT_TRUE(FileOps::setLastWriteNs(path, qint64(sec) * 1000000000 + nsec));
#else
    // The first element is the access time, the second the modification time; both get the same
    // value.
    struct timespec t[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0), 0);
#endif
}

} // namespace

// Replacement names and the stock names they take fall into the group of the page's box; a
// double-precision library holds "Lib_Math" but belongs to Floating Point Math.
TEST(StockLibsNames, LibraryGroup)
{
    // The order in which groups are tried shows in these pairs: "__Lib_MathDouble.mcl" also
    // contains "__Lib_Math", so the double-precision name has to win. "__Lib_Delays_math.mpas"
    // stays in Delays.
    const struct {
        const char *name, *group;
    } cases[] = {
        {"__Lib_MathDouble_exc.mcl", "Floating Point Math"},
        {"__Lib_MathDouble.mcl", "Floating Point Math"},
        {"__Lib_Trigonometry.mcl", "Floating Point Math"},
        {"__Lib_Math_no_exc.mcl", "Math"},
        {"__Lib_Math.mcl", "Math"},
        {"__Lib_CStdlib.mcl", "Math"},
        {"__Lib_Delays_math.mpas", "Delays"},
        {"__Lib_Delays.mcl", "Delays"},
        {"__Lib_EEPROM_18.mcl", "EEPROM"},
        {"__Lib_System_mElike.mcl", "System"},
        {"__Lib_String.mcl", "String and Conversions"},
        {"__Lib_Conversions.mcl", "String and Conversions"},
        {"pic_additional_string_library.mcl", "String and Conversions"},
        // A name of no group is a group of its own; letter case counts.
        {"__Lib_Uart.mcl", "__Lib_Uart.mcl"},
        {"__lib_eeprom.mcl", "__lib_eeprom.mcl"},
    };
    // Both sides are compared as text through std::string, so a failure prints the two group names
    // readably.
    for (const auto &c : cases)
        EXPECT_EQ(StockLibs::libraryGroup(QString::fromLatin1(c.name), QStringLiteral(".mpas")).toStdString(), c.group)
            << c.name;
}

// The counterpart is the file a backup or restore deletes from the library folder, so a wrong name
// here would cost a lib. The entry must contain the extension, must be a plain name, and must not
// yield itself. For "__Lib_Conv.cpp.bak" with ".c", the match is found inside ".cpp", then ".bak"
// is cut off and ".mcl" added.
TEST(StockLibsNames, CompiledCounterpart)
{
    const struct {
        const char *entry, *ext, *counterpart;
    } cases[] = {
        {"__Lib_Delays.mpas", ".mpas", "__Lib_Delays.mcl"},
        {"__Lib_Delays.mbas", ".mbas", "__Lib_Delays.mcl"},
        {"__Lib_Delays.mbas", ".mpas", nullptr},
        {"__Lib_System.mcl", ".mpas", nullptr},
        {"__Lib_Delays.c", ".c", "__Lib_Delays.mcl"},
        {"__Lib_Conv.cpp.bak", ".c", "__Lib_Conv.cpp.mcl"}, // ".c" anywhere, last extension replaced
        {"a.mpas.old", ".mpas", "a.mpas.mcl"},
        {"__Lib_X.MPAS", ".mpas", nullptr}, // case-sensitive
        {"x.c.mcl", ".c", nullptr},         // would be the entry itself
        {".mpas", ".mpas", ".mcl"},
        {"../up.mpas", ".mpas", nullptr}, // never a path
        {"sub\\a.mpas", ".mpas", nullptr},
        // The activation's names go by the same rule.
        {"a.b.mbas", ".mbas", "a.b.mcl"},
        {"noext", ".mpas", nullptr},
        {"x.mcl", ".mpas", nullptr},
    };
    for (const auto &c : cases) {
        const auto r = StockLibs::compiledCounterpart(QString::fromUtf8(c.entry), QString::fromUtf8(c.ext));
        if (c.counterpart)
            EXPECT_EQ(r.value_or(QStringLiteral("<none>")).toStdString(), c.counterpart) << c.entry;
        else
            EXPECT_FALSE(r.has_value()) << c.entry << " -> " << r->toStdString();
    }
}

// Adds the marker files to the prepared trees of LibFixture. Tests call prepare() first and then
// arrange the library and backup folders by hand.
struct StockLibsTest : LibFixture {
    // The backup markers as the installation writes them.
    void writeBackupMarkers()
    {
        for (Family f : {Family::P18, Family::P16enh})
            writeFile(backup(f, kMarker), crlf({"__Libs_Original"}));
    }
};

TEST_F(StockLibsTest, BackupHandlesBothFamiliesWhateverTheSelector)
{
    prepare(0);
    QObject *selectors[] = {form->ReplLibs, form->mELibs, nullptr,
                            form->PageControl1()->page(Family::P18)->acceptButton};
    for (QObject *sender : selectors) {
        // Prepared again on each pass, because the backup below deletes the compiled delays file
        // and the button lib that the later checks look for.
        prepare(0);
        writeBackupMarkers();
        writeFile(lib(Family::P18, kAddl), "additional", Fixtures::stockTime(90));
        // The button lib goes along with P18: it is deleted when that family is handled and left
        // alone when only P16enh is.
        writeFile(Layout::join(Layout::packageUses(inst), Layout::kButtonLib), "button");
        writeFile(lib(Family::P18, kMarker), crlf({"__Libs_Replaced"}));
        // The two flags start with opposite values, so the checks after the backup show that it
        // leaves both as they were, rather than setting them to one common value.
        EngineTesting::stockActive(form->engine(), Family::P18) = false;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = true;

        // The first argument gives the direction: false copies from the library folder to the
        // backup, true copies from the backup to the library folder. The second names the families
        // to handle.
        EXPECT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));

        // The log is expected in running order: the P18 heading, its stock entries, the additional
        // string library, then the Enhanced heading and its entries.
        QStringList expected{"   P18 family"};
        expected << copiedLines(stock(Family::P18)) << "  file " + kAddl + " has been copied";
        expected << "   Enhanced family" << copiedLines(stock(Family::P16enh));
        EXPECT_EQ(form->logLines(), expected);
        for (Family f : {Family::P18, Family::P16enh}) {
            for (const QString &e : stock(f)) {
                EXPECT_EQ(readFile(backup(f, e)), readFile(lib(f, e))) << e.toStdString();
                // The time must travel with the bytes, since mELibsChanged() compares times first.
                // A copy with a new time would look different until its bytes were read.
                EXPECT_EQ(mtime(backup(f, e)), mtime(lib(f, e))) << e.toStdString();
            }
            // The compiled counterpart of the delays source is gone from the library folder only.
            EXPECT_FALSE(QFile::exists(lib(f, "__Lib_Delays.mcl")));
            EXPECT_EQ(readFile(lib(f, kMarker)), crlf({"__Libs_Original"}));
        }
        EXPECT_EQ(readFile(backup(Family::P18, kAddl)), QByteArray("additional"));
        EXPECT_FALSE(QFile::exists(Layout::join(Layout::packageUses(inst), Layout::kButtonLib)));
        EXPECT_FALSE(form->engine().stockActive(Family::P18));
        EXPECT_TRUE(form->engine().stockActive(Family::P16enh));
        EXPECT_TRUE(noTempFiles());
    }
}

TEST_F(StockLibsTest, BackupWithoutAdditionalStringLibraryCopiesNoneOfIt)
{
    prepare(0);
    // The additional string library is optional: its absence neither fails the backup nor leaves a
    // line in the log.
    EXPECT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    EXPECT_FALSE(form->logLines().join('\n').contains(kAddl));
    EXPECT_FALSE(QFile::exists(backup(Family::P18, kAddl)));
}

// A restore touches only the families it is asked for.
TEST_F(StockLibsTest, RestorePerSelector)
{
    // Each row gives the set passed to the restore, then whether P18 and P16enh are expected to be
    // handled.
    const struct {
        FamilySet sel;
        bool p18, p16;
    } cases[] = {{Family::P18, true, false}, {Family::P16enh, false, true}, {FamilySet::all(), true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(familiesText(c.sel).toStdString());
        prepare(0);
        // The backup has to run before the library files are overwritten below, while the stock
        // contents are still there to be saved. It also deletes the compiled delays file, which is
        // why that one is written anew afterwards.
        ASSERT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
        writeBackupMarkers();
        // Written straight into the backup, after it was taken. The library folder has no such
        // file, so the restore must create it there.
        writeFile(backup(Family::P18, kAddl), "additional backup", Fixtures::stockTime(91));
        // Replacement files in the library folders, as after an activation.
        for (Family f : {Family::P18, Family::P16enh}) {
            for (const QString &e : stock(f))
                writeFile(lib(f, e), "replacement " + e.toUtf8());
            writeFile(lib(f, "__Lib_Delays.mcl"), "compiled replacement");
            writeFile(lib(f, kMarker), crlf({"__Libs_Replaced"}));
        }
        writeFile(Layout::join(Layout::packageUses(inst), Layout::kButtonLib), "button");
        // Both flags start false, so a true one afterwards can only come from the restore of that
        // family.
        EngineTesting::stockActive(form->engine(), Family::P18) = false;
        EngineTesting::stockActive(form->engine(), Family::P16enh) = false;
        form->clearLog();

        EXPECT_TRUE(form->engine().libFiles().mELibscopy(true, c.sel));

        QStringList expected;
        if (c.p18)
            expected << "   P18 family" << copiedLines(stock(Family::P18)) << "  file " + kAddl + " has been copied";
        if (c.p16)
            expected << "   Enhanced family" << copiedLines(stock(Family::P16enh));
        EXPECT_EQ(form->logLines(), expected);
        EXPECT_EQ(form->engine().stockActive(Family::P18), c.p18);
        EXPECT_EQ(form->engine().stockActive(Family::P16enh), c.p16);
        for (Family f : {Family::P18, Family::P16enh}) {
            // A handled family must match its backup in bytes and time; the other must still hold
            // the replacement bytes, the compiled delays file and the "__Libs_Replaced" marker.
            const bool handled = f == Family::P18 ? c.p18 : c.p16;
            for (const QString &e : stock(f)) {
                if (handled) {
                    EXPECT_EQ(readFile(lib(f, e)), readFile(backup(f, e))) << e.toStdString();
                    EXPECT_EQ(mtime(lib(f, e)), mtime(backup(f, e))) << e.toStdString();
                } else {
                    EXPECT_EQ(readFile(lib(f, e)), "replacement " + e.toUtf8()) << e.toStdString();
                }
            }
            EXPECT_EQ(QFile::exists(lib(f, "__Lib_Delays.mcl")), !handled);
            EXPECT_EQ(readFile(lib(f, kMarker)), crlf({handled ? "__Libs_Original" : "__Libs_Replaced"}));
        }
        // Without P18 in the set the file was never put into the library folder, so reading it is
        // expected to give nothing.
        EXPECT_EQ(readFile(lib(Family::P18, kAddl)), c.p18 ? QByteArray("additional backup") : QByteArray());
        EXPECT_EQ(QFile::exists(Layout::join(Layout::packageUses(inst), Layout::kButtonLib)), !c.p18);
    }
}

TEST_F(StockLibsTest, RestoreDeletesAdditionalStringLibraryTheBackupLacks)
{
    prepare(0);
    // This backup is taken without the additional string library, so the restores below find no
    // saved copy of it.
    ASSERT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    // The package's own, placed by an activation: the record knows it.
    const QString placed = Layout::join(Layout::replP18(inst), kAddl);
    writeFile(placed, "replacement additional");
    // Recording the package file is what lets the restore recognise the same bytes in the library
    // folder as a replacement. Only then may it delete a file that has no saved copy.
    ASSERT_TRUE(form->engine().libFiles().recordReplacements(Family::P18, {placed}, QStringLiteral("1.11")));
    writeFile(lib(Family::P18, kAddl), "replacement additional");
    form->clearLog();
    EXPECT_TRUE(form->engine().libFiles().mELibscopy(true, Family::P18));
    EXPECT_FALSE(QFile::exists(lib(Family::P18, kAddl)));
    EXPECT_FALSE(form->logLines().join('\n').contains(kAddl));

    // One the compiler brought since (no replacement lib's bytes) is saved, not deleted.
    writeFile(lib(Family::P18, kAddl), "the compiler's own additional string library");
    form->clearLog();
    // These bytes match no recorded replacement, so the restore first copies the file to the
    // backup. The library folder and the backup then hold the same content, and the log names the
    // extra step.
    EXPECT_TRUE(form->engine().libFiles().mELibscopy(true, Family::P18));
    EXPECT_EQ(TestTree::readFile(lib(Family::P18, kAddl)), QByteArray("the compiler's own additional string library"));
    EXPECT_EQ(TestTree::readFile(backup(Family::P18, kAddl)),
              QByteArray("the compiler's own additional string library"));
    EXPECT_TRUE(form->logLines().contains(QStringLiteral("  mE lib ") + kAddl +
                                          QStringLiteral(" has no saved copy: saving it first")));
}

TEST_F(StockLibsTest, MissingBackupFileFailsItsFamilyAndCarriesOver)
{
    prepare(0);
    ASSERT_NE(form->Panel_mELibs->mElibsButtAll(), nullptr);
    ASSERT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    // Any entry would do; index 2 needs at least three entries in the P18 stock list.
    const QString gone = stock(Family::P18).at(2);
    // Gone from both folders: nothing to restore it from. (Gone from the backup alone, the compiler's
    // own file is saved again before the restore; see the tests of the record.)
    ASSERT_TRUE(QFile::remove(backup(Family::P18, gone)));
    ASSERT_TRUE(QFile::remove(lib(Family::P18, gone)));
    form->clearLog();

    EXPECT_FALSE(form->engine().libFiles().mELibscopy(true, FamilySet::all()));
    const QStringList lines = form->logLines();
    EXPECT_TRUE(lines.contains("  mE lib " + gone + " not found!"));
    // The other files are still restored, and P16enh is run though P18 failed.
    EXPECT_EQ(lines.filter(" has been copied").size(), stock(Family::P18).size() - 1 + stock(Family::P16enh).size());
    EXPECT_TRUE(lines.contains("   Enhanced family"));
    EXPECT_FALSE(form->engine().stockActive(Family::P18));
    // The failure of P18 carries over within one run: the P16enh files are all copied, yet its
    // flag stays false. Only a run without the failing family, as below, sets it.
    EXPECT_FALSE(form->engine().stockActive(Family::P16enh));

    // The P16enh family alone succeeds and gets its flag.
    form->clearLog();
    EXPECT_TRUE(form->engine().libFiles().mELibscopy(true, Family::P16enh));
    EXPECT_FALSE(form->engine().stockActive(Family::P18));
    EXPECT_TRUE(form->engine().stockActive(Family::P16enh));
}

TEST_F(StockLibsTest, ReadOnlyLibraryFileFailsTheRestore)
{
    prepare(0);
    ASSERT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    const QString locked = stock(Family::P16enh).at(1);
    // The content is changed before the permissions, as the file could not be written afterwards.
    // The distinct text shows later that the failed restore left the old file whole, not half
    // overwritten.
    writeFile(lib(Family::P16enh, locked), "replacement");
    ASSERT_TRUE(QFile::setPermissions(lib(Family::P16enh, locked), QFile::ReadOwner));
    form->clearLog();
    EXPECT_FALSE(form->engine().libFiles().mELibscopy(true, Family::P16enh));
    EXPECT_TRUE(form->logLines().contains("  Could not copy mE lib " + locked + " !"));
    EXPECT_EQ(readFile(lib(Family::P16enh, locked)), QByteArray("replacement"));
    EXPECT_FALSE(form->engine().stockActive(Family::P16enh));
    EXPECT_TRUE(noTempFiles());
}

// Sources are recognised by the selected compiler's extension; entries that are no sources keep
// whatever compiled file lies beside them.
TEST_F(StockLibsTest, CompiledCounterpartsPerLanguage)
{
    // Compiler 0 goes with ".mpas", 1 with ".mbas" and 2 with ".c"; the delays source in the stock
    // list changes its extension accordingly.
    const struct {
        uint8_t compiler;
        const char *source;
    } cases[] = {{0, "__Lib_Delays.mpas"}, {1, "__Lib_Delays.mbas"}, {2, "__Lib_Delays.c"}};
    for (const auto &c : cases) {
        prepare(c.compiler);
        // A compiled file beside a compiled stock entry: "__Lib_System.mcl" has no source extension.
        writeFile(lib(Family::P18, "__Lib_System.mcl.keep"), "keep");
        ASSERT_TRUE(stock(Family::P18).contains(QString::fromUtf8(c.source)));
        // Makes sure the compiled file exists beforehand; otherwise its absence after the backup
        // would prove nothing.
        ASSERT_TRUE(QFile::exists(lib(Family::P18, "__Lib_Delays.mcl")));
        EXPECT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
        // The cast makes a failure print the number; a uint8_t would be streamed as a character.
        EXPECT_FALSE(QFile::exists(lib(Family::P18, "__Lib_Delays.mcl"))) << int(c.compiler);
        EXPECT_FALSE(QFile::exists(lib(Family::P16enh, "__Lib_Delays.mcl"))) << int(c.compiler);
        EXPECT_TRUE(QFile::exists(lib(Family::P18, "__Lib_System.mcl")));
        EXPECT_TRUE(QFile::exists(lib(Family::P18, "__Lib_System.mcl.keep")));
    }
}

// Entries of the configuration list that are not plain names are reported like missing files and
// never touch anything outside the two folders.
TEST_F(StockLibsTest, HostileStockEntries)
{
    prepare(0);
    writeFile(fx.path("outside.mpas"), "outside");
    writeFile(fx.path("outside.mcl"), "outside compiled");
    writeFile(Layout::join(Layout::usesDir(inst), "up.mcl"), "uses compiled");
    const QStringList hostile{"../../../outside.mpas", "..", ".", "", "/etc/passwd", "..\\up.mpas", "sub/x.mpas"};
    QStringList list = hostile;
    // The version line is part of the list but names no library, so it must not be reported as
    // missing. P16enh gets nothing else and therefore logs only its heading.
    list << "ReplLibsVer=1.11";
    EngineTesting::list(form->engine(), Family::P18) = list;
    EngineTesting::list(form->engine(), Family::P16enh) = QStringList{"ReplLibsVer=1.11"};
    form->clearLog();
    EXPECT_FALSE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
    QStringList expected{"   P18 family"};
    for (const QString &h : hostile)
        if (!h.isEmpty()) // a blank line names no library: nothing to report
            expected << "  mE lib " + h + " not found!";
    expected << "   Enhanced family";
    EXPECT_EQ(form->logLines(), expected);
    EXPECT_EQ(readFile(fx.path("outside.mcl")), QByteArray("outside compiled"));
    EXPECT_EQ(readFile(Layout::join(Layout::usesDir(inst), "up.mcl")), QByteArray("uses compiled"));
    // Entries that are not plain names do not count as changed stock libs either.
    EXPECT_FALSE(form->engine().libFiles().mELibsChanged());
}

// ---------------------------------------------------------------- change detection

TEST_F(StockLibsTest, ChangeDetection)
{
    // Each value selects one branch of the switch below, which alters the files after the backup
    // has been taken.
    enum Edit {
        Nothing,
        NewerBy1ms,
        OlderBy1ms,
        SameTimeOtherBytes,
        OnlyInCompiler,
        OnlyInBackup,
        NoVersionLine,
        SubMillisecond,
        AcrossMillisecond,
        P16Touched,
        EmptyBackup,
        TouchedSameBytes,
        SameTimeOtherSize,
        ReplacementUnderStockName
    };
    const struct {
        Edit edit;
        bool changed;
        const char *what;
    } cases[] = {
        {Nothing, false, "fresh backup"},
        {NewerBy1ms, true, "compiler file 1 ms newer"},
        {OlderBy1ms, true, "compiler file 1 ms older"},
        {SameTimeOtherBytes, false, "contents differ, times and sizes equal"},
        {SameTimeOtherSize, true, "times equal, sizes differ"},
        {OnlyInCompiler, false, "file only in the compiler tree"},
        {OnlyInBackup, false, "file only in the backup"},
        {NoVersionLine, false, "list without version line"},
        {SubMillisecond, false, "differ below the millisecond"},
        {AcrossMillisecond, true, "differ by 2 ns across a millisecond"},
        {P16Touched, true, "P16enh file touched"},
        {EmptyBackup, false, "nothing saved yet"},
        // The bytes are read where the times differ: a copy that lost the times changes nothing, and a
        // replacement lib under the stock name is no stock lib.
        {TouchedSameBytes, false, "same bytes, another time"},
        {ReplacementUnderStockName, false, "a replacement lib under the stock name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prepare(0);
        // For EmptyBackup no copy is made, so there is nothing to compare the library files with
        // and the answer must be false.
        if (c.edit != EmptyBackup)
            ASSERT_TRUE(form->engine().libFiles().mELibscopy(false, FamilySet::all()));
        const QString e = stock(Family::P18).at(3);
        const QString inLib = lib(Family::P18, e);
        const QString inBackup = backup(Family::P18, e);
        // Taken after the backup, which keeps times, so t is also the time of the saved copy.
        // Writing with t keeps the two equal; any offset added to t is the exact difference
        // between them.
        const QDateTime t = mtime(inLib);
        switch (c.edit) {
        case Nothing:
        case EmptyBackup: break;
        // The bytes change along with the time, because a different time alone does not count when
        // the contents are equal.
        case NewerBy1ms: writeFile(inLib, "new compiler version", t.addMSecs(1)); break;
        case OlderBy1ms: writeFile(inLib, "new compiler version", t.addMSecs(-1)); break;
        case TouchedSameBytes: setMTime(inLib, t.addSecs(3600)); break;
        case ReplacementUnderStockName:
            writeFile(Layout::join(Layout::replP18(inst), QStringLiteral("__Lib_Repl.mcl")), "a replacement lib", t);
            // The recorded bytes are then written under the stock name a minute later than the
            // saved copy. The differing time leads to a look at the bytes, and these are known as
            // a replacement.
            ASSERT_TRUE(form->engine().libFiles().recordReplacements(
                Family::P18, {Layout::join(Layout::replP18(inst), QStringLiteral("__Lib_Repl.mcl"))},
                QStringLiteral("1.11")));
            writeFile(inLib, "a replacement lib", t.addSecs(60));
            break;
        case SameTimeOtherBytes:
            // The text is padded with dots, or cut, to the size the file has before it is
            // rewritten: its 20 characters gain 30 dots for a 50-byte file and are cut to "edited
            // but s" for a 12-byte one. With time and size equal the bytes are not read, so the
            // edit goes unnoticed.
            writeFile(inLib, QByteArray("edited but same time").leftJustified(QFileInfo(inLib).size(), '.', true), t);
            break;
        // A size difference is enough by itself, though the times agree. The case relies on the
        // stock file not having the same length as this text.
        case SameTimeOtherSize: writeFile(inLib, "edited, same time, another size", t); break;
        case OnlyInCompiler:
            // A change needs the file on both sides. With the saved copy gone, even a newer
            // library file does not count; the next case is the reverse.
            QFile::remove(inBackup);
            writeFile(inLib, "x", t.addSecs(5));
            break;
        case OnlyInBackup:
            QFile::remove(inLib);
            setMTime(inBackup, t.addSecs(5));
            break;
        case NoVersionLine:
            EngineTesting::list(form->engine(), Family::P18) = stock(Family::P18);
            EngineTesting::list(form->engine(), Family::P16enh) = stock(Family::P16enh);
            setMTime(inLib, t.addSecs(5));
            break;
        case SubMillisecond:
            // Cut to whole milliseconds, 5000001 ns and 5999999 ns both give 5, so the times count
            // as equal though almost a millisecond apart.
            setNs(inLib, 1700000000, 5000001);
            setNs(inBackup, 1700000000, 5999999);
            break;
        case AcrossMillisecond:
            // Written before the times are set, since writing would change the time again. 5999999
            // ns gives 5 ms and 6000001 ns gives 6 ms, so 2 ns are enough to differ, and the new
            // bytes confirm the change.
            writeFile(inLib, "new compiler version");
            setNs(inLib, 1700000000, 5999999);
            setNs(inBackup, 1700000000, 6000001);
            break;
        // P18 is left untouched here, so only a check that goes on to the second family, down to
        // its last entry, finds the change.
        case P16Touched: {
            const QString p = lib(Family::P16enh, stock(Family::P16enh).last());
            writeFile(p, "new compiler version", mtime(p).addSecs(-3600));
            break;
        }
        }
        form->clearLog();
        // The question must have no side effects: the flags are compared with their values just
        // before the call, and the log, cleared above, must stay empty.
        const bool before18 = form->engine().stockActive(Family::P18),
                   before16 = form->engine().stockActive(Family::P16enh);
        EXPECT_EQ(form->engine().libFiles().mELibsChanged(), c.changed);
        EXPECT_TRUE(form->logLines().isEmpty());
        EXPECT_EQ(form->engine().stockActive(Family::P18), before18);
        EXPECT_EQ(form->engine().stockActive(Family::P16enh), before16);
    }
}
