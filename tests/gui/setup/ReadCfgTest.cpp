// Loading the configuration files: where each file is looked for, the open-file dialog, the version
// line and the P16enh gate, and what a failure reports.
#include "gui/window/ReplLibsCommand.h"
#include "support/EngineTesting.h"
#include "PackageFixture.h"
#include "engine/model/CfgFile.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// These names belong to compiler 0, the default of PackageForm. The main file fills the P18 list
// and the other one the P16enh list.
const QString kMain = QStringLiteral("Morvane_mP.cfg");
const QString kP16 = QStringLiteral("MorvaneP16e_mP.cfg");
// The box shows this text whichever of the two files failed; only the status line, one of the two
// texts below, tells them apart.
const QString kBox = QStringLiteral("Libs configuration file missing or corrupt!");
const QString kFailMain = QStringLiteral("Failed to read libs configuration file Morvane_mP.cfg");
const QString kFailP16 = QStringLiteral("Failed to read P16_Enh libs configuration file MorvaneP16e_mP.cfg");

// A main file whose first line names the folder it lies in, so the test sees which one was loaded.
QByteArray mainCfg(const char *where, const char *version)
{
    // mainCfg("cfg", "1.11") gives four lines: "main cfg", the stock entry, "ReplLibsVer=1.11" and
    // the replacement entry. A null version leaves the version line out, while "" keeps it with
    // nothing after the equals sign; the loader has to treat these two differently.
    return cfgBytes({QStringLiteral("main ") + QString::fromUtf8(where), QStringLiteral("__Lib_Delays.mpas")}, version,
                    {QStringLiteral("Libs\\mP\\P18\\__Lib_Delays.mpas")});
}
// Its first line starts with "p16" instead of "main", so a file loaded into the wrong list is
// noticed as well.
QByteArray p16Cfg(const char *where, const char *version)
{
    return cfgBytes({QStringLiteral("p16 ") + QString::fromUtf8(where)}, version);
}

struct File {
    const char *path; // relative to the test root: "program/...", "cfg/...", "picked/..."
    QByteArray bytes;
};

} // namespace

// Each row puts files on disk, presets the state with marker values, calls readCfg once and checks
// what changed. The rows pin this search: CfgDir, then the program folder, then the dialog; in
// set-up the program folder only. Outside set-up CfgDir moves to the folder where the main file
// was found, and the P16enh file is then expected in that same folder. It is needed from version
// 1.08 on: with 1.07 the call succeeds without it, with 1.08 it fails.
TEST(ReadCfg, WhereFilesAreFoundAndWhatFailureReports)
{
    // clang-format off
    const struct {
        const char *name;
        bool install;
        const char *cfgDir;             // relative to the root; "" leaves CfgDir empty
        std::vector<File> files;
        const char *choose;             // the open-file dialog's answer (relative; "" cancels); nullptr: no dialog
        bool result;
        // The dialog has three outcomes here: cancelling keeps CfgDir, a file of the wrong name
        // empties it, and a file of the right name moves it to the picked folder even if its
        // content is then refused.
        const char *cfgDirAfter;        // relative; "" means empty
        // The version is taken over as soon as the main file is read, so it is the new one even in
        // rows where the P16enh file fails afterwards.
        const char *rlver;              // RLver afterwards ("old" when untouched)
        // Null in every failing row: the list is emptied even if the main file itself was good and
        // only the P16enh file failed.
        const char *mainFirst;          // first line of LibList; nullptr: LibList empty
        // "stale" means that the list was not touched. A P16enh file that is there but has no
        // version line does replace it before the call fails, hence "p16 program" in a failing
        // row.
        const char *p16First;           // first line of LibList16e; nullptr: empty
        QString status;                 // status line afterwards ("before" when untouched)
    } cases[] = {
        {"CfgDir holds both files and comes first", false, "cfg",
         {{"cfg/Morvane_mP.cfg", mainCfg("cfg", "1.11")}, {"cfg/MorvaneP16e_mP.cfg", p16Cfg("cfg", "1.11")},
          {"program/Morvane_mP.cfg", mainCfg("program", "1.11")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.11")}},
         nullptr, true, "cfg", "1.11", "main cfg", "p16 cfg", QStringLiteral("before")},
        {"CfgDir without the main file falls back to the program folder", false, "cfg",
         {{"cfg/MorvaneP16e_mP.cfg", p16Cfg("cfg", "1.11")},
          {"program/Morvane_mP.cfg", mainCfg("program", "1.11")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.11")}},
         nullptr, true, "program", "1.11", "main program", "p16 program", QStringLiteral("before")},
        {"empty CfgDir: the program folder", false, "",
         {{"program/Morvane_mP.cfg", mainCfg("program", "1.08")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.08")}},
         nullptr, true, "program", "1.08", "main program", "p16 program", QStringLiteral("before")},
        {"the P16enh file is never looked up beside the program", false, "cfg",
         {{"cfg/Morvane_mP.cfg", mainCfg("cfg", "1.11")}, {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.11")}},
         nullptr, false, "cfg", "1.11", nullptr, "stale", kFailP16},
        {"nothing found, dialog cancelled: CfgDir unchanged", false, "cfg", {}, "", false, "cfg", "old", nullptr,
         "stale", kFailMain},
        {"dialog: the right file in another folder", false, "cfg",
         {{"picked/Morvane_mP.cfg", mainCfg("picked", "1.11")}, {"picked/MorvaneP16e_mP.cfg", p16Cfg("picked", "1.11")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.11")}},
         "picked/Morvane_mP.cfg", true, "picked", "1.11", "main picked", "p16 picked", QStringLiteral("before")},
        {"dialog: the name in other letter case is refused and CfgDir emptied", false, "cfg",
         {{"picked/morvane_mP.cfg", mainCfg("picked", "1.11")},
          {"picked/MorvaneP16e_mP.cfg", p16Cfg("picked", "1.11")}},
         "picked/morvane_mP.cfg", false, "", "old", nullptr, "stale", kFailMain},
        {"dialog: another compiler's file is refused", false, "cfg",
         {{"picked/Morvane_mB.cfg", mainCfg("picked", "1.11")}}, "picked/Morvane_mB.cfg", false, "", "old", nullptr,
         "stale", kFailMain},
        {"dialog: a file without version line", false, "cfg",
         {{"picked/Morvane_mP.cfg", mainCfg("picked", nullptr)}}, "picked/Morvane_mP.cfg", false, "picked", "old",
         nullptr, "stale", kFailMain},
        {"set-up: a main file only in CfgDir fails at once, without a dialog", true, "cfg",
         {{"cfg/Morvane_mP.cfg", mainCfg("cfg", "1.11")}, {"cfg/MorvaneP16e_mP.cfg", p16Cfg("cfg", "1.11")}}, nullptr,
         false, "cfg", "old", nullptr, "stale", kFailMain},
        {"set-up takes the program folder's files and leaves CfgDir", true, "cfg",
         {{"cfg/Morvane_mP.cfg", mainCfg("cfg", "1.08")}, {"cfg/MorvaneP16e_mP.cfg", p16Cfg("cfg", "1.08")},
          {"program/Morvane_mP.cfg", mainCfg("program", "1.11")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", "1.11")}},
         nullptr, true, "cfg", "1.11", "main program", "p16 program", QStringLiteral("before")},
        {"1.07 needs no P16enh file", false, "", {{"program/Morvane_mP.cfg", mainCfg("program", "1.07")}}, nullptr,
         true, "program", "1.07", "main program", nullptr, QStringLiteral("before")},
        {"1.08 requires the P16enh file", false, "", {{"program/Morvane_mP.cfg", mainCfg("program", "1.08")}},
         nullptr, false, "program", "1.08", nullptr, "stale", kFailP16},
        {"a P16enh file without version line", false, "",
         {{"program/Morvane_mP.cfg", mainCfg("program", "1.11")},
          {"program/MorvaneP16e_mP.cfg", p16Cfg("program", nullptr)}},
         nullptr, false, "program", "1.11", nullptr, "p16 program", kFailP16},
        {"a blank after the digits: no version number, no P16enh file", false, "",
         {{"program/Morvane_mP.cfg", mainCfg("program", "1.11 ")}}, nullptr, true, "program", "1.11 ",
         "main program", nullptr, QStringLiteral("before")},
        {"an empty version: no version number", false, "", {{"program/Morvane_mP.cfg", mainCfg("program", "")}},
         nullptr, true, "program", "", "main program", nullptr, QStringLiteral("before")},
        {"no version line", false, "", {{"program/Morvane_mP.cfg", mainCfg("program", nullptr)}}, nullptr, false,
         "program", "old", nullptr, "stale", kFailMain},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form with its own temporary folders for each row, so that no file, list or
        // scripted answer carries over to the next.
        PackageForm f;
        for (const File &file : c.files)
            TestTree::writeFile(f.path(QString::fromUtf8(file.path)), file.bytes);
        // CfgDir has to exist even in rows that put no file there, so that they test a missing
        // file and not a missing folder.
        QDir().mkpath(f.path(QStringLiteral("cfg")));
        // The first character is tested, so "" becomes an empty QString. Passing "" to path()
        // would ask for a path in the test root instead of an unset CfgDir.
        const QString cfgDir = *c.cfgDir ? f.path(QString::fromUtf8(c.cfgDir)) : QString();
        // The form was built with CfgDir set to the program folder, so the row's value has to be
        // put in afterwards and before the call.
        EngineTesting::state(f->engine()).CfgDir = cfgDir;
        EngineTesting::state(f->engine()).RLver = QStringLiteral("old");
        // Both lists start with a marker line. Without these, a list that was emptied and one that
        // was left alone would look the same after the call.
        EngineTesting::list(f->engine(), Family::P18) = QStringList{QStringLiteral("previous")};
        EngineTesting::list(f->engine(), Family::P16enh) = QStringList{QStringLiteral("stale")};
        f->setStatus(QStringLiteral("before"));
        // Null and "" differ here: null scripts no answer because no dialog is expected, while ""
        // scripts an empty answer, which stands for Cancel.
        if (c.choose)
            f.dialogs().chooseFileNext(*c.choose ? f.path(QString::fromUtf8(c.choose)) : QString());
        // A failing call ends in one message box, and its answer has to be queued beforehand
        // because the box opens inside readCfg.
        if (!c.result)
            f.dialogs().answerNext(MsgResult::Ok);

        EXPECT_EQ(f->engine().readCfg(c.install), c.result);

        EXPECT_EQ(f->engine().state().CfgDir.toStdString(),
                  (*c.cfgDirAfter ? f.path(QString::fromUtf8(c.cfgDirAfter)) : QString()).toStdString());
        EXPECT_EQ(f->engine().state().RLver.toStdString(), c.rlver);
        // value(0) of an empty list is an empty string, so this line alone could not tell an empty
        // list from one whose first line is blank; the isEmpty check after it does.
        EXPECT_EQ(f->engine().list(Family::P18).value(0).toStdString(), c.mainFirst ? c.mainFirst : "");
        EXPECT_EQ(f->engine().list(Family::P18).isEmpty(), c.mainFirst == nullptr);
        EXPECT_EQ(f->engine().list(Family::P16enh).value(0).toStdString(), c.p16First ? c.p16First : "");
        EXPECT_EQ(f->engine().list(Family::P16enh).isEmpty(), c.p16First == nullptr);
        EXPECT_EQ(f->statusText().toStdString(), c.status.toStdString());
        EXPECT_EQ(f.dialogs().fileDialogs.size(), c.choose ? 1 : 0);
        // ASSERT and not EXPECT, since boxes[0] is read next and must exist.
        ASSERT_EQ(f.dialogs().boxes.size(), c.result ? 0 : 1);
        // 160 is the box's distance from the left edge of the main window; expectBox adds the 100
        // from the top itself.
        if (!c.result)
            expectBox(*f.form, f.dialogs().boxes[0], kBox, MsgKind::Error, MsgButtons::Ok, 160);
        // Together with the counts above, this shows that the dialogs opened as scripted: an
        // answer left over would mean that an expected one did not appear.
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
        // The loader writes nothing to the log.
        EXPECT_TRUE(f->logLines().isEmpty());
    }
}

// Checks what the open-file dialog is asked for when the main file is not found, for compilers 0
// and 1. Title, preset file name and status line have to follow the compiler number.
TEST(ReadCfg, OpenFileDialogRequest)
{
    for (uint8_t compiler : {uint8_t(0), uint8_t(1)}) {
        PackageForm f(compiler);
        // Small known values, so that the position of the box can be checked as plain numbers at
        // the end: 10 + 160 = 170 and 20 + 100 = 120.
        EngineTesting::state(f->engine()).MainLeft = 10;
        EngineTesting::state(f->engine()).MainTop = 20;
        const QString name = compiler == 1 ? QStringLiteral("Morvane_mB.cfg") : kMain;
        // The other compiler's file in the program folder does not count.
        TestTree::writeFile(Layout::join(f.prog, compiler == 1 ? kMain : QStringLiteral("Morvane_mB.cfg")),
                            mainCfg("program", "1.11"));
        // The dialog is cancelled and the box that follows is closed; both answers are queued
        // before the call.
        f.dialogs().chooseFileNext(QString());
        f.dialogs().answerNext(MsgResult::Ok);
        EXPECT_FALSE(f->engine().readCfg(false));
        ASSERT_EQ(f.dialogs().fileDialogs.size(), 1);
        const OpenFileRequest &r = f.dialogs().fileDialogs[0];
        EXPECT_EQ(r.title, QStringLiteral("Find configuration file ") + name);
        // PackageForm sets CfgDir and the program folder to the same path, so this pins the folder
        // shown but not which of the two it was taken from.
        EXPECT_EQ(r.folder, f.prog);
        EXPECT_EQ(r.fileName, name);
        EXPECT_EQ(r.filter, QStringLiteral("Configuration files|*.cfg|All files|*.*"));
        EXPECT_EQ(f->statusText(), QStringLiteral("Failed to read libs configuration file ") + name);
        ASSERT_EQ(f.dialogs().boxes.size(), 1);
        expectBox(*f.form, f.dialogs().boxes[0], kBox, MsgKind::Error, MsgButtons::Ok, 160);
        // expectBox works the place out from the form's state; this line holds it against fixed
        // numbers.
        EXPECT_EQ(f.dialogs().boxes[0].request.position, QPoint(170, 120));
    }
}

// Lines are kept as they are in the file: order, empty lines, blanks, duplicates.
TEST(ReadCfg, ListsHoldEveryLineAsWritten)
{
    // The text mixes CRLF and bare LF, and has an empty line, a padded entry, a repeated entry and
    // two version lines. It makes eight list entries: the line end after the last line does not
    // add an empty one.
    PackageForm f;
    const QByteArray main = "__Lib_Delays.mpas\r\n\r\n  padded.mcl \r\n__Lib_Delays.mpas\r\nReplLibsVer=1.11\r\n"
                            "Libs\\mP\\P18\\a.mcl\n\nReplLibsVer=9.99\r\n";
    TestTree::writeFile(Layout::join(f.prog, kMain), main);
    TestTree::writeFile(Layout::join(f.prog, kP16), cfgBytes({QStringLiteral("x.mcl")}, "1.11"));
    ASSERT_TRUE(f->engine().readCfg(true));
    const QStringList expected = {QStringLiteral("__Lib_Delays.mpas"),
                                  QString(),
                                  QStringLiteral("  padded.mcl "),
                                  QStringLiteral("__Lib_Delays.mpas"),
                                  QStringLiteral("ReplLibsVer=1.11"),
                                  QStringLiteral("Libs\\mP\\P18\\a.mcl"),
                                  QString(),
                                  QStringLiteral("ReplLibsVer=9.99")};
    EXPECT_EQ(f->engine().list(Family::P18), expected);
    // The first version line counts: 1.11 is taken and the later 9.99 stays in the list as an
    // ordinary line.
    EXPECT_EQ(f->engine().state().RLver, QStringLiteral("1.11"));
    // The version line stays in the P16enh list too. Code that walks either list has to expect it
    // among the library names.
    EXPECT_EQ(f->engine().list(Family::P16enh),
              (QStringList{QStringLiteral("x.mcl"), QStringLiteral("ReplLibsVer=1.11")}));
}

// A file named like the main file that is a folder is no configuration file: the dialog is offered.
TEST(ReadCfg, FolderNamedLikeTheFileIsNotAFile)
{
    PackageForm f;
    // Creates a folder under the file's own name. A loader that only asked whether the path exists
    // would take it for the file and not offer the dialog.
    QDir().mkpath(Layout::join(f.prog, kMain));
    f.dialogs().chooseFileNext(QString());
    f.dialogs().answerNext(MsgResult::Ok);
    EXPECT_FALSE(f->engine().readCfg(false));
    EXPECT_EQ(f.dialogs().fileDialogs.size(), 1);
    EXPECT_EQ(f->statusText(), kFailMain);
}

// Damaged main files: never a crash; a file still carrying its version line is read, one that is not
// a configuration file is refused with the box.
TEST(ReadCfg, DamagedMainFiles)
{
    // Pseudo-random bytes from a fixed seed, so each run tests the same 4096 bytes. The arithmetic
    // wraps at 32 bits and bits 16 to 23 are taken: the first step gives 3554416254, and so the
    // byte 220.
    QByteArray junk;
    quint32 seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        junk.append(char((seed >> 16) & 0xFF));
    }
    junk.replace("=", "-"); // no line with an '=' at all, so no version line
    const QByteArray good = "__Lib_Delays.mpas\r\nReplLibsVer=1.11\r\nLibs\\a.mcl\r\n";
    // A little-endian byte order mark, then each ASCII character of the good file followed by a
    // zero byte. The 49 characters make 2 + 98 = 100 bytes, and the single byte added after the
    // loop brings it to 101, an odd length that UTF-16 cannot have.
    QByteArray utf16Odd("\xFF\xFE", 2);
    for (char ch : good)
        utf16Odd.append(ch).append('\0');
    utf16Odd.append('\x41'); // half a character at the end
    // Repeats a harmless entry until the file is larger than 2 MiB. The version line stays near
    // the start, as in the good file.
    QByteArray huge = good;
    while (huge.size() <= 2 * 1024 * 1024)
        huge += "Libs\\__Lib_Padding_Line_That_Makes_The_File_Large.mcl\r\n";
    const QByteArray longLine = good + QByteArray(Cfg::kMaxCfgLineChars + 1, 'x') + "\r\n";

    // Texts with NUL bytes are given with their length, because QByteArray would otherwise stop at
    // the first NUL; the first one is 15 + 1 + 1 + 2 = 19 bytes. It is also split into two
    // literals, since "\0" directly followed by "1" would be read as the single octal escape \01.
    const struct {
        const char *name;
        QByteArray bytes;
        bool result;
        QString rlver;
        bool p16Loaded;
    } cases[] = {
        {"binary junk", junk, false, QStringLiteral("old"), false},
        // The version text keeps its NUL and so has no version number: no P16enh file is read.
        {"NUL bytes inside the version",
         QByteArray("ReplLibsVer=1.1\0"
                    "1\r\n",
                    19),
         true, QStringLiteral("1.1") + QChar(0) + QStringLiteral("1"), false},
        {"NUL bytes around the lines", QByteArray("\0\0\r\nReplLibsVer=1.11\r\n\0x.mcl\r\n", 30), true,
         QStringLiteral("1.11"), true},
        {"invalid UTF-8 is read as Windows-1250", "\xfd\xfe\xff\r\nReplLibsVer=1.11\r\n\xc3\x28.mcl\r\n", true,
         QStringLiteral("1.11"), true},
        {"UTF-16 cut in a character", utf16Odd, true, QStringLiteral("1.11"), true},
        {"UTF-16 BOM with nothing after it", QByteArray("\xFE\xFF", 2), false, QStringLiteral("old"), false},
        {"a file of more than a mebibyte is read whole", huge, true, QStringLiteral("1.11"), true},
        {"a line longer than any entry", longLine, false, QStringLiteral("old"), false},
        {"only line ends", "\r\n\r\n\n\r", false, QStringLiteral("old"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackageForm f;
        TestTree::writeFile(Layout::join(f.prog, kMain), c.bytes);
        // A good P16enh file lies there in every row, so whether it was loaded depends only on
        // what the loader made of the main file.
        TestTree::writeFile(Layout::join(f.prog, kP16), cfgBytes({QStringLiteral("p16")}, "1.11"));
        EngineTesting::state(f->engine()).RLver = QStringLiteral("old");
        f->setStatus(QStringLiteral("before"));
        if (!c.result)
            f.dialogs().answerNext(MsgResult::Ok);
        // Called as in set-up, so a refused file leads straight to the box and no open-file dialog
        // has to be scripted.
        EXPECT_EQ(f->engine().readCfg(true), c.result);
        EXPECT_EQ(f->engine().state().RLver, c.rlver);
        // Compares two truth values: the list has to start with the "p16" line exactly in the rows
        // that expect the file to be read.
        EXPECT_EQ(f->engine().list(Family::P16enh).value(0) == QStringLiteral("p16"), c.p16Loaded);
        EXPECT_EQ(f->statusText(), c.result ? QStringLiteral("before") : kFailMain);
        EXPECT_TRUE(f.dialogs().allAnswersUsed());
        // A file that is there and refused for its length says why, on a line after the box's text.
        if (c.bytes == longLine) {
            // The other refused rows check the status line and that the box was answered; only
            // this one also looks at the box's text. ASSERT guards the access to boxes[0].
            ASSERT_EQ(f.dialogs().boxes.size(), 1);
            // The reason follows the usual text after a carriage return: the full path of the
            // file, the line number and the limit from Cfg::kMaxCfgLineChars, so the expected text
            // moves with that constant.
            expectBox(*f.form, f.dialogs().boxes[0],
                      kBox + QLatin1Char('\r') + Layout::join(f.prog, kMain) +
                          QStringLiteral(": line 4 is longer than %1 characters").arg(Cfg::kMaxCfgLineChars),
                      MsgKind::Error, MsgButtons::Ok, 160);
        }
    }
}
